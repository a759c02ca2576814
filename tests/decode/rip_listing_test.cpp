// The RIP listing: the echo file's bytes for every command, the heading, the console colours
// and the button-style pause.
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include <unistd.h>

#include "decode/listing.h"
#include "tests/support/temp_folder.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

// Expected listings are put together by small helpers and compared with what the lister leaves
// behind: the echo file held in memory, the captured console bytes with their colours, and the
// cursor. A test stores a command with put_command, calls PLAIN_RIP_ENGLISH and then reads those
// places. The options, the driver's file name, the listing and the console are shared state, so
// the modes and FIRST_TIME must be set before a command is listed, and a test that switches the
// console goes back to Memory mode afterwards. Expected blocks use the listing's own "\n\r" and
// pass through crlf() before they are compared with echo bytes. The last tests use EchoFile and
// megacolor directly.
const std::string kSep(77, '=');

// The echo file stores every LF as CR LF.
std::string crlf(const std::string& text)
{
    // The CR goes in front of the LF and a CR already in the text is kept, so the listing's "\n\r"
    // becomes the three bytes 0D 0A 0D. Text that already holds "\r\n" would come out as 0D 0D 0A,
    // so pass in the unconverted form.
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// A known command's block: symbol line, command line, the parameter lines, the separator.
std::string known(const std::string& symbol, const std::string& command, const std::string& lines)
{
    // `lines` must bring its own line ends, because the separator is joined straight to it. An
    // empty string puts the separator right under the command line, as for "#", while "\n\r"
    // leaves an empty line between them, as for "H".
    return "Symbol : " + symbol + "\n\rCommand: " + command + "\n\r" + lines + kSep + "\n\r";
}

// Heading as the echo file has it, before crlf(). The first line ends in a bare "\n", unlike the
// rest, and the name is used as given, so the caller passes it in upper case. The console's
// heading lacks the first line and the separator under it.
std::string heading(const std::string& upper_name)
{
    return "KLARVEN v3.01 - command listing; lines end in CR LF CR\n" + kSep + "\n\r" +
           "                     Klarven v3.01 - COMMAND ONLY option\n\r" +
           "                        decoding filename: " + upper_name + "\n\r" + kSep + "\n\r";
}

// The flag part that closes a button-style block, with TRUE in the first row for `clipboard`, in
// the last for `right_justify`, and FALSE in the rest.
std::string flag_table(bool clipboard, bool right_justify)
{
    // Each row is a label with its leading line end, then the TABs before the value. With stops
    // every 8 columns the TABs bring each value to offset 40: the 30 characters of the first label
    // need two, the 19 of the last need three, and the 33 of "Left Justify Label (top/cent/bot)"
    // need one. The labels are compared byte for byte, spelling included.
    const char* rows[21][2] = {
        {"\n\rButton is a \"Clipboard Button\"", "\t\t"},
        {"\n\rButton is \"invertable\"", "\t\t\t"},
        {"\n\rReset screen after button click", "\t\t"},
        {"\n\rDisplay Chisel special effect", "\t\t"},
        {"\n\rDisplay Recessed special effect", "\t\t"},
        {"\n\rDropshadow the label (if any)", "\t\t"},
        {"\n\rAuto-stamp image onto Clipboard", "\t\t"},
        {"\n\rButton is an \"Icon Button\"", "\t\t"},
        {"\n\rButton is a \"Plain Button\"", "\t\t"},
        {"\n\rDisplay Bevel special effect", "\t\t"},
        {"\n\rButton is a Mouse Button", "\t\t"},
        {"\n\rUnderline hot-key in label", "\t\t"},
        {"\n\rMake Icon Button use Hot Icons", "\t\t"},
        {"\n\rAdjust vert. centering of label", "\t\t"},
        {"\n\rButton belongs to a Radio Group", "\t\t"},
        {"\n\rDisplay Sunken special effect", "\t\t"},
        {"\n\rButton is in a Ckeckbox Group", "\t\t"},
        {"\n\rHilight Hotkey character", "\t\t"},
        {"\n\rExplode (Zoom Out when clicked)", "\t\t"},
        {"\n\rLeft Justify Label (top/cent/bot)", "\t"},
        {"\n\rRight Justify Label", "\t\t\t"},
    };
    // The title's "\n\r" and the one that opens the first row together make an empty line under
    // the title.
    std::string out = "\n\r            -= FLAG VALUES =-\n\r";
    for (int i = 0; i < 21; ++i) {
        // Tied to the row order: index 0 is the clipboard row and 20 the right-justify row. A row
        // added or moved means changing these indexes and the loop bound too.
        const bool set = (i == 0 && clipboard) || (i == 20 && right_justify);
        out += std::string(rows[i][0]) + rows[i][1] + (set ? "TRUE" : "FALSE");
    }
    // Rows carry their line end in front, so the last one still needs its own here before the
    // separator follows.
    return out + "\n\r";
}

// One command and the block it should produce, still with "\n\r" line ends. `command` is a C
// string and so ends at its first NUL; commands with a NUL inside need the std::string table of
// the NUL test.
struct Case {
    const char* command;
    std::string block;
};

// Commands with the blocks expected for them in the default profile. Numbers in a command are base
// 36, with digits 0-9 then A-Z: "0A" is 10, "1C" is 36 + 12 = 48 and "5A" is 5 * 36 + 10 = 190. A
// four-digit pattern keeps its low 16 bits: ZZZZ is 1679615, less 25 * 65536 gives the 41215
// shown. Points are listed four to a row, so a polygon of exactly four ends its row and then adds
// an empty line.
std::vector<Case> every_command()
{
    // A fill-pattern row is 16 characters wide, two for each of its 8 bits. 255 ("73") fills the
    // row, 256 ("74") has no bit below bit 8 and stays blank, and 129 ("3L") sets bits 7 and 0,
    // which gives two blocks, twelve spaces and two blocks.
    const std::string full(16, '\xDB');
    const std::string blank(16, ' ');
    // Common start of the button blocks: "0A0B1C1D" gives the corners, "0M" the hotkey 22, then
    // one digit each for flags and res. The text after them is split at runs of '<' and '>'. A run
    // at the very start leaves the icon empty, but "<><>" counts as one break, so HOST becomes the
    // label there and the host command is "(null)".
    const std::string button_lines = "x0:10 y0:11 x1:48 y1:49\n\rhotkey:22 flags:1 res:0\n\r";
    return {
        {"#", known("RIP_NO_MORE", "#", "")},
        {"*", known("RIP_RESET_WINDOW", "*", "")},
        {"=01ZZZZ02", known("RIP_LINE_STYLE", "=01ZZZZ02", "style:1 user_pat:41215 thick:2 \n\r")},
        {">", known("RIP_ERASE_EOL", ">", "\n\r")},
        {"@0A0BHello %d world",
         known("RIP_TEXT_XY", "@0A0BHello %d world", "x:10 y:11 text-string:Hello %d world \n\r")},
        {"A0A0B005A0C",
         known("RIP_ARC", "A0A0B005A0C", "x:10 y:11 start_ang:0 end_ang:190 radius:12 \n\r")},
        {"B00001010", known("RIP_BAR", "B00001010", "x0:0 y0:0 x1:36 y1:36 \n\r")},
        {"C1A1B0Z", known("RIP_CIRCLE", "C1A1B0Z", "x_center:46 y_center:47 radius:35 \n\r")},
        {"F05060F", known("RIP_FILL", "F05060F", "x:5 y:6 border:15 \n\r")},
        {"H", known("RIP_HOME", "H", "\n\r")},
        {"I0A0B00000C",
         known("RIP_PIE_SLICE", "I0A0B00000C", "x:10 y:11 start_ang:0 end_ang:0 radius:12 \n\r")},
        {"L0A0B1C1D", known("RIP_LINE", "L0A0B1C1D", "x0:10 y0:11 x1:48 y1:49 \n\r")},
        {"O0A0B00A00A0B", known("RIP_OVAL", "O0A0B00A00A0B",
                                "x:10 y:11 st_ang:0 end_ang:360 x_rad:10 y_rad:11 \n\r")},
        {"P03010203040506", known("RIP_POLYGON", "P03010203040506",
                                  "npoints: 3\n\r   p 1: 1,2\t   p 2: 3,4\t   p 3: 5,6\t\n\r")},
        {"P050102030405060708090A",
         known("RIP_POLYGON", "P050102030405060708090A",
               "npoints: 5\n\r   p 1: 1,2\t   p 2: 3,4\t   p 3: 5,6\t   p 4: 7,8\t\n\r"
               "   p 5: 9,10\t\n\r")},
        {"Q000102030405060708090A0B0C0D0E3F",
         known("RIP_SET_PALETTE", "Q000102030405060708090A0B0C0D0E3F",
               "c1:0\n\rc2:1\n\rc3:2\n\rc4:3\n\rc5:4\n\rc6:5\n\rc7:6\n\rc8:7\n\rc9:8\n\r"
               "c10:9\n\rc11:10\n\rc12:11\n\rc13:12\n\rc14:13\n\rc15:14\n\rc16:123\n\r\n\r")},
        {"R01020304", known("RIP_RECTANGLE", "R01020304", "x0:1 y0:2 x1:3 y1:4 \n\r")},
        {"S0B0E", known("RIP_FILL_STYLE", "S0B0E", "pattern:11 color:Yellow \n\r")},
        {"THello <world>", known("RIP_TEXT", "THello <world>", "text-string:Hello <world> \n\r")},
        {"W01", known("RIP_WRITE_MODE", "W01", "mode: XOR/Complimentary\n\r")},
        {"X0A0B", known("RIP_PIXEL", "X0A0B", "x:10 y:11 \n\r")},
        {"Y02010400", known("RIP_FONT_STYLE", "Y02010400",
                            "font:Small Font (scalable)  \n\rdirection:Vertical  \n\r"
                            "size:Magnification factor 4 (x4)\n\rres:0 \n\r")},
        {"Z01020304050607080A", known("RIP_BEZIER", "Z01020304050607080A",
                                      "x1:1 y1:2 x2:3 y2:4 x3:5 y3:6 x4:7 y4:8 cnt:10\n\r")},
        {"a050A", known("RIP_ONE_PALETTE", "a050A", "color:5 value:10 \n\r")},
        {"c09", known("RIP_COLOR", "c09", "color:Light Blue \n\r")},
        {"g0102", known("RIP_GOTOXY", "g0102", "x:1 y:2 \n\r")},
        {"i0A0B005A0C0D", known("RIP_OVAL_PIE_SLICE", "i0A0B005A0C0D",
                                "x:10 y:11 st_ang:0 e_ang:190 radx:12 rady:13 \n\r")},
        {"m0304", known("RIP_MOVE", "m0304", "x:3 y:4 \n\r")},
        {"o1A1B0C0D",
         known("RIP_FILLED_OVAL", "o1A1B0C0D", "x_center:46 y_center:47 x_rad:12 y_rad:13 \n\r")},
        {"p040102030405060708",
         known("RIP_FILL_POLY", "p040102030405060708",
               "npoints: 4\n\r   p 1: 1,2\t   p 2: 3,4\t   p 3: 5,6\t   p 4: 7,8\t\n\r\n\r")},
        // Rows 255, 256 and 129: bits above bit 7 are not shown.
        {"s73743L00000000000F",
         known("RIP_FILL_PATTERN", "s73743L00000000000F",
               "bit:  7 6 5 4 3 2 1 0\n\r"
               "     \xDA\xB4\xDA\xB4\xDA\xB4\xDA\xB4\xDA\xB4\xDA\xB4\xDA\xB4\xDA\xB4\n\r"
               "c1:  " +
                   full + "\n\rc2:  " + blank + "\n\rc3:  \xDB\xDB" + std::string(12, ' ') +
                   "\xDB\xDB\n\rc4:  " + blank + "\n\rc5:  " + blank + "\n\rc6:  " + blank +
                   "\n\rc7:  " + blank + "\n\rc8:  " + blank + "\n\r")},
        {"v00002Q1Z", known("RIP_VIEWPORT", "v00002Q1Z", "x0:0 y0:0 x1:98 y1:71 \n\r")},
        {"w0000101012", known("RIP_TEXT_WINDOW", "w0000101012",
                              "x0:0 y0:0 x1:36 y1:36 wrap:Wrap\n\rsize:8 x 14 \n\r")},
        {"E0101", "Symbol : KLARVEN - Unsupported command?\n\rCommand: E0101\n\r" + kSep + "\n\r"},
        {"1D0101",
         "Symbol : KLARVEN - Unsupported command?\n\rCommand: 1D0101\n\r" + kSep + "\n\r"},
        // flags 1, flags2 16; the fourth res field lies past the end of the text.
        {"1B0A0B0200010C0F00070809010G0E04010203",
         known("RIP_BUTTON_STYLE", "1B0A0B0200010C0F00070809010G0E04010203",
               "wid:10   hgt:11   orient:2   flags:1   size:12\n\r"
               "dfore:White\n\rdback:Black\n\rbright:Light Gray\n\rdark:Dark Gray\n\r"
               "surface:Light Blue\n\rgrp_no:1  flags2:16  uline_col:Yellow\n\r"
               "corner_col:Red\n\rres:1 2 3 0 " +
                   flag_table(true, true))},
        {"1C0A0B1C1D1", known("RIP_GET_IMAGE", "1C0A0B1C1D1", "x0:10 y0:11 x1:48 y1:49 res:1\n\r")},
        {"1I0A0B00100FILENAME.ICN",
         known("RIP_LOAD_ICON", "1I0A0B00100FILENAME.ICN",
               "x2:10 y2:11 mode:0 clipboard:1 res:0\n\rfilename:FILENAME.ICN\n\r")},
        // A name longer than 8.3 is shown whole.
        {"1I0A0B01000AVERYLONGICONNAME.ICN",
         known("RIP_LOAD_ICON", "1I0A0B01000AVERYLONGICONNAME.ICN",
               "x2:10 y2:11 mode:1 clipboard:0 res:0\n\rfilename:AVERYLONGICONNAME.ICN\n\r")},
        {"1K", known("RIP_KILL_MOUSE_FIELDS", "1K", "")},
        {"1M010A0B1C1D1012345HOST",
         known("RIP_MOUSE", "1M010A0B1C1D1012345HOST",
               "num:1 x0:10 y0:11 x1:48 y1:49 clk:1 clr:0 res:1 2 3 4 5 hst_cmnd:HOST \n\r")},
        {"1P0A0B011", known("RIP_PUT_IMAGE", "1P0A0B011", "x:10 y:11 mode:1 res:1\n\r")},
        // The button text: icon, label and host command between runs of '<' and '>'.
        {"1U0A0B1C1D0M10ICON<>Label<>HOST",
         known("RIP_BUTTON", "1U0A0B1C1D0M10ICON<>Label<>HOST",
               button_lines + "icon:ICON\n\rlabel:Label\n\rhost_cmd:HOST\n\r")},
        {"1U0A0B1C1D0M10<>Label<>HOST",
         known("RIP_BUTTON", "1U0A0B1C1D0M10<>Label<>HOST",
               button_lines + "icon:\n\rlabel:Label\n\rhost_cmd:HOST\n\r")},
        {"1U0A0B1C1D0M10ICON<>Label",
         known("RIP_BUTTON", "1U0A0B1C1D0M10ICON<>Label",
               button_lines + "icon:ICON\n\rlabel:Label\n\rhost_cmd:(null)\n\r")},
        {"1U0A0B1C1D0M10JUST TEXT",
         known("RIP_BUTTON", "1U0A0B1C1D0M10JUST TEXT",
               button_lines + "icon:JUST TEXT\n\rlabel:(null)\n\rhost_cmd:(null)\n\r")},
        {"1U0A0B1C1D0M10ICON<><>HOST",
         known("RIP_BUTTON", "1U0A0B1C1D0M10ICON<><>HOST",
               button_lines + "icon:ICON\n\rlabel:HOST\n\rhost_cmd:(null)\n\r")},
        {"1U0A0B1C1D0M10AVERYLONGICONNAME<>L<>H",
         known("RIP_BUTTON", "1U0A0B1C1D0M10AVERYLONGICONNAME<>L<>H",
               button_lines + "icon:AVERYLONGICONNAME\n\rlabel:L\n\rhost_cmd:H\n\r")},
        {"1U0A0B1C1D0M1", known("RIP_BUTTON", "1U0A0B1C1D0M1",
                                "x0:10 y0:11 x1:48 y1:49\n\rhotkey:22 flags:1 res:0\n\r"
                                "icon:\n\rlabel:(null)\n\rhost_cmd:(null)\n\r")},
    };
}

// The button-style command of the table above, for tests that need many colours or the key pause.
// Its flags field "0001" sets the clipboard row and its flags2 field "0G", 16, the right-justify
// row, so both the first and the last flag read TRUE.
constexpr const char* kStyleCommand = "1B0A0B0200010C0F00070809010G0E04010203";

// Fixture for tests that list commands through the shared state. Its helpers choose where the
// output goes: list() uses whatever is set up, plain_listing() collects plain console text, and
// echo_to_memory() makes the echo file readable as a string.
class RipListingTest : public KlarvenTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first so that nothing it does can replace the file name set below.
        KlarvenTest::SetUp();
        // Lower case on purpose: a listing that writes the heading turns it into CITY.RIP, so the
        // tests can tell whether that happened.
        drv.file = "city.rip";
    }
    // Stores the command, then lists it, in that order, since PLAIN_RIP_ENGLISH takes no argument
    // and works on the stored command. Whether a heading comes first depends on
    // listing.FIRST_TIME.
    static void list(const char* command)
    {
        put_command(command);
        PLAIN_RIP_ENGLISH();
    }
    // Plain console text of `command`: cursor moves come out as spaces, "\n\r" as "\n".
    static std::string plain_listing(const char* command)
    {
        // The console is given the address of this local, so it must be detached before the
        // function returns.
        std::string sink;
        console_init(ConsoleMode::Plain);
        console_set_output(&sink);
        // Without this the heading could come before the block.
        listing.FIRST_TIME = OFF;
        put_command(command);
        PLAIN_RIP_ENGLISH();
        // Flushed before the output is detached and `sink` is returned, so text the console still
        // holds back is not lost from the result.
        console_flush();
        console_set_output(nullptr);
        // The other tests read console_capture(), which needs the Memory mode back.
        console_init(ConsoleMode::Memory);
        return sink;
    }
    // Starts an empty echo file in memory. Calling it again drops what was collected before, which
    // lets a loop compare the whole memory with a single block.
    static void echo_to_memory()
    {
        opt.OUT_TO_FILE = ON;
        listing.outfile.open_memory();
    }
};

