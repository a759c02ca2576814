// Archives through libarchive.
//
// Only formats that are containers of files are read, and only decompressors built into the
// library: the text-based mtree format would take some plain screen files for listings of
// paths, and the decompressors that hand the bytes to an outside program are never asked for.
// libarchive reads an archive from its start and has no way to go to an entry: a member is read
// by walking the entries before it (reading past them, for a compressed tar unpacking them).
// The reader of the last member read is kept, so members read in the order they are stored
// cost one walk through the archive in all.
//
// The library is loaded the first time a file could be an archive, not when the program
// starts: it and the libraries it brings (libxml2 and ICU among them) take longer to load than
// a small screen file takes to draw, and most runs never meet an archive.
#include "archive/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace klarven {

namespace {

constexpr size_t kBlock = 64 * 1024;

// The functions of libarchive this file calls.
#define KLARVEN_LIBARCHIVE_FUNCTIONS(X)                                                            \
    X(archive_entry_filetype)                                                                      \
    X(archive_entry_hardlink)                                                                      \
    X(archive_entry_is_encrypted)                                                                  \
    X(archive_entry_pathname)                                                                      \
    X(archive_entry_pathname_utf8)                                                                 \
    X(archive_entry_size)                                                                          \
    X(archive_entry_size_is_set)                                                                   \
    X(archive_entry_symlink)                                                                       \
    X(archive_error_string)                                                                        \
    X(archive_format)                                                                              \
    X(archive_read_data)                                                                           \
    X(archive_read_free)                                                                           \
    X(archive_read_new)                                                                            \
    X(archive_read_next_header)                                                                    \
    X(archive_read_open_fd)                                                                        \
    X(archive_read_support_filter_bzip2)                                                           \
    X(archive_read_support_filter_compress)                                                        \
    X(archive_read_support_filter_gzip)                                                            \
    X(archive_read_support_filter_lz4)                                                             \
    X(archive_read_support_filter_lzip)                                                            \
    X(archive_read_support_filter_lzma)                                                            \
    X(archive_read_support_filter_xz)                                                              \
    X(archive_read_support_filter_zstd)                                                            \
    X(archive_read_support_format_7zip)                                                            \
    X(archive_read_support_format_cab)                                                             \
    X(archive_read_support_format_cpio)                                                            \
    X(archive_read_support_format_iso9660)                                                         \
    X(archive_read_support_format_lha)                                                             \
    X(archive_read_support_format_rar)                                                             \
    X(archive_read_support_format_rar5)                                                            \
    X(archive_read_support_format_tar)                                                             \
    X(archive_read_support_format_zip)

struct Libarchive {
#define KLARVEN_POINTER(name) decltype(&::name) name = nullptr;
    KLARVEN_LIBARCHIVE_FUNCTIONS(KLARVEN_POINTER)
#undef KLARVEN_POINTER
};

// libarchive's functions, set by load_libarchive(): only code that runs after it succeeded
// calls them.
Libarchive lib;

bool load_tried = false;

// Why libarchive cannot be loaded, or "" once it is.
const std::string& load_libarchive()
{
    load_tried = true;
    static const std::string failed = [] {
        // libarchive gives each entry's time through localtime(), and while TZ is not set the C
        // library reads /etc/localtime again for every call: walking the entries of a large
        // archive spent most of its time there. The same zone, named, is read once.
        ::setenv("TZ", ":/etc/localtime", 0);
        void* handle = dlopen(KLARVEN_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return std::string(dlerror());
        }
#define KLARVEN_LOOK_UP(name)                                                                      \
    lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, #name));                         \
    if (lib.name == nullptr) {                                                                     \
        return std::string(KLARVEN_LIBARCHIVE_SONAME " has no " #name);                            \
    }
        KLARVEN_LIBARCHIVE_FUNCTIONS(KLARVEN_LOOK_UP)
#undef KLARVEN_LOOK_UP
        return std::string();
    }();
    return failed;
}

// A reader of every format and filter KLARVEN reads, or nullptr when there is no memory.
struct archive* new_reader()
{
    struct archive* a = lib.archive_read_new();
    if (a == nullptr) {
        return nullptr;
    }
    lib.archive_read_support_filter_bzip2(a);
    lib.archive_read_support_filter_compress(a);
    lib.archive_read_support_filter_gzip(a);
    lib.archive_read_support_filter_lz4(a);
    lib.archive_read_support_filter_lzip(a);
    lib.archive_read_support_filter_lzma(a);
    lib.archive_read_support_filter_xz(a);
    lib.archive_read_support_filter_zstd(a);
    lib.archive_read_support_format_7zip(a);
    lib.archive_read_support_format_cab(a);
    lib.archive_read_support_format_cpio(a);
    lib.archive_read_support_format_iso9660(a);
    lib.archive_read_support_format_lha(a);
    lib.archive_read_support_format_rar(a);
    lib.archive_read_support_format_rar5(a);
    lib.archive_read_support_format_tar(a);
    lib.archive_read_support_format_zip(a);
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

// Whether the bytes of the regular file `fd` could be one of the formats new_reader() takes:
// libarchive is asked only then, since setting up its readers costs more than reading a small
// screen file whole. The test is wider than libarchive's own: a signature at the start (the
// compressed streams, 7z, CAB, cpio, RAR, ZIP, and executables that may carry a self-extracting
// archive), an LHA header, a tar header whose checksum holds, an ISO 9660 volume descriptor, or
// the end record of a ZIP anywhere in its last 64 KB (a ZIP after other bytes).
bool may_be_archive(int fd)
{
    struct stat st {};
    uint8_t head[512];
    const ssize_t got = ::fstat(fd, &st) == 0 ? ::pread(fd, head, sizeof head, 0) : -1;
    if (got < 0) {
        return true;   // libarchive says why it cannot be read
    }
    const auto n = static_cast<size_t>(got);
    const auto at = [&](size_t offset, std::string_view magic) {
        return n >= offset + magic.size() &&
               std::memcmp(head + offset, magic.data(), magic.size()) == 0;
    };
    using namespace std::string_view_literals;
    // clang-format off
    static constexpr std::string_view kSignatures[] = {
        "\x1f\x8b"sv, "\x1f\x9d"sv, "BZh"sv, "\x04\x22\x4d\x18"sv, "\x02\x21\x4c\x18"sv, "LZIP"sv,
        "\xfd\x37zXZ\0"sv, "\x28\xb5\x2f\xfd"sv, "\x5d\0\0"sv,                   // the compressed streams
        "7z\xbc\xaf\x27\x1c"sv, "MSCF"sv, "07070"sv, "\xc7\x71"sv, "\x71\xc7"sv, "Rar!"sv, "PK"sv,
        "MZ"sv, "\x7f\x45LF"sv,                                                    // executables
    };
    // clang-format on
    for (const std::string_view magic : kSignatures) {
        if (at(0, magic)) {
            return true;
        }
    }
    if (n >= 7 && head[2] == '-' && head[6] == '-' && (at(3, "lh") || at(3, "lz") || at(3, "pm"))) {
        return true;
    }
    if (n == sizeof head) {
        // A tar header: its checksum field (octal, at 148) is the sum of the block's bytes with
        // that field read as blanks, unsigned or signed as old tars wrote it.
        unsigned stored = 0;
        bool digits = false;
        for (size_t i = 148; i < 156; ++i) {
            if (head[i] >= '0' && head[i] <= '7') {
                stored = stored * 8 + (head[i] - '0');
                digits = true;
            } else if (digits || (head[i] != ' ' && head[i] != '\0')) {
                break;
            }
        }
        unsigned sum = 0;
        int signed_sum = 0;
        for (size_t i = 0; i < sizeof head; ++i) {
            const uint8_t b = i >= 148 && i < 156 ? uint8_t{' '} : head[i];
            sum += b;
            signed_sum += static_cast<int8_t>(b);
        }
        if (digits && (stored == sum || static_cast<int>(stored) == signed_sum)) {
            return true;
        }
        if (at(257, "ustar")) {
            return true;
        }
    }
    char cd[5];
    if (st.st_size >= 32774 && ::pread(fd, cd, sizeof cd, 32769) == sizeof cd &&
        std::memcmp(cd, "CD001", sizeof cd) == 0) {
        return true;
    }
    // A ZIP's end record (22 bytes and a comment of up to 64 KB, a ZIP64 locator before it).
    const auto size = static_cast<size_t>(st.st_size);
    std::string tail(std::min<size_t>(size, 22 + 65535 + 20), '\0');
    const ssize_t tail_got =
        ::pread(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size()));
    return tail_got < 0 ||
           std::string_view(tail.data(), static_cast<size_t>(tail_got)).find("PK\x05\x06") !=
               std::string_view::npos;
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
    const char* text = lib.archive_error_string(a);
    return text != nullptr && *text != '\0' ? text : "it is damaged";
}

// An archive being read, closed with it.
class Reader {
public:
    ~Reader()
    {
        if (a_ != nullptr) {
            lib.archive_read_free(a_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // False when the file cannot be opened; reason() says why. With `archives_only`, also false
    // (and no reason) when its bytes cannot be an archive at all.
    bool open(const std::string& path, bool archives_only = false)
    {
        fd_ = open_regular(path);
        if (fd_ < 0) {
            reason_ = errno != 0 ? std::strerror(errno) : "it is not a regular file";
            return false;
        }
        if (archives_only && !may_be_archive(fd_)) {
            return false;
        }
        if (const std::string& failed = load_libarchive(); !failed.empty()) {
            reason_ = "archives cannot be read: " + failed;
            return false;
        }
        a_ = new_reader();
        if (a_ == nullptr) {
            reason_ = std::strerror(ENOMEM);
            return false;
        }
        if (lib.archive_read_open_fd(a_, fd_, kBlock) != ARCHIVE_OK) {
            reason_ = why();
            return false;
        }
        return true;
    }
    // Reads on from the reader kept by the last member read of the same archive, when it
    // stands on an entry before `index`. False when there is none such.
    bool resume(const std::string& path, size_t index);
    // The next entry; nullptr at the end or on an error (reason() is then set).
    struct archive_entry* next()
    {
        struct archive_entry* entry = nullptr;
        const int r = lib.archive_read_next_header(a_, &entry);
        if (r == ARCHIVE_OK || r == ARCHIVE_WARN) {
            ++entries_read_;
            return entry;
        }
        if (r != ARCHIVE_EOF) {
            reason_ = why();
        }
        return nullptr;
    }
    // How many entries next() gave: the index of the next one.
    size_t entries_read() const { return entries_read_; }
    // Whether the bytes were taken for a format at all.
    bool recognised() const { return lib.archive_format(a_) != 0; }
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
    size_t entries_read_ = 0;
    std::string reason_;
};

// The reader of the member read last, kept when that member was read without a fault: members
// are mostly read in the order they are stored, and reading on from there spares walking every
// entry before the next one again (reading past them, for a compressed tar unpacking them),
// which made a large archive cost the square of its members. It belongs to the process that
// opened it, since a worker forked later shares the position of its file.
struct KeptReader {
    struct archive* a = nullptr;
    int fd = -1;
    pid_t owner = 0;
    std::string path;
    struct stat st {};   // the file it reads, as it was when the member was opened
    size_t index = 0;    // the entry it stands on

    void drop()
    {
        if (a != nullptr && owner == ::getpid()) {
            lib.archive_read_free(a);
        }
        if (fd >= 0) {
            ::close(fd);
        }
        a = nullptr;
        fd = -1;
    }
};

KeptReader kept;

// Whether `now` is the same file, unchanged, as `then`.
bool same_file(const struct stat& now, const struct stat& then)
{
    return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size &&
           now.st_mtim.tv_sec == then.st_mtim.tv_sec && now.st_mtim.tv_nsec == then.st_mtim.tv_nsec;
}

bool Reader::resume(const std::string& path, size_t index)
{
    struct stat st {};
    if (kept.a == nullptr || kept.owner != ::getpid() || kept.path != path || kept.index >= index ||
        ::stat(path.c_str(), &st) != 0 || !same_file(st, kept.st)) {
        kept.drop();
        return false;
    }
    a_ = kept.a;
    fd_ = kept.fd;
    entries_read_ = kept.index + 1;
    kept.a = nullptr;
    kept.fd = -1;
    return true;
}

std::string entry_name(struct archive_entry* entry)
{
    if (const char* name = lib.archive_entry_pathname(entry)) {
        return name;
    }
    // A name the locale cannot show: its UTF-8 form.
    const char* utf8 = lib.archive_entry_pathname_utf8(entry);
    return utf8 != nullptr ? utf8 : "";
}

ArchiveEntry::Kind entry_kind(struct archive_entry* entry)
{
    if (lib.archive_entry_hardlink(entry) != nullptr ||
        lib.archive_entry_symlink(entry) != nullptr) {
        return ArchiveEntry::Kind::Link;
    }
    switch (lib.archive_entry_filetype(entry)) {
    case AE_IFREG: return ArchiveEntry::Kind::File;
    case AE_IFDIR: return ArchiveEntry::Kind::Folder;
    case AE_IFLNK: return ArchiveEntry::Kind::Link;
    default: return ArchiveEntry::Kind::Other;
    }
}

}   // namespace

std::string archive_library_error()
{
    return load_tried ? load_libarchive() : std::string();
}

bool list_archive(const std::string& path, ArchiveListing& out)
{
    out = ArchiveListing{};
    const Utf8Names names;
    Reader reader;
    if (!reader.open(path, true)) {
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
        e.encrypted = lib.archive_entry_is_encrypted(entry) != 0;
        e.size_known = lib.archive_entry_size_is_set(entry) != 0;
        e.size = e.size_known ? static_cast<uint64_t>(lib.archive_entry_size(entry)) : 0;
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
    if (!reader.resume(path, index) && !reader.open(path)) {
        error = reader.reason();
        return false;
    }
    struct archive_entry* entry = nullptr;
    while (reader.entries_read() <= index) {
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
    path_ = path;
    index_ = index;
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
        const la_ssize_t n = lib.archive_read_data(archive_, &probe, 1);
        if (n > 0) {
            error_ = too_large_;
        } else if (n < 0) {
            error_ = failure(archive_);
        }
        ended_ = true;
        return 0;
    }
    const size_t want = left_ < size ? static_cast<size_t>(left_) : size;
    const la_ssize_t n = lib.archive_read_data(archive_, to, want);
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
    struct stat st {};
    if (archive_ != nullptr && error_.empty() && ::fstat(fd_, &st) == 0) {
        kept.drop();
        kept = KeptReader{archive_, fd_, ::getpid(), path_, st, index_};
        archive_ = nullptr;
        fd_ = -1;
    }
    if (archive_ != nullptr) {
        lib.archive_read_free(archive_);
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
            lib.archive_entry_is_encrypted(entry) != 0 || !wanted(entry_name(entry))) {
            continue;
        }
        bytes.resize(most);
        size_t got = 0;
        while (got < most) {
            const la_ssize_t n =
                lib.archive_read_data(reader.get(), bytes.data() + got, most - got);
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
