// The program driver: the loop over matches and the command loop.
#pragma once

#include "app/command_line.h"

namespace klarven {

// The whole program; returns the exit code (some paths end the program from deeper down:
// Esc, graphics start-up failures). The console must have been chosen before (console_init).
int klarven_main(int argc, char** argv);

// Every state record of the program back to its start value (tests, fuzzers, benchmarks).
void reset_all_state();

}   // namespace klarven
