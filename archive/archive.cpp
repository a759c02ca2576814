// Archives through libarchive.
//
// Only formats that are containers of files are read, and only decompressors built into the
// library: the text-based mtree format would take some plain screen files for listings of
// paths, and the decompressors that hand the bytes to an outside program are never asked for.
// An archive is opened afresh for every member read; libarchive skips the entries before it
// (for a ZIP file by its central directory, without unpacking them).
#include "archive/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace klarven {

namespace {

constexpr size_t kBlock = 64 * 1024;

// A reader of every format and filter KLARVEN reads, or nullptr when there is no memory.
struct archive* new_reader()
{
    struct archive* a = archive_read_new();
    if (a == nullptr) {
        return nullptr;
    }
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_compress(a);
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_lz4(a);
    archive_read_support_filter_lzip(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_zip(a);
    return a;
}

// The regular file `path` opened for reading, or -1 (errno set) when it is none. O_NONBLOCK
// keeps a FIFO from stalling the open before fstat tells what it is.
int open_regular(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = 0;
        return -1;
    }
    return fd;
}

// While it lives, this thread converts names as a UTF-8 locale does: libarchive gives every
// name it reads in the locale's character set, and the program's own locale ("C") would lose
// every name flagged as UTF-8. Names stored without a character set come as their bytes.
class Utf8Names {
public:
    Utf8Names()
    {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        if (utf8 != nullptr) {
            old_ = uselocale(utf8);
        }
    }
    ~Utf8Names()
    {
        if (old_ != nullptr) {
            uselocale(old_);
        }
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t old_ = nullptr;
};

// Why libarchive failed on `a`, as it says; "it is damaged" when it says nothing.
std::string failure(struct archive* a)
{
    const char* text = archive_error_string(a);
    return text != nullptr && *text != '\0' ? text : "it is damaged";
}

// An archive being read, closed with it.
class Reader {
public:
    ~Reader()
    {
        if (a_ != nullptr) {
            archive_read_free(a_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // False when the file cannot be opened; reason() says why.
    bool open(const std::string& path)
    {
        fd_ = open_regular(path);
        if (fd_ < 0) {
            reason_ = errno != 0 ? std::strerror(errno) : "it is not a regular file";
            return false;
        }
        a_ = new_reader();
        if (a_ == nullptr) {
            reason_ = std::strerror(ENOMEM);
            return false;
        }
        if (archive_read_open_fd(a_, fd_, kBlock) != ARCHIVE_OK) {
            reason_ = why();
            return false;
        }
        return true;
    }
    // The next entry; nullptr at the end or on an error (reason() is then set).
    struct archive_entry* next()
    {
        struct archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a_, &entry);
        if (r == ARCHIVE_OK || r == ARCHIVE_WARN) {
            return entry;
        }
        if (r != ARCHIVE_EOF) {
            reason_ = why();
        }
        return nullptr;
    }
    // Whether the bytes were taken for a format at all.
    bool recognised() const { return archive_format(a_) != 0; }
    std::string why() const { return failure(a_); }
    const std::string& reason() const { return reason_; }
    struct archive* get() const { return a_; }
    // Hands the archive and its file over to another owner.
    void release(struct archive*& a, int& fd)
    {
        a = a_;
        fd = fd_;
        a_ = nullptr;
        fd_ = -1;
    }

private:
    struct archive* a_ = nullptr;
    int fd_ = -1;
    std::string reason_;
};

std::string entry_name(struct archive_entry* entry)
{
    if (const char* name = archive_entry_pathname(entry)) {
        return name;
    }
    // A name the locale cannot show: its UTF-8 form.
    const char* utf8 = archive_entry_pathname_utf8(entry);
    return utf8 != nullptr ? utf8 : "";
}

ArchiveEntry::Kind entry_kind(struct archive_entry* entry)
{
    if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr) {
        return ArchiveEntry::Kind::Link;
    }
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG: return ArchiveEntry::Kind::File;
    case AE_IFDIR: return ArchiveEntry::Kind::Folder;
    case AE_IFLNK: return ArchiveEntry::Kind::Link;
    default: return ArchiveEntry::Kind::Other;
    }
}

}   // namespace

bool list_archive(const std::string& path, ArchiveListing& out)
{
    out = ArchiveListing{};
    const Utf8Names names;
    Reader reader;
    if (!reader.open(path)) {
        out.error = reader.reason();
        return false;
    }
    for (size_t index = 0;; ++index) {
        struct archive_entry* entry = reader.next();
        if (entry == nullptr) {
            break;
        }
        ArchiveEntry e;
        e.name = entry_name(entry);
        e.kind = entry_kind(entry);
        e.encrypted = archive_entry_is_encrypted(entry) != 0;
        e.size_known = archive_entry_size_is_set(entry) != 0;
        e.size = e.size_known ? static_cast<uint64_t>(archive_entry_size(entry)) : 0;
        e.index = index;
        out.entries.push_back(std::move(e));
    }
    out.error = reader.reason();
    if (!reader.recognised()) {
        return false;
    }
    return !out.entries.empty() || !out.error.empty();
}

bool ArchiveSource::open(const std::string& path, size_t index, const std::string& name,
                         uint64_t most, const std::string& too_large, std::string& error)
{
    close();
    const Utf8Names names;
    Reader reader;
    if (!reader.open(path)) {
        error = reader.reason();
        return false;
    }
    struct archive_entry* entry = nullptr;
    for (size_t i = 0; i <= index; ++i) {
        entry = reader.next();
        if (entry == nullptr) {
            error = !reader.reason().empty() ? reader.reason() : "the archive has changed";
            return false;
        }
    }
    if (entry_name(entry) != name) {
        error = "the archive has changed";
        return false;
    }
    reader.release(archive_, fd_);
    left_ = most;
    too_large_ = too_large;
    error_.clear();
    ended_ = false;
    return true;
}

size_t ArchiveSource::read(uint8_t* to, size_t size)
{
    if (archive_ == nullptr || ended_ || size == 0) {
        return 0;
    }
    if (left_ == 0) {
        // All that may be given was given: one byte more means the member unpacks to more,
        // and reading to its end lets the archive check what it was given (its CRC).
        uint8_t probe = 0;
        const la_ssize_t n = archive_read_data(archive_, &probe, 1);
        if (n > 0) {
            error_ = too_large_;
        } else if (n < 0) {
            error_ = failure(archive_);
        }
        ended_ = true;
        return 0;
    }
    const size_t want = left_ < size ? static_cast<size_t>(left_) : size;
    const la_ssize_t n = archive_read_data(archive_, to, want);
    if (n < 0) {
        error_ = failure(archive_);
        ended_ = true;
        return 0;
    }
    if (n == 0) {
        ended_ = true;
        return 0;
    }
    left_ -= static_cast<uint64_t>(n);
    return static_cast<size_t>(n);
}

void ArchiveSource::close()
{
    if (archive_ != nullptr) {
        archive_read_free(archive_);
        archive_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool read_archive_member(const std::string& path,
                         const std::function<bool(const std::string&)>& wanted, size_t most,
                         std::vector<uint8_t>& bytes)
{
    const Utf8Names names;
    Reader reader;
    if (!reader.open(path)) {
        return false;
    }
    while (struct archive_entry* entry = reader.next()) {
        if (entry_kind(entry) != ArchiveEntry::Kind::File ||
            archive_entry_is_encrypted(entry) != 0 || !wanted(entry_name(entry))) {
            continue;
        }
        bytes.resize(most);
        size_t got = 0;
        while (got < most) {
            const la_ssize_t n = archive_read_data(reader.get(), bytes.data() + got, most - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
        return true;
    }
    return false;
}

}   // namespace klarven
