// The files the program writes, through the built program: pictures and the echo file are never
// written through a link, into anything but a regular file, over a file KLARVEN did not write,
// over an input, or over a picture of the same run; a write that fails leaves the old file.
#include <sys/stat.h>

#include "tests/cli/run_program.h"

namespace klarven::test {
namespace {

// A picture KLARVEN wrote of `screen`, made in a folder of its own.
std::string picture_of(const std::string& screen)
{
    TempFolder dir;
    write_file(dir / "P.rip", screen);
    const Result r = run_program({.args = {"P.rip", "/png"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    return read_file(dir / "P.png");
}

TEST(Outputs, NeverThroughALinkOrIntoAnythingButARegularFile)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<void(const fs::path&)> make_target;
        const char* message;
    };
    const Case cases[] = {
        {"link to a file",
         {"A.rip", "/png"},
         [](const fs::path& d) { fs::create_symlink("precious.txt", d / "A.png"); },
         "cannot write 'A.png': it is a symbolic link"},
        {"dangling link",
         {"A.rip", "/png"},
         [](const fs::path& d) { fs::create_symlink("nowhere.txt", d / "A.png"); },
         "cannot write 'A.png': it is a symbolic link"},
        {"echo file a link",
         {"A.rip", "/of"},
         [](const fs::path& d) { fs::create_symlink("precious.txt", d / "A.txt"); },
         "cannot create echo file 'A.txt': it is a symbolic link"},
        {"FIFO",
         {"?.rip", "/png"},
         [](const fs::path& d) { mkfifo((d / "A.png").c_str(), 0644); },
         "cannot write 'A.png': it is not a regular file"},
        {"echo file a FIFO",
         {"A.rip", "/of"},
         [](const fs::path& d) { mkfifo((d / "A.txt").c_str(), 0644); },
         "cannot create echo file 'A.txt': it is not a regular file"},
        {"folder",
         {"A.rip", "/png"},
         [](const fs::path& d) { fs::create_directory(d / "A.png"); },
         "cannot write 'A.png': it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        write_file(dir / "A.rip", small_screen('E'));
        write_file(dir / "B.rip", small_screen('C'));
        write_file(dir / "precious.txt", "keep me\n");
        c.make_target(dir.path());
        const Result r = run_program({.args = c.args, .dir = dir.path()});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.code, 98);
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        EXPECT_EQ(read_file(dir / "precious.txt"), "keep me\n");
        EXPECT_FALSE(fs::exists(dir / "nowhere.txt"));
        if (c.args[0] == "?.rip") {   // the other match is still converted
            EXPECT_TRUE(contains(r.out, "wrote B.png")) << r.out;
            EXPECT_FALSE(read_file(dir / "B.png").empty());
        }
    }
}

// A write that fails part of the way (here the file-size limit, as a full disk would) keeps the
// old file whole and leaves no temporary file; the run reports it and ends with 98. The limit's
// signal does not end the program: the write fails with EFBIG, in a batch's workers too.
TEST(Outputs, AFailedWriteKeepsTheOldFile)
{
    TempFolder dir;
    write_file(dir / "A.rip", small_screen('E'));
    ASSERT_EQ(run_program({.args = {"A.rip", "/png"}, .dir = dir.path()}).code, 0);
    ASSERT_EQ(run_program({.args = {"A.rip", "/of"}, .dir = dir.path()}).code, 0);
    const std::string old_png = read_file(dir / "A.png");
    const std::string old_echo = read_file(dir / "A.txt");
    ASSERT_GT(old_png.size(), 300u);

    std::string bigger = small_screen('C');
    for (int i = 0; i < 40; ++i) {
        bigger += "|L" + std::string(1, char('0' + i % 10)) + "0A0B1C1D\r\n";
    }
    write_file(dir / "A.rip", bigger);
    Result r = run_program({.args = {"A.rip", "/png"}, .dir = dir.path(), .file_size_limit = 300});
    EXPECT_EQ(r.code, 98);
    EXPECT_TRUE(contains(r.err, "cannot write 'A.png': File too large")) << r.err;
    EXPECT_FALSE(contains(r.out, "wrote")) << r.out;
    EXPECT_EQ(read_file(dir / "A.png"), old_png);

    // The listing goes on to the end on the console; the echo file is reported at the end.
    r = run_program({.args = {"A.rip", "/of"}, .dir = dir.path(), .file_size_limit = 300});
    EXPECT_EQ(r.code, 98);
    EXPECT_TRUE(contains(r.err, "cannot write echo file 'A.txt': File too large")) << r.err;
    EXPECT_EQ(count_in(r.out, "RIP_LINE"), 41) << r.out;
    EXPECT_EQ(read_file(dir / "A.txt"), old_echo);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"A.png", "A.rip", "A.txt"}));

