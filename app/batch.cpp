// The batch: a child process per file, its output caught in memory files and passed on in
// order.
//
// The parent never draws: it forks a child for the next file whenever fewer than `workers`
// run, and as children end it passes on, in file order, the output of every file whose
// earlier files are done. A child writes its standard output and standard error into two
// memory files, and a third gets its report: each name written, and whether the file failed.
#include "app/batch.h"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "device/console.h"
#include "device/messages.h"
#include "device/waits.h"

namespace klarven {

namespace {

struct Job {
    pid_t pid      = -1;
    int out        = -1;   // the child's standard output
    int err        = -1;   // and standard error
    int report     = -1;
    bool started   = false;
    bool done      = false;
    bool failed    = false;
    int exit_code  = 0;
    int signal     = 0;    // the signal that ended the child
    std::vector<size_t> after;   // earlier files writing one of the same targets
};

int memory_file(const char* name)
{
    return memfd_create(name, MFD_CLOEXEC);
}

std::string contents(int fd)
{
    std::string bytes;
    char buf[65536];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return bytes;
        }
        bytes.append(buf, size_t(n));
    }
}

// Writes the report; it is read once the child has ended.
void write_report(int fd, const std::string& bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        at += size_t(n);
    }
}

// The key under which two targets are the same file: the path with its folder resolved.
std::string target_key(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : full.string();
}

[[noreturn]] void child(size_t i, const Job& job,
                        const std::function<bool(size_t, std::vector<std::string>&)>& convert)
{
    ::dup2(job.out, STDOUT_FILENO);
    ::dup2(job.err, STDERR_FILENO);
    if (console_mode() == ConsoleMode::Memory || console_mode() == ConsoleMode::Discard) {
        console_init(ConsoleMode::Plain);   // a console that keeps its text: the text is passed on
    }
    std::vector<std::string> written;
    const bool ok = convert(i, written);
    std::string report;
    for (const std::string& name : written) {
        report += "W" + name + '\0';   // a name may hold any byte but NUL
    }
    report += ok ? "ok" : "failed";
    write_report(job.report, report);
    // The way out of the program, so its output ends as a run of this one file would end.
    exit_program(0);
}

} // namespace

int default_workers()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return CPU_COUNT(&set);
    }
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

BatchResult run_batch(const std::vector<BatchFile>& files, int workers,
                      const std::function<bool(size_t, std::vector<std::string>&)>& convert,
                      const std::function<void(const std::string&)>& note_written)
{
    std::vector<Job> jobs(files.size());
    std::map<std::string, size_t> last_writer;
    for (size_t i = 0; i < files.size(); ++i) {
        for (const std::string& target : files[i].targets) {
            auto [at, fresh] = last_writer.try_emplace(target_key(target), i);
            if (!fresh) {
                jobs[i].after.push_back(at->second);
                at->second = i;
            }
        }
    }
    BatchResult result;
    size_t next = 0, shown = 0;
    int running = 0;
    while (shown < files.size()) {
        // Start files in order while workers are free and nothing they wait for still runs.
        while (running < workers && next < files.size() && result.exit_code == 0) {
            Job& job = jobs[next];
            bool ready = true;
            for (size_t before : job.after) {
                ready = ready && jobs[before].done;
            }
            if (!ready) {
                break;
            }
            job.out    = memory_file("klarven-stdout");
            job.err    = memory_file("klarven-stderr");
            job.report = memory_file("klarven-report");
            // Nothing buffered may be written twice, once by each process.
            console_flush();
            std::fflush(nullptr);
            job.pid = job.out < 0 || job.err < 0 || job.report < 0 ? -1 : ::fork();
            if (job.pid == 0) {
                child(next, job, convert);
            }
            job.started = true;
            if (job.pid < 0) {
                job.done   = true;
                job.failed = true;
                message(std::string("cannot start a worker: ") + std::strerror(errno));
            } else {
                ++running;
            }
            ++next;
        }
        if (running > 0) {
            int status  = 0;
            const pid_t pid = ::waitpid(-1, &status, 0);
            if (pid < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            for (Job& job : jobs) {
                if (job.pid != pid || job.done) {
                    continue;
                }
                --running;
                job.done = true;
                const std::string report = contents(job.report);
                size_t from = 0;
                for (size_t end; (end = report.find('\0', from)) != std::string::npos; from = end + 1) {
                    note_written(report.substr(from + 1, end - from - 1));
                }
                // A child that ended the program on its way gave no verdict.
                job.failed = report.compare(from, std::string::npos, "ok") != 0;
                if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
                    job.exit_code = WEXITSTATUS(status);   // the conversion ended the program
                } else if (WIFSIGNALED(status)) {
                    job.signal = WTERMSIG(status);
                }
            }
        }
        // Pass on the output of every file whose earlier files are all shown.
        for (; shown < files.size() && jobs[shown].done; ++shown) {
            Job& job = jobs[shown];
            if (job.pid > 0) {
                message_pass_on(contents(job.err));
                console_pass_on(contents(job.out));
                if (job.signal != 0) {
                    message("converting " + quote_name(files[shown].name) + " ended by signal " +
                            std::to_string(job.signal));
                }
            }
            for (int fd : {job.out, job.err, job.report}) {
                if (fd >= 0) {
                    ::close(fd);
                }
            }
            result.ok = result.ok && !job.failed;
            if (job.exit_code != 0 && result.exit_code == 0) {
                result.exit_code = job.exit_code;
            }
        }
        if (result.exit_code != 0 && running == 0) {
            break;   // the files after the one that ended the program are not converted
        }
    }
    return result;
}

} // namespace klarven