// Lists the whole table into one echo file and compares it in one piece, so a stray byte between
// two blocks fails as surely as one inside a block. The heading is expected once, ahead of the
// first block.
TEST_F(RipListingTest, EchoFileHoldsTheHeadingAndEveryBlockByteForByte)
{
    echo_to_memory();
    std::string expected = heading("CITY.RIP");
    for (const Case& c : every_command()) {
        list(c.command);
        expected += c.block;
    }
    // crlf() is applied to the joined text, which comes out the same as converting block by block
    // because it looks at one byte at a time.
    EXPECT_EQ(listing.outfile.memory(), crlf(expected));
    // The listing's line end "\n\r" is stored as 0D 0A 0D, the first line's "\n" as 0D 0A.
    EXPECT_EQ(listing.outfile.memory().substr(0, 56),
              "KLARVEN v3.01 - command listing; lines end in CR LF CR\r\n");
    // Checked as literal bytes, apart from crlf(), so that a mistake in that helper cannot hide a
    // wrong line end in the file.
    EXPECT_NE(listing.outfile.memory().find("RIP_NO_MORE\r\n\r"), std::string::npos);
    // The upper-cased name is stored back in the driver's state, not just printed.
    EXPECT_EQ(drv.file, "CITY.RIP");
    EXPECT_EQ(opt.DISPLAY_COMMAND, OFF);
}

