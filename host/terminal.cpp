// The terminal: the descriptor keys are read from (standard input, or the terminal itself when
// standard input holds the screen file) is switched to raw mode (keys one at a time, no echo)
// when keys are first read from it, and never before: a run that reads no key (PNG export,
// --help) leaves the terminal's modes alone. It is put back on every way out: at exit, on a
// signal that ends the program (Ctrl+C, a limit or a timer as much as a crash), and while the
// program is stopped with Ctrl+Z (raw again when it continues). The console's colours are reset
// with it, and a file being written is not left half done under its temporary name.
#include "host/private/terminal.h"
#include "console/console.h"
#include "console/host.h"
#include "files/output_file.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace klarven {

namespace {

struct TerminalState {
    int fd = -1;   // the terminal switched to raw mode, once it was
    bool raw = false;
    struct termios original {};
    bool handlers_installed = false;
};

TerminalState term;

void set_raw()
{
    struct termios t = term.original;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(term.fd, TCSANOW, &t) == 0) {
        term.raw = true;
    }
}

// A signal that ends or stops the program: the terminal is put back and the temporary file
// removed, then the signal's own action is taken with the default handler, so the exit status
// (and a core dump) are what they would have been. Only async-signal-safe calls.
void on_signal(int sig)
{
    host_restore();
    if (sig != SIGTSTP) {
        output_discard_pending();
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // Synchronous faults come back from the faulting instruction; the rest is raised here.
    raise(sig);
}

void handle(int sig, void (*handler)(int))
{
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // SA_NODEFER: the signal raised again from within the handler is delivered at once.
    sa.sa_flags = SA_NODEFER;
    sigaction(sig, &sa, nullptr);
}

void on_continue(int)
{
    if (term.fd >= 0) {
        set_raw();
    }
    handle(SIGTSTP, on_signal);
}

void restore_at_exit()
{
    host_restore();
}

}   // namespace

// Safe inside a signal handler: tcsetattr and write only.
void host_restore()
{
    if (term.raw) {
        tcsetattr(term.fd, TCSANOW, &term.original);
        term.raw = false;
    }
    console_reset_colors_now();
}

void terminal_start()
{
    if (term.handlers_installed) {
        return;
    }
    term.handlers_installed = true;
    std::signal(SIGPIPE, SIG_IGN);
    // A write past the file-size limit fails with EFBIG instead of ending the program, and is
    // reported as any failed write is.
    std::signal(SIGXFSZ, SIG_IGN);
    // Every signal whose default action ends the program: the ones a user or the system sends
    // (INT, TERM, HUP, QUIT, the CPU-time limit, timers, the user signals), the stop of Ctrl+Z
    // and the faults.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1,
                    SIGUSR2, SIGTSTP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        handle(sig, on_signal);
    }
    handle(SIGCONT, on_continue);
    std::atexit(restore_at_exit);
}

void terminal_keys_from(int fd)
{
    if (term.fd >= 0 || !::isatty(fd) || tcgetattr(fd, &term.original) != 0) {
        return;
    }
    term.fd = fd;
    set_raw();
}

}   // namespace klarven
