/*
 * Formats with one vsnprintf pass, and a second only when the first overflows.
 */
#include "base/format.h"

#include <cstdio>
#include <cstring>

namespace klarven {

Formatted::Formatted(const char* format, va_list args)
{
    if (std::strchr(format, '%') == nullptr) {
        // Borrowed, so `format` must outlive this object.
        data_ = format;
        result_ = static_cast<int>(std::strlen(format));
        return;
    }
    va_list copy;
    // The first pass consumes the copy, leaving `args` for the second.
    va_copy(copy, args);
    result_ = std::vsnprintf(small_, sizeof small_, format, copy);
    va_end(copy);
    // The NUL needs room too: 511 characters fit, 512 do not.
    if (result_ < 0 || static_cast<size_t>(result_) < sizeof small_) {
        return;
    }
    big_.resize(static_cast<size_t>(result_) + 1);
    std::vsnprintf(big_.data(), big_.size(), format, args);
    data_ = big_.data();
}

}   // namespace klarven
