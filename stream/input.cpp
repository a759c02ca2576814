// The input stream: a screen file read whole into memory, so that giving back one or two bytes
// is only a move of the read position and a file of any size is read in one pass.
#include "stream/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace klarven {

bool InputStream::open(const char* path)
{
    close();
    if (path == nullptr) {
        return false;
    }
    // Non-blocking so that a FIFO or a device node cannot stall the open before fstat tells
    // us it is not a regular file; the flag has no effect on reads of a regular file.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }

    std::vector<uint8_t> data;
    // The size is only a hint: the file may grow or shrink while it is read.
    size_t capacity = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096;
    data.resize(capacity);
    size_t used = 0;
    for (;;) {
        if (used == data.size()) {
            data.resize(data.size() * 2);
        }
        ssize_t n = ::read(fd, data.data() + used, data.size() - used);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    data.resize(used);

    data_ = std::move(data);
    pos_  = 0;
    end_  = data_.size();
    open_ = true;
    return true;
}

void InputStream::open_memory(const uint8_t* data, size_t size)
{
    close();
    if (data != nullptr && size > 0) {
        data_.assign(data, data + size);
    }
    end_  = data_.size();
    open_ = true;
}

void InputStream::close()
{
    data_.clear();
    data_.shrink_to_fit();
    pos_  = 0;
    end_  = 0;
    open_ = false;
}

} // namespace klarven
