// The directory search and whole runs over files: listing, echo file, SAUCE, keys, PNG export.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "app/driver.h"
#include "app/matches.h"
#include "stream/reader.h"
#include "tests/app/app_test_util.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

// The whole-run tests fill a temporary folder, pass run_klarven the arguments of a command line,
// and judge it by its exit code, the captured console bytes and the files left behind. Listings
// are checked by number: expected_type_lines reads a screen through the program's own reader,
// type_lines counts what was printed, and the two must agree on what counts as one line. A test
// that runs the program again calls reset_all_state first, since options, reader and capture are
// shared state. The last test starts the built binary as its own process and reads its redirected
// output instead.
class FileLoop : public KlarvenTest {};

// Keeps the order of the matches, so one vector comparison checks both which files were found and
// how they were sorted.
std::vector<std::string> names(const std::vector<Match>& matches)
{
    std::vector<std::string> out;
    for (const Match& m : matches) {
        out.push_back(m.name);
    }
    return out;
}

TEST_F(FileLoop, SearchIgnoresCaseKeepsNameOrderAndOnlyOrdinaryFiles)
{
    TempFolder dir(TempFolder::kCurrent);
    for (const char* f :
         {"CITY.RIP", "b.rip", "a.Rip", ".hidden.rip", "notes.txt", "art/Z.RIP", "art/y.rip"}) {
        write_file(f, "|c0F");
    }
    // The directory fits the pattern by name but must be left out, while a link to an ordinary
    // file counts as one.
    std::filesystem::create_directory("folder.rip");
    std::filesystem::create_symlink("b.rip", "link.rip");

    // A plain byte sort would put CITY.RIP first, because 'C' is 0x43 and 'a' is 0x61. The star
    // does not match the leading dot of .hidden.rip, and the search does not go down into art.
    EXPECT_EQ(names(find_matches("*.rip")),
              (std::vector<std::string>{"a.Rip", "b.rip", "CITY.RIP", "link.rip"}));
    EXPECT_EQ(find_matches("*.rip")[0].dir, "");
    EXPECT_EQ(names(find_matches("city.rip")), std::vector<std::string>{"CITY.RIP"});
    EXPECT_EQ(names(find_matches("c?TY.rip")), std::vector<std::string>{"CITY.RIP"});
    EXPECT_EQ(names(find_matches("art/*.rip")), (std::vector<std::string>{"y.rip", "Z.RIP"}));
    // The directory keeps its trailing slash, so dir followed by name is a path that can be
    // opened; for the current folder it is empty.
    EXPECT_EQ(find_matches("art/*.rip")[0].dir, "art/");
    EXPECT_EQ(names(find_matches(".h*")), std::vector<std::string>{".hidden.rip"});
    EXPECT_TRUE(find_matches("folder.rip").empty());
    EXPECT_TRUE(find_matches("nowhere/*.rip").empty());
    // Brackets in an argument are literal. Read as a character class, the pattern would match
    // br1.rip and miss the file that bears this very name.
    write_file("br[1].rip", "x");
    EXPECT_EQ(names(find_matches("br[1].rip")), std::vector<std::string>{"br[1].rip"});
    // Every file from the loop holds "|c0F", which is four bytes.
    EXPECT_EQ(find_matches("CITY.RIP")[0].size, 4u);
}

// Counts the type lines a listing must print for a file: one per command, except the lone CR
// and LF, which are listed by their marker text instead, and the first command's, which the
// heading clears (CITY.RIP starts with a line end).
int expected_type_lines(const std::string& path)
{
    ripfile.open(path.c_str());
    int n = 0;
    while (!ripfile.at_end()) {
        // The order of the tests matters: cmd is looked at only after get_command has returned
        // non-zero for this round.
        if (get_command() != 0 && !(cmd.COMMAND_TYPE == kTypeText &&
                                    (cmd.command[0] == '\r' || cmd.command[0] == '\n'))) {
            ++n;
        }
    }
    // ripfile is the reader the program itself uses, so it is closed here before a run opens it
    // again.
    ripfile.close();
    return n;
}

// A listed command shows one of these two texts, so the counts are added; a line holding both
// would count twice.
int type_lines(const std::string& out)
{
    return count_of(out, "COMMAND TYPE:  ") + count_of(out, "PLAIN TEXT\n");
}

