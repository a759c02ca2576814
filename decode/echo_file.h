// The echo file `outfile`: a text stream in which every LF written is stored as CR LF (so the
// listing's "\n\r" becomes 0D 0A 0D); all other bytes, code page 437 and TAB included, are
// stored unchanged. It is written as every output file is (files/output_file.h): through a
// temporary file that replaces the old echo file only when it is complete. A failing write
// never stops the listing; close() tells of it. The EchoFile owns its file, which a copy
// would share: it can be moved, never copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/output_file.h"

namespace klarven {

class EchoFile {
public:
    // Starts the file anew; false, with the reason in `error`, when it cannot be created.
    bool open(const char* path, std::string& error);
    // Keeps the bytes in memory() instead (tests, benchmarks, a listing for a page); once
    // `most` bytes or more are kept, full() and the rest is dropped.
    void open_memory(size_t most = SIZE_MAX);
    bool full() const { return in_memory_ && used_ >= most_; }
    // Puts the file in place; false when a write failed or it cannot be put in place (the old
    // file then stays). The bytes of a memory file stay readable.
    bool close();
    // After close(): whether it failed, why, and the file's name.
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    void reset()   // closes and forgets the bytes
    {
        file_.discard();
        close();
        memory_.clear();
        used_ = 0;
        error_.clear();
    }
    bool is_open() const { return file_.is_open() || in_memory_; }
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void write(const char* text);
    void write(const char* bytes, size_t n);
    // A memory file's bytes; valid until the next write.
    std::string_view memory() const { return {memory_.data(), used_}; }

private:
    void put(const char* bytes, size_t n);
    OutputFile file_;
    bool in_memory_ = false;
    std::string path_;
    std::string error_;
    std::string memory_;   // a memory file's bytes: the first used_ of them
    size_t used_ = 0;
    size_t most_ = SIZE_MAX;
    std::string staging_;   // the bytes after the translation; only its storage is reused
};

}   // namespace klarven
