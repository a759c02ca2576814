// The command line: options, the name argument, echo-file names and the exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/driver.h"
#include "app/screens.h"
#include "tests/app/app_test_util.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

class CommandLine : public KlarvenTest {};

// Every row starts from a reset opt, passes its arguments behind a program name to read_options
// and compares eight fields, so a row also states which options must stay off.
TEST_F(CommandLine, OptionsFromTheSecondArgumentOnIgnoringCase)
{
    struct Case {
        std::vector<const char*> args;
        // /d sets two fields: DELAY_MODE turns ON when the option is seen, while DELAY keeps the
        // low 16 bits of the number, so 70000 gives 70000 - 65536 = 4464 and -1 gives 65535.
        int16_t delay_mode;
        uint16_t delay;
        // /s sets step, /c show, /o only, /ega ega and /png png, while /of sets both only and out.
        // The unknown /bogus and the loose 500 after it change nothing.
        int16_t step, show, only, out, ega, png;
    } cases[] = {
        {{"x", "/D", "500"}, ON, 500, OFF, OFF, OFF, OFF, OFF, OFF},
        {{"x", "/d", "70000"}, ON, 70000 & 0xFFFF, OFF, OFF, OFF, OFF, OFF, OFF},
        {{"x", "/d", "-1"}, ON, 65535, OFF, OFF, OFF, OFF, OFF, OFF},
        {{"x", "/s", "/d"}, ON, 0, ON, OFF, OFF, OFF, OFF, OFF},   // "/d" last: no value
        {{"x", "/Of", "/ega"}, OFF, 0, OFF, OFF, ON, ON, ON, OFF},
        {{"x", "/EGA", "/C", "/O"}, OFF, 0, OFF, ON, ON, OFF, ON, OFF},
        {{"x", "/PNG", "/bogus", "500"}, OFF, 0, OFF, OFF, OFF, OFF, OFF, ON},
        {{"/o", "x.rip"}, OFF, 0, OFF, OFF, ON, OFF, OFF, OFF},   // options before the name
        {{"/o"}, OFF, 0, OFF, OFF, ON, OFF, OFF, OFF},   // with no name at all still an option
    };
    for (const Case& c : cases) {
        opt.reset();
        // The literals lose their const only to fit the char** argument; nothing may write through
        // these pointers.
        std::vector<char*> argv{const_cast<char*>("klarven")};
        for (const char* a : c.args) {
            argv.push_back(const_cast<char*>(a));
        }
        read_options(static_cast<int>(argv.size()), argv.data());
        std::string what = c.args.back();
        EXPECT_EQ(opt.DELAY_MODE, c.delay_mode) << what;
        EXPECT_EQ(opt.DELAY, c.delay) << what;
        EXPECT_EQ(opt.STEP_MODE, c.step) << what;
        EXPECT_EQ(opt.DISPLAY_COMMAND, c.show) << what;
        EXPECT_EQ(opt.COMMAND_ONLY, c.only) << what;
        EXPECT_EQ(opt.OUT_TO_FILE, c.out) << what;
        EXPECT_EQ(opt.EGAVGA_MODE, c.ega) << what;
        EXPECT_EQ(opt.PNG_EXPORT, c.png) << what;
    }
}

// "/x" in any case picks the extended profile. KLARVEN_OPTIONS holds options read before the
// command line's, so a later option on the command line has the last word.
TEST_F(CommandLine, ProfileAndOptionsFromTheEnvironment)
{
    struct Case {
        const char* env;   // nullptr: not set
        // The row with a tab and outer spaces shows that blanks of either kind separate the
        // options in the variable and are otherwise ignored.
        std::vector<const char*> args;
        Profile profile;
        int16_t delay_mode;
        uint16_t delay;
        int16_t only;
    } cases[] = {
        {nullptr, {"x", "/X"}, Profile::Extended, OFF, 0, OFF},
        {nullptr, {"x", "/xx"}, Profile::Default, OFF, 0, OFF},
        {"/x", {"x"}, Profile::Extended, OFF, 0, OFF},
        {"  /d 300\t/O ", {"x"}, Profile::Default, ON, 300, ON},
        {"/d 300", {"x", "/d", "20"}, Profile::Default, ON, 20, OFF},
        {"/d", {"x", "500"}, Profile::Default, ON, 0, OFF},   // a value is never taken across
        {"", {"x"}, Profile::Default, OFF, 0, OFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env != nullptr ? c.env : "(unset)");
        opt.reset();
        if (c.env != nullptr) {
            setenv("KLARVEN_OPTIONS", c.env, 1);
        }
        std::vector<char*> argv{const_cast<char*>("klarven")};
        for (const char* a : c.args) {
            argv.push_back(const_cast<char*>(a));
        }
        read_options(static_cast<int>(argv.size()), argv.data());
        // Removed before the next row, since a row with a null env relies on the variable being
        // absent.
        unsetenv("KLARVEN_OPTIONS");
        EXPECT_EQ(opt.profile, c.profile);
        EXPECT_EQ(opt.DELAY_MODE, c.delay_mode);
        EXPECT_EQ(opt.DELAY, c.delay);
        EXPECT_EQ(opt.COMMAND_ONLY, c.only);
    }
}