// The extended set's commands get blocks of their own with /x, framed like the others; without
// /x, and with /x for letters that set does not know either, the unsupported block.
TEST_F(RipListingTest, ExtendedCommandsAreListedOnlyWithX)
{
    // Start of the unsupported block up to the command text; the loops below add the command, a
    // line end and the separator.
    const std::string unsupported = "Symbol : KLARVEN - Unsupported command?\n\rCommand: ";
    // clang-format off
    const Case cases[] = {
        {"l03010203040506", known("RIP_POLYLINE", "l03010203040506",
                                  "npoints: 3\n\r   p 1: 1,2\t   p 2: 3,4\t   p 3: 5,6\t\n\r")},
        {"V0A0B005A0C0D", known("RIP_OVAL_ARC", "V0A0B005A0C0D",
                                "x:10 y:11 st_ang:0 e_ang:190 radx:12 rady:13 \n\r")},
        {"E", known("RIP_ERASE_VIEW", "E", "")},
        {"e", known("RIP_ERASE_WINDOW", "e", "")},
        {"1T0033HP8V00", known("RIP_BEGIN_TEXT", "1T0033HP8V00",
                               "x1:0 y1:111 x2:637 y2:319 res:0 \n\r")},
        {"1t1Two words", known("RIP_REGION_TEXT", "1t1Two words",
                               "justify:1 text-string:Two words \n\r")},
        {"1E", known("RIP_END_TEXT", "1E", "")},
        {"1G0A0B1C1D000Z", known("RIP_COPY_REGION", "1G0A0B1C1D000Z",
                                 "x0:10 y0:11 x1:48 y1:49 res:0 dest_line:35 \n\r")},
        {"1W0PICTURE.ICN", known("RIP_WRITE_ICON", "1W0PICTURE.ICN",
                                 "res:0 filename:PICTURE.ICN\n\r")},
        {"1D00100NAME,20:?Your name?", known("RIP_DEFINE", "1D00100NAME,20:?Your name?",
                                              "flags:1 res:0 text:NAME,20:?Your name?\n\r")},
        {"1\x1b" "1000$XYM$", known("RIP_QUERY", "1\x1b" "1000$XYM$",
                                   "mode:1 res:0 text:$XYM$\n\r")},
        {"1R00000000SCENE.RIP", known("RIP_READ_SCENE", "1R00000000SCENE.RIP",
                                      "res:00000000 filename:SCENE.RIP\n\r")},
        {"1F010000LIST.TXT", known("RIP_FILE_QUERY", "1F010000LIST.TXT",
                                   "mode:1 res:0 filename:LIST.TXT\n\r")},
    };
    // clang-format on
    const char* const still_unknown[] = {"!FD76708", "$SBAROFF$", "d0102", "1b0102", "N"};

    // Must be set before the first command is listed, as the same letters give the unsupported
    // block in the default profile.
    opt.profile = Profile::Extended;
    echo_to_memory();
    std::string expected = heading("CITY.RIP");
    for (const Case& c : cases) {
        list(c.command);
        expected += c.block;
    }
    // These follow in the same echo file, so the block after a recognised command is also checked
    // to start cleanly.
    for (const char* command : still_unknown) {
        list(command);
        expected += unsupported + command + "\n\r" + kSep + "\n\r";
    }
    EXPECT_EQ(listing.outfile.memory(), crlf(expected));

    // Second pass over the same commands, now without the extended set. The echo file starts empty
    // again, and no heading is expected because the first pass has already written it; that is why
    // `expected` is cleared and not set to heading().
    opt.profile = Profile::Default;
    listing.outfile.open_memory();
    expected.clear();
    for (const Case& c : cases) {
        list(c.command);
        expected += unsupported + c.command + "\n\r" + kSep + "\n\r";
    }
    EXPECT_EQ(listing.outfile.memory(), crlf(expected));
}

