// The run's own record of what it wrote and told, and its end on Esc.
#pragma once

#include <string>
#include <vector>

#include "app/batch.h"
#include "app/gallery.h"
#include "app/matches.h"

namespace klarven {

// The run's outputs: the echo file's name, named once from the argument as given; the first
// failure to write it, reported at the end (the run goes on); whether any file failed.
struct RunOutputs {
    std::string echo_name;
    std::string echo;         // the first echo-file write failure, as its message
    bool failed = false;      // a picture could not be written, or an input read, and the run
                              // went on
    bool limited = false;     // a file stopped at /limit
    bool unmatched = false;   // a name matched no file
    // What the /x hint has named: each thing is named once in a run, at the first file that
    // uses it.
    std::vector<std::string> hinted;
    FileOutcome file;   // what the file being converted leaves for the run's end
};
extern RunOutputs outputs;

// The echo file's write failure, if its close found one, is kept for the end of the run.
void note_echo_failure();

// The hint that `path` would be drawn as its artist saw it with /x, naming what `uses` holds
// that no earlier hint of the run named. Nothing with /x itself.
void hint_extended(const std::string& path, const std::vector<std::string>& uses);
// What a drawn file's usage record tells the user: each icon file it asked for that is not
// there, then the hint (kept in `report` for the batch, which gives it in the order of the
// files).
void tell_file_usage(const Match& match, BatchReport* report);

// Esc: the file torn down, the echo file's failure reported, the program ended with 27.
[[noreturn]] void abort_run();

}   // namespace klarven
