// Converting many files at once: a /png (or /gif) batch converts its files in worker
// processes, forked from the program before it has drawn anything, as many at once as there
// are workers. Each file starts from the program's start state: the conversion puts it back
// before every file, so a worker's files come out as they would from a process each.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace klarven {

struct BatchFile {
    std::string name;    // for messages
    uint64_t size = 0;   // its size: the largest files are converted first
    // A member of an archive: the archive and its entry. An archive's members are handed out
    // together, in the order they are stored, so that each worker reads on through the archive
    // from the member it read last.
    std::string archive{};
    size_t entry = 0;
    // The files its conversion writes. Two files that write the same one are converted one
    // after the other, in their order, so the rules for a file written earlier in the run
    // hold as in a run without workers.
    std::vector<std::string> targets;
    size_t pictures = 0;   // the files it gives when all goes well (pictures, with /html pages)
};

struct BatchResult {
    bool ok = true;      // every file was converted and every picture written
    int exit_code = 0;   // non-zero: a conversion ended the program with this code
    // The pictures written, those left as they were (/update), and those of the files
    // converted that were neither.
    size_t written = 0;
    size_t current = 0;
    size_t skipped = 0;
};

// What the conversion of one file tells the batch besides its verdict.
struct BatchReport {
    std::vector<std::string> written;   // the names it wrote
    std::vector<std::string> notes;     // handed to `shown` in this process
    std::string outcome;                // what it leaves for the end of the run, any bytes
    size_t current = 0;                 // the pictures it left as they were (/update)
};

// What the batch is handed and calls back:
//   - convert(i, report) converts files[i] in a worker; false when the file failed;
//   - note_written(name, i) is called in this process, and in every worker before its next
//     file, for every name the conversion of files[i] wrote;
//   - shown(i, report) is called in this process when the output of files[i] is passed on,
//     after its standard error and before its standard output, with the notes and outcome
//     of its report;
//   - with `progress`, when standard error is a terminal and the files are more than its rows,
//     one line there tells how many files are done and how many pictures written and skipped,
//     rewritten at most ten times a second and erased at the end.
struct BatchSteps {
    std::function<bool(size_t, BatchReport&)> convert;
    std::function<void(const std::string&, size_t)> note_written;
    std::function<void(size_t, const BatchReport&)> shown;
    bool progress = false;
};

// Converts files[0..n), at most `workers` at once, each worker one file after another, the
// largest files first. What a conversion writes to standard output and standard error is passed
// on in the order of the files, each file's standard error first, and its output ends as the
// program's would (finish_output).
BatchResult run_batch(const std::vector<BatchFile>& files, int workers, const BatchSteps& steps);

// One worker per processor this program may run on.
int default_workers();

// The key under which two names of files to write are the same file: the path with its
// folders resolved; the path as given when that cannot be done.
std::string target_key(const std::string& path);

}   // namespace klarven
