// The file system as names from outside reach it: the icon names a screen file asks for, the
// parts of a pattern, the pictures' targets. Nothing here follows a link at the last part of a
// name unless it says so, follows a link out of the folder it was found in, or waits on a FIFO.
//
// Names are compared without regard to case through files/case_fold.h (UTF-8 letters that
// Unicode pairs one to one; other bytes as themselves).
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace klarven {

// What stands at a path: its last part not followed when it is a link, or with `follow` what
// the link leads to. `st` (when given) gets what lstat(2), or stat(2), tells; for None, errno
// says why.
enum class EntryKind { None, File, Folder, Link, Other };
EntryKind entry_kind(const std::string& path, struct stat* st = nullptr, bool follow = false);

// The names in folder `path` ("" for the current one), "." and ".." left out, in the order the
// system lists them; none when it cannot be read.
std::vector<std::string> folder_names(const std::string& path);

// Opens `path` for reading without following a link at its last part and without waiting on a
// FIFO; `st` gets what the open file is (fstat). -1, with errno set, when it cannot be opened.
int open_no_follow(const std::string& path, struct stat& st);

// A folder whose entries are named from outside (a screen file's icons). Its names are listed,
// and its own path resolved, once, when first needed: a screen that asks for thousands of
// missing icons in a large folder reads the folder once.
class Folder {
public:
    explicit Folder(std::string path = "") : path_(std::move(path)) {}
    const std::string& path() const { return path_; }   // as given; "" the current folder
    // The path of entry `name` in it.
    std::string entry(const std::string& name) const;
    const std::vector<std::string>& names();

    // Opens entry `name` for reading when it is a regular file; a symbolic link only when it
    // leads to a regular file inside the folder. -1 for anything else.
    int open_file(const std::string& name);
    // As open_file, and when the exact name is missing, the first entry whose name is `name`
    // without regard to case (icon archives come in upper case: STAR.ICN for "star.icn").
    int open_file_any_case(const std::string& name);

private:
    std::string path_;
    bool resolved_ = false;
    std::string real_;   // the path with every link resolved; "" when it cannot be
    bool listed_ = false;
    std::vector<std::string> names_;
};

}   // namespace klarven
