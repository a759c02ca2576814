// The batch: worker processes that convert one file after another, their output caught in
// memory files and passed on in order.
//
// The parent never draws. It forks up to `workers` workers before it has drawn anything, and
// hands each one file at a time over a pipe; the conversion puts the program's state back to
// its start before each file, so a worker's files come out as they would from a process each.
// A worker writes a file's standard output and standard error into two memory files of its
// own, emptied before each file, and when the file is done sends its report (the code the
// file's output ended with, the verdict, each name written, the outcome, the notes) back over a
// second pipe. As files are done, the parent passes on, in file order, the output of every file
// whose earlier files are done. A worker that dies during a file (a signal, or the conversion ended the
// program) leaves that file's output in its memory files; the next file goes to a new worker.
//
// Nothing is left behind on any way out. A worker records the names of the temporary files it
// writes in memory it shares with the parent, which removes them when the worker dies during a
// file (killed for want of memory, say). A worker ends with its parent: the kernel sends it
// SIGTERM when the parent dies (its handler removes its temporary files), and before each file
// it checks that its parent is still there. A worker that cannot be started is reported once;
// the batch goes on with the workers it has, and with none the parent converts the files
// itself.
#include "app/batch.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

#include "console/console.h"
#include "console/exit.h"
#include "console/messages.h"
#include "files/output_file.h"

namespace klarven {

namespace {

struct Job {
    bool done = false;
    bool failed = false;
    int exit_code = 0;           // non-zero: the conversion ended the program with it
    int signal = 0;              // the signal that ended its worker
    std::string out, err;        // what it wrote to standard output and standard error
    BatchReport report;          // its notes and outcome, for `shown`
    size_t written = 0;          // the names it wrote
    size_t current = 0;          // the pictures it left as they were
    std::vector<size_t> after;   // earlier files writing one of the same targets
};

struct Worker {
    pid_t pid = -1;
    int jobs = -1;      // the pipe the files to convert go down
    int reports = -1;   // the pipe the reports come back on
    int out = -1;       // its standard output and standard error, memory files
    int err = -1;
    size_t noted = 0;          // the names written that it knows of
    long file = -1;            // the file it converts, -1 when idle
    void* pending = nullptr;   // the names of its temporary files, shared with it
};

// Moves all `size` bytes with `io` (read or write); false when it ends early or fails.
template <typename Io, typename Bytes>
bool move_all(Io io, int fd, Bytes* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = io(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A message on a pipe: its length, then its bytes.
bool send(int fd, const std::string& bytes)
{
    const auto size = uint32_t(bytes.size());
    return move_all(::write, fd, reinterpret_cast<const char*>(&size), sizeof size) &&
           move_all(::write, fd, bytes.data(), bytes.size());
}

// False at the end of the pipe (the other side has gone).
bool receive(int fd, std::string& bytes)
{
    uint32_t size = 0;
    if (!move_all(::read, fd, reinterpret_cast<char*>(&size), sizeof size)) {
        return false;
    }
    bytes.resize(size);
    return move_all(::read, fd, bytes.data(), size);
}

// Texts, each followed by a NUL (a name may hold any byte but NUL), from `from` on, at most
// `count`; `from` ends after the last one read.
std::vector<std::string> split_names(const std::string& bytes, size_t& from,
                                     size_t count = SIZE_MAX)
{
    std::vector<std::string> names;
    for (size_t end; names.size() < count && (end = bytes.find('\0', from)) != std::string::npos;
         from = end + 1) {
        names.push_back(bytes.substr(from, end - from));
    }
    return names;
}

void put_number(std::string& bytes, uint64_t n)
{
    bytes.append(reinterpret_cast<const char*>(&n), sizeof n);
}

// The number at `from`, which moves past it; 0 when the bytes end first.
uint64_t take_number(const std::string& bytes, size_t& from)
{
    uint64_t n = 0;
    if (from + sizeof n <= bytes.size()) {
        std::memcpy(&n, bytes.data() + from, sizeof n);
    }
    from += sizeof n;
    return n;
}

// A name written, and the file whose conversion wrote it.
struct Written {
    std::string name;
    size_t file;
};

// The whole of a memory file.
std::string contents(int fd)
{
    std::string bytes;
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return bytes;
        }
        bytes.append(buf, size_t(n));
        at += n;
    }
}

// A worker's life: a file at a time, each message the file's number and the names other
// workers wrote since the last one (each after the number of its file), until the parent
// closes the pipe or is gone.
[[noreturn]] void work(const Worker& self, pid_t parent, const BatchSteps& steps)
{
    // The parent may have died before the signal was asked for.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) {
        _exit(0);
    }
    output_pending_in(self.pending);
    ::dup2(self.out, STDOUT_FILENO);
    ::dup2(self.err, STDERR_FILENO);
    if (console_mode() == ConsoleMode::Memory || console_mode() == ConsoleMode::Discard) {
        console_init(ConsoleMode::Plain);   // a console that keeps its text: the text is passed on
    }
    std::string job;
    while (receive(self.jobs, job) && job.size() >= sizeof(uint64_t) && ::getppid() == parent) {
        size_t at = 0;
        const uint64_t file = take_number(job, at);
        while (at < job.size()) {
            const size_t by = size_t(take_number(job, at));
            for (const std::string& name : split_names(job, at, 1)) {
                steps.note_written(name, by);
            }
        }
        for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
            if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
                _exit(98);
            }
        }
        BatchReport done;
        const bool ok = steps.convert(size_t(file), done);
        // The way a run of this one file would end its output.
        const int code = finish_output(0);
        std::string report(reinterpret_cast<const char*>(&code), sizeof code);
        report += ok ? 'o' : 'f';
        put_number(report, done.written.size());
        for (const std::string& name : done.written) {
            report += name + '\0';
        }
        put_number(report, done.current);
        put_number(report, done.outcome.size());
        report += done.outcome;
        for (const std::string& note : done.notes) {
            report += note + '\0';
        }
        if (!send(self.reports, report) || code != 0) {
            _exit(code);
        }
    }
    _exit(0);
}