// A text field is the text that begins at its own position: a NUL earlier in the command (a
// generated or damaged file) does not empty it, and the field ends at its own first NUL. The
// command line shows the text up to the first NUL.
TEST_F(RipListingTest, TextFieldsAfterANulStillShowTheirText)
{
    using namespace std::string_literals;
    // Differs from the usual button lines in y1: the command has a NUL and 'D' where "1D" would
    // be, the NUL counts as digit 0, and so y1 is 13, not 49.
    const std::string button = "x0:10 y0:11 x1:48 y1:13\n\rhotkey:22 flags:1 res:0\n\r";
    // The s suffix keeps the full length, NULs included. The literals are split after "\0" because
    // a digit right behind it would be read as part of the octal escape: "\00" is one NUL, not a
    // NUL and a '0'.
    const struct {
        // A std::string, handed to put_command directly; list() takes a C string and would cut the
        // command at the NUL.
        std::string command;
        std::string block;
    } cases[] = {
        {"@0\0"s
         "0Bhello",
         known("RIP_TEXT_XY", "@0", "x:0 y:11 text-string:hello \n\r")},
        {"@0A0Bhel\0lo"s, known("RIP_TEXT_XY", "@0A0Bhel", "x:10 y:11 text-string:hel \n\r")},
        {"1I0A\0"s
         "B00100NAME.ICN",
         known("RIP_LOAD_ICON", "1I0A",
               "x2:10 y2:11 mode:0 clipboard:1 res:0\n\rfilename:NAME.ICN\n\r")},
        {"1M010A0B1C1D10\0"s
         "2345HOST",
         known("RIP_MOUSE", "1M010A0B1C1D10",
               "num:1 x0:10 y0:11 x1:48 y1:49 clk:1 clr:0 res:0 2 3 4 5 hst_cmnd:HOST \n\r")},
        {"1U0A0B1C\0"s
         "D0M10ICON<>Label<>HOST",
         known("RIP_BUTTON", "1U0A0B1C", button + "icon:ICON\n\rlabel:Label\n\rhost_cmd:HOST\n\r")},
        // Nothing stored from the field's position on: the field is empty.
        {"@0A0B"s, known("RIP_TEXT_XY", "@0A0B", "x:10 y:11 text-string: \n\r")},
    };
    // No heading in any case, so the echo memory holds exactly one block each time round.
    listing.FIRST_TIME = OFF;
    for (const auto& c : cases) {
        echo_to_memory();
        put_command(c.command);
        PLAIN_RIP_ENGLISH();
        EXPECT_EQ(listing.outfile.memory(), crlf(c.block)) << c.block;
    }
}

