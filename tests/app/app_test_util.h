// Helpers for the driver's tests: a scratch directory to run in, files in it, and a way to
// call the whole program with a command line.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/driver.h"

namespace klarven::test {

// Removes a scratch directory, whatever its permissions were left at.
inline void remove_scratch(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

// The scratch directories still in use, each with the process that made it. A death test's
// child runs the test again and ends through exit() without unwinding, so its directory is
// removed at exit instead; a process forked from the maker (a batch worker) leaves it alone.
struct LiveScratch {
    std::filesystem::path path;
    pid_t owner;
    bool operator==(const LiveScratch&) const = default;
};
inline std::vector<LiveScratch>& live_scratch_dirs()
{
    static std::vector<LiveScratch> dirs;
    static const bool registered = std::atexit([] {
                                       for (const LiveScratch& dir : live_scratch_dirs()) {
                                           if (dir.owner == ::getpid()) {
                                               remove_scratch(dir.path);
                                           }
                                       }
                                   }) == 0;
    (void)registered;
    return dirs;
}

// A fresh directory that is the current directory while the object lives.
class ScratchDir {
public:
    ScratchDir()
    {
        char pattern[] = "/tmp/klarven-app-XXXXXX";
        path_ = mkdtemp(pattern);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
        live_scratch_dirs().push_back({path_, ::getpid()});
    }
    ~ScratchDir()
    {
        std::filesystem::current_path(old_);
        remove_scratch(path_);
        auto& dirs = live_scratch_dirs();
        dirs.erase(std::remove(dirs.begin(), dirs.end(), LiveScratch{path_, ::getpid()}),
                   dirs.end());
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path old_;
};

inline void write_file(const std::string& path, const std::string& bytes)
{
    std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::filesystem::create_directories(p.parent_path());
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// klarven_main with the program name and `args`.
inline int run_klarven(const std::vector<const char*>& args)
{
    std::vector<std::string> storage{"klarven"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    return klarven_main(static_cast<int>(storage.size()), argv.data());
}
inline int run_klarven(std::initializer_list<const char*> args)
{
    return run_klarven(std::vector<const char*>(args));
}

inline int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

}   // namespace klarven::test
