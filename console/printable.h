// Names and texts from outside the program (file names, pattern arguments, SAUCE fields) as
// they are shown: in messages, in "wrote ..." lines, in the listing's heading and in the window
// title. A name goes through printable() first, a SAUCE field shown as text through
// sauce_text(); in JSON output every such text goes through json_string(), and on a web page
// through html_text().
#pragma once

#include <string>
#include <string_view>

namespace klarven {

// Valid UTF-8 stays as it is ("café" is shown as "café"). Every control byte (00h-1Fh, 7Fh),
// every C1 control (U+0080-U+009F, which some terminals obey as well) and every byte that is
// not part of valid UTF-8 is shown as a \xNN escape, so a name can neither steer the terminal
// nor break the line it is shown on. The bidirectional controls (U+202A-U+202E, U+2066-U+2069),
// which would show the rest of a name reversed, are shown as \uNNNN, and a backslash as \\, so
// that an escape and the same characters typed in a name never look alike.
std::string printable(std::string_view text);

// `text` as a JSON string, quotes included, that any JSON reader takes whatever bytes it holds.
// Valid UTF-8 stays as it is. A byte that is not part of valid UTF-8 is read as code page 437,
// the PC's character set, and written as the \u escape of that character (82h, "é", as \u00e9;
// B0h, "░", as \u2591). Quotes and backslashes are escaped, \n \r \t \b \f as such, every
// other control character (00h-1Fh, 7Fh, U+0080-U+009F), the bidirectional controls and
// U+2028/U+2029 as \uNNNN.
std::string json_string(std::string_view text);

// `text` as the text of a web page (HTML), whatever bytes it holds: valid UTF-8 as it is (with
// `cp437`, every byte read as code page 437 instead, as SAUCE fields and screen text are), a
// byte that is not part of valid UTF-8 as the code page 437 character it is. The characters that
// HTML reads as markup (& < > " ') are written as references, controls (00h-1Fh, 7Fh) as the
// PC's glyphs for them, and the C1 controls and the bidirectional controls, which would hide or
// reorder what follows, as U+FFFD.
std::string html_text(std::string_view text, bool cp437 = false);

// A SAUCE field as text to show (in the window title, in the browser module), in UTF-8: valid
// UTF-8 as it is, every other byte as the code page 437 character it is (82h as "é"), controls
// (00h-1Fh, 7Fh) as the PC's glyphs for them, and the C1 and bidirectional controls as U+FFFD.
// What it gives can neither steer a terminal nor reorder the text around it.
std::string sauce_text(std::string_view field);

}   // namespace klarven
