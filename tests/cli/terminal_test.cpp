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

}   // namespace
}   // namespace klarven::test