// OUT_TO_FILE is not turned on here, so the text reaches the console alone. The heading comes from
// the first command and is not repeated for the second.
TEST_F(RipListingTest, ConsoleShowsTheSameTextWithoutTheEchoFile)
{
    // Apart from the heading and the columns the console reaches by moving, the console text
    // is the echo text; blocks that differ are left out here.
    list("L0A0B1C1D");
    list("1U0A0B1C1D0M10<>Label<>HOST");
    const std::string title = "                     Klarven v3.01 - COMMAND ONLY option\n\r"
                              "                        decoding filename: CITY.RIP\n\r" +
                              kSep + "\n\r";
    EXPECT_EQ(console_capture().bytes,
              title + known("RIP_LINE", "L0A0B1C1D", "x0:10 y0:11 x1:48 y1:49 \n\r") +
                  known("RIP_BUTTON", "1U0A0B1C1D0M10<>Label<>HOST",
                        "x0:10 y0:11 x1:48 y1:49\n\rhotkey:22 flags:1 res:0\n\r"
                        "icon:\n\rlabel:Label\n\rhost_cmd:HOST\n\r"));
    // Nothing may be opened or collected for the echo file when it was not asked for.
    EXPECT_FALSE(listing.outfile.is_open());
    EXPECT_TRUE(listing.outfile.memory().empty());
}

