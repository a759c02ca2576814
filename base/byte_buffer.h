// Bytes gathered to be written out later. The storage grows as needed and is kept after
// clear(), so a steady state never allocates; room() hands out space at the end that the caller
// writes in place, commit() then counts it. (A std::string would have to fill that space before
// it is written, which costs a listing into a file about a tenth of its time.)
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace klarven {

class ByteBuffer {
public:
    bool empty() const { return used_ == 0; }
    size_t size() const { return used_; }
    const char* data() const { return bytes_.data(); }
    void clear() { used_ = 0; }
    // Space for `n` more bytes at the end, valid until the next call that adds bytes.
    char* room(size_t n)
    {
        if (used_ + n > bytes_.size()) {
            grow(n);
        }
        return bytes_.data() + used_;
    }
    // The bytes written at room() count: `n` of them, or those before `end`.
    void commit(size_t n) { used_ += n; }
    void commit(const char* end) { used_ = static_cast<size_t>(end - bytes_.data()); }
    void append(const char* text, size_t n)
    {
        std::memcpy(room(n), text, n);
        used_ += n;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }

private:
    __attribute__((noinline)) void grow(size_t n)
    {
        bytes_.resize(std::max(2 * bytes_.size(), used_ + n));
    }
    std::string bytes_;
    size_t used_ = 0;
};

}   // namespace klarven
