// The input stream `ripfile`: a screen file read one byte at a time through a window of
// bounded size, so memory stays the same whatever the file's size. The readers give back the
// last one or two bytes they read; the end of the input is not a byte and is never given back.
// Opened and closed by the driver (app/).
//
// The window holds the bytes from a little before the read position to as far as was read.
// When the position reaches the window's end, fill() moves the last few bytes to the front
// (they are what a give-back returns to) and reads more behind them. Reads use read(2): a
// regular file that grows while it is read is read to its new end, and one that shrinks ends
// sooner, with read_error() saying so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "stream/sauce.h"

namespace klarven {

constexpr int kEof = -1;

// Bytes that come from somewhere other than a file descriptor (a member of an archive, unpacked
// as it is read). read() gives up to `size` bytes and 0 at the end; error() tells why the bytes
// ended early, "" when they did not.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual size_t read(uint8_t* to, size_t size) = 0;
    virtual std::string error() const { return {}; }
};

class InputStream {
public:
    InputStream() = default;
    InputStream(InputStream&& other) noexcept { *this = static_cast<InputStream&&>(other); }
    InputStream& operator=(InputStream&& other) noexcept;
    ~InputStream() { close(); }

    // A regular file. False (and the stream closed) when it is not a readable regular file.
    bool open(const char* path);
    // An open descriptor of any kind that can be read (standard input: a pipe too). The
    // stream reads from it and closes it at close().
    bool open_fd(int fd);
    // Bytes of a source, read as they are needed. Like a pipe, its end is seen only when it
    // comes (cut_sauce keeps the tail back until then).
    void open_source(std::unique_ptr<ByteSource> source);
    // Takes a copy of the bytes (tests, fuzzers, benchmarks).
    void open_memory(const uint8_t* data, size_t size);
    void close();
    bool is_open() const { return open_; }

    // Next byte 0..255, or kEof at the end (the position stays at the end).
    int getc()
    {
        if (pos_ < end_) {
            return window_[pos_++];
        }
        return fill() ? window_[pos_++] : kEof;
    }
    // Moves the read position back by n bytes (1 or 2); never before the start.
    void unget(size_t n = 1) { pos_ = n > pos_ ? 0 : pos_ - n; }
    bool at_end() { return pos_ >= end_ && !fill(); }
    // Skips the rest of the input: nothing more is read.
    void seek_end();
    // Back to the start of a memory stream.
    void rewind() { pos_ = 0; }

    // The window, for a reader that walks it with a local cursor: bytes [0, window_end())
    // are valid, the read position is position(). seek() hands a position back (at most the
    // window's end); fill() makes more bytes available behind the window's end, keeping at
    // least two before the position, and tells whether it did. Both may move the window's
    // bytes: read window() again after them.
    const uint8_t* window() const { return window_; }
    size_t position() const { return pos_; }
    // The read position as an offset into the whole input.
    uint64_t offset() const { return base_ + pos_; }
    size_t window_end() const { return end_; }
    void seek(size_t pos) { pos_ = pos < end_ ? pos : end_; }
    bool fill();

    // Ends the input before a trailing SAUCE record (its comment block and the 1Ah before it
    // included) and fills `out` when the input has one. For a memory stream or a regular file
    // the tail is looked at now; for a pipe it can only be seen at the end, so the stream
    // keeps the last bytes back until then and cuts there, and this returns false.
    bool cut_sauce(SauceRecord& out);
    // The record cut_sauce could only find at the end, once the input was read to there.
    const SauceRecord* sauce_at_end() const { return late_sauce_ ? &*late_sauce_ : nullptr; }
    // Why the input ended early, "" when it did not: a source's reason, a failed read, or a
    // regular file that became shorter than it was when opened.
    std::string read_error() const { return source_ ? source_->error() : error_; }
    // The input's size in bytes: a regular file's or a memory stream's whole size (from the
    // offset it was opened at); for a pipe or a source, the bytes read from it so far.
    uint64_t size() const
    {
        return regular_ || (fd_ < 0 && !source_) ? size_ : base_ + filled_ - start_;
    }

private:
    void read_more();

    // The window's storage (a memory stream: its bytes), `capacity_` bytes. Left uninitialised:
    // only bytes read into it are ever looked at.
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    const uint8_t* window_ = nullptr;
    size_t pos_ = 0;                // read position in the window
    size_t end_ = 0;                // bytes of the window that may be read
    size_t filled_ = 0;             // bytes of the window that hold input
    uint64_t base_ = 0;             // input offset of the window's first byte
    uint64_t limit_ = UINT64_MAX;   // input offset where the screen ends
    std::unique_ptr<ByteSource> source_;
    std::string error_;                       // why reading the descriptor ended early
    std::optional<SauceRecord> late_sauce_;   // what sauce_at_end() gives
    uint64_t start_ = 0;   // input offset of the first byte (a descriptor's position)
    uint64_t size_ = 0;    // a regular file's or a memory stream's size
    int fd_ = -1;
    bool eof_ = true;          // nothing more will be read from fd_
    bool regular_ = false;     // fd_ is a regular file, whose tail can be read at once
    bool hold_tail_ = false;   // keep a SAUCE record's worth of bytes back until the end
    bool open_ = false;
};

extern InputStream ripfile;

// When the stream's bytes end with a well-formed SAUCE record, ends the stream before it (its
// comment block and the 1Ah before it included) and returns true with `out` filled in
// (InputStream::cut_sauce).
inline bool sauce_cut(InputStream& input, SauceRecord& out)
{
    return input.cut_sauce(out);
}

}   // namespace klarven
