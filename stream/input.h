// The input stream `ripfile`: a screen file held whole in memory and read one byte at a time.
// The readers give back the last one or two bytes they read; the end of the input is not a
// byte and is never given back. Opened and closed by the driver (app/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace klarven {

constexpr int kEof = -1;

class InputStream {
public:
    // Reads the whole file. False (and the stream closed) when it is not a readable regular file.
    bool open(const char* path);
    // Takes a copy of the bytes (tests, fuzzers, benchmarks).
    void open_memory(const uint8_t* data, size_t size);
    void close();
    bool is_open() const { return open_; }

    // Next byte 0..255, or kEof at the end (the position stays at the end).
    int getc()
    {
        if (pos_ >= end_) {
            return kEof;
        }
        return data_[pos_++];
    }
    // Moves the read position back by n bytes (1 or 2); never before the start.
    void unget(size_t n = 1) { pos_ = n > pos_ ? 0 : pos_ - n; }
    bool at_end() const { return pos_ >= end_; }
    void seek_end() { pos_ = end_; }
    void rewind() { pos_ = 0; }
    // Moves the read position to `pos` (at most the end); lets a reader walk bytes() with a
    // local cursor and hand the position back once.
    void seek(size_t pos) { pos_ = pos < end_ ? pos : end_; }

    size_t size() const { return end_; }   // the bytes that count as the screen
    size_t position() const { return pos_; }
    // Ends the stream early, after `size` bytes (used to leave a trailing record unread).
    void set_size(size_t size)
    {
        end_ = size < data_.size() ? size : data_.size();
        if (pos_ > end_) {
            pos_ = end_;
        }
    }
    const std::vector<uint8_t>& bytes() const { return data_; }

private:
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool open_  = false;
};

extern InputStream ripfile;

} // namespace klarven
