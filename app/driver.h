// The program driver: command line, the loop over matches and the command loop.
#pragma once

namespace klarven {

// The whole program; returns the exit code (some paths end the program from deeper down).
int klarven_main(int argc, char** argv);

} // namespace klarven