// FIRST_TIME belongs to the run, not to the file: listing the first command uses it up, and
// reopening the echo file does not bring the heading back.
TEST_F(RipListingTest, HeadingIsWrittenOnceAcrossTwoFilesOfOneRun)
{
    echo_to_memory();
    list("H");
    EXPECT_EQ(listing.outfile.memory(), crlf(heading("CITY.RIP") + known("RIP_HOME", "H", "\n\r")));

    // The driver opens the echo file afresh for the next match.
    listing.outfile.close();
    // A fresh memory file, so the comparison below sees the second file's block alone.
    listing.outfile.open_memory();
    drv.file = "other.rip";
    // The capture still holds the heading and the first block, and would otherwise fail the exact
    // comparison below.
    console_capture().clear();
    list("H");
    EXPECT_EQ(listing.outfile.memory(), crlf(known("RIP_HOME", "H", "\n\r")));
    EXPECT_EQ(console_capture().bytes, known("RIP_HOME", "H", "\n\r"));
    EXPECT_EQ(drv.file, "other.rip");   // not upper-cased without a heading
}

// The heading names the file in upper case, letters beyond ASCII included; bytes that are no
// UTF-8 stay as they are (and are shown escaped).
TEST_F(RipListingTest, HeadingNamesTheFileInUpperCase)
{
    const struct {
        const char* name;
        const char* upper;
        const char* shown;
    } cases[] = {
        {"émile été.rip", "ÉMILE ÉTÉ.RIP", "ÉMILE ÉTÉ.RIP"},
        {"caf\xe9.rip", "CAF\xe9.RIP", "CAF\\xe9.RIP"},
    };
    for (const auto& c : cases) {
        listing.reset();
        echo_to_memory();
        drv.file = c.name;
        list("H");
        EXPECT_EQ(drv.file, c.upper);
        EXPECT_EQ(listing.outfile.memory(),
                  crlf(heading(c.shown) + known("RIP_HOME", "H", "\n\r")));
    }
}

// The colour each byte of `text` was written in, the first time it occurs after `from`.
std::vector<int16_t> colors_of(const std::string& text, size_t from = 0)
{
    // The capture keeps one colour for each byte, so an offset found in `bytes` is also the offset
    // in `colors`.
    const ConsoleCapture& capture = console_capture();
    size_t at = capture.bytes.find(text, from);
    if (at == std::string::npos) {
        // Text that was not written gives an empty vector, which cannot equal the non-empty ones
        // the tests expect: the check fails without reading past the end.
        return {};
    }
    return {capture.colors.begin() + static_cast<long>(at),
            capture.colors.begin() + static_cast<long>(at + text.size())};
}