// complete_name adds .rip only where the last path part has no dot, so "x." stays as it is, while
// ../art/city, with dots in its directory part alone, becomes ../art/city.rip.
TEST_F(CommandLine, NameCompletionAndCutNames)
{
    struct Case {
        const char* in;
        const char* out;
    };
    for (Case c :
         {Case{"x", "x.rip"}, Case{"x.ans", "x.ans"}, Case{"x.", "x."}, Case{"D*", "D*.rip"},
          Case{"art/city", "art/city.rip"}, Case{"../art/city", "../art/city.rip"}}) {
        EXPECT_EQ(complete_name(c.in), c.out) << c.in;
    }
    // The cut falls at the first dot of the name, not the last: a.b.c gives a.txt. A leading dot
    // changes the result: .hidden.rip becomes .hidden and gets no new extension.
    for (Case c : {Case{"scr.rip", "scr.txt"}, Case{"..\\x.rip", "..\\x"}, Case{"D*.rip", "D*.txt"},
                   Case{"D*", "D*.txt"}, Case{".hidden.rip", ".hidden"}, Case{"a.b.c", "a.txt"},
                   // a directory part is never cut and its dots do not count
                   Case{"./city.rip", "./city.txt"}, Case{"../art/city.rip", "../art/city.txt"},
                   Case{"art.d/x", "art.d/x.txt"}}) {
        EXPECT_EQ(cut_name(c.in, ".txt"), c.out) << c.in;
    }
    EXPECT_EQ(cut_name("scr.txt", ".rip"), "scr.rip");
    EXPECT_EQ(png_name("", "CITY.RIP"), "CITY.png");
    // png_name replaces only the last extension, so a.b.rip keeps its inner dot where cut_name
    // would drop it. The first argument goes in front of the result.
    EXPECT_EQ(png_name("art/", "a.b.rip"), "art/a.b.png");
    EXPECT_EQ(png_name("", "noext"), "noext.png");
}

// Exit code 99 stands for a command line without a file name, 98 for a name that leads to no
// readable file, and 0 for a help or version request.
TEST_F(CommandLine, ExitCodesOfTheCommandLine)
{
    TempFolder dir(TempFolder::kCurrent);
    std::filesystem::create_directory("folder.rip");
    write_file("locked.rip", "|c0F");
    std::filesystem::permissions("locked.rip", std::filesystem::perms::none);

    EXPECT_EQ(run_klarven({}), 99);
    EXPECT_NE(console_capture().bytes.find("NO FILENAME SPECIFIED or FILE NOT FOUND"),
              std::string::npos);
    EXPECT_EQ(run_klarven({"missing"}), 98);
    EXPECT_EQ(run_klarven({"folder", "/o"}), 98);   // a directory is not a match
    // The first run has already printed this message, so without the clear the search below could
    // find that old copy. The reset keeps the options of earlier runs out of this one.
    reset_all_state();
    console_capture().clear();
    EXPECT_EQ(run_klarven({"/o"}), 99);   // no file name given
    EXPECT_NE(console_capture().bytes.find("NO FILENAME SPECIFIED"), std::string::npos);
    if (geteuid() != 0) {   // root reads the file all the same
        EXPECT_EQ(run_klarven({"locked", "/o"}), 98);
    }

    for (const char* help : {"-h", "--help", "/?"}) {
        console_capture().clear();
        EXPECT_EQ(run_klarven({help}), 0) << help;
        const std::string& out = console_capture().bytes;
        EXPECT_NE(out.find("       /png     Convert each file to a PNG picture, no window\n\r"),
                  std::string::npos);
        EXPECT_EQ(out.find("NO FILENAME"), std::string::npos);
        // The extended profile and the environment are told after the usage screen.
        const size_t usage_end = out.find("       KLARVEN *.RIP\n\r");
        const size_t extended = out.find("       /x       Draw and list files as terminals");
        const size_t environment = out.find("       KLARVEN_OPTIONS   options applied before");
        EXPECT_NE(usage_end, std::string::npos);
        // A text that is missing gives npos, the largest size_t. If only the /x line were missing,
        // the first comparison would pass but the second would fail, as nothing is greater than
        // npos; the other two positions need their own checks against npos.
        EXPECT_LT(usage_end, extended);
        EXPECT_LT(extended, environment);
        EXPECT_NE(environment, std::string::npos);
        EXPECT_TRUE(out.ends_with("See man klarven for the full manual.\n\r")) << out;
    }
    console_capture().clear();
    EXPECT_EQ(run_klarven({"--version"}), 0);
    EXPECT_EQ(console_capture().bytes, "KLARVEN v3.01\n");
}

TEST_F(CommandLine, UsageScreenTextsAndColours)
{
    ERROR_MESSAGE();
    const ConsoleCapture& cap = console_capture();
    // The capture holds one colour per byte, and the colour at the first byte of the match stands
    // for the whole text. The value -2 equals none of the colours expected below, so a text that
    // was not printed fails its check.
    auto colour_of = [&](const std::string& text) {
        size_t at = cap.bytes.find(text);
        return at == std::string::npos ? -2 : cap.colors[at];
    };
    EXPECT_EQ(colour_of("KLARVEN v3.01\n\r"), 15);
    EXPECT_EQ(colour_of("NO FILENAME SPECIFIED or FILE NOT FOUND\n\r"), 12);
    EXPECT_EQ(colour_of("SYNTAX:\n\r"), 14);
    EXPECT_EQ(colour_of("       KLARVEN <filename> <options>\n\r"), 11);
    // The three escapes are code page 437 line-drawing bytes, a corner and two horizontal strokes,
    // and must reach the console unconverted.
    EXPECT_EQ(
        colour_of("                   \xC0\xC4\xC4 wildcards (*.RIP, D*, C????.RIP) are O.K.\n\r"),
        3);
    EXPECT_EQ(colour_of("       /of      Echos the screen output to filename.TXT\n\r"), 3);
    EXPECT_EQ(colour_of("       KLARVEN *.RIP\n\r"), 3);
    // /png comes right after /of.
    EXPECT_LT(cap.bytes.find("/of "), cap.bytes.find("/png "));
}

}   // namespace
}   // namespace klarven::test
