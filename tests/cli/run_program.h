// Runs the built klarven as a user would: its own process, a command line, a folder to run in,
// and the standard streams, limits and signals a test asks for.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace klarven::test {

namespace fs = std::filesystem;

struct Run {
    std::vector<std::string> args{};   // after the program name
    fs::path dir{};                    // the folder it runs in
    std::string input{};               // standard input (a pipe holding these bytes)
    int stdin_fd = -1;                 // or this descriptor as standard input (a terminal)
    bool keep_stdin_open = false;      // the pipe stays open: no end of input, no keys
    std::string stdout_path{};         // standard output into this file instead of a pipe
    bool stdout_reader_gone = false;   // the pipe's reading end is closed at once
    std::string stderr_path{};         // standard error into this file instead of a pipe
    bool close_stdin = false, close_stdout = false, close_stderr = false;
    rlim_t file_size_limit = RLIM_INFINITY;       // RLIMIT_FSIZE, SIGXFSZ at its default action
    rlim_t open_files_limit = RLIM_INFINITY;      // RLIMIT_NOFILE
    rlim_t address_space_limit = RLIM_INFINITY;   // RLIMIT_AS in bytes, as `ulimit -v` sets it
    bool as_nobody = false;           // run as an unprivileged user when the tests run as root
    int timeout_ms = 10000;           // then the program is killed (a test of a hang fails)
    std::vector<std::string> env{};   // NAME=VALUE set, or NAME alone removed, for the program
    std::string program{};            // another program file than the one under test
    // Called in the parent once the program runs, with its pid (to send a signal) and the
    // writing end of its standard input when that is kept open (-1 otherwise).
    std::function<void(pid_t, int)> while_running{};
};

struct Result {
    int code = -1;    // exit code, or -1 when it ended by a signal
    int signal = 0;   // the signal that ended it
    bool timed_out = false;
    std::string out, err;
    long max_rss_kb = 0;
};

// Whether the tests (and so the program beside them) are built with AddressSanitizer, whose
// allocator reserves far more address space than the program uses, and reports itself what
// would otherwise be the program's own failure.
inline bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// The program under test; KLARVEN_TEST_BINARY names another build to run the same tests on.
inline std::string program_path()
{
    const char* other = std::getenv("KLARVEN_TEST_BINARY");
    return other != nullptr && *other != '\0' ? other : KLARVEN_BINARY;
}

using support::TempFolder;

// The program as an unprivileged user (`as_nobody`) can run it: the program itself when the
// tests do not run as root, else a copy in a folder of its own under /tmp, made once, since the
// build folder may lie in a folder no other user can enter (a home folder of mode 0700,
// /root). "" with the reason in `why` when no copy can be made.
inline std::string program_for_nobody(std::string& why)
{
    if (geteuid() != 0) {
        return program_path();
    }
    static const TempFolder folder(TempFolder::kShared);
    const fs::path copy = folder / "klarven";
    std::error_code ec;
    if (!fs::exists(copy, ec)) {
        fs::copy_file(program_path(), copy, ec);
        if (!ec) {
            fs::permissions(copy,
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec,
                            ec);
        }
    }
    if (ec) {
        why = "cannot copy the program where another user can run it: " + ec.message();
        return "";
    }
    return copy.string();
}

// Skips the test, saying why, when the program cannot be run as another user (`as_nobody`).
#define KLARVEN_SKIP_UNLESS_NOBODY_RUNS()                                                          \
    if (std::string why_not; program_for_nobody(why_not).empty())                                  \
    GTEST_SKIP() << why_not

inline Result run_program(const Run& run)
{
    // A program another user runs is a copy that user can reach (KLARVEN_SKIP_UNLESS_NOBODY_RUNS
    // skips a test when there is none).
    std::string why;
    const std::string program = !run.program.empty() ? run.program
                                : run.as_nobody      ? program_for_nobody(why)
                                                     : program_path();
    int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    if (run.stdin_fd < 0 && !run.close_stdin && pipe(in_pipe) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (!run.dir.empty() && chdir(run.dir.c_str()) != 0) {
            _exit(126);
        }
        if (run.stdin_fd >= 0) {
            dup2(run.stdin_fd, 0);
            setsid();
            ioctl(0, TIOCSCTTY, 0);
        } else if (!run.close_stdin) {
            dup2(in_pipe[0], 0);
        }
        if (!run.stdout_path.empty()) {
            const int fd = open(run.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
        } else {
            dup2(out_pipe[1], 1);
        }
        if (!run.stderr_path.empty()) {
            const int fd = open(run.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
        } else {
            dup2(err_pipe[1], 2);
        }
        for (int fd = 3; fd < 1024; ++fd) {
            close(fd);
        }
        if (run.close_stdin) {
            close(0);
        }
        if (run.close_stdout) {
            close(1);
        }
        if (run.close_stderr) {
            close(2);
        }
        if (run.as_nobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(125);
        }
        if (run.file_size_limit != RLIM_INFINITY) {
            // As a shell's `ulimit -f` leaves it: a write past the limit kills, unless the
            // program itself sees to it.
            signal(SIGXFSZ, SIG_DFL);
            struct rlimit lim = {run.file_size_limit, run.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        if (run.open_files_limit != RLIM_INFINITY) {
            struct rlimit lim = {run.open_files_limit, run.open_files_limit};
            setrlimit(RLIMIT_NOFILE, &lim);
        }
        if (run.address_space_limit != RLIM_INFINITY) {
            struct rlimit lim = {run.address_space_limit, run.address_space_limit};
            setrlimit(RLIMIT_AS, &lim);
        }
        for (const std::string& e : run.env) {
            if (e.find('=') == std::string::npos) {
                unsetenv(e.c_str());
            } else {
                putenv(const_cast<char*>(e.c_str()));   // the child's copy of the string
            }
        }
        std::vector<std::string> storage{program};
        storage.insert(storage.end(), run.args.begin(), run.args.end());
        std::vector<char*> argv;
        for (std::string& s : storage) {
            argv.push_back(s.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Result result;
    if (in_pipe[0] >= 0) {
        close(in_pipe[0]);
        // Small inputs fit the pipe; the program reads them as keys or as a screen file.
        if (!run.input.empty() && write(in_pipe[1], run.input.data(), run.input.size()) < 0) {
            ADD_FAILURE() << "write to the program's input";
        }
        if (!run.keep_stdin_open) {
            close(in_pipe[1]);
            in_pipe[1] = -1;
        }
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (run.stdout_reader_gone) {
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }
    if (run.while_running) {
        run.while_running(pid, in_pipe[1]);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(run.timeout_ms);
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_pipes = out_pipe[0] >= 0 ? 2 : 1;
    while (open_pipes > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left)) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP)) != 0) {
                char buf[65536];
                const ssize_t n = read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    sinks[i]->append(buf, static_cast<size_t>(n));
                } else {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open_pipes;
                }
            }
        }
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    for (const pollfd& p : fds) {
        if (p.fd >= 0) {
            close(p.fd);
        }
    }
    if (in_pipe[1] >= 0) {
        close(in_pipe[1]);
    }
    result.max_rss_kb = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

// Writes `bytes` to `path`, making the folders on its way.
inline void write_file(const fs::path& path, const std::string& bytes)
{
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool contains(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

inline int count_in(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

inline std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A small screen file: a line and a filled circle in colour `color` (a hex digit).
inline std::string small_screen(char color = 'E')
{
    return std::string("|c0") + color + "|L0A0B1C1D|S010" + color + "|C2A2A0K\r\n";
}

}   // namespace klarven::test