TEST_F(FileLoop, ListingOfACorpusFileFoundByItsLowerCaseName)
{
    KLARVEN_SKIP_WITHOUT_CORPUS();
    const std::filesystem::path city = support::corpus_dir() / "CITY.RIP";
    TempFolder dir(TempFolder::kCurrent);
    std::filesystem::copy_file(city, "CITY.RIP");
    const int expected = expected_type_lines("CITY.RIP");
    // Without this, a corpus file that failed to read would give 0 expected lines and could match
    // an empty listing.
    ASSERT_GT(expected, 100);

    // The argument has neither the extension nor the case of the file on disk; the run has to find
    // CITY.RIP from it.
    EXPECT_EQ(run_klarven({"city", "/o"}), 0);
    const std::string& out = console_capture().bytes;
    EXPECT_EQ(type_lines(out), expected);
    EXPECT_NE(out.find("CITY.RIP"), std::string::npos);   // the heading names the file
    EXPECT_EQ(count_of(out, "PRESS <ESC> TO EXIT..."), 1);
    EXPECT_NE(out.rfind("\n\r KLARVEN v3.01\n\r"), std::string::npos);
}

TEST_F(FileLoop, MatchesAreOpenedInTheirOwnDirectory)
{
    TempFolder dir(TempFolder::kCurrent);
    write_file("art/one.rip", "|c0F|c0E");   // the heading clears the first type line
    write_file("art/Two.RIP", "@CLS@");
    EXPECT_EQ(run_klarven({"art/*", "/o"}), 0);
    const std::string& out = console_capture().bytes;
    EXPECT_EQ(count_of(out, "COMMAND TYPE:  RIP\n"), 1);
    EXPECT_EQ(count_of(out, "COMMAND TYPE:  WildCat! @ Codes\n"), 1);
    EXPECT_EQ(count_of(out, "PRESS <ESC> TO EXIT..."), 2);
}

TEST_F(FileLoop, EchoFileIsNamedFromTheArgumentAndNeverTheInput)
{
    TempFolder dir(TempFolder::kCurrent);
    write_file("scr.rip", "|c0F");
    EXPECT_EQ(run_klarven({"scr.rip", "/of"}), 0);
    EXPECT_NE(read_file("scr.txt").find("RIP_COLOR"), std::string::npos);

    reset_all_state();
    write_file("notes.txt", "my notes\n");
    // The echo name is the argument with .txt as its extension, which here is the input itself, so
    // the run must refuse before it truncates the file.
    EXPECT_EQ(run_klarven({"notes.txt", "/of"}), 98);
    EXPECT_EQ(read_file("notes.txt"), "my notes\n");

    // Another name for the same file is refused as well.
    reset_all_state();
    // After the rename, same.rip and same.txt are two names of one file. The argument finds the
    // first and the echo file would be the second, so comparing path names alone would not notice.
    std::filesystem::create_hard_link("notes.txt", "same.rip");
    std::filesystem::rename("notes.txt", "same.txt");
    EXPECT_EQ(run_klarven({"same", "/of"}), 98);
    EXPECT_EQ(read_file("same.txt"), "my notes\n");
}

TEST_F(FileLoop, SauceRecordIsNeitherListedNorDrawn)
{
    TempFolder dir(TempFolder::kCurrent);
    std::string record(128, ' ');
    record.replace(0, 7, "SAUCE00");
    // Offset 104 of a SAUCE record is the number of comment lines; a space left there would
    // announce 32 of them.
    record[104] = 0;
    write_file("s.rip", std::string("|c0F|c0E") + "\x1A" + record);
    EXPECT_EQ(run_klarven({"s", "/o"}), 0);
    const std::string& out = console_capture().bytes;
    // Two commands, less the type line the heading clears, leave one; a higher count would mean
    // the record was read as text.
    EXPECT_EQ(type_lines(out), 1);
    EXPECT_EQ(out.find("SAUCE00"), std::string::npos);
}

TEST_F(FileLoop, WindowTitleNamesTheFileAndItsSauceFields)
{
    drv.match_name = "CITY.RIP";
    EXPECT_EQ(window_title(nullptr), "KLARVEN v3.01 - CITY.RIP");
    drv.match_name = "x\x1b]2;title\a.rip";   // a name cannot set the terminal's title
    EXPECT_EQ(window_title(nullptr), "KLARVEN v3.01 - x\\x1b]2;title\\x07.rip");
    drv.match_name = "CITY.RIP";
    SauceRecord sauce;
    sauce.title = "City";
    sauce.author = "Ann";
    sauce.group = "Art";
    EXPECT_EQ(window_title(&sauce), "KLARVEN v3.01 - CITY.RIP - City by Ann (Art)");
    // With no author, the word "by" goes too.
    sauce.author.clear();
    EXPECT_EQ(window_title(&sauce), "KLARVEN v3.01 - CITY.RIP - City (Art)");
    // The fields are code page 437 where they are not UTF-8; a backslash is a backslash, and a
    // control cannot reach the terminal's title.
    sauce.title = "Caf\x82 at night \\ tab";
    // Byte 0x82 is é in code page 437, while C3 A9 is already é in UTF-8. Both stand in one field,
    // so the choice is made for each character and not for the field as a whole.
    sauce.author = "Ren\x82 \xc3\xa9";
    // ESC and BEL turn into their code page 437 glyphs, an arrow and a bullet. E2 80 AE is valid
    // UTF-8 for a control that reverses text direction, so it becomes the replacement character
    // U+FFFD.
    sauce.group = "G\x1b]2;x\a\xe2\x80\xae";
    EXPECT_EQ(window_title(&sauce),
              "KLARVEN v3.01 - CITY.RIP - Caf\xc3\xa9 at night \\ tab by "
              "Ren\xc3\xa9 \xc3\xa9 (G\xe2\x86\x90]2;x\xe2\x80\xa2\xef\xbf\xbd)");
}