int memory_file(const char* name)
{
    return memfd_create(name, MFD_CLOEXEC);
}

void close_fd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The parent's side of the workers.
class Workers {
public:
    explicit Workers(const BatchSteps& steps) : steps_(steps) {}
    ~Workers()
    {
        for (Worker& w : workers_) {
            stop(w);
        }
    }

    // An idle worker, a new one while fewer than `most` live; nullptr when none can be had
    // (the reason is reported).
    Worker* idle(size_t most)
    {
        for (Worker& w : workers_) {
            if (w.pid > 0 && w.file < 0) {
                return &w;
            }
        }
        // After a failed start, the batch goes on with the workers that live.
        return live() < most && !(start_failed_ && live() > 0) ? start() : nullptr;
    }

    // Hands `file` to `w`, with the names written that it does not know of yet. A worker
    // that has gone cannot take it: its report pipe ends, and wait() finds the file failed.
    void give(Worker& w, size_t file)
    {
        const auto number = uint64_t(file);
        std::string job(reinterpret_cast<const char*>(&number), sizeof number);
        for (; w.noted < written_.size(); ++w.noted) {
            put_number(job, written_[w.noted].file);
            job += written_[w.noted].name + '\0';
        }
        w.file = long(file);
        send(w.jobs, job);
    }

    bool busy() const
    {
        for (const Worker& w : workers_) {
            if (w.file >= 0) {
                return true;
            }
        }
        return false;
    }

