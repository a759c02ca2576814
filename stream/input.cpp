// The input stream: a screen file read through a window of bounded size.
#include "stream/input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace klarven {

namespace {

// Bytes read at a time, and bytes kept before the read position when the window moves (a
// give-back goes back two at most).
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kBack = 16;
// The most a SAUCE record can take at the end of a file: stray bytes after it, the record,
// the largest comment block and the 1Ah before them.
constexpr size_t kSauceTail =
    kSauceTrailingBytes + kSauceRecordSize + 5 + 255 * kSauceCommentLine + 1;

// Reads up to `size` bytes, going round interrupted reads and waiting on a descriptor that
// was left non-blocking. The count read; 0 at the end or on an error, whose errno goes into
// `error`.
size_t read_some(int fd, uint8_t* to, size_t size, int& error)
{
    for (;;) {
        const ssize_t n = ::read(fd, to, size);
        if (n >= 0) {
            return static_cast<size_t>(n);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            struct pollfd p = {fd, POLLIN, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        error = errno;
        return 0;
    }
}

}   // namespace

InputStream ripfile;

InputStream& InputStream::operator=(InputStream&& other) noexcept
{
    if (this != &other) {
        close();
        buffer_ = std::move(other.buffer_);
        capacity_ = other.capacity_;
        window_ = other.window_;
        pos_ = other.pos_;
        end_ = other.end_;
        filled_ = other.filled_;
        base_ = other.base_;
        limit_ = other.limit_;
        source_ = std::move(other.source_);
        error_ = std::move(other.error_);
        late_sauce_ = std::move(other.late_sauce_);
        start_ = other.start_;
        size_ = other.size_;
        fd_ = other.fd_;
        eof_ = other.eof_;
        regular_ = other.regular_;
        hold_tail_ = other.hold_tail_;
        open_ = other.open_;
        other.fd_ = -1;
        other.close();
    }
    return *this;
}

bool InputStream::open(const char* path)
{
    close();
    if (path == nullptr) {
        return false;
    }
    // Non-blocking so that a FIFO or a device node cannot stall the open before fstat tells
    // us it is not a regular file; the flag has no effect on reads of a regular file.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    regular_ = true;
    size_ = static_cast<uint64_t>(st.st_size);
    eof_ = false;
    open_ = true;
    return true;
}

bool InputStream::open_fd(int fd)
{
    close();
    // A copy of the descriptor, so that closing the stream leaves the caller's (standard
    // input) open and a later file cannot take its number.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    struct stat st {};
    if (own < 0 || ::fstat(own, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (own >= 0) {
            ::close(own);
        }
        return false;
    }
    fd_ = own;
    regular_ = S_ISREG(st.st_mode);
    if (regular_) {
        const off_t at = ::lseek(own, 0, SEEK_CUR);
        base_ = start_ = at > 0 ? static_cast<uint64_t>(at) : 0;
        const auto whole = static_cast<uint64_t>(st.st_size);
        size_ = whole > start_ ? whole - start_ : 0;
    }
    eof_ = false;
    open_ = true;
    return true;
}

void InputStream::open_source(std::unique_ptr<ByteSource> source)
{
    close();
    source_ = std::move(source);
    eof_ = source_ == nullptr;
    open_ = true;
}

void InputStream::open_memory(const uint8_t* data, size_t size)
{
    close();
    if (data != nullptr && size > 0) {
        buffer_.reset(new uint8_t[size]);
        capacity_ = size;
        std::memcpy(buffer_.get(), data, size);
    }
    window_ = buffer_.get();
    filled_ = capacity_;
    end_ = filled_;
    size_ = filled_;
    open_ = true;
}

void InputStream::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
    buffer_.reset();
    capacity_ = 0;
    window_ = nullptr;
    pos_ = 0;
    end_ = 0;
    filled_ = 0;
    base_ = 0;
    limit_ = UINT64_MAX;
    source_.reset();
    error_.clear();
    late_sauce_.reset();
    start_ = 0;
    size_ = 0;
    fd_ = -1;
    eof_ = true;
    regular_ = false;
    hold_tail_ = false;
    open_ = false;
}

void InputStream::seek_end()
{
    eof_ = true;
    hold_tail_ = false;
    pos_ = end_ = filled_;
}

bool InputStream::fill()
{
    while (pos_ >= end_ && !eof_) {
        read_more();
    }
    return pos_ < end_;
}

// Moves the window up to the read position (keeping kBack bytes before it, and the held-back
// tail), reads one chunk behind it, and works out how far the readers may go.
void InputStream::read_more()
{
    if (buffer_ == nullptr) {
        capacity_ = kBack + kSauceTail + kChunk;
        buffer_.reset(new uint8_t[capacity_]);
    }
    const size_t keep_from = pos_ > kBack ? pos_ - kBack : 0;
    if (keep_from > 0) {
        std::memmove(buffer_.get(), buffer_.get() + keep_from, filled_ - keep_from);
        filled_ -= keep_from;
        pos_ -= keep_from;
        base_ += keep_from;
    }
    window_ = buffer_.get();

    size_t want = capacity_ - filled_;
    if (limit_ != UINT64_MAX && base_ + filled_ + want > limit_) {
        want = static_cast<size_t>(limit_ - base_ - filled_);
    }
    size_t got = 0;
    int error = 0;
    if (want > 0) {
        got = source_ ? source_->read(buffer_.get() + filled_, want)
                      : read_some(fd_, buffer_.get() + filled_, want, error);
    }
    filled_ += got;
    if (got == 0) {
        eof_ = true;
        // A regular file ends where its size said when it was opened, or later when it grew;
        // one that ends sooner was cut while it was read, and its end is not the file's.
        const uint64_t read = base_ + filled_ - start_;
        if (error != 0) {
            error_ = std::strerror(error);
        } else if (want > 0 && regular_ && read < size_) {
            error_ = "it became shorter while it was read (" + std::to_string(read) + " of " +
                     std::to_string(size_) + " bytes)";
        }
        if (hold_tail_) {
            // The whole tail is in the window now: the held-back bytes were never handed out.
            SauceRecord record;
            if (sauce_parse(window_, filled_, record)) {
                limit_ = base_ + record.data_size;
                late_sauce_ = std::move(record);
            }
            hold_tail_ = false;
        }
    }

    uint64_t end = filled_;
    if (hold_tail_) {
        end = filled_ > kSauceTail ? filled_ - kSauceTail : 0;
    }
    if (limit_ != UINT64_MAX && base_ + end > limit_) {
        end = limit_ > base_ ? limit_ - base_ : 0;
    }
    end_ = static_cast<size_t>(end);
    if (pos_ > end_) {
        pos_ = end_;
    }
}

bool InputStream::cut_sauce(SauceRecord& out)
{
    if (!open_) {
        return false;
    }
    if (fd_ < 0 && source_ == nullptr) {
        // A memory stream holds the whole input.
        if (!sauce_parse(window_, filled_, out)) {
            return false;
        }
        limit_ = out.data_size;
        end_ = out.data_size < end_ ? out.data_size : end_;
        pos_ = pos_ < end_ ? pos_ : end_;
        return true;
    }
    if (!regular_) {
        hold_tail_ = true;
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || static_cast<uint64_t>(st.st_size) <= base_) {
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    const size_t tail = size - base_ < kSauceTail ? static_cast<size_t>(size - base_) : kSauceTail;
    std::vector<uint8_t> bytes(tail);
    size_t got = 0;
    while (got < tail) {
        const ssize_t n =
            ::pread(fd_, bytes.data() + got, tail - got, static_cast<off_t>(size - tail + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    if (!sauce_parse(bytes.data(), bytes.size(), out)) {
        return false;
    }
    limit_ = size - tail + out.data_size;
    return true;
}

}   // namespace klarven
