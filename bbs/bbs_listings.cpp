// Command-only listings of ANSI sequences, WildCat! codes and plain text.
//
// None of them interprets a parameter: each shows the command's raw text in quotes over a
// separator, in colour on the console and, with /of, the same bytes into the echo file. The
// text is written unchanged, so the ESC of a sequence reaches both as the byte 27. The driver
// replaces a lone carriage return or line feed by a marker text that carries its own line end;
// the text listing shows such a marker (or any text holding one) without quotes.
#include <cstring>
#include <string>
#include <string_view>

#include "bbs/bbs.h"
#include "console/console.h"
#include "decode/listing.h"
#include "state/options.h"
#include "stream/command_state.h"

namespace klarven {

namespace {

constexpr int kLabelColor = 7;        // Light Gray: the quotes
constexpr int kTextColor = 14;        // Yellow: the command's text
constexpr int kSeparatorColor = 15;   // White

void list_command(bool quoted)
{
    listing_begin();

    static const std::string_view rule = kSeparatorLine;
    const size_t length = std::strlen(cmd.command);

    textcolor(kLabelColor);
    if (quoted) {
        console_write("\"", 1);
    }
    textcolor(kTextColor);
    console_write(cmd.command, length);
    textcolor(kLabelColor);
    if (quoted) {
        console_write("\"\n\r", 3);
    }
    textcolor(kSeparatorColor);
    console_write(rule.data(), rule.size());

    if (opt.OUT_TO_FILE != OFF && listing.outfile.is_open()) {
        EchoFile& out = listing.outfile;
        if (quoted) {
            out.write("\"", 1);
        }
        out.write(cmd.command, length);
        if (quoted) {
            out.write("\"\n\r", 3);
        }
        out.write(rule.data(), rule.size());
    }
}

bool is_marker(const char* text)
{
    return std::strstr(text, "==Line Feed") != nullptr ||
           std::strstr(text, "==Carrage Return") != nullptr;
}

}   // namespace

void PLAIN_ANS_ENGLISH()
{
    list_command(true);
}

void PLAIN_WC_ENGLISH()
{
    list_command(true);
}

void PLAIN_TXT_ENGLISH()
{
    list_command(!is_marker(cmd.command));
}

}   // namespace klarven
