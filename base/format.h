// printf-style text made in a buffer of its own: what vsnprintf makes of a format and its
// arguments, in place when it is short and in a string grown to its size otherwise. A format
// that holds no '%' (most of a listing's lines) is taken as it is, without a copy.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace klarven {

class Formatted {
public:
    // `args` is read once more for a text too long for the buffer in place; the caller ends it.
    Formatted(const char* format, va_list args);
    Formatted(const Formatted&) = delete;
    Formatted& operator=(const Formatted&) = delete;

    // vsnprintf's result: the text's length, or a negative value when the format failed (and
    // there is no text).
    int result() const { return result_; }
    const char* data() const { return data_; }
    size_t size() const { return result_ < 0 ? 0 : static_cast<size_t>(result_); }

private:
    char small_[512];
    std::string big_;
    const char* data_ = small_;
    int result_ = 0;
};

}   // namespace klarven
