// How a run shows its files: in the window, as the listing, as pictures written, or described
// as JSON. One mode is chosen when the options have been read (choose_run_mode) and holds for
// the whole run; the file loop (app/driver.cpp) calls its steps:
//
//   start     once, before the first file: what the mode needs of the run (the window, the
//             keys' terminal, the folder the pictures go into); an exit code other than 0 ends
//             the run before any file is read;
//   open      a file's input (and echo file) is open: the screen it is shown on is made ready
//             (and, for a GIF, the file it goes into);
//   before    before each command is read (the keys are polled);
//   command   one command has been read: it is listed or drawn, and shown;
//   after     after it (the delay and step waits, the pause of the line);
//   end       the input has ended (FileEnd below): the wait at the end of the file, or its
//             pictures written, with what the file's usage tells the user; false when an output
//             of the file failed;
//   unreadable
//             a file could not be opened or read at all (said on standard error already):
//             what the mode makes of it besides;
//   current   right after the input is open, for a mode that writes files (nullptr for the
//             others): whether everything the file gives is up to date already (/update); it
//             has then done what the file still needs, and the file is not drawn.
//
// The file loop reads each command and tells the serial line how far the file has come
// whatever the mode, so that a check for every command (a limit, a count) goes into the loop's
// command pass rather than into each mode.
#pragma once

#include <string>
#include <vector>

#include "app/batch.h"
#include "app/matches.h"
#include "stream/sauce.h"

namespace klarven {

class Presenter;

// The end of a file, as its mode's end step is told of it.
struct FileEnd {
    const Match& match;
    bool whole;            // the input was read to its end (nothing is made of one that was not)
    bool limited;          // it stopped at /limit
    bool in_batch;         // a worker of a batch: the notes go into the report, not to stderr
    BatchReport& report;   // the names of the pictures written, and a batch's notes
};

struct RunMode {
    // A person watches: keys are read, the run waits for them, and a file that cannot be read
    // ends the run with the usage screen. Otherwise the run is a batch: such a file is reported
    // and the run goes on, and several files are shared out among workers (app/batch.h).
    bool interactive;
    int (*start)(const std::vector<Match>& matches);
    void (*open)(const Match& match, const SauceRecord* sauce);
    void (*before)();
    void (*command)();
    void (*after)();
    bool (*end)(FileEnd& file);
    void (*unreadable)(const Match& match, const std::string& why);
    bool (*current)(const Match& match, BatchReport& report);
};

// The mode the options ask for: descriptions with /json, the listing with /o, pictures with
// /png or /gif, the window otherwise.
const RunMode& choose_run_mode();

// The window the window mode shows pictures in: the SDL window, or with `window` a stand-in of
// the caller's (tests); nullptr for the SDL window again.
void set_window(Presenter* window);

}   // namespace klarven