// Each expected vector is as long as its text, for example 6 entries of colour 7 for "color:", so
// one byte in another colour is enough to fail.
TEST_F(RipListingTest, ColourValuesAreShownInTheColourTheyName)
{
    listing.FIRST_TIME = OFF;
    struct {
        const char* command;
        const char* name;
        int16_t color;
    } cases[] = {
        {"c00", "Black", 0},   // black on black
        {"c09", "Light Blue", 9},
        {"c0G", "Color - ", 0},   // 16 keeps colour 0
    };
    for (const auto& c : cases) {
        // colors_of() finds the first match, so the blocks of earlier cases must be gone.
        console_capture().clear();
        list(c.command);
        // The lower-case label is not found inside "RIP_COLOR" in the symbol line, as the search
        // minds the case.
        EXPECT_EQ(colors_of("color:"), std::vector<int16_t>(6, 7)) << c.command;
        EXPECT_EQ(colors_of(c.name), std::vector<int16_t>(std::string(c.name).size(), c.color))
            << c.command;
        EXPECT_EQ(colors_of("RIP_COLOR"), std::vector<int16_t>(9, 14)) << c.command;
        // With FIRST_TIME off the first separator is the block's own, in colour 15; the heading's
        // separator has colour 4.
        EXPECT_EQ(colors_of(kSep), std::vector<int16_t>(77, 15)) << c.command;
    }

    // The button style: colour fields in their own colour, the flag title and values apart.
    console_capture().clear();
    list(kStyleCommand);
    EXPECT_EQ(colors_of("dback:"), std::vector<int16_t>(6, 7));
    EXPECT_EQ(colors_of("Black"), std::vector<int16_t>(5, 0));
    EXPECT_EQ(colors_of("Light Blue"), std::vector<int16_t>(10, 9));
    EXPECT_EQ(colors_of("-= FLAG VALUES =-"), std::vector<int16_t>(17, 13));
    EXPECT_EQ(colors_of("Button is a Mouse Button"), std::vector<int16_t>(24, 2));
    // The first TRUE is the clipboard row's, set by the command's flags field.
    EXPECT_EQ(colors_of("TRUE"), std::vector<int16_t>(4, 10));

    console_capture().clear();
    list("E");
    EXPECT_EQ(colors_of("Symbol : "), std::vector<int16_t>(9, 12));
    EXPECT_EQ(colors_of("KLARVEN - Unsupported command?"), std::vector<int16_t>(30, 9));
}

// FIRST_TIME is left as the set-up has it, so the heading is written and the first separator found
// is the one under the file name, in colour 4, ahead of the block's own in 15.
TEST_F(RipListingTest, HeadingColours)
{
    list("H");
    EXPECT_EQ(colors_of("decoding filename: CITY.RIP"), std::vector<int16_t>(27, 15));
    EXPECT_EQ(colors_of(kSep), std::vector<int16_t>(77, 4));
}

TEST_F(RipListingTest, PolygonCountIsYellowOnALineOfItsOwn)
{
    listing.FIRST_TIME = OFF;
    list("P050102030405060708090A");
    // The command line ends in "A", so the first "5" before a line end is the point count. Its
    // line end is written in yellow as well, hence three entries.
    EXPECT_EQ(colors_of("5\n\r"), std::vector<int16_t>(3, 14));
    EXPECT_EQ(colors_of("   p 2: "), std::vector<int16_t>(8, 7));
    EXPECT_EQ(colors_of("3,4"), std::vector<int16_t>(3, 2));
    EXPECT_EQ(console_capture().bytes.find('\t'), std::string::npos);   // TABs are the file's
}

// Checks positions through the plain text, where a cursor move shows as spaces. A point such as "
// p 1: 1,2" is 11 characters; 8 spaces bring the second to column 20, and 9 more after each of the
// next two bring the others to columns 40 and 60. The fourth ends its row without padding.
TEST_F(RipListingTest, ConsoleColumnsOfPolygonPointsAndButtonFlags)
{
    const std::string polygon = plain_listing("P050102030405060708090A");
    EXPECT_NE(polygon.find("npoints: 5\n"
                           "   p 1: 1,2" +
                           std::string(8, ' ') + "   p 2: 3,4" + std::string(9, ' ') +
                           "   p 3: 5,6" + std::string(9, ' ') + "   p 4: 7,8\n   p 5: 9,10\n="),
              std::string::npos)
        << polygon;

    // Each flag's value stands at column 45 of its own row.
    const std::string style = plain_listing(kStyleCommand);
    // The label is 30 characters, so 14 spaces fill up to column 44; in the last row 19 and 25
    // give the same sum.
    EXPECT_NE(style.find("\nButton is a \"Clipboard Button\"" + std::string(14, ' ') + "TRUE\n"),
              std::string::npos)
        << style;
    EXPECT_NE(style.find("\nRight Justify Label" + std::string(25, ' ') + "TRUE\n="),
              std::string::npos);
}

TEST_F(RipListingTest, DiscardedConsoleKeepsTheEchoFileAndTheCursor)
{
    // Each command from the same console place in every mode: the echo bytes and the cursor
    // after the block must not depend on whether the console text is kept. Plain output scans
    // every byte it writes, so it is the reference for the cursor that Memory and Discard move
    // by the block's own account of its lines.
    std::string plain_text;
    // All three modes list the same command before the next one is taken, so a difference can be
    // reported with the command that caused it.
    for (const Case& c : every_command()) {
        std::string echo[3];
        int x[3], y[3];
        // Plain has to stay at index 0, since the comparison below measures modes 1 and 2 against
        // it.
        const ConsoleMode modes[3] = {ConsoleMode::Plain, ConsoleMode::Memory,
                                      ConsoleMode::Discard};
        for (int m = 0; m < 3; ++m) {
            console_init(modes[m]);
            console_set_output(modes[m] == ConsoleMode::Plain ? &plain_text : nullptr);
            // Set after console_init, so that each mode starts its block at the same place, away
            // from the first column and row.
            gotoxy(7, 3);
            // Reset for each listing; a heading in one mode alone would shift both the echo bytes
            // and the cursor.
            listing.FIRST_TIME = OFF;
            echo_to_memory();
            list(c.command);
            echo[m] = listing.outfile.memory();
            x[m] = wherex();
            y[m] = wherey();
        }
        for (int m = 1; m < 3; ++m) {
            EXPECT_EQ(echo[m], echo[0]) << c.command;
            EXPECT_EQ(x[m], x[0]) << c.command;
            EXPECT_EQ(y[m], y[0]) << c.command;
        }
    }
    // `plain_text` is about to go out of scope, so the console must stop pointing at it.
    console_set_output(nullptr);
    console_init(ConsoleMode::Memory);
}

