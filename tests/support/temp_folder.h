// A fresh folder under /tmp for a test, removed with everything in it when the object ends,
// whatever permissions the test left on it. A process forked from the test (a batch
// worker) leaves it alone; a death test's child, which ends through exit() without unwinding,
// removes the folders it made at exit.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace klarven::support {

class TempFolder {
public:
    enum Use {
        kOwn,       // just the folder
        kCurrent,   // the current folder while the object lives
        kShared,    // open to every user: a test runs the program as another user
    };

    explicit TempFolder(Use use = kOwn)
    {
        std::string pattern = "/tmp/klarven-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
        live().push_back({path_, ::getpid()});
        if (use == kShared) {
            std::filesystem::permissions(path_, std::filesystem::perms::all);
        }
        if (use == kCurrent) {
            previous_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~TempFolder()
    {
        if (!previous_.empty()) {
            std::error_code ignored;
            std::filesystem::current_path(previous_, ignored);
        }
        remove(path_);
        auto& folders = live();
        folders.erase(std::remove(folders.begin(), folders.end(), Live{path_, ::getpid()}),
                      folders.end());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    struct Live {
        std::filesystem::path path;
        pid_t owner;
        bool operator==(const Live&) const = default;
    };
    static void remove(const std::filesystem::path& path)
    {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    // The folders still in use, each with the process that made it.
    static std::vector<Live>& live()
    {
        static std::vector<Live> folders;
        static const bool registered = std::atexit([] {
                                           for (const Live& folder : live()) {
                                               if (folder.owner == ::getpid()) {
                                                   remove(folder.path);
                                               }
                                           }
                                       }) == 0;
        (void)registered;
        return folders;
    }

    std::filesystem::path path_;
    std::filesystem::path previous_;
};

}   // namespace klarven::support