    // A batch: every worker's failure is reported, in the order of the files.
    write_file(dir / "B.rip", bigger);
    r = run_program({.args = {"?.rip", "/png", "/gif", "/scale", "4", "/j", "2"},
                     .dir = dir.path(),
                     .file_size_limit = 300});
    EXPECT_EQ(r.code, 98);
    EXPECT_EQ(r.err, "klarven: cannot write 'A.png': File too large\n"
                     "klarven: cannot write 'A.gif': File too large\n"
                     "klarven: cannot write 'B.png': File too large\n"
                     "klarven: cannot write 'B.gif': File too large\n"
                     "klarven: 0 pictures written, 4 skipped\n");
    EXPECT_EQ(read_file(dir / "A.png"), old_png);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"A.png", "A.rip", "A.txt", "B.rip"}));
}

// A temporary file's name is short and of one length, so any name a picture may have works,
// up to the longest a name may be.
TEST(Outputs, ThePictureOfTheLongestNameIsWritten)
{
    TempFolder dir;
    const std::string name(251 - 4, 'n');   // name.png: 251 bytes, 255 is the most
    write_file(dir / name, small_screen('E'));
    const Result r = run_program({.args = {name, "/png", "/gif"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{name, name + ".gif", name + ".png"}));
}

// Standard input is an input like any other: when it is a file, neither the echo file nor a
// picture is written over it.
TEST(Outputs, StandardInputIsNeverWrittenOver)
{
    TempFolder dir;
    for (const auto& [input, option] : {std::pair{"stdin.txt", "/of"}, {"stdin.png", "/png"}}) {
        SCOPED_TRACE(input);
        write_file(dir / input, small_screen('E'));
        const int fd = open((dir / input).c_str(), O_RDONLY);
        const Result r = run_program({.args = {"-", option}, .dir = dir.path(), .stdin_fd = fd});
        close(fd);
        EXPECT_EQ(r.code, 98);
        EXPECT_TRUE(contains(r.err, "'" + std::string(input) + "'")) << r.err;
        EXPECT_EQ(read_file(dir / input), small_screen('E'));
    }
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"stdin.png", "stdin.txt"}));
}

