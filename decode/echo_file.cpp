#include "decode/echo_file.h"

#include <cstdarg>
#include <cstring>
#include <vector>

namespace klarven {

bool EchoFile::open(const char* path)
{
    close();
    // Binary mode: the LF -> CR LF translation is done here, the same on every platform.
    file_ = std::fopen(path, "wb");
    return file_ != nullptr;
}

void EchoFile::open_memory()
{
    close();
    memory_.clear();
    in_memory_ = true;
}

void EchoFile::close()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // The bytes of a memory file stay readable after close; the next open_memory clears them.
    in_memory_ = false;
}

int EchoFile::printf(const char* format, ...)
{
    if (!is_open()) {
        return 0;
    }
    char small[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        return n;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        put(small, static_cast<size_t>(n));
        return n;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    put(big.data(), static_cast<size_t>(n));
    return n;
}

void EchoFile::write(const char* text)
{
    if (is_open()) {
        put(text, std::strlen(text));
    }
}

void EchoFile::write(const char* bytes, size_t n)
{
    if (is_open()) {
        put(bytes, n);
    }
}

void EchoFile::put(const char* bytes, size_t n)
{
    // Every LF is stored as CR LF; all other bytes go out unchanged, copied a line at a time
    // into the staging buffer (its storage kept, at most twice the bytes given), which then
    // goes to memory or to the file in one piece. Write errors are ignored.
    if (staging_.size() < 2 * n) {
        staging_.resize(2 * n);
    }
    char* to        = staging_.data();
    const char* end = bytes + n;
    while (bytes < end) {
        const char* lf = static_cast<const char*>(std::memchr(bytes, '\n', end - bytes));
        if (lf == nullptr) {
            lf = end;
        }
        std::memcpy(to, bytes, static_cast<size_t>(lf - bytes));
        to += lf - bytes;
        if (lf == end) {
            break;
        }
        *to++ = '\r';
        *to++ = '\n';
        bytes = lf + 1;
    }
    const size_t size = static_cast<size_t>(to - staging_.data());
    if (in_memory_) {
        memory_.append(staging_.data(), size);
    } else if (file_ != nullptr && size > 0) {
        std::fwrite(staging_.data(), 1, size, file_);
    }
}

} // namespace klarven