// ---- the pause in the button-style block ----

TEST_F(RipListingTest, ButtonStylePauseTakesKeysAsTheModesSay)
{
    // clang-format off
    struct {
        // `egavga` and `step` go into the two mode options and `keys` are queued in order.
        // `key_left` tells whether one is still waiting after the block: with 'a' and 'b' queued,
        // the step mode reads both, but in the tall text mode just 'a' is read and 'b' stays.
        int16_t egavga, step;
        std::vector<int> keys;
        bool key_left;
    } cases[] = {
        {OFF, OFF, {}, false},
        {OFF, OFF, {'x'}, false},         // a waiting key is read and dropped
        {OFF, ON, {'a', 'b'}, false},     // the step key, then the waiting one
        {ON, ON, {'a', 'b'}, true},       // no step wait in the tall text mode
        {OFF, OFF, {'p', 'q'}, false},    // p holds the listing until the next key
    };
    // clang-format on
    for (const auto& c : cases) {
        // Run for each case so that no key or mode of the case before counts in this one;
        // FIRST_TIME and the modes are set after it, as the reset may touch them.
        reset_all_state();
        keyboard_clear();
        console_capture().clear();
        listing.FIRST_TIME = OFF;
        opt.EGAVGA_MODE = c.egavga;
        opt.STEP_MODE = c.step;
        // The keys are queued before the listing starts, because the test is a single thread and
        // nobody could press one during the pause. 'p' therefore needs the 'q' behind it to let
        // the listing go on.
        for (int key : c.keys) {
            keyboard_push(key, 0);
        }
        list(kStyleCommand);
        EXPECT_EQ(kbhit() != 0, c.key_left) << c.keys.size();
        // The whole block must have been written, whichever keys the pause took.
        EXPECT_NE(console_capture().bytes.find("-= FLAG VALUES =-"), std::string::npos);
    }
}

// EXPECT_EXIT runs the block in a child process, so the exit ends that child and not the test
// program, and the teardown set there does not stay behind for other tests. The parent checks the
// exit code and looks for the teardown's message on the child's standard error.
TEST_F(RipListingTest, EscAtTheButtonStylePauseTearsDownAndEndsTheRunWithCode27)
{
    listing.FIRST_TIME = OFF;
    EXPECT_EXIT(
        {
            set_listing_teardown([] { std::fputs("teardown ran", stderr); });
            keyboard_push(27, 1);
            list(kStyleCommand);
        },
        ::testing::ExitedWithCode(27), "teardown ran");
}

// A memory file's bytes are exactly those written, whatever room it keeps for the next write;
// the file itself is never copied.
TEST(EchoFile, MemoryHoldsExactlyTheBytesWritten)
{
    // Checked at compile time: a copy would make two owners of one file being written, while a
    // move that cannot throw lets containers move these objects when they grow.
    static_assert(!std::is_copy_constructible_v<EchoFile>);
    static_assert(std::is_nothrow_move_constructible_v<EchoFile>);
    EchoFile memory;
    memory.open_memory();
    memory.write("\n");
    EXPECT_EQ(memory.memory(), "\r\n");
    memory.printf("%s", std::string(600, 'x').c_str());   // longer than printf's small buffer
    // 600 characters plus the CR LF from the first write; no LF is among them, so nothing is
    // added.
    EXPECT_EQ(memory.memory().size(), 602u);
    EXPECT_EQ(memory.memory().substr(2), std::string(600, 'x'));
}

// Moving an echo file hands over the file being written: the new owner finishes it, and the
// one moved from neither writes nor removes anything when it goes.
TEST(EchoFile, MoveHandsOverTheFileBeingWritten)
{
    const support::TempFolder dir;
    const std::string path = (dir / "moved.txt").string();
    EchoFile second;
    {
        EchoFile first;
        std::string error;
        ASSERT_TRUE(first.open(path.c_str(), error)) << error;
        first.write("one\n");
        second = std::move(first);
        EXPECT_FALSE(first.is_open());
    }
    ASSERT_TRUE(second.is_open());
    second.write("two\n");
    EXPECT_TRUE(second.close());
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char bytes[32] = {};
    const size_t n = std::fread(bytes, 1, sizeof bytes, in);
    std::fclose(in);
    EXPECT_EQ(std::string(bytes, n), "one\r\ntwo\r\n");
}

// Tries both ends of the range 0 to 15 and the first value beyond each. 16 and -1 give the "Color
// - " text and not a null pointer, so a caller can print the result for any of these values.
TEST(Megacolor, NamesTheSixteenColoursAndNothingElse)
{
    EXPECT_STREQ(megacolor(0), "Black");
    EXPECT_STREQ(megacolor(7), "Light Gray");
    EXPECT_STREQ(megacolor(15), "White");
    EXPECT_STREQ(megacolor(16), "Color - ");
    EXPECT_STREQ(megacolor(-1), "Color - ");
}

}   // namespace
}   // namespace klarven::test
