// Archives read as folders of screen files: their entries listed, a member's bytes unpacked as
// they are read (never onto the disk), and the start of a member read whole (icons). Every use
// of libarchive is here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "stream/input.h"

struct archive;   // libarchive's reader

namespace klarven {

struct ArchiveEntry {
    enum class Kind : uint8_t { File, Folder, Link, Other };
    std::string name;   // as stored, any bytes but NUL
    Kind kind = Kind::File;
    bool encrypted = false;
    bool size_known = false;   // the archive declares the size it unpacks to
    uint64_t size = 0;
    size_t index = 0;   // its place among the archive's entries, from 0
};

struct ArchiveListing {
    std::vector<ArchiveEntry> entries;
    std::string error;   // why the archive could not be read to its end; "" when it could
};

// Whether the regular file `path` is an archive of a format that can be read (found by its
// content, whatever its name), with its entries in `out`. A file that only begins like one and
// holds no entry at all (an empty tar's zero blocks) is not taken for one.
bool list_archive(const std::string& path, ArchiveListing& out);

// Why no archive can be read on this machine (libarchive, loaded the first time a file could
// be an archive, could not be), or "" when it could or was not needed yet.
std::string archive_library_error();

// The bytes of one member, unpacked as they are read. At most `most` bytes are given: a member
// that unpacks to more ends there, and error() then says `too_large`.
class ArchiveSource : public ByteSource {
public:
    ArchiveSource() = default;
    ArchiveSource(const ArchiveSource&) = delete;
    ArchiveSource& operator=(const ArchiveSource&) = delete;
    ~ArchiveSource() override { close(); }

    // Entry `index` of the archive at `path`, which must still be named `name`. False, with the
    // reason in `error`, when it cannot be had.
    bool open(const std::string& path, size_t index, const std::string& name, uint64_t most,
              const std::string& too_large, std::string& error);
    size_t read(uint8_t* to, size_t size) override;
    std::string error() const override { return error_; }

private:
    void close();
    ::archive* archive_ = nullptr;
    int fd_ = -1;
    std::string path_;    // the archive
    size_t index_ = 0;    // the member's entry
    uint64_t left_ = 0;   // bytes that may still be given
    std::string too_large_;
    std::string error_;
    bool ended_ = false;
};

// The first `most` bytes of the first regular, readable member of the archive at `path` whose
// name `wanted` accepts. False when there is none.
bool read_archive_member(const std::string& path,
                         const std::function<bool(const std::string&)>& wanted, size_t most,
                         std::vector<uint8_t>& bytes);

}   // namespace klarven