    // Waits for a busy worker to end its file and fills in that file's job, or for
    // `timeout_ms` (-1: as long as it takes). False when no worker is busy.
    bool wait(std::vector<Job>& jobs, int timeout_ms)
    {
        std::vector<pollfd> fds;
        std::vector<Worker*> polled;
        for (Worker& w : workers_) {
            if (w.file >= 0) {
                fds.push_back({w.reports, POLLIN, 0});
                polled.push_back(&w);
            }
        }
        if (fds.empty()) {
            return false;
        }
        while (::poll(fds.data(), fds.size(), timeout_ms) < 0) {
            if (errno != EINTR) {
                return false;
            }
        }
        for (size_t k = 0; k < fds.size(); ++k) {
            if (fds[k].revents != 0) {
                finish(*polled[k], jobs[size_t(polled[k]->file)]);
            }
        }
        return true;
    }

private:
    Worker* start()
    {
        Worker w;
        int jobs[2] = {-1, -1}, reports[2] = {-1, -1};
        w.out = memory_file("klarven-stdout");
        w.err = memory_file("klarven-stderr");
        void* area = ::mmap(nullptr, output_pending_size(), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        w.pending = area != MAP_FAILED ? area : nullptr;
        if (w.out < 0 || w.err < 0 || w.pending == nullptr || ::pipe2(jobs, O_CLOEXEC) != 0 ||
            ::pipe2(reports, O_CLOEXEC) != 0) {
            cannot_start();
            for (int fd : {w.out, w.err, jobs[0], jobs[1], reports[0], reports[1]}) {
                if (fd >= 0) {
                    ::close(fd);
                }
            }
            unmap(w);
            return nullptr;
        }
        // Nothing buffered may be written twice, once by each process.
        console_flush();
        std::fflush(nullptr);
        const pid_t parent = ::getpid();
        w.pid = ::fork();
        if (w.pid == 0) {
            // The other workers' pipes stay theirs: a pipe held open here would never end.
            for (Worker& other : workers_) {
                close_fd(other.jobs);
                close_fd(other.reports);
                close_fd(other.out);
                close_fd(other.err);
            }
            ::close(jobs[1]);
            ::close(reports[0]);
            w.jobs = jobs[0];
            w.reports = reports[1];
            work(w, parent, steps_);
        }
        const int fork_error = errno;
        ::close(jobs[0]);
        ::close(reports[1]);
        w.jobs = jobs[1];
        w.reports = reports[0];
        if (w.pid < 0) {
            errno = fork_error;
            cannot_start();
            stop(w);
            return nullptr;
        }
        ++started_;
        w.noted = written_.size();   // it was forked knowing them all
        for (Worker& slot : workers_) {
            if (slot.pid < 0) {
                slot = w;
                return &slot;
            }
        }
        workers_.push_back(w);
        return &workers_.back();
    }

    // The report of `w` on its file, or its end during the file.
    void finish(Worker& w, Job& job)
    {
        std::string report;
        const bool reported = receive(w.reports, report) && report.size() > sizeof(int);
        const size_t file = size_t(w.file);
        job.done = true;
        job.out = contents(w.out);
        job.err = contents(w.err);
        w.file = -1;
        if (reported) {
            std::memcpy(&job.exit_code, report.data(), sizeof(int));
            job.failed = report[sizeof(int)] != 'o';
            size_t at = sizeof(int) + 1;
            const uint64_t count = take_number(report, at);
            for (const std::string& name : split_names(report, at, count)) {
                steps_.note_written(name, file);
                written_.push_back({name, file});
                ++job.written;
            }
            job.current = size_t(take_number(report, at));
            const uint64_t outcome = take_number(report, at);
            if (at <= report.size() && outcome <= report.size() - at) {
                job.report.outcome = report.substr(at, outcome);
                at += outcome;
            }
            job.report.notes = split_names(report, at);
            if (job.exit_code != 0) {
                stop(w);   // it ends the program: the worker ends after its report
            }
            return;
        }
        // A worker that ended the program on its way gave no verdict; one that was killed
        // left its temporary files.
        job.failed = true;
        int status = 0;
        const pid_t pid = w.pid;
        w.pid = -1;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        output_discard_pending_of(w.pending);
        stop(w);
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            job.exit_code = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            job.signal = WTERMSIG(status);
        }
    }

    // Closes the pipes of `w`, so that it ends, and waits for it.
    void stop(Worker& w)
    {
        close_fd(w.jobs);
        close_fd(w.reports);
        close_fd(w.out);
        close_fd(w.err);
        if (w.pid > 0) {
            while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        unmap(w);
        w.pid = -1;
        w.file = -1;
    }

    static void unmap(Worker& w)
    {
        if (w.pending != nullptr) {
            ::munmap(w.pending, output_pending_size());
            w.pending = nullptr;
        }
    }

    // The first worker that cannot be started is reported; no more are tried while one lives.
    void cannot_start()
    {
        if (!start_failed_) {
            message(std::string("cannot start a worker: ") + std::strerror(errno));
        }
        start_failed_ = true;
    }

    const BatchSteps& steps_;
    std::vector<Worker> workers_;
    std::vector<Written> written_;   // every name written in the run, as reported
    bool start_failed_ = false;
    size_t started_ = 0;

public:
    // A name this process wrote for `file`: the workers learn of it with their next file.
    void note(const std::string& name, size_t file)
    {
        steps_.note_written(name, file);
        written_.push_back({name, file});
    }
    bool started_any() const { return started_ > 0; }
    size_t live() const
    {
        size_t n = 0;
        for (const Worker& w : workers_) {
            n += w.pid > 0 ? 1 : 0;
        }
        return n;
    }
};

// The rows of the terminal standard error shows, or 0 when it is no terminal.
size_t terminal_rows()
{
    if (::isatty(STDERR_FILENO) == 0) {
        return 0;
    }
    struct winsize size {};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 ? size.ws_row : 24;
}

// The pictures of `file` that its conversion neither wrote nor left as they were.
size_t skipped_of(const BatchFile& file, const Job& job)
{
    const size_t stand = job.written + job.current;
    return file.pictures > stand ? file.pictures - stand : 0;
}

// The progress line of a batch longer than a screenful, on a terminal: how many files are done
// of all, how many pictures written and skipped; rewritten at most ten times a second.
class Progress {
public:
    static constexpr int kEveryMs = 100;

    Progress(bool wanted, size_t files) : total_(files)
    {
        const size_t rows = wanted ? terminal_rows() : 0;
        on_ = rows > 0 && files > rows;
    }
    ~Progress() { status_clear(); }

