// The terminal and the waits, through the built program on a pseudo-terminal: the terminal's
// modes are put back whatever ends the program, a batch never changes them, and no wait
// outlasts the key that should end it.
#include <pty.h>
#include <termios.h>

#include <thread>

#include "tests/cli/run_program.h"

namespace klarven::test {
namespace {

// A pseudo-terminal: the program gets the follower side as standard input (and as its
// controlling terminal); the test reads its modes from there.
class Pty {
public:
    Pty()
    {
        if (openpty(&leader_, &follower_, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty";
        }
    }
    ~Pty()
    {
        close(leader_);
        close(follower_);
    }
    int follower() const { return follower_; }
    std::string follower_path() const { return ttyname(follower_); }
    void set_rows(int rows)
    {
        struct winsize size {};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = 80;
        ioctl(leader_, TIOCSWINSZ, &size);
    }
    // What the program wrote to the terminal and no one has read yet.
    std::string written() const
    {
        std::string out;
        char buf[4096];
        for (;;) {
            struct pollfd p = {leader_, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) {
                return out;
            }
            const ssize_t n = read(leader_, buf, sizeof buf);
            if (n <= 0) {
                return out;
            }
            out.append(buf, static_cast<size_t>(n));
        }
    }
    bool raw() const
    {
        struct termios t {};
        tcgetattr(follower_, &t);
        return (t.c_lflag & (ICANON | ECHO)) != (ICANON | ECHO);
    }

private:
    int leader_ = -1, follower_ = -1;
};

// Polls `done` every few milliseconds for at most `ms`; whether it came true.
bool within(int ms, const std::function<bool()>& done)
{
    for (int waited = 0; waited < ms; waited += 5) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// A crash while the keys are read raw still puts the terminal back, and the program still ends
// by the same signal (core dump and exit status as they would be).
TEST(Terminal, RestoredWhenTheProgramDiesOfASignal)
{
    TempFolder dir;
    write_file(dir / "A.rip", small_screen('E'));
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        Pty pty;
        bool was_raw = false;
        const Result r = run_program({.args = {"A.rip", "/o", "/s"},
                                      .dir = dir.path(),
                                      .stdin_fd = pty.follower(),
                                      .while_running = [&](pid_t pid, int) {
                                          // The step wait reads its key in raw mode.
                                          was_raw = within(5000, [&] { return pty.raw(); });
                                          kill(pid, sig);
                                      }});
        EXPECT_TRUE(was_raw);
        EXPECT_EQ(r.signal, sig);
        EXPECT_FALSE(pty.raw());
    }
}

// A PNG batch reads no key, so it leaves the terminal's modes as they are.
TEST(Terminal, PngExportLeavesTheTerminalAlone)
{
    TempFolder dir;
    write_file(dir / "A.rip", small_screen('E'));
    fs::resize_file(dir / "A.rip", 32 << 20);   // NULs after the picture: a run that lasts
    Pty pty;
    bool went_raw = false;
    const Result r = run_program(
        {.args = {"A.rip", "/png"},
         .dir = dir.path(),
         .stdin_fd = pty.follower(),
         .while_running = [&](pid_t, int) { went_raw = within(300, [&] { return pty.raw(); }); }});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(went_raw);
}

// No wait outlasts the key that ends it: Esc or Space during a long /d delay acts at once, as
// it would have after the delay; a listing into a pipe does not wait for an Esc at its end.
TEST(Terminal, WaitsEndOnTheirKey)
{
    TempFolder dir;
    write_file(dir / "A.rip", small_screen('E'));
    write_file(dir / "B.rip", "|c0B\r\n");

    // Standard input stays open with no key in it, standard output is a pipe.
    Result r = run_program({.args = {"A.rip", "/o"}, .dir = dir.path(), .keep_stdin_open = true});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("PRESS <ESC> TO EXIT..."), std::string::npos);

    // Space during the first delay skips the rest of A.rip; Esc during B's first delay ends it.
    const auto press = [](const char* keys) {
        return [keys](pid_t, int input) {
            for (const char* k = keys; *k != '\0'; ++k) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                ASSERT_EQ(write(input, k, 1), 1);
            }
        };
    };
    r = run_program({.args = {"A.rip", "B.rip", "/o", "/d", "60000"},
                     .dir = dir.path(),
                     .keep_stdin_open = true,
                     .while_running = press(" \x1b")});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, 27);
    EXPECT_EQ(count_in(r.out, "Symbol : RIP_COLOR"), 2) << "the first command of each file";
    EXPECT_EQ(r.out.find("RIP_LINE"), std::string::npos) << "the rest of A.rip was skipped";
}

// A batch longer than the terminal has rows shows one progress line on standard error, written
// over in place and erased at the end, before its summary; a shorter one, or one with /q, none.
TEST(Terminal, ProgressLineOfALongBatch)
{
    TempFolder dir;
    for (int i = 0; i < 8; ++i) {
        write_file(dir / ("f" + std::to_string(i) + ".rip"), small_screen('E'));
    }
    struct Case {
        std::vector<std::string> args;
        bool progress;
        std::string summary;
    };
    const Case cases[] = {
        {{"*.rip", "/png"}, true, "klarven: 8 pictures written, 0 skipped\r\n"},
        {{"f1.rip", "f2.rip", "f3.rip", "f4.rip", "/png"},
         false,
         "klarven: 4 pictures written, 0 skipped\r\n"},
        {{"*.rip", "/png", "/q"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        Pty pty;
        pty.set_rows(5);
        // The terminal keeps what the program wrote until it is read here.
        const Result r =
            run_program({.args = c.args, .dir = dir.path(), .stderr_path = pty.follower_path()});
        const std::string shown = pty.written();
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(contains(shown, " of 8 files, "), c.progress) << shown;
        if (c.progress) {
            // Written over in place, and erased before the summary, which stands on its own line.
            EXPECT_EQ(shown.find("\rklarven: "), 0u) << shown;
            EXPECT_TRUE(contains(shown, "\r\x1b[K" + c.summary)) << shown;
            EXPECT_EQ(shown.substr(shown.size() - c.summary.size()), c.summary);
        } else {
            EXPECT_EQ(shown, c.summary);
        }
    }
}

}   // namespace
}   // namespace klarven::test
