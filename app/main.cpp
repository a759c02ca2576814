#include "app/driver.h"
#include "console/console.h"
#include "console/exit.h"

namespace {

// Made before every other static object of the program, some of which allocate: a failed
// allocation among them ends the program with "out of memory" too.
struct OutOfMemoryExit {
    OutOfMemoryExit() { klarven::arm_out_of_memory_exit(); }
};
OutOfMemoryExit out_of_memory_exit __attribute__((init_priority(101)));

}   // namespace

int main(int argc, char** argv)
{
    klarven::exit_on_out_of_memory();
    klarven::console_init();
    // exit_program puts the terminal and the window back on every way out, this one included.
    klarven::exit_program(klarven::klarven_main(argc, argv));
}
