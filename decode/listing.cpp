// What every listing shares: the entry steps, the one-time heading, the separator and the
// colour names.
#include "decode/listing.h"

#include "console/console.h"
#include "console/exit.h"
#include "console/printable.h"
#include "console/waits.h"
#include "files/case_fold.h"
#include "state/driver_state.h"
#include "state/options.h"
#include "state/version.h"

namespace klarven {

namespace {

void (*listing_teardown)() = nullptr;

constexpr const char* kColorNames[16] = {
    "Black",     "Blue",          "Green",     "Cyan",       "Red",         "Magenta",
    "Brown",     "Light Gray",    "Dark Gray", "Light Blue", "Light Green", "Light Cyan",
    "Light Red", "Light Magenta", "Yellow",    "White",
};

void print_heading()
{
    // The file name is shown in upper case, and the driver's own copy is changed with it.
    drv.file = upper_case(drv.file);
    const std::string name = printable(drv.file);
    if (opt.OUT_TO_FILE != OFF) {
        if (listing.line_end_note) {
            listing.outfile.printf("KLARVEN v%s - command listing; lines end in CR LF CR\n", ver);
        }
        listing.outfile.write(kSeparatorLine);
        listing.outfile.printf("                     Klarven v%s - COMMAND ONLY option\n\r", ver);
        listing.outfile.printf("                        decoding filename: %s\n\r", name.c_str());
        listing.outfile.write(kSeparatorLine);
    }
    // The cleared screen also takes away the type line the driver printed just before.
    textbackground(0);
    clrscr();
    textcolor(15);
    cprintf("                     Klarven v%s - COMMAND ONLY option\n\r", ver);
    cprintf("                        decoding filename: ");
    console_write_utf8(name);   // a file name is not code page 437 text
    cprintf("\n\r");
    textcolor(4);
    cputs(kSeparatorLine);
}

}   // namespace

void set_listing_teardown(void (*teardown)())
{
    listing_teardown = teardown;
}

void abort_listing()
{
    if (listing_teardown != nullptr) {
        listing_teardown();
    }
    exit_program(27);
}

const char* megacolor(int16_t value)
{
    if (value < 0 || value > 15) {
        return "Color - ";
    }
    return kColorNames[value];
}

void listing_begin()
{
    opt.DISPLAY_COMMAND = OFF;
    if (listing.FIRST_TIME != OFF) {
        print_heading();
        listing.FIRST_TIME = OFF;
    }
}

}   // namespace klarven