TEST_F(FileLoop, SpaceSkipsTheRestOfTheFileAndItsPrompt)
{
    TempFolder dir(TempFolder::kCurrent);
    write_file("a.rip", "|c0F|c01");
    // The key is queued before the run starts, so it is found before the first command is listed.
    keyboard_push(' ', 57);
    EXPECT_EQ(run_klarven({"a", "/o"}), 0);
    const std::string& out = console_capture().bytes;
    EXPECT_EQ(type_lines(out), 0);
    EXPECT_EQ(out.find("PRESS <ESC>"), std::string::npos);
}

TEST_F(FileLoop, EscDuringTheFileEndsTheRunWith27)
{
    TempFolder dir(TempFolder::kCurrent);
    write_file("a.rip", "|c0F|c01");
    // Esc ends the process instead of returning from run_klarven, so this needs a child process; a
    // normal return would fail the test.
    EXPECT_EXIT(
        {
            keyboard_push(27, 1);
            run_klarven({"a", "/o"});
        },
        ::testing::ExitedWithCode(27), "");
}

bool is_png(const std::string& path)
{
    return read_file(path).compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

TEST_F(FileLoop, PngExportWritesEveryPictureItCanAndReportsTheRest)
{
    TempFolder dir(TempFolder::kCurrent);
    write_file("A.RIP", "|c0E|B00001010");
    write_file("b.rip", "|S010C|B00002020");
    write_file("c.rip", "|c01|L00001010");
    // A directory of that name makes the write fail whatever the user's permissions.
    std::filesystem::create_directory("b.png");   // cannot be written
    testing::internal::CaptureStderr();
    // One failure sets the exit code but does not stop the run: c.rip sorts after b.rip and still
    // gets its picture.
    EXPECT_EQ(run_klarven({"*", "/png"}), 98);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("b.png"), std::string::npos);
    EXPECT_TRUE(is_png("A.png"));
    EXPECT_TRUE(is_png("c.png"));
    EXPECT_NE(read_file("A.png"), read_file("c.png"));
    const std::string& out = console_capture().bytes;
    EXPECT_NE(out.find("wrote A.png"), std::string::npos);
    EXPECT_NE(out.find("wrote c.png"), std::string::npos);
    EXPECT_EQ(out.find("KLARVEN v3.01"), std::string::npos);   // no banner per file
    EXPECT_EQ(presenter(), nullptr);

    // A picture whose name is the input's is not written over it.
    reset_all_state();
    write_file("pic.png", "|c0F");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_klarven({"pic.png", "/png"}), 98);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("pic.png"), std::string::npos);
    EXPECT_EQ(read_file("pic.png"), "|c0F");
}

}   // namespace
}   // namespace klarven::test

namespace klarven::test {
namespace {

// The built program, next to this test binary; empty when it has not been built.
std::string klarven_binary()
{
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path bin = self.parent_path() / "klarven";
    // ec is tested first because a failed read_symlink leaves an empty path, and bin would then be
    // a "klarven" in the current directory.
    return !ec && std::filesystem::exists(bin) ? bin.string() : std::string();
}

TEST(Program, ListsACorpusFileWithNoTerminalAndEndsWithZero)
{
    const std::string bin = klarven_binary();
    if (bin.empty()) {
        GTEST_SKIP() << "klarven is not built";
    }
    KLARVEN_SKIP_WITHOUT_CORPUS();
    const std::filesystem::path city = support::corpus_dir() / "CITY.RIP";
    TempFolder dir(TempFolder::kCurrent);
    std::filesystem::copy_file(city, "CITY.RIP");
    const int expected = expected_type_lines("CITY.RIP");
    // The quotes keep a path with spaces in one piece, and /dev/null gives the closing prompt an
    // end of input instead of a wait.
    const std::string run = "'" + bin + "' city /o </dev/null >out.txt 2>err.txt";
    const int status = std::system(run.c_str());
    // std::system returns a wait status, and WEXITSTATUS means something only if the process
    // exited normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(type_lines(read_file("out.txt")), expected);
    EXPECT_EQ(read_file("err.txt"), "");
}

}   // namespace
}   // namespace klarven::test
