// Converting many files at once: a /png (or /gif) batch converts its files in worker
// processes, forked from the program before it has drawn anything, as many at once as there
// are workers. Each file starts from the program's start state: the conversion puts it back
// before every file, so a worker's files come out as they would from a process each.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace klarven {

struct BatchFile {
    std::string name;   // for messages
    // The files its conversion writes. Two files that write the same one are converted one
    // after the other, in their order, so the rules for a file written earlier in the run
    // hold as in a run without workers.
    std::vector<std::string> targets;
};

struct BatchResult {
    bool ok = true;      // every file was converted and every picture written
    int exit_code = 0;   // non-zero: a conversion ended the program with this code
};

// Converts files[0..n) with `convert(i, written)`, which returns false when the file failed
// and puts the names it wrote into `written`; at most `workers` at once, each worker one file
// after another. What a conversion writes to standard output and standard error is passed on
// in the order of the files, each file's standard error first, and its output ends as the
// program's would (finish_output). `note_written` is called in this process, and in every
// worker before its next file, for every name a conversion wrote.
BatchResult run_batch(const std::vector<BatchFile>& files, int workers,
                      const std::function<bool(size_t, std::vector<std::string>&)>& convert,
                      const std::function<void(const std::string&)>& note_written);

// One worker per processor this program may run on.
int default_workers();

}   // namespace klarven
