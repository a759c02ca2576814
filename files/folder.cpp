/*
 * Looks up, lists and opens directory entries. Folder joins a name to its path, classifies the
 * entry with entry_kind, checks where a link leads, and opens through open_no_follow, whose fstat
 * result has the last word on the file's type. The listing and the resolved path are filled in on
 * first use and kept for the object's life, so later changes to the folder do not show in them.
 */
#include "files/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "files/case_fold.h"

namespace klarven {

namespace {

// A path as the system takes it: "" is the current folder.
const char* as_path(const std::string& path)
{
    return path.empty() ? "." : path.c_str();
}

// The path with every link resolved, or "".
std::string resolved(const std::string& path)
{
    std::string real;
    if (char* r = ::realpath(as_path(path), nullptr)) {
        real = r;
        // realpath allocates the result itself when given a null buffer, so it must be freed here.
        std::free(r);
    }
    return real;
}

}   // namespace

EntryKind entry_kind(const std::string& path, struct stat* out, bool follow)
{
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        return EntryKind::None;
    }
    if (out != nullptr) {
        *out = st;
    }
    if (S_ISREG(st.st_mode)) {
        return EntryKind::File;
    }
    if (S_ISDIR(st.st_mode)) {
        return EntryKind::Folder;
    }
    // Link can come only from lstat; with `follow`, stat has already gone through it.
    return S_ISLNK(st.st_mode) ? EntryKind::Link : EntryKind::Other;
}

std::vector<std::string> folder_names(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(as_path(path))) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

int open_no_follow(const std::string& path, struct stat& st)
{
    // O_NONBLOCK keeps a FIFO from stalling the open; it means nothing for a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    // The descriptor may be of any type, so the caller must check `st`.
    return fd;
}

std::string Folder::entry(const std::string& name) const
{
    // Adding a slash to an empty path would turn the name into one at the root.
    if (path_.empty()) {
        return name;
    }
    return path_.back() == '/' ? path_ + name : path_ + "/" + name;
}

const std::vector<std::string>& Folder::names()
{
    if (!listed_) {
        // Set before reading, so a folder that cannot be read is not tried again.
        listed_ = true;
        names_ = folder_names(path_);
    }
    return names_;
}

int Folder::open_file(const std::string& name)
{
    std::string target = entry(name);
    const EntryKind kind = entry_kind(target);
    if (kind == EntryKind::None) {
        return -1;
    }
    if (kind == EntryKind::Link) {
        // The name came from outside: the link may lead to a file of this folder only.
        if (!resolved_) {
            resolved_ = true;
            real_ = resolved(path_);
        }
        target = resolved(target);
        // The closing slash keeps "/a/icons2/x" from passing as inside "/a/icons". The root has
        // its slash already; a second one would match nothing.
        const std::string inside = real_ == "/" ? "/" : real_ + "/";
        if (real_.empty() || target.empty() || target.compare(0, inside.size(), inside) != 0) {
            return -1;
        }
    }
    struct stat st {};
    const int fd = open_no_follow(target, st);
    // Judged by the open file, as the entry may have been replaced since entry_kind looked.
    if (fd >= 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int Folder::open_file_any_case(const std::string& name)
{
    int fd = open_file(name);
    if (fd >= 0) {
        return fd;
    }
    // An entry that matches but cannot be opened is passed over for the next; `fd` stays -1 when
    // none opens.
    for (const std::string& other : names()) {
        if (same_name_ignoring_case(other, name)) {
            fd = open_file(other);
            if (fd >= 0) {
                break;
            }
        }
    }
    return fd;
}

}   // namespace klarven
