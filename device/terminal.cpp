// The terminal: standard input switched to raw mode (keys one at a time, no echo) when it is a
// terminal, and put back on every way out: at exit, on a fatal signal, and while the program is
// stopped with Ctrl+Z (raw again when it continues). The console's colours are reset with it.
#include "device/private/console_io.h"

#include <csignal>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace klarven {

namespace {

struct TerminalState {
    bool saved = false;
    bool raw = false;
    struct termios original {};
    bool handlers_installed = false;
};

TerminalState term;

void terminal_raw()
{
    if (!term.saved) {
        return;
    }
    struct termios t = term.original;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) {
        term.raw = true;
    }
}

// A signal that ends or stops the program: the terminal is put back, then the signal's own
// action is taken. After a stop, SIGCONT makes the input raw again and re-arms the handler.
void on_signal(int sig)
{
    terminal_restore();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void on_continue(int)
{
    terminal_raw();
    std::signal(SIGTSTP, on_signal);
}

void restore_at_exit()
{
    terminal_restore();
}

void install_handlers()
{
    if (term.handlers_installed) {
        return;
    }
    term.handlers_installed = true;
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGHUP, on_signal);
    std::signal(SIGQUIT, on_signal);
    std::signal(SIGTSTP, on_signal);
    std::signal(SIGCONT, on_continue);
    std::atexit(restore_at_exit);
}

} // namespace

// Safe inside a signal handler: tcsetattr and write only.
void terminal_restore()
{
    if (term.raw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &term.original);
        term.raw = false;
    }
    console_reset_colors_now();
}

void terminal_start()
{
    install_handlers();
    if (::isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &term.original) == 0) {
        term.saved = true;
        terminal_raw();
    }
}

} // namespace klarven
