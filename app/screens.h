// The usage screen and the per-file teardown with its banner; graphics start-up is
// GET_GRAPHIC (play/play.h).
#pragma once

namespace klarven {

// The usage screen; with_error_line false leaves out the error line (the help options).
void usage_screen(bool with_error_line);
// What the help options show after the usage screen: the extended profile and KLARVEN_OPTIONS.
void extended_help();
void ERROR_MESSAGE();   // the usage screen on the console
void BAIL_OUT();        // closes the streams and the device, writes the banner

}   // namespace klarven
