// The echo file `outfile`: a text stream in which every LF written is stored as CR LF (so the
// listing's "\n\r" becomes 0D 0A 0D); all other bytes, code page 437 and TAB included, are
// stored unchanged. Write errors are ignored: a failing echo file never stops the listing.
#pragma once

#include <cstdio>
#include <string>

namespace klarven {

class EchoFile {
public:
    bool open(const char* path);   // creates or truncates; false when it cannot be created
    void open_memory();            // tests and benchmarks: keep the bytes in memory()
    void close();                  // the bytes of a memory file stay readable
    void reset()                   // closes and forgets the bytes
    {
        close();
        memory_.clear();
        used_ = 0;
    }
    bool is_open() const { return file_ != nullptr || in_memory_; }
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void write(const char* text);
    void write(const char* bytes, size_t n);
    const std::string& memory() const
    {
        // The string is kept longer than its bytes while writing (room to translate into);
        // it is cut to the bytes written when they are asked for.
        if (memory_.size() != used_) {
            memory_.resize(used_);
        }
        return memory_;
    }

private:
    void put(const char* bytes, size_t n);
    FILE* file_     = nullptr;
    bool in_memory_ = false;
    mutable std::string memory_;   // a memory file's bytes: the first used_ of them
    size_t used_ = 0;
    std::string staging_;   // the bytes after the translation; only its storage is reused
};

} // namespace klarven
