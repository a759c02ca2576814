// Files written through a temporary file and a rename, after the target passed the run's rules.
#include "files/output_file.h"

#include "files/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <utility>

namespace klarven {

namespace {

using FileId = std::pair<dev_t, ino_t>;

struct OutputRules {
    bool force = false;
    std::set<FileId> inputs;   // files the run reads
    // Files this run wrote, each with whether its kind is written once per run.
    std::map<FileId, bool> written;
};

OutputRules rules;

// The temporary files being written, for a signal handler (or a batch's parent, when they are
// in memory it shares) to remove. A slot is free when its first byte is NUL; that byte is
// written last, so a slot read at any moment holds a whole name or none.
struct PendingTemps {
    char paths[kPendingTemps][PATH_MAX];
};
PendingTemps own_pending{};
PendingTemps* pending = &own_pending;

// Records `temp` in a free slot; its index, or -1 when none is free or the name is too long
// (the file is then removed by the program's own way out only).
int note_pending(const std::string& temp)
{
    if (temp.empty() || temp.size() >= PATH_MAX) {
        return -1;
    }
    for (int slot = 0; slot < kPendingTemps; ++slot) {
        char* path = pending->paths[slot];
        if (path[0] == '\0') {
            std::memcpy(path + 1, temp.c_str() + 1, temp.size());
            std::atomic_signal_fence(std::memory_order_seq_cst);
            path[0] = temp[0];
            return slot;
        }
    }
    return -1;
}

void forget_pending(int& slot)
{
    if (slot >= 0) {
        pending->paths[slot][0] = '\0';
        slot = -1;
    }
}

// Removes every temporary file recorded in `temps`. Only unlink: safe in a signal handler.
void discard_all(PendingTemps& temps)
{
    for (char* path : temps.paths) {
        if (path[0] != '\0') {
            ::unlink(path);
            path[0] = '\0';
        }
    }
}

constexpr size_t kBufferSize = 64 * 1024;

FileId id_of(const struct stat& st)
{
    return {st.st_dev, st.st_ino};
}

std::string reason(int err)
{
    return std::strerror(err);
}

// The folder part of `path` with its slash ("" for the current folder) and the last part.
std::pair<std::string, std::string> split_path(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {"", path};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Creates the temporary file ".klarven-XXXXXXXX" beside the target, exclusively (nothing that
// is there, a link included, is opened), with `mode` less the umask: a new file gets 0666 less
// the umask as any other, a replaced one at most its old bits. Its name is short and of one
// length whatever the target's, so a target whose name is as long as a name may be still
// gets one. -1 with errno on failure.
int create_temp(const std::string& folder, mode_t mode, std::string& temp)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static uint64_t state = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^
                            static_cast<uint64_t>(std::time(nullptr));
    // A worker of a batch is forked with the parent's state: its process number sets it apart.
    static pid_t seeded_for = 0;
    if (seeded_for != ::getpid()) {
        seeded_for = ::getpid();
        state ^= static_cast<uint64_t>(seeded_for) * 0xD1B54A32D192ED03u;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder + ".klarven-";
        for (int i = 0; i < 8; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            temp += kLetters[state % (sizeof kLetters - 1)];
        }
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Checks the target against the rules; "" when it may be written, else the reason.
std::string check_target(const std::string& path, const OutputKind& kind, struct stat& old,
                         bool& exists)
{
    exists = false;
    const EntryKind kind_there = entry_kind(path, &old);
    if (kind_there == EntryKind::None) {
        return errno == ENOENT ? "" : reason(errno);
    }
    exists = true;
    if (kind_there == EntryKind::Link) {
        return "it is a symbolic link";
    }
    if (kind_there != EntryKind::File) {
        return "it is not a regular file";
    }
    if (rules.inputs.count(id_of(old)) != 0) {
        return "it is an input of this run";
    }
    if (const auto it = rules.written.find(id_of(old)); it != rules.written.end()) {
        // Only a kind written anew for every match (the echo file) replaces its own file.
        return kind.once_per_run || it->second ? "it was written earlier in this run" : "";
    }
    if (kind.marker == nullptr || rules.force || old.st_size == 0) {
        return "";
    }
    // Whatever was put there since the check, the open neither follows a link nor waits on a
    // FIFO.
    struct stat now {};
    const int fd = open_no_follow(path, now);
    if (fd < 0) {
        return reason(errno);
    }
    const bool same = S_ISREG(now.st_mode) && id_of(now) == id_of(old);
    const bool ours = same && kind.marker(fd);
    ::close(fd);
    if (!same) {
        return "it changed while it was checked";
    }
    return ours ? "" : "it was not written by KLARVEN (/force writes over it)";
}

}   // namespace

bool OutputFile::open(const std::string& path, const OutputKind& kind, std::string& error)
{
    discard();
    struct stat old {};
    bool exists = false;
    error = check_target(path, kind, old, exists);
    if (!error.empty()) {
        return false;
    }
    const auto [folder, name] = split_path(path);
    if (name.empty()) {
        error = "it is a folder";
        return false;
    }
    std::string temp;
    const int fd = create_temp(folder, exists ? (old.st_mode & 0777) : 0666, temp);
    if (fd < 0) {
        error = reason(errno);
        return false;
    }
    slot_ = note_pending(temp);
    fd_ = fd;
    errno_ = 0;
    once_per_run_ = kind.once_per_run;
    target_ = path;
    temp_ = std::move(temp);
    buffer_.clear();
    return true;
}

bool make_output_folders(const std::string& root, const std::string& rel, std::string& error)
{
    std::string path = root;
    for (size_t at = 0; at < rel.size();) {
        const size_t slash = rel.find('/', at);
        const size_t end = slash == std::string::npos ? rel.size() : slash;
        path += rel.substr(at, end - at);
        at = end + 1;
        if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            error = std::string("a folder on its way cannot be made: ") + std::strerror(errno);
            return false;
        }
        if (entry_kind(path) != EntryKind::Folder) {
            error = "a folder on its way is a link or no folder";
            return false;
        }
        path += '/';
    }
    return true;
}

void OutputFile::flush_buffer()
{
    const char* data = buffer_.data();
    size_t left = buffer_.size();
    while (left > 0 && errno_ == 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            errno_ = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    buffer_.clear();
}

void OutputFile::write(const void* data, size_t size)
{
    if (fd_ < 0 || errno_ != 0) {
        return;
    }
    buffer_.append(static_cast<const char*>(data), size);
    if (buffer_.size() >= kBufferSize) {
        flush_buffer();
    }
}

bool OutputFile::commit(std::string& error)
{
    if (fd_ < 0) {
        error = "it was not opened";
        return false;
    }
    flush_buffer();
    const int fd = fd_;
    fd_ = -1;
    struct stat st {};
    ::fstat(fd, &st);
    if (::close(fd) != 0 && errno_ == 0) {
        errno_ = errno;
    }
    if (errno_ == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        errno_ = errno;
    }
    if (errno_ != 0) {
        error = reason(errno_);
        ::unlink(temp_.c_str());
        forget_pending(slot_);
        return false;
    }
    forget_pending(slot_);
    rules.written[id_of(st)] = once_per_run_;
    return true;
}

void OutputFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
        forget_pending(slot_);
        fd_ = -1;
    }
    buffer_.clear();
}

bool write_output(const std::string& path, const OutputKind& kind, const void* data, size_t size,
                  std::string& error)
{
    OutputFile file;
    if (!file.open(path, kind, error)) {
        return false;
    }
    file.write(data, size);
    return file.commit(error);
}

void output_force(bool on)
{
    rules.force = on;
}

void output_protect(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        rules.inputs.insert(id_of(st));
    }
}

void output_protect_fd(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        rules.inputs.insert(id_of(st));
    }
}

void output_note_written(const std::string& path, const OutputKind& kind)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        rules.written[id_of(st)] = kind.once_per_run;
    }
}

void output_reset()
{
    rules = OutputRules{};
}

void output_discard_pending()
{
    discard_all(*pending);
}

size_t output_pending_size()
{
    return sizeof(PendingTemps);
}

void output_pending_in(void* area)
{
    auto* temps = static_cast<PendingTemps*>(area);
    // What this process has open so far moves along.
    std::memcpy(temps, pending, sizeof *temps);
    pending = temps;
}

void output_discard_pending_of(void* area)
{
    discard_all(*static_cast<PendingTemps*>(area));
}

}   // namespace klarven
