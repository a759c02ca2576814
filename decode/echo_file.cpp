#include "decode/echo_file.h"

#include <cstdarg>
#include <cstring>

#include "base/format.h"

namespace klarven {

bool EchoFile::open(const char* path, std::string& error)
{
    close();
    path_ = path;
    error_.clear();
    // The LF -> CR LF translation is done here, the same on every platform.
    return file_.open(path, kEchoOutput, error);
}

void EchoFile::open_memory(size_t most)
{
    close();
    used_ = 0;
    most_ = most;
    in_memory_ = true;
}

bool EchoFile::close()
{
    if (file_.is_open() && !file_.commit(error_) && error_.empty()) {
        error_ = "cannot be written";
    }
    // The bytes of a memory file stay readable after close; the next open_memory clears them.
    in_memory_ = false;
    return error_.empty();
}

int EchoFile::printf(const char* format, ...)
{
    if (!is_open()) {
        return 0;
    }
    va_list args;
    va_start(args, format);
    const Formatted text(format, args);
    va_end(args);
    if (text.result() >= 0) {
        put(text.data(), text.size());
    }
    return text.result();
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

namespace {

// Copies `n` bytes from `from` to `to` with every LF stored as CR LF; the end of the copy.
// `to` has room for 2n bytes.
char* translate(char* to, const char* from, size_t n)
{
    const char* end = from + n;
    while (from < end) {
        const char* at = static_cast<const char*>(std::memchr(from, '\n', end - from));
        if (at == nullptr) {
            at = end;
        }
        std::memcpy(to, from, static_cast<size_t>(at - from));
        to += at - from;
        if (at == end) {
            break;
        }
        *to++ = '\r';
        *to++ = '\n';
        from = at + 1;
    }
    return to;
}

// Bytes by which a memory file's string is lengthened beyond the room one write needs.
constexpr size_t kMemorySlack = 16 * 1024;

}   // namespace

void EchoFile::put(const char* bytes, size_t n)
{
    // A memory file translates straight into its string, which is kept long enough for the
    // worst case (every byte an LF); its bytes are the first used_ of it. It is lengthened in
    // steps of some kilobytes, not by doubling, as lengthening writes zeros (the string's
    // storage still grows geometrically). A real file gathers the translated bytes in the
    // staging buffer (its storage kept) and writes them in one piece.
    const size_t room = 2 * n;
    if (in_memory_) {
        if (used_ >= most_) {
            return;   // full: the rest is dropped
        }
        if (memory_.size() < used_ + room) {
            memory_.resize(used_ + room + kMemorySlack);
        }
        char* to = memory_.data() + used_;
        used_ += static_cast<size_t>(translate(to, bytes, n) - to);
        return;
    }
    if (!file_.is_open()) {
        return;
    }
    if (staging_.size() < room) {
        staging_.resize(room);
    }
    const size_t size = static_cast<size_t>(translate(staging_.data(), bytes, n) - staging_.data());
    if (size > 0) {
        file_.write(staging_.data(), size);
    }
}

}   // namespace klarven