// Pictures KLARVEN did not write are left alone unless /force; its own are written over. /out
// writes into a folder of the user's choice, made when missing.
TEST(Outputs, OnlyItsOwnPicturesAreWrittenOver)
{
    TempFolder dir;
    write_file(dir / "CITY.RIP", small_screen('E'));
    write_file(dir / "CITY.png", "a screenshot of the user's\n");
    Result r = run_program({.args = {"CITY.RIP", "/png"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 98);
    EXPECT_TRUE(contains(r.err, "cannot write 'CITY.png': it was not written by KLARVEN")) << r.err;
    EXPECT_EQ(read_file(dir / "CITY.png"), "a screenshot of the user's\n");

    r = run_program({.args = {"CITY.RIP", "/png", "/out", "pictures/new"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote pictures/new/CITY.png\n");
    const std::string ours = read_file(dir / "pictures/new/CITY.png");
    EXPECT_EQ(ours, picture_of(small_screen('E')));
    EXPECT_TRUE(contains(ours, std::string("tEXtSoftware\0KLARVEN ", 21)));

    // Its own picture is written over; /force writes over the user's.
    write_file(dir / "CITY.RIP", small_screen('C'));
    r = run_program({.args = {"CITY.RIP", "/out", "pictures/new", "/PNG"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(dir / "pictures/new/CITY.png"), picture_of(small_screen('C')));
    r = run_program({.args = {"CITY.RIP", "/png", "/Force"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(dir / "CITY.png"), picture_of(small_screen('C')));

    write_file(dir / "blocked", "");
    r = run_program({.args = {"CITY.RIP", "/png", "/out", "blocked"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 98);
    EXPECT_TRUE(contains(r.err, "cannot write into 'blocked'")) << r.err;
}

// Inputs that would give the same picture: the first match writes it, the others are reported
// and skipped, so nothing this run wrote is lost; the same over folders with /out.
TEST(Outputs, APictureOfThisRunIsNotWrittenOverByALaterMatch)
{
    TempFolder dir;
    write_file(dir / "X.ans", small_screen('A'));
    write_file(dir / "X.RIP", small_screen('B'));
    write_file(dir / "X.rip", small_screen('C'));
    Result r = run_program({.args = {"X.*", "/png"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 98);
    EXPECT_EQ(r.out, "wrote X.png\n");
    EXPECT_EQ(r.err,
              "klarven: cannot write 'X.png' for 'X.RIP': it was written for 'X.ans' earlier in "
              "this run\nklarven: cannot write 'X.png' for 'X.rip': it was written for 'X.ans' "
              "earlier in this run\nklarven: 1 picture written, 2 skipped\n");
    EXPECT_EQ(read_file(dir / "X.png"), picture_of(small_screen('A')));

    write_file(dir / "a/S.RIP", small_screen('A'));
    write_file(dir / "b/S.RIP", small_screen('B'));
    r = run_program({.args = {"a/S.RIP", "b/S.RIP", "/png", "/out", "o"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 98);
    EXPECT_EQ(r.out, "wrote o/S.png\n");
    EXPECT_EQ(r.err, "klarven: cannot write 'o/S.png' for 'b/S.RIP': it was written for "
                     "'a/S.RIP' earlier in this run\nklarven: 1 picture written, 1 skipped\n");
    EXPECT_EQ(read_file(dir / "o/S.png"), picture_of(small_screen('A')));
}

// The echo file is named once, from the argument as given, and never over a file the run
// reads: `klarven 'city.*' /of` must not empty the user's city.txt before reading it.
TEST(Outputs, EchoFileIsNamedOnceAndNeverOverAnInput)
{
    TempFolder dir;
    write_file(dir / "CITY.RIP", small_screen('E'));
    write_file(dir / "city.txt", "the user's notes\n");
    Result r = run_program({.args = {"city.*", "/of"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 98);
    EXPECT_TRUE(contains(r.out, "SYNTAX:")) << "the usage screen";
    EXPECT_TRUE(contains(r.err, "'city.txt' is an input file, not writing the echo file over it"))
        << r.err;
    EXPECT_EQ(read_file(dir / "city.txt"), "the user's notes\n");

    write_file(dir / "d/b1.rip", small_screen('A'));
    write_file(dir / "d/B2.RIP", small_screen('B'));
    r = run_program({.args = {"d/b*", "/of"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(names_in(dir / "d"), (std::vector<std::string>{"B2.RIP", "b*.txt", "b1.rip"}));
    const std::string echo = read_file(dir / "d/b*.txt");
    EXPECT_TRUE(contains(echo, "Command: c0B")) << "the last match's listing";
    EXPECT_FALSE(contains(echo, "Command: c0A"));
}

// Standard output that cannot be written is reported at the end with 98; a reader that went
// away is the quiet end it always was.
TEST(Outputs, StandardOutputErrors)
{
    TempFolder dir;
    write_file(dir / "A.rip", small_screen('E'));
    Result r =
        run_program({.args = {"A.rip", "/o"}, .dir = dir.path(), .stdout_path = "/dev/full"});
    EXPECT_EQ(r.code, 98);
    EXPECT_TRUE(contains(r.err, "cannot write standard output: No space left on device")) << r.err;

    r = run_program({.args = {"A.rip", "/png"}, .dir = dir.path(), .stdout_path = "/dev/full"});
    EXPECT_EQ(r.code, 98);
    EXPECT_TRUE(fs::exists(dir / "A.png"));

    // A message that cannot be written to standard error turns success into 98 as well.
    r = run_program(
        {.args = {"A.rip", "/png", "/bogus"}, .dir = dir.path(), .stderr_path = "/dev/full"});
    EXPECT_EQ(r.code, 98);

    // A reader that went away in the middle of a listing leaves the old echo file and no
    // temporary file.
    std::string long_screen;
    for (int i = 0; i < 5000; ++i) {
        long_screen += small_screen('E');
    }
    write_file(dir / "A.rip", long_screen);
    write_file(dir / "A.txt", "an old listing\n");
    r = run_program({.args = {"A.rip", "/of"}, .dir = dir.path(), .stdout_reader_gone = true});
    EXPECT_EQ(r.code, 141);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / "A.txt"), "an old listing\n");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"A.png", "A.rip", "A.txt"}));
}

}   // namespace
}   // namespace klarven::test
