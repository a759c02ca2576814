// Converting many files at once: a /png (or /gif) batch runs each file in a process of its
// own, forked from the program before it has drawn anything, so that every file starts from
// the program's start state and as many files are converted at once as there are workers.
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
    bool ok = true;          // every file was converted and every picture written
    int exit_code = 0;       // non-zero: a conversion ended the program with this code
};

// Converts files[0..n) with `convert(i, written)`, which returns false when the file failed
// and puts the names it wrote into `written`; at most `workers` at once. What a conversion
// writes to standard output and standard error is passed on in the order of the files, each
// file's standard error first. `note_written` is called in this process for every name a
// conversion wrote, before any later file starts.
BatchResult run_batch(const std::vector<BatchFile>& files, int workers,
                      const std::function<bool(size_t, std::vector<std::string>&)>& convert,
                      const std::function<void(const std::string&)>& note_written);

// One worker per processor this program may run on.
int default_workers();

} // namespace klarven