    // The time the batch may wait for a worker before the line is due again.
    int wait_ms() const { return on_ ? kEveryMs : -1; }

    void update(const std::vector<Job>& jobs, const std::vector<BatchFile>& files)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!on_ || (shown_ && now - last_ < std::chrono::milliseconds(kEveryMs))) {
            return;
        }
        size_t done = 0, written = 0, skipped = 0;
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (jobs[i].done) {
                ++done;
                written += jobs[i].written;
                skipped += skipped_of(files[i], jobs[i]);
            }
        }
        status_show(std::to_string(done) + " of " + std::to_string(total_) + " files, " +
                    std::to_string(written) + (written == 1 ? " picture" : " pictures") +
                    " written, " + std::to_string(skipped) + " skipped");
        last_ = now;
        shown_ = true;
    }

private:
    size_t total_;
    bool on_ = false;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}   // namespace

std::string target_key(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : full.string();
}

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

BatchResult run_batch(const std::vector<BatchFile>& files, int workers, const BatchSteps& steps)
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
    // The largest files are handed out first, so that the last one to finish is not a large
    // file begun late while the other workers wait. The members of an archive go together, as
    // large as their largest, in the order they are stored.
    std::map<std::string, uint64_t> largest_member;
    for (const BatchFile& file : files) {
        if (!file.archive.empty()) {
            uint64_t& largest = largest_member[file.archive];
            largest = std::max(largest, file.size);
        }
    }
    std::vector<uint64_t> weight(files.size());
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); ++i) {
        weight[i] = files[i].archive.empty() ? files[i].size : largest_member[files[i].archive];
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (weight[a] != weight[b]) {
            return weight[a] > weight[b];
        }
        return std::tie(files[a].archive, files[a].entry) <
               std::tie(files[b].archive, files[b].entry);
    });
    std::vector<bool> given(files.size());
    Workers pool(steps);
    Progress progress(steps.progress, files.size());
    BatchResult result;
    size_t first = 0, shown = 0;   // order[0..first) are all given
    // Passes on the output of every file whose earlier files are all shown.
    auto show_done = [&] {
        for (; shown < files.size() && jobs[shown].done; ++shown) {
            Job& job = jobs[shown];
            message_pass_on(job.err);
            if (steps.shown) {
                steps.shown(shown, job.report);
            }
            console_pass_on(job.out);
            if (job.signal != 0) {
                message("converting " + quote_name(files[shown].name) + " ended by signal " +
                        std::to_string(job.signal));
            }
            result.ok = result.ok && !job.failed;
            result.written += job.written;
            result.current += job.current;
            result.skipped += skipped_of(files[shown], job);
            if (job.exit_code != 0 && result.exit_code == 0) {
                result.exit_code = job.exit_code;
            }
            job.out.clear();
            job.err.clear();
            job.report = BatchReport{};
        }
    };
    // No worker lives and none could be started (that was reported): this process converts
    // the first file not given yet, in the order of the files, so that its output, which goes
    // straight out, comes after that of the files before it.
    auto convert_here = [&] {
        size_t i = 0;
        while (given[i]) {
            ++i;
        }
        show_done();
        Job& job = jobs[i];
        BatchReport done;
        job.failed = !steps.convert(i, done);
        job.exit_code = finish_output(0);
        job.done = true;
        for (const std::string& name : done.written) {
            pool.note(name, i);
            ++job.written;
        }
        job.current = done.current;
        job.report.outcome = std::move(done.outcome);
        job.report.notes = std::move(done.notes);
        given[i] = true;
    };
    while (shown < files.size()) {
        // Hand out files while workers are free, each once the files before it that write one
        // of its targets are done.
        for (size_t k = first; k < order.size() && result.exit_code == 0; ++k) {
            const size_t i = order[k];
            Job& job = jobs[i];
            bool ready = !given[i];
            for (size_t before : job.after) {
                ready = ready && jobs[before].done;
            }
            if (!ready) {
                continue;
            }
            const bool was_busy = pool.busy();
            Worker* worker = pool.idle(size_t(workers));
            if (worker == nullptr && was_busy) {
                break;   // every worker is busy
            }
            if (worker != nullptr) {
                pool.give(*worker, i);
                given[i] = true;
            } else {
                convert_here();
                break;   // then the files are looked at again from the first
            }
            while (first < order.size() && given[order[first]]) {
                ++first;
            }
        }
        pool.wait(jobs, progress.wait_ms());
        show_done();
        if (result.exit_code != 0 && !pool.busy()) {
            break;   // the files after the one that ended the program are not converted
        }
        progress.update(jobs, files);
    }
    // A batch without a single worker is reported as the failure it is, though its files were
    // converted.
    result.ok = result.ok && pool.started_any();
    return result;
}

}   // namespace klarven
