#include "app/driver.h"
#include "console/console.h"
#include "console/exit.h"

int main(int argc, char** argv)
{
    klarven::console_init();
    klarven::exit_on_out_of_memory();
    // exit_program puts the terminal and the window back on every way out, this one included.
    klarven::exit_program(klarven::klarven_main(argc, argv));
}
