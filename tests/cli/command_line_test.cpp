// The command line as a shell hands it over, the messages that say what went wrong, names that
// reach the terminal, and the standard descriptors, through the built program.
#include <sys/stat.h>

#include "tests/cli/run_program.h"

namespace klarven::test {
namespace {

// The shell expands `klarven *.RIP /png` into many names: every one is converted, the first
// argument's matches first, then the others in the order given. "-" reads standard input; a
// name without an extension is tried with ".rip" first and then as it is.
TEST(CommandLine, NamesAsTheShellHandsThemOver)
{
    TempFolder dir;
    for (const char* name : {"A.rip", "B.rip", "C.rip", "notes", "noext"}) {
        write_file(dir / name, small_screen('E'));
    }
    write_file(dir / "art/D.RIP", small_screen('E'));
    Result r =
        run_program({.args = {"C.rip", "A.rip", "/png", "art/D.RIP", "B.rip"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote C.png\nwrote A.png\nwrote art/D.png\nwrote B.png\n");

    write_file(dir / "C2.rip", small_screen('C'));
    run_program({.args = {"C2.rip", "/png"}, .dir = dir.path()});
    r = run_program({.args = {"-", "/png"}, .dir = dir.path(), .input = small_screen('C')});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote stdin.png\n");
    EXPECT_EQ(read_file(dir / "stdin.png"), read_file(dir / "C2.png"));

    r = run_program({.args = {"notes", "/png"}, .dir = dir.path()});
    EXPECT_EQ(r.out, "wrote notes.png\n") << r.err;
    r = run_program({.args = {"noext.", "/png"}, .dir = dir.path()});
    EXPECT_EQ(r.out, "wrote noext.png\n") << r.err;
    EXPECT_EQ(read_file(dir / "noext.png"), read_file(dir / "A.png"));
}

// Each error keeps the usage screen where it was shown and adds one line on standard error
// naming the file and the reason; options KLARVEN does not know are warned about.
TEST(CommandLine, ErrorsSayWhatWentWrong)
{
    // Run as another user, so that the unreadable file is unreadable even to a root test run.
    KLARVEN_SKIP_UNLESS_NOBODY_RUNS();
    TempFolder dir(TempFolder::kShared);
    write_file(dir / "A.rip", small_screen('E'));
    write_file(dir / "B.rip", small_screen('C'));
    write_file(dir / "locked.rip", small_screen('C'));
    chmod((dir / "locked.rip").c_str(), 0);

    struct Case {
        std::vector<std::string> args;
        int code;
        bool usage;
        std::string message;
    };
    const Case cases[] = {
        {{"c*.rip", "/o"}, 98, true, "klarven: no file matches 'c*.rip'\n"},
        {{"locked.rip", "/o"}, 98, true, "klarven: cannot read 'locked.rip': Permission denied\n"},
        // a batch reports the file and goes on with the others
        {{"*.rip", "/png"},
         98,
         false,
         "klarven: cannot read 'locked.rip': Permission denied\nklarven: 2 pictures written, 1 "
         "skipped\n"},
        {{"A.rip", "/pgn", "/o", "--png"},
         0,
         false,
         "klarven: unknown option '/pgn' ignored\nklarven: unknown option '--png' ignored "
         "(options start with /: /png)\n"},
        {{"A.rip", "/png", "/out"}, 0, false, "klarven: option '/out' needs a folder; ignored\n"},
        {{"A.rip", "/d", "/o"}, 0, false, ""},   // "/d" without a number, then "/o"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Result r = run_program({.args = c.args, .dir = dir.path(), .as_nobody = true});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(contains(r.out, "SYNTAX:"), c.usage);
        EXPECT_EQ(r.err, c.message);
    }
    EXPECT_TRUE(fs::exists(dir / "B.png")) << "the batch went on past the unreadable file";
}

// File names are shown as what they are, UTF-8, with every control byte and invalid byte
// escaped: a name cannot retitle or clear the terminal or write its clipboard.
// A file cut while it is read is reported in every mode, with 98, and gives no picture, as an
// archive's member that cannot be unpacked to its end does; /json says it in the file's line.
TEST(CommandLine, AFileCutWhileItIsReadIsReported)
{
    TempFolder dir;
    std::string screen = small_screen();
    while (screen.size() < (32u << 20)) {
        screen += screen;
    }
    const struct {
        const char* option;
        const char* in_out;   // what standard output holds
    } cases[] = {
        {"/json", "\"error\":\"it became shorter while it was read ("},
        {"/png", ""},
    };
    for (const auto& c : cases) {
        write_file(dir / "s.rip", screen);
        const fs::path file = fs::canonical(dir / "s.rip");
        // Cut once the program has read a megabyte of it, and not yet half (the look for an
        // archive before it reads the start and the end of the file).
        const auto cut_when_read = [&](pid_t pid, int) {
            const std::string proc = "/proc/" + std::to_string(pid);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < deadline) {
                std::error_code ec;
                for (const auto& fd : fs::directory_iterator(proc + "/fd", ec)) {
                    unsigned long long pos = 0;
                    FILE* info = nullptr;
                    if (fs::read_symlink(fd.path(), ec) == file &&
                        (info =
                             std::fopen((proc + "/fdinfo/" + fd.path().filename().string()).c_str(),
                                        "r")) != nullptr) {
                        const bool read = std::fscanf(info, "pos: %llu", &pos) == 1;
                        std::fclose(info);
                        if (read && pos >= (1u << 20) && pos < screen.size() / 2) {
                            fs::resize_file(file, 1000);
                            return;
                        }
                    }
                }
            }
        };
        const Result run = run_program({.args = {"s.rip", c.option},
                                        .dir = dir.path(),
                                        .timeout_ms = 30000,
                                        .while_running = cut_when_read});
        EXPECT_EQ(run.code, 98) << c.option << ": " << run.err;
        EXPECT_TRUE(contains(run.err, "klarven: cannot read 's.rip': it became shorter while it "
                                      "was read ("))
            << c.option << ": " << run.err;
        EXPECT_TRUE(contains(run.out, c.in_out)) << run.out;
        EXPECT_FALSE(fs::exists(dir / "s.png"));
    }
}

TEST(CommandLine, NamesCannotSteerTheTerminal)
{
    TempFolder dir;
    const std::string hostile = "x\x1b]2;HACKED\a\x1b[2J\x1b]52;c;ZXZpbA==\a";
    const std::string shown = "x\\x1b]2;HACKED\\x07\\x1b[2J\\x1b]52;c;ZXZpbA==\\x07";
    write_file(dir / (hostile + ".rip"), small_screen('E'));
    write_file(dir / "caf\xc3\xa9.rip", small_screen('E'));
    write_file(dir / "bad\xff.rip", small_screen('E'));

    Result r = run_program({.args = {"*.rip", "/png"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote bad\\xff.png\nwrote caf\xc3\xa9.png\nwrote " + shown + ".png\n");

    fs::remove(dir / (hostile + ".png"));
    fs::create_directory(dir / (hostile + ".png"));
    r = run_program({.args = {hostile + ".rip", "/png"}, .dir = dir.path()});
    EXPECT_EQ(r.err, "klarven: cannot write '" + shown + ".png': it is not a regular file\n");

    r = run_program({.args = {hostile + ".rip", "/o"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(contains(r.out, "decoding filename: X\\x1b]2;HACKED\\x07\\x1b[2J")) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find('\a'), std::string::npos);
}

// Closed standard descriptors are opened on /dev/null at start, so the echo file cannot become
// descriptor 1 and receive the console's output.
TEST(CommandLine, ClosedStandardDescriptors)
{
    TempFolder dir;
    write_file(dir / "A.rip", small_screen('E'));
    ASSERT_EQ(run_program({.args = {"A.rip", "/of"}, .dir = dir.path()}).code, 0);
    const std::string echo = read_file(dir / "A.txt");
    ASSERT_TRUE(contains(echo, "RIP_LINE"));

    for (bool all : {false, true}) {
        const Result r = run_program({.args = {"A.rip", "/of"},
                                      .dir = dir.path(),
                                      .close_stdin = all,
                                      .close_stdout = true,
                                      .close_stderr = all});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(read_file(dir / "A.txt"), echo) << (all ? "all three closed" : "output closed");
    }
}

}   // namespace
}   // namespace klarven::test
