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

// A crash, a limit, a timer or a user's signal while the keys are read raw still puts the
// terminal back and removes the echo file being written (the old one stays), and the program
// still ends by the same signal (core dump and exit status as they would be).
TEST(Terminal, RestoredWhenTheProgramDiesOfASignal)
{
    TempFolder dir;
    write_file(dir / "A.rip", small_screen('E'));
    write_file(dir / "A.txt", "an old listing\n");
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGTERM, SIGXCPU, SIGALRM, SIGVTALRM, SIGPROF,
                    SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(strsignal(sig));
        Pty pty;
        bool was_raw = false;
        const Result r = run_program({.args = {"A.rip", "/of", "/s"},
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
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"A.rip", "A.txt"}));
        EXPECT_EQ(read_file(dir / "A.txt"), "an old listing\n");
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

constexpr int kRows = 25;
constexpr int kColumns = 80;

// The rows of a terminal of kRows x kColumns after `bytes`: UTF-8 text, "\n" (the first column
// of the next row; the screen scrolls at the bottom), "\r", and the sequences the console
// writes: CSI n A, CSI n G, CSI H, CSI 2 J, CSI K and colours (CSI ... m). Rows that scrolled
// off stay above the screen, as in a terminal's scrollback; trailing blanks are left out.
std::vector<std::string> terminal_rows(const std::string& bytes)
{
    std::vector<std::vector<std::string>> rows;   // each cell one UTF-8 character
    size_t top = 0;                               // the screen's first row in `rows`
    int row = 0, col = 0;
    auto cell = [&](int r, int c) -> std::string& {
        while (rows.size() <= top + size_t(r)) {
            rows.emplace_back(kColumns, " ");
        }
        return rows[top + size_t(r)][size_t(c)];
    };
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = bytes[i];
        if (c == '\n') {
            if (row == kRows - 1) {
                ++top;
            } else {
                ++row;
            }
            col = 0;
            ++i;
        } else if (c == '\r') {
            col = 0;
            ++i;
        } else if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            size_t end = i + 2;
            while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) {
                ++end;
            }
            const std::string arg = bytes.substr(i + 2, end - i - 2);
            const int n = arg.empty() || !std::isdigit(static_cast<unsigned char>(arg[0]))
                              ? 1
                              : std::stoi(arg);
            switch (bytes[end]) {
            case 'A': row = std::max(0, row - n); break;
            case 'G': col = std::min(kColumns - 1, n - 1); break;
            case 'H': row = col = 0; break;
            case 'J':
                for (int r = 0; r < kRows; ++r) {
                    for (int k = 0; k < kColumns; ++k) {
                        cell(r, k) = " ";
                    }
                }
                break;
            case 'K':
                for (int k = col; k < kColumns; ++k) {
                    cell(row, k) = " ";
                }
                break;
            default: break;   // colours
            }
            i = end + 1;
        } else {
            size_t length = 1;
            while (i + length < bytes.size() && (bytes[i + length] & 0xC0) == 0x80) {
                ++length;
            }
            if (col < kColumns) {
                cell(row, col) = bytes.substr(i, length);
                ++col;
            }
            i += length;
        }
    }
    std::vector<std::string> out;
    for (const auto& cells : rows) {
        std::string line;
        for (const std::string& ch : cells) {
            line += ch;
        }
        out.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    while (!out.empty() && out.back().empty()) {
        out.pop_back();
    }
    return out;
}

std::vector<std::string> plain_rows(const std::string& bytes)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t nl; (nl = bytes.find('\n', from)) != std::string::npos; from = nl + 1) {
        out.push_back(bytes.substr(from, nl - from));
    }
    out.push_back(bytes.substr(from));
    for (std::string& line : out) {
        line = line.substr(0, line.find_last_not_of(' ') + 1);
    }
    while (!out.empty() && out.back().empty()) {
        out.pop_back();
    }
    return out;
}

// A listing into a file reads as the terminal showed it: for short files, whose listing fits
// on the screen, the rows of the file are the rows the terminal holds when the listing waits
// for Esc at its end. The first command's type line, which the heading clears on a terminal,
// is in neither.
TEST(Terminal, ARedirectedListingReadsAsTheTerminalShowedIt)
{
    const char* screens[] = {
        "|c0F|L00001010\r\n", "hello|c0F\r\n", "\x1b[1;31m|c0F", "@X1Fhi|c0E", "\r\n|c0F|1K",
    };
    const std::string prompt = "PRESS <ESC> TO EXIT...";
    for (const char* screen : screens) {
        SCOPED_TRACE(testing::PrintToString(std::string(screen)));
        TempFolder dir;
        write_file(dir / "s.rip", screen);
        Pty pty;
        const Result on_terminal = run_program(
            {.args = {"s.rip", "/o"}, .dir = dir.path(), .stdout_path = pty.follower_path()});
        const Result to_file = run_program(
            {.args = {"s.rip", "/o"}, .dir = dir.path(), .stdout_path = (dir / "list").string()});
        EXPECT_EQ(on_terminal.code, 0);
        EXPECT_EQ(to_file.code, 0);
        std::string shown = pty.written();
        std::string listed = read_file(dir / "list");
        ASSERT_TRUE(contains(shown, prompt) && contains(listed, prompt));
        shown.resize(shown.find(prompt) + prompt.size());
        listed.resize(listed.find(prompt) + prompt.size());
        const std::vector<std::string> rows = terminal_rows(shown);
        ASSERT_LT(rows.size(), size_t(kRows)) << "the listing fits on the screen";
        EXPECT_EQ(plain_rows(listed), rows);
        EXPECT_TRUE(contains(rows.front(), "COMMAND ONLY option"));
    }
}

}   // namespace
}   // namespace klarven::test
