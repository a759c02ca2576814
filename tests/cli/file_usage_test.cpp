// What a drawn file tells the user at its end, through the built program: the things only /x
// draws as the artist saw them (each named once in a run), and the icon files it asked for
// that are not there (each named once), looked up beside it and in the /icons and
// KLARVEN_ICONS folders.
#include "tests/cli/run_program.h"

namespace klarven::test {
namespace {

struct MessageCase {
    const char* what;
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> env = {};
};

std::string hint(const std::string& file, const std::string& uses)
{
    return "klarven: " + file + " uses the 1.54 edition's " + uses +
           ": add /x to draw it as its artist saw it\n";
}

void run_cases(const TempFolder& dir, const std::vector<MessageCase>& cases)
{
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's own variables after those of the test's environment taken away.
        std::vector<std::string> env = {"KLARVEN_OPTIONS", "KLARVEN_ICONS"};
        env.insert(env.end(), c.env.begin(), c.env.end());
        const Result r = run_program({.args = c.args, .dir = dir.path(), .env = env});
        EXPECT_TRUE(r.code == 0 || r.code == 98) << r.code;
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(FileUsage, TheHintNamesWhatOnlyTheExtendedProfileDrawsOnceInARun)
{
    TempFolder dir;
    // Font 10, a polyline and an oval arc; then a polyline again and an erase of the viewport.
    write_file(dir / "h1.rip", "|Y0A000100|l0200001010|V1010005A0A0A\r\n");
    write_file(dir / "h2.rip", "|l0200001010|E\r\n");
    write_file(dir / "plain.rip", small_screen('E'));
    write_file(dir / "bang.rip",
               "|!a note\r\n|1B00000200MO030F0003010900000F07000000|1U0A0A2020000<>Hi<>\r\n");
    run_cases(dir, {
                       {"a batch: in the order of the files, each thing once",
                        {"h1.rip", "h2.rip", "plain.rip", "/png"},
                        hint("h1.rip", "font 10, l and V") + hint("h2.rip", "E") +
                            "klarven: 3 pictures written, 0 skipped\n"},
                       {"one file after another",
                        {"h2.rip", "h1.rip", "/gif", "/j", "1"},
                        hint("h2.rip", "l and E") + hint("h1.rip", "font 10 and V") +
                            "klarven: 2 pictures written, 0 skipped\n"},
                       {"a letter only the extended set reads; a plain button draws alike",
                        {"bang.rip", "/png"},
                        hint("bang.rip", "!")},
                       {"nothing with /x, and /q leaves out the summary",
                        {"h1.rip", "h2.rip", "/png", "/x", "/q"},
                        ""},
                       {"nothing with /x from the environment",
                        {"h1.rip", "/png"},
                        "",
                        {"KLARVEN_OPTIONS=/x"}},
                       {"never in a listing", {"h1.rip", "/o"}, ""},
                       {"none for the example, written for the default rules",
                        {KLARVEN_SOURCE_DIR "/examples/demo.rip", "/png", "/out", "o"},
                        ""},
                       {"nor with its echo file", {"h1.rip", "/of"}, ""},
                   });
}

// One small screen for each rule of the 1.54 edition that the hint names, those it leaves out
// because both profiles draw them nearly alike (/json still lists them), and one that uses the
// same commands in the ways both profiles draw the same.
TEST(FileUsage, EachRuleOnlyTheExtendedProfileDrawsIsNamed)
{
    TempFolder dir;
    write_file(dir / "STAR.ICN", std::string{7, 0, 7, 0} + std::string(34, '\xff'));
    std::string polygon = "|P5K";   // 200 points: more than a command of 799 characters holds
    for (int i = 0; i < 200; ++i) {
        polygon += "0A0A";
    }
    const std::pair<std::string, std::string> screens[] = {
        {"|A101000000A", "empty arcs"},
        {"|v00001010|L00002020", "clipping viewports"},
        {polygon, "long commands"},
        {"|m1010\r\n|Thi", "position kept across text"},
        {"|Z00001010202030300C", ""},   // 12 steps added up come out one long: a point
        {"|Y01000100|@0101hi", ""},     // a stroked font on other metrics
        // Buttons: a plain one with its label centred draws alike; one of no kind the extended
        // profile draws, an icon button and a label above the button plainly differ.
        {"|1B00000200MO030F0003010900000F07000000|1U0A0A2020000<>Hi<>", ""},
        {"|1B000002000O030F0003010900000F07000000|1U0A0A2020000<>Hi<>", "buttons"},
        {"|1B000002003K030F0003010900000F07000000|1U0A0A20200000STAR<>Hi<>", "buttons"},
        {"|1B00000000MO030F0003010900000F07000000|1U0A0A2020000<>Hi<>", "buttons"},
        {"|1B00000000MO030F0003010900000F07000000|1U0A0A2020000<><>", ""},
        {"|1I000000000STAR|1P1010000", "icons kept off the clipboard"},
        // A whole arc, the whole screen, a position set after the text, 10 counted steps, the
        // bitmap font: nothing to name.
        {"|A1010005A0A|v0000HR9P|m1010\r\n|m1010|Thi|Z00001010202030300A|Y00000100|@0101hi", ""},
    };
    std::vector<MessageCase> cases;
    for (size_t i = 0; i < std::size(screens); ++i) {
        const std::string file = "r" + std::to_string(i) + ".rip";
        write_file(dir / file, screens[i].first + "\r\n");
        cases.push_back({screens[i].second.c_str(),
                         {file, "/png"},
                         screens[i].second.empty() ? "" : hint(file, screens[i].second)});
    }
    run_cases(dir, cases);
}

TEST(FileUsage, MissingIconsAreNamedOnce)
{
    TempFolder dir;
    const std::string icon = std::string{7, 0, 7, 0} + std::string(34, '\xff');
    // HOME twice, STAR once; STAR is beside the screen, HOME elsewhere or nowhere.
    const std::string screen = "|1I000000100HOME|1I100000100HOME|1I200000100STAR\r\n";
    write_file(dir / "m.rip", screen);
    write_file(dir / "STAR.ICN", icon);
    write_file(dir / "art/m.rip", screen);
    write_file(dir / "more/home.icn", icon);
    write_file(dir / "secret/HOME.ICN", icon);
    write_file(dir / "linked/STAR.ICN", icon);
    fs::create_symlink("../secret/HOME.ICN", dir / "linked/HOME.ICN");
    // An icon button (style flag 128) asks for the icon its text names, in either profile.
    write_file(dir / "b.rip",
               "|1B000002003K" + std::string(28, '0') + "|1U0A0A20200000DOOR<>Hi<>\r\n");
    const std::string missing = "klarven: icon 'HOME.icn' not found beside m.rip\n";
    run_cases(
        dir,
        {
            {"once, however often it is asked for", {"m.rip", "/png"}, missing},
            {"in the window's way too, beside its own folder",
             {"art/m.rip", "/png", "/x"},
             "klarven: icon 'HOME.icn' not found beside art/m.rip\n"
             "klarven: icon 'STAR.icn' not found beside art/m.rip\n"},
            {"found in an /icons folder, in any case", {"m.rip", "/png", "/icons", "more"}, ""},
            {"found in a KLARVEN_ICONS folder, the one that is not there said at the start",
             {"m.rip", "/png"},
             "klarven: icon folder 'nowhere' (KLARVEN_ICONS) not found; ignored\n",
             {"KLARVEN_ICONS=nowhere::more"}},
            {"an /icons folder that is none is said once at the start, and left out",
             {"m.rip", "/png", "/icons", "m.rip", "/icons", "gone", "/icons", "gone"},
             "klarven: icon folder 'm.rip' (/icons) is not a folder; ignored\n"
             "klarven: icon folder 'gone' (/icons) not found; ignored\n" +
                 missing},
            {"a link out of an icon folder is not followed",
             {"m.rip", "/png", "/icons", "linked"},
             "klarven: icon 'HOME.icn' not found beside m.rip or in the icon folders\n"},
            {"an icon button's icon",
             {"b.rip", "/png", "/x"},
             "klarven: icon 'DOOR.icn' not found beside b.rip\n"},
            {"nothing in a listing", {"m.rip", "/o"}, ""},
        });
}

}   // namespace
}   // namespace klarven::test
