#include "app/driver.h"
#include "console/console.h"
#include "console/waits.h"

int main(int argc, char** argv)
{
    klarven::console_init();
    // exit_program puts the terminal and the window back on every way out, this one included.
    klarven::exit_program(klarven::klarven_main(argc, argv));
}
