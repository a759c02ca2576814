// Every argument accounted for, through the built program: names and patterns wherever they
// stand, options before the name, options misspelt, the words of KLARVEN_OPTIONS, and a
// standard output that carries nothing but the `wrote` lines in export.
#include <sys/stat.h>

#include "tests/cli/run_program.h"
#include "tests/support/archives.h"

namespace klarven::test {
namespace {

// Runs the built program once per table row and compares its exit code, standard error and
// standard output with the row's text. A row is plain data: its arguments and expected messages
// may hold a placeholder for the folder, which is filled in just before the run and again before
// the comparison. Rows share nothing, because each one gets a new folder holding the same small
// set of inputs. Claims of written pictures in the output are then checked against the disk. A
// second test passes overlapping names in three output modes and counts how often each input
// appears.
struct ArgumentCase {
    const char* what;
    std::vector<std::string> args;   // "@" stands for the test folder's absolute path
    // Not compared when `usage` is set, so such rows leave it empty.
    std::string out;                 // standard output, exactly; or with `usage` the usage screen
    // Compared in full for every row, usage rows included, with "@" filled in as in `args`.
    std::string err;
    // In the table 0 goes with unknown or ignored options too; 98 stands where a name gave no file
    // to show or the output could not be written, and 99 where no file name was given.
    int code;
    // The members from here on have defaults, so a row may stop after `code`. Rows are filled by
    // position: one that needs `usage` must first write `{}` for `env` and `input`, and a new
    // member put in between would shift the later values of such rows.
    std::vector<std::string> env = {};
    std::string input = {};
    bool usage = false;
    // Paths relative to the test folder, checked for existence only. They serve runs that are
    // silent by /q and the /of row, whose A.txt no line on standard output announces.
    std::vector<std::string> files = {};   // written although no `wrote` line says so
};

// Works on its own copy of the text and replaces every "@": with the folder /tmp/t, "wrote
// @/set2/b.png" becomes "wrote /tmp/t/set2/b.png". Text without the sign comes back unchanged.
std::string with_folder(std::string text, const fs::path& dir)
{
    // Each search starts again at the beginning, so the loop ends only if the folder's own path
    // holds no "@".
    for (size_t at; (at = text.find('@')) != std::string::npos;) {
        text.replace(at, 1, dir.string());
    }
    return text;
}

TEST(Arguments, EveryArgumentIsAnOptionOrANameAndEachIsReported)
{
    // A std::string rather than a literal, so that the rows can join it to literals with `+`.
    const std::string unknown = "klarven: unknown option ";
    // Expected lines follow the order of the names, and for one file the PNG comes before the GIF.
    // The summary is expected from two converted files on, not from two pictures: t.rip with /png
    // and /gif gives two `wrote` lines and no summary, while A.rip and set3/c.rip with both
    // options give "4 pictures written".
    const ArgumentCase cases[] = {
        {"every pattern is matched, each after the ones before it",
         {"set2/*.rip", "set3/*.rip", "/png", "/out", "o"},
         "wrote o/b.png\nwrote o/d.png\nwrote o/c.png\n",
         "klarven: 3 pictures written, 0 skipped\n",
         0},
        {"an absolute pattern is a name, not an unknown option",
         {"A.rip", "@/set2/*.rip", "/png"},
         "wrote A.png\nwrote @/set2/b.png\nwrote @/set2/d.png\n",
         "klarven: 3 pictures written, 0 skipped\n",
         0},
        {"a name that matches nothing is reported, the others shown",
         {"A.rip", "nosuch.rip", "set3/c", "/png"},
         "wrote A.png\nwrote set3/c.png\n",
         "klarven: no file matches 'nosuch.rip'\nklarven: 2 pictures written, 0 skipped\n",
         98},
        {"the names the shell expanded match themselves alone",
         {"case/A.rip", "case/a.RIP", "/png", "/out", "o"},
         "wrote o/A.png\nwrote o/a.png\n",
         "klarven: 2 pictures written, 0 skipped\n",
         0},
        {"letters beyond ASCII are matched without regard to case",
         {"my art/ü*", "/png"},
         "wrote my art/Ünïcødé.png\n",
         "",
         0},
        {"standard input among the names",
         {"-", "A.rip", "/png"},
         "wrote stdin.png\nwrote A.png\n",
         "klarven: 2 pictures written, 0 skipped\n",
         0,
         {},
         small_screen('C')},
        {"options before the name", {"/out", "o", "/png", "A.rip"}, "wrote o/A.png\n", "", 0},
        {"only options: no file name, with the usage screen",
         {"/x"},
         "",
         "klarven: no file name given\n",
         99,
         {},
         {},
         true},
        // Help or the version wherever it stands is all the run does; the first one counts.
        {"help before a name", {"--help", "nosuch.rip"}, "", "", 0, {}, {}, true},
        {"help after a name and an option", {"A.rip", "/png", "-h"}, "", "", 0, {}, {}, true},
        {"help among options", {"/?", "/x", "A.rip", "/o"}, "", "", 0, {}, {}, true},
        {"the version among names", {"A.rip", "--version", "/png"}, "KLARVEN v3.01\n", "", 0},
        {"the version before help", {"--version", "--help"}, "KLARVEN v3.01\n", "", 0},
        {"an unknown word alone is an unknown option",
         {"--hlep"},
         "",
         unknown + "'--hlep' ignored\nklarven: no file name given\n",
         99,
         {},
         {},
         true},
        {"an unknown option before the name, and the name after it",
         {"/bogus", "--hlep", "A.rip", "/png"},
         "wrote A.png\n",
         unknown + "'/bogus' ignored\n" + unknown + "'--hlep' ignored\n",
         0},
        {"a path is a name, never an unknown option",
         {"A.rip", "@/no/such.rip", "/png"},
         "wrote A.png\n",
         "klarven: no file matches '@/no/such.rip'\n",
         98},
        // Standard output carries pictures, JSON or `wrote` lines there, never the usage screen.
        {"pictures alone: no usage screen", {"/png"}, "", "klarven: no file name given\n", 99},
        {"nor when nothing matches",
         {"nosuch.rip", "/png", "/out", "-"},
         "",
         "klarven: no file matches 'nosuch.rip'\n",
         98},
        {"nor among JSON lines",
         {"nosuch.rip", "/json"},
         "",
         "klarven: no file matches 'nosuch.rip'\n",
         98},
        {"a folder is named as one",
         {"set2", "/png"},
         "",
         "klarven: 'set2' is a folder (try 'set2/*.rip' or 'set2/**')\n",
         98},
        {"and a FIFO as no regular file, with the usage screen in a listing",
         {"odd/p.rip", "/o"},
         "",
         "klarven: 'odd/p.rip' is not a regular file\n",
         98,
         {},
         {},
         true},
        {"an option's folder is never the next option",
         {"A.rip", "/out", "/png", "set3/c.rip", "/gif", "/out"},
         "wrote A.png\nwrote A.gif\nwrote set3/c.png\nwrote set3/c.gif\n",
         "klarven: option '/out' needs a folder; ignored\nklarven: option '/out' needs a folder; "
         "ignored\nklarven: 4 pictures written, 0 skipped\n",
         0},
        {"a folder named like an option, written as a path",
         {"A.rip", "/png", "/out", "./gif"},
         "wrote ./gif/A.png\n",
         "",
         0},
        {"a number's option leaves a word that is no number for what it is",
         {"A.rip", "/d", "set3/c.rip", "/scale", "set2/b.rip", "/png", "/j", "/q"},
         "",
         "klarven: option '/scale' needs a number; ignored\nklarven: option '/j' needs a number; "
         "ignored\n",
         0,
         {},
         {},
         false,
         {"A.png", "set3/c.png", "set2/b.png"}},
        {"a file two names reach is shown once",
         {"A.rip", "*.RIP", "a.rip", "/png"},
         "wrote A.png\nwrote t.png\n",
         "klarven: 2 pictures written, 0 skipped\n",
         0},
        {"options the run makes nothing of are reported, once each",
         {"A.rip", "/o", "/loop", "/scale", "2", "/force", "/scale", "3", "/j", "2", "/ega"},
         "",
         "klarven: /loop applies only with /gif: ignored\n"
         "klarven: /scale applies only with /png or /gif: ignored\n"
         "klarven: /force applies only with /png or /gif: ignored\n"
         "klarven: /j applies only with /png, /gif or /json: ignored\n",
         0,
         {},
         {},
         true},
        {"also where the listing takes the pictures' place",
         {"A.rip", "/png", "/of", "/aspect"},
         "",
         "klarven: /aspect applies only with /png or /gif, not with /o or /of: ignored\n",
         0,
         {},
         {},
         true,
         {"A.txt"}},
        {"and a listing's option without one",
         {"A.rip", "/gif", "/ega", "/loop", "/q"},
         "",
         "klarven: /ega applies only with /o or /of: ignored\n",
         0,
         {},
         {},
         false,
         {"A.gif"}},
        {"from KLARVEN_OPTIONS they are ignored without a word",
         {"A.rip", "/o"},
         "",
         "",
         0,
         {"KLARVEN_OPTIONS=/scale 2 /loop"},
         {},
         true},
        {"an option spelt with '-' is pointed at its '/'",
         {"A.rip", "-png", "--Gif", "/o"},
         "",
         unknown + "'-png' ignored (options start with /: /png)\n" + unknown +
             "'--Gif' ignored (options start with /: /gif)\n",
         0,
         {},
         {},
         true},
        {"the same before the name",
         {"--png", "A.rip", "/gif"},
         "wrote A.gif\n",
         unknown + "'--png' ignored (options start with /: /png)\n",
         0},
        {"an unknown '/' word that is no file",
         {"A.rip", "/pgn", "-zz", "/png"},
         "wrote A.png\n",
         unknown + "'/pgn' ignored\n" + unknown + "'-zz' ignored\n",
         0},
        {"KLARVEN_OPTIONS words are split as a shell splits them",
         {"A.rip"},
         "wrote my dir/A.png\nwrote my dir/A.gif\n",
         "",
         0,
         {"KLARVEN_OPTIONS=/out \"my dir\" '/png' \\/gif"}},
        {"an unknown option there says where it came from",
         {"A.rip", "/png"},
         "wrote A.png\n",
         unknown + "'/pgn' in KLARVEN_OPTIONS ignored\n" + unknown +
             "'-gif' in KLARVEN_OPTIONS ignored (options start with /: /gif)\n" + unknown +
             "'A.rip' in KLARVEN_OPTIONS ignored\n",
         0,
         {"KLARVEN_OPTIONS=/pgn -gif A.rip"}},
        {"a quote left open there leaves all of it out",
         {"A.rip", "/png"},
         "wrote A.png\n",
         "klarven: KLARVEN_OPTIONS holds a quote that is not closed; its options are ignored\n",
         0,
         {"KLARVEN_OPTIONS=/gif /out \"o"}},
        {"/q leaves out the `wrote` lines and the summary",
         {"A.rip", "set3/c.rip", "/png", "/q", "/gif"},
         "",
         "",
         0,
         {},
         {},
         false,
         {"A.png", "A.gif", "set3/c.png", "set3/c.gif"}},
        {"and errors still show",
         {"A.rip", "/png", "/q", "/out", "A.rip"},
         "",
         "klarven: cannot write into 'A.rip': Not a directory\n",
         98},
        // Text, ANSI sequences, @-codes and the console's cursor moves stay in the picture.
        {"export writes only its `wrote` lines to standard output",
         {"t.rip", "/png", "/gif"},
         "wrote t.png\nwrote t.gif\n",
         "",
         0},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row: pictures left by an earlier row would satisfy or break the
        // existence checks below, and creating the folder and the FIFO a second time would fail.
        TempFolder dir;
        write_file(dir / "A.rip", small_screen('A'));
        write_file(dir / "set2/b.rip", small_screen('B'));
        write_file(dir / "set2/d.RIP", small_screen('D'));
        write_file(dir / "set3/c.rip", small_screen('C'));
        write_file(dir / "case/A.rip", small_screen('A'));
        // Differs from its neighbour only in case, so the test needs a file system that tells the
        // two apart. Elsewhere a.rip reaches A.rip, but here each exact name must match its own
        // file and not both.
        write_file(dir / "case/a.RIP", small_screen('B'));
        write_file(dir / "my art/Ünïcødé.RIP", small_screen('B'));
        // mkfifo creates no parent folder, so this one has to exist first.
        fs::create_directory(dir / "odd");
        // Nothing ever writes to this FIFO, so a program that opened it for reading in the
        // ordinary way would wait without end. Without the FIFO its row would only test a missing
        // name, hence the assertion.
        ASSERT_EQ(mkfifo((dir / "odd/p.rip").c_str(), 0600), 0);
        // Written as it stands, not passed through with_folder, so the "@" of "@X1F" reaches the
        // program as part of an @-code.
        write_file(dir / "t.rip",
                   "|g0C0D|Hhi\x1b[5;5Hthere\x1b[2J@X1Fworld|>\r\nmore\x1b[20Cx\x1b[s\x1b[u|g1010");
        std::vector<std::string> args;
        for (const std::string& a : c.args) {
            args.push_back(with_folder(a, dir.path()));
        }
        // The case's own variables after those of the test's environment taken away.
        std::vector<std::string> env = {"KLARVEN_OPTIONS", "KLARVEN_ICONS"};
        // A bare name removes a variable and NAME=value sets one. The row's entries come last so
        // that its own KLARVEN_OPTIONS holds, while one set in the developer's shell cannot change
        // any row.
        env.insert(env.end(), c.env.begin(), c.env.end());
        const Result r =
            run_program({.args = args, .dir = dir.path(), .input = c.input, .env = env});
        // Expectations rather than assertions, so one failing row still reports all its
        // differences and the later rows still run.
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err, with_folder(c.err, dir.path()));
        if (c.usage) {
            // Either text will do, since rows with `usage` cover both the help screen and listings
            // of a file.
            EXPECT_TRUE(contains(r.out, "SYNTAX:") || contains(r.out, "COMMAND ONLY")) << r.out;
            // Shows that nothing was converted even where /png was given, as in "A.rip /png -h" or
            // where /of takes the pictures' place.
            EXPECT_FALSE(fs::exists(dir / "A.png"));
        } else {
            EXPECT_EQ(r.out, with_folder(c.out, dir.path()));
        }
        for (const std::string& file : c.files) {
            EXPECT_TRUE(fs::exists(dir / file)) << file;
        }
        // What a `wrote` line says is there.
        for (size_t at = 0; !c.usage && (at = r.out.find("wrote ", at)) != std::string::npos;) {
            // If the last line had no newline, this would be npos: the path then takes the rest of
            // the text, and the next search finds nothing and ends the loop.
            const size_t end = r.out.find('\n', at);
            // 6 is the length of "wrote ". For "wrote o/A.png" and its newline at 0, `end` is 13
            // and the path is the 7 characters from 6, "o/A.png". Taking the whole rest of the
            // line keeps names with spaces, such as "my dir/A.png".
            const fs::path written = r.out.substr(at + 6, end - at - 6);
            // Relative paths are meant from the folder the program ran in, not from that of the
            // test process; the "@" pattern's row prints absolute ones.
            EXPECT_TRUE(fs::exists(written.is_absolute() ? written : dir / written)) << written;
            at = end;
        }
    }
}

// A file that several names reach (its name, a pattern, a hard link to it; an archive named and
// matched into) is shown once, where it first comes, in every mode, and nothing is said of it.
TEST(Arguments, AFileIsShownOnceHoweverManyNamesReachIt)
{
    TempFolder dir;
    write_file(dir / "A.rip", small_screen('A'));
    // A second directory entry for the same file: comparing paths alone would take it for another
    // picture.
    fs::create_hard_link(dir / "A.rip", dir / "same.rip");
    write_file(dir / "pack.zip", support::zip_file({{.name = "B.RIP", .data = small_screen('B')}}));
    // Six names for three inputs: A.rip, the B.RIP inside pack.zip, and standard input.
    const std::vector<std::string> names = {"A.rip",    "same.rip",       "*.rip",
                                            "pack.zip", "pack.zip/*.RIP", "-"};
    const struct {
        const char* mode;
        // Must occur exactly once per file shown in its mode, or the count below means nothing.
        std::string counted;   // what each file shown gives once on standard output
    } cases[] = {{"/png", "wrote "}, {"/json", "\"klarven\":"}, {"/o", "PRESS <ESC> TO EXIT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        std::vector<std::string> args = names;
        // Standard input named a second time; it can be read only once, so this must neither add a
        // picture nor raise an error.
        args.push_back("-");
        args.push_back(c.mode);
        const Result r = run_program({.args = args,
                                      .dir = dir.path(),
                                      .input = small_screen('C'),
                                      .env = {"KLARVEN_OPTIONS"}});
        EXPECT_EQ(r.code, 0) << r.err;
        // One for each distinct input, although seven names were given.
        EXPECT_EQ(count_in(r.out, c.counted), 3) << r.out;
        // Looks only for the name, not for an empty text, because a run over several files also
        // writes its summary here.
        EXPECT_FALSE(contains(r.err, "A.rip")) << r.err;
    }
}

}   // namespace
}   // namespace klarven::test
