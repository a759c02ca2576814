// The RIP command table: identification by letter and level, and every symbol and field layout
// checked against an independent transcription of the command list.
#include <string>

#include "state/options.h"
#include "stream/command_table.h"
#include "stream/meganum.h"
#include "stream/reader.h"
#include "test_fixture.h"

namespace klarven {
namespace {

using CommandTableTest = test::KlarvenTest;

// The fields of one entry as "name pos/width", text fields as "name pos/text".
std::string layout(const RipCommandInfo& info)
{
    std::string s;
    for (const RipParam& p : info.params) {
        if (!s.empty()) {
            s += ' ';
        }
        s += std::string(p.name) + ' ' + std::to_string(p.pos) + '/' +
             (p.width == 0 ? std::string("text") : std::to_string(p.width));
    }
    return s;
}

// A typo in any letter, symbol, name, position or width, or an entry in the wrong place,
// shows up here and would misdraw or mislist that command everywhere.
TEST_F(CommandTableTest, MatchesTheCommandList)
{
    const struct {
        const char* letters;
        const char* symbol;
        const char* fields;
    } expected[] = {
        {"#", "RIP_NO_MORE", ""},
        {"*", "RIP_RESET_WINDOW", ""},
        {"=", "RIP_LINE_STYLE", "style 1/2 user_pat 3/4 thick 7/2"},
        {">", "RIP_ERASE_EOL", ""},
        {"@", "RIP_TEXT_XY", "x 1/2 y 3/2 text-string 5/text"},
        {"A", "RIP_ARC", "x 1/2 y 3/2 start_ang 5/2 end_ang 7/2 radius 9/2"},
        {"B", "RIP_BAR", "x0 1/2 y0 3/2 x1 5/2 y1 7/2"},
        {"C", "RIP_CIRCLE", "x_center 1/2 y_center 3/2 radius 5/2"},
        {"F", "RIP_FILL", "x 1/2 y 3/2 border 5/2"},
        {"H", "RIP_HOME", ""},
        {"I", "RIP_PIE_SLICE", "x 1/2 y 3/2 start_ang 5/2 end_ang 7/2 radius 9/2"},
        {"L", "RIP_LINE", "x0 1/2 y0 3/2 x1 5/2 y1 7/2"},
        {"O", "RIP_OVAL", "x 1/2 y 3/2 st_ang 5/2 end_ang 7/2 x_rad 9/2 y_rad 11/2"},
        {"P", "RIP_POLYGON", "npoints 1/2"},
        {"Q", "RIP_SET_PALETTE",
         "c1 1/2 c2 3/2 c3 5/2 c4 7/2 c5 9/2 c6 11/2 c7 13/2 c8 15/2 c9 17/2 c10 19/2 "
         "c11 21/2 c12 23/2 c13 25/2 c14 27/2 c15 29/2 c16 31/2"},
        {"R", "RIP_RECTANGLE", "x0 1/2 y0 3/2 x1 5/2 y1 7/2"},
        {"S", "RIP_FILL_STYLE", "pattern 1/2 color 3/2"},
        {"T", "RIP_TEXT", "text-string 1/text"},
        {"W", "RIP_WRITE_MODE", "mode 1/2"},
        {"X", "RIP_PIXEL", "x 1/2 y 3/2"},
        {"Y", "RIP_FONT_STYLE", "font 1/2 direction 3/2 size 5/2 res 7/2"},
        {"Z", "RIP_BEZIER", "x1 1/2 y1 3/2 x2 5/2 y2 7/2 x3 9/2 y3 11/2 x4 13/2 y4 15/2 cnt 17/2"},
        {"a", "RIP_ONE_PALETTE", "color 1/2 value 3/2"},
        {"c", "RIP_COLOR", "color 1/2"},
        {"g", "RIP_GOTOXY", "x 1/2 y 3/2"},
        {"i", "RIP_OVAL_PIE_SLICE", "x 1/2 y 3/2 st_ang 5/2 e_ang 7/2 radx 9/2 rady 11/2"},
        {"m", "RIP_MOVE", "x 1/2 y 3/2"},
        {"o", "RIP_FILLED_OVAL", "x_center 1/2 y_center 3/2 x_rad 5/2 y_rad 7/2"},
        {"p", "RIP_FILL_POLY", "npoints 1/2"},
        {"s", "RIP_FILL_PATTERN",
         "c1 1/2 c2 3/2 c3 5/2 c4 7/2 c5 9/2 c6 11/2 c7 13/2 c8 15/2 color 17/2"},
        {"v", "RIP_VIEWPORT", "x0 1/2 y0 3/2 x1 5/2 y1 7/2"},
        {"w", "RIP_TEXT_WINDOW", "x0 1/2 y0 3/2 x1 5/2 y1 7/2 wrap 9/1 size 10/1"},
        {"1B", "RIP_BUTTON_STYLE",
         "wid 2/2 hgt 4/2 orient 6/2 flags 8/4 size 12/2 dfore 14/2 dback 16/2 bright 18/2 "
         "dark 20/2 surface 22/2 grp_no 24/2 flags2 26/2 uline_col 28/2 corner_col 30/2 "
         "res 32/2 res 34/2 res 36/2 res 38/2"},
        {"1C", "RIP_GET_IMAGE", "x0 2/2 y0 4/2 x1 6/2 y1 8/2 res 10/1"},
        {"1I", "RIP_LOAD_ICON", "x2 2/2 y2 4/2 mode 6/2 clipboard 8/1 res 9/2 filename 11/text"},
        {"1K", "RIP_KILL_MOUSE_FIELDS", ""},
        {"1M", "RIP_MOUSE",
         "num 2/2 x0 4/2 y0 6/2 x1 8/2 y1 10/2 clk 12/1 clr 13/1 "
         "res 14/1 res 15/1 res 16/1 res 17/1 res 18/1 hst_cmnd 19/text"},
        {"1P", "RIP_PUT_IMAGE", "x 2/2 y 4/2 mode 6/2 res 8/1"},
        {"1U", "RIP_BUTTON",
         "x0 2/2 y0 4/2 x1 6/2 y1 8/2 hotkey 10/2 flags 12/1 res 13/1 text 14/text"},
        // the extended set only
        {"l", "RIP_POLYLINE", "npoints 1/2"},
        {"V", "RIP_OVAL_ARC", "x 1/2 y 3/2 st_ang 5/2 e_ang 7/2 radx 9/2 rady 11/2"},
        {"E", "RIP_ERASE_VIEW", ""},
        {"e", "RIP_ERASE_WINDOW", ""},
        {"1T", "RIP_BEGIN_TEXT", "x1 2/2 y1 4/2 x2 6/2 y2 8/2 res 10/2"},
        {"1t", "RIP_REGION_TEXT", "justify 2/1 text-string 3/text"},
        {"1E", "RIP_END_TEXT", ""},
        {"1G", "RIP_COPY_REGION", "x0 2/2 y0 4/2 x1 6/2 y1 8/2 res 10/2 dest_line 12/2"},
        {"1W", "RIP_WRITE_ICON", "res 2/1 filename 3/text"},
        {"1D", "RIP_DEFINE", "flags 2/3 res 5/2 text 7/text"},
        {"1\x1b", "RIP_QUERY", "mode 2/1 res 3/3 text 6/text"},
        {"1R", "RIP_READ_SCENE", "res 2/8 filename 10/text"},
        {"1F", "RIP_FILE_QUERY", "mode 2/2 res 4/4 filename 8/text"},
    };
    constexpr size_t kDefaultSet = 39;
    auto all = rip_commands();
    ASSERT_EQ(all.size(), std::size(expected));
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& e = expected[i];
        SCOPED_TRACE(e.symbol);
        const std::string letters = e.letters;
        const RipCommandInfo& info = all[i];
        EXPECT_EQ(static_cast<size_t>(info.id), i);
        EXPECT_EQ(info.level, letters.size() == 2 ? 1 : 0);
        EXPECT_EQ(info.letter, letters.back());
        EXPECT_STREQ(info.symbol, e.symbol);
        EXPECT_EQ(layout(info), e.fields);
        // Each entry is found from its own letters, with parameters following them: the
        // default set's entries in both profiles, the others only in the extended one.
        const std::string text = letters + "0A0B";
        opt.profile = Profile::Default;
        EXPECT_EQ(rip_identify(text.c_str()), i < kDefaultSet ? &info : nullptr);
        opt.profile = Profile::Extended;
        EXPECT_EQ(rip_identify(text.c_str()), &info);
    }
}

// Texts the table must not know: other levels, a lone "1", level-1 letters that exist only at
// level 0 or only in the other case, and letters outside the list.
TEST_F(CommandTableTest, RejectsUnknownCommands)
{
    const char* const unknown[] = {"",  "1", "1b", "1D",   "1L",   "1c", "0", "2B", "3",
                                   "4", "5", "6",  "7",    "8",    "9U", "E", "e",  "l",
                                   "V", "|", "!",  "\x80", "\xff", " L", "h", "t"};
    for (const char* text : unknown) {
        EXPECT_EQ(rip_identify(text), nullptr) << '"' << text << '"';
    }
    EXPECT_EQ(rip_identify("o")->id, RipId::RIP_FILLED_OVAL);
    EXPECT_EQ(rip_identify("O")->id, RipId::RIP_OVAL);
    EXPECT_EQ(rip_identify("1U")->id, RipId::RIP_BUTTON);
    EXPECT_EQ(rip_identify("U"), nullptr);

    // The extended set knows more letters, but not the later editions' nor '!' and '$'.
    opt.profile = Profile::Extended;
    for (const char* text :
         {"d", "N", "1b", "1w", "1i", "1p", "!FD76708", "$SBAROFF$", "0104", "1L", "U", "1"}) {
        EXPECT_EQ(rip_identify(text), nullptr) << '"' << text << '"';
    }
}

// Parameters are read from the command the reader left; fields past a short command read 0
// even when a longer command stood in the buffer before.
TEST_F(CommandTableTest, ReadsFieldsOfTheCurrentCommand)
{
    const std::string bytes = "|1B0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZab|1B0A\n|P03010203040506\n";
    ripfile.open_memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    ASSERT_EQ(get_command(), 1);
    const RipCommandInfo* style = rip_identify(cmd.command);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(rip_arg(style->params[3]), 27161);   // flags "6789": 289305, low 16 bits
    EXPECT_EQ(rip_arg(style->params[17]), 0);      // "ab": lower case is not a digit

    ASSERT_EQ(get_command(), 1);
    ASSERT_EQ(rip_identify(cmd.command), style);
    EXPECT_EQ(rip_arg(style->params[0]), 10);
    EXPECT_EQ(rip_arg(style->params[13]), 0);
    EXPECT_EQ(rip_arg(style->params[17]), 0);

    ASSERT_EQ(get_command(), 1);
    ASSERT_EQ(rip_identify(cmd.command)->id, RipId::RIP_POLYGON);
    const int16_t expected[] = {1, 2, 3, 4, 5, 6};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(mega(rip_poly_x_pos(k), 2), expected[2 * k]);
        EXPECT_EQ(mega(rip_poly_y_pos(k), 2), expected[2 * k + 1]);
    }
}

}   // namespace
}   // namespace klarven
