// The program's screens: the usage screen, the bottom line, the end-of-file status box, the
// window's title and the per-file teardown with its banner. Graphics start-up is GET_GRAPHIC
// (play/play.h).
#pragma once

#include <string>

#include "stream/sauce.h"

namespace klarven {

// The window title: "KLARVEN v3.01 - NAME", the name made printable, then the SAUCE title,
// author and group if given, as the text they hold (code page 437 where they are not UTF-8).
std::string window_title(const SauceRecord* sauce);

// The bottom line: "RipCommand: " and the current command on console row 23.
void show_bottom_line();
// The end-of-file status box: a button with the way out, the file's name and size below it,
// shown for 1.2 seconds, then the screen under the button put back; counts the showing.
void show_status_box();
// Its two halves: draws the box over a screen area saved into the clipboard (false, and
// nothing drawn, when no block could be had), and puts that area back.
bool draw_status_box();
void hide_status_box();

// The usage screen; with_error_line false leaves out the error line (the help options).
void usage_screen(bool with_error_line);
// What the help options show after the usage screen: the extended profile and KLARVEN_OPTIONS.
void extended_help();
void ERROR_MESSAGE();   // the usage screen on the console
void BAIL_OUT();        // closes the streams and the device, writes the banner

}   // namespace klarven
