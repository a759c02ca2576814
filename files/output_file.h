// Files KLARVEN writes: pictures and the echo file. Every one of them goes through here.
//
// A file is never written in place. Its bytes go into a temporary file created exclusively in
// the target's folder (".klarven-XXXXXXXX"); only when every byte was written and the file closed
// without an error is it renamed over the target, in one step. On any failure the temporary
// file is removed and whatever stood at the target stays as it was, so a full disk can no
// longer leave a cut picture or a cut listing behind.
//
// Before that, the target is checked, and refused (with the reason in `error`) when it is
//   - a symbolic link (nothing is written through one, whether it leads anywhere or not);
//   - anything but a regular file (a FIFO, a device, a folder);
//   - a file this run reads (output_protect);
//   - a file written earlier in this run, for a kind of output written once per run
//     (pictures: X.RIP and X.rip of one folder would both give X.png);
//   - an existing file without KLARVEN's marker, for a kind of output that has one, unless
//     the run forces it (output_force, the /force option). An empty file has nothing to lose
//     and is replaced.
// A new file gets 0666 less the umask; a replaced one its old permission bits less the umask.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace klarven {

// The rules for one kind of output.
struct OutputKind {
    // Tells whether the open file `fd` was written by KLARVEN; nullptr: there is no marker,
    // and any regular file may be replaced.
    bool (*marker)(int fd) = nullptr;
    // A file written earlier in this run is not replaced.
    bool once_per_run = false;
};

// Pictures are marked, one per target and run (kPngOutput and kGifOutput, output/).
// The echo file: every match of a pattern writes it anew, and its listing has no marker it is
// sure to carry (the heading is only in a run's first file).
inline constexpr OutputKind kEchoOutput{nullptr, false};

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A moved file keeps its temporary file and target; the one moved from holds nothing.
    OutputFile(OutputFile&& other) noexcept { take(other); }
    OutputFile& operator=(OutputFile&& other) noexcept
    {
        if (this != &other) {
            discard();
            take(other);
        }
        return *this;
    }
    ~OutputFile() { discard(); }

    // Checks `path` for `kind` and creates the temporary file. False, with the reason in
    // `error` and nothing created, when the target is refused or the file cannot be made.
    bool open(const std::string& path, const OutputKind& kind, std::string& error);
    bool is_open() const { return fd_ >= 0; }
    // Adds bytes. The first failure is kept (see failed()); later writes do nothing.
    void write(const void* data, size_t size);
    bool failed() const { return errno_ != 0; }
    // Everything written and flushed, then renamed over the target. False, with the reason
    // in `error`, when anything failed: the temporary file is removed, the target untouched.
    bool commit(std::string& error);
    // Removes the temporary file; the target stays as it was.
    void discard();

private:
    void flush_buffer();
    void take(OutputFile& other) noexcept
    {
        fd_ = std::exchange(other.fd_, -1);
        slot_ = std::exchange(other.slot_, -1);
        errno_ = std::exchange(other.errno_, 0);
        once_per_run_ = other.once_per_run_;
        target_ = std::move(other.target_);
        temp_ = std::move(other.temp_);
        buffer_ = std::move(other.buffer_);
    }

    int fd_ = -1;
    int slot_ = -1;   // where the temporary file's name is recorded for the way out
    int errno_ = 0;
    bool once_per_run_ = false;
    std::string target_;
    std::string temp_;
    std::string buffer_;
};

// `size` bytes written to `path` as one OutputFile (open, write, commit).
bool write_output(const std::string& path, const OutputKind& kind, const void* data, size_t size,
                  std::string& error);

// Makes the folders of the relative path `rel` ("a/b/") inside the existing folder `root` ("" for
// the current one, else ending in '/'), each one only when it is missing. False, with the
// reason in `error` (which names no path: the caller names the file it was for), when one
// cannot be made or is no folder of its own: a symbolic link there is refused, so that nothing
// is written through it into some other place.
bool make_output_folders(const std::string& root, const std::string& rel, std::string& error);

// The run's rules: /force on or off; a file the run reads (never written over); all back to
// the start (a new run, tests). They and the record of the files written are kept in this
// process: a run that writes from several processes must decide who writes which target.
void output_force(bool on);
void output_protect(const std::string& path);
// The same for the file open at `fd` (standard input), when it is a regular file.
void output_protect_fd(int fd);
// `path` was written for this run by another process (a worker of a batch): the rules treat
// it as written here.
void output_note_written(const std::string& path, const OutputKind& kind);
void output_reset();

// The temporary files open at once: a picture of each kind and the echo file.
inline constexpr int kPendingTemps = 4;

// Removes the temporary files being written, if any: the program ends before they were
// complete (a fatal signal, a reader that went away, an exit from deep down). Safe inside a
// signal handler.
void output_discard_pending();

// The names of the temporary files being written can be kept in memory another process shares
// (a batch's worker, whose parent removes them when the worker dies during a file): `area`, of
// output_pending_size() bytes, holds them from now on. output_discard_pending_of() removes
// those recorded in such an area.
size_t output_pending_size();
void output_pending_in(void* area);
void output_discard_pending_of(void* area);

}   // namespace klarven
