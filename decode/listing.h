// The command-only listing of RIP commands, and what all four listings share.
#pragma once

#include <cstdint>

#include "decode/echo_file.h"

namespace klarven {

// Shared by the RIP listing and the ANSI, WildCat! and text listings (bbs/). `outfile` is
// opened and closed by the driver (app/).
struct ListingState {
    int16_t FIRST_TIME = 1;   // the heading is still due
    // Whether the heading starts with the line that says how the echo file's lines end: true
    // for the echo file, false for a listing shown where that is not so (a web page).
    bool line_end_note = true;
    EchoFile outfile;
    void reset()
    {
        FIRST_TIME = 1;
        line_end_note = true;
        outfile.reset();
    }
};
extern ListingState listing;

void PLAIN_RIP_ENGLISH();               // lists the RIP command in cmd.command
const char* megacolor(int16_t value);   // "Black" .. "White", "Color - " for others

// The steps every listing starts with: DISPLAY_COMMAND off, and the heading once per run.
void listing_begin();
// The separator line that ends every block and frames the heading: 77 '=' and the line end.
inline constexpr char kSeparatorLine[] =
    "=============================================================================\n\r";
static_assert(sizeof kSeparatorLine - 1 == 77 + 2);

// Esc at the button-style pause ends the whole run with exit code 27. The listing cannot close
// what the driver opened, so the driver hands in its teardown (streams and device closed,
// banner written); abort_listing() runs it, if one was given, and exits.
void set_listing_teardown(void (*teardown)());
[[noreturn]] void abort_listing();

}   // namespace klarven
