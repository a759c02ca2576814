// WildCat! "@" codes: four-character colour codes, and macros shown by their names.
//
// This viewer has no caller to describe, so a known macro is drawn as its own name, as a text
// run at the cursor. The table is searched in order and the first pattern found anywhere in
// the code wins; since a code runs from one '@' to the next, a pattern closed by '@' matches
// only that exact code, while the two open patterns ("@ALIAS", "@NODE") match every code that
// begins with them. Codes that are neither are dropped.
#include <cstdint>
#include <cstring>

#include "bbs/bbs.h"
#include "device/graphics.h"
#include "state/text_window.h"
#include "stream/command_state.h"
#include "stream/meganum.h"

namespace klarven {

namespace {

struct Macro {
    const char* pattern;
    const char* display;
};

constexpr Macro kMacros[] = {
    {"@FIRST@", "FIRST"},       {"@LAST@", "LAST"},         {"@USER@", "USER"},
    {"@FROM@", "FROM"},         {"@ALIAS", "ALIAS"},        {"@COMPANY@", "COMPANY"},
    {"@ADDR1@", "ADDR1"},       {"@ADDR2@", "ADDR2"},       {"@ZIP@", "ZIP"},
    {"@PHONE@", "PHONE"},       {"@DATA@", "DATA"},         {"@ACCBAL@", "ACCBAL"},
    {"@NETBAL@", "NETBAL"},     {"@MEMO@", "MEMO"},         {"@MEMO1@", "MEMO1"},
    {"@MEMO2@", "MEMO2"},       {"@SINCE@", "SINCE"},       {"@BDATE@", "BDATE"},
    {"@CPU@", "CPU"},           {"@CALLS@", "CALLS"},       {"@PROTOCOL@", "PROTOCOL"},
    {"@LASTNEW@", "LASTNEW"},   {"@LASTON@", "LASTON"},     {"@SEC@", "SEC"},
    {"@MLEVEL@", "MLEVEL"},     {"@UPK@", "UPK"},           {"@DOWNK@", "DOWNK"},
    {"@UPS@", "UPS"},           {"@DOWNS@", "DOWNS"},       {"@MSGSLEFT@", "MSGSLEFT"},
    {"@EXDATE@", "EXDATE"},     {"@TIME@", "TIME"},         {"@DATE@", "DATE"},
    {"@BBS@", "BBS"},           {"@TFILE@", "TFILE"},       {"@TMSG@", "TMSG"},
    {"@TCALLS@", "TCALLS"},     {"@PREVON@", "PREVON"},     {"@NODE@", "NODE"},
    {"@SYSOP@", "SYSOP"},       {"@VER@", "VER"},           {"@NODE", "NODE ###"},
    {"@CONF@", "CONF"},         {"@CONFOP@", "CONFOP"},     {"@TIMEON@", "TIMEON"},
    {"@LEFT@", "LEFT"},         {"@BAUD@", "BAUD"},         {"@DAYBYTES@", "DAYBYTES"},
    {"@DLKLIMIT@", "DLKLIMIT"}, {"@MAXRATIO@", "MAXRATIO"}, {"@MAXDL@", "MAXDL"},
    {"@MAXDK@", "MAXDK"},       {"@KBLEFT@", "KBLEFT"},     {"@EXPDAYS@", "EXPDAYS"},
};
static_assert(sizeof kMacros / sizeof kMacros[0] == 54);

constexpr int kColorCodeLength = 4;   // '@', background digit, foreground digit, '@'

}   // namespace

void process_wc_command()
{
    if (cmd.index == kColorCodeLength) {
        setcolor(mega(2, 1));
        int16_t background = mega(1, 1);
        if (background > 7) {
            background = static_cast<int16_t>(background - 8);
        }
        tw.bkcolor = background;
        return;
    }

    if (cmd.index < 0 || cmd.index > kCommandMax) {
        return;
    }
    cmd.command[cmd.index] = '\0';
    for (const Macro& macro : kMacros) {
        if (std::strstr(cmd.command, macro.pattern) != nullptr) {
            const size_t n = std::strlen(macro.display);
            std::memcpy(cmd.command, macro.display, n + 1);
            cmd.index = static_cast<int16_t>(n);
            process_txt_command();
            return;
        }
    }
}

}   // namespace klarven
