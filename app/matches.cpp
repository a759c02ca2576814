// The search: a pattern's parts walked folder by folder, archives read as folders.
//
// The pattern's leading parts that hold no wildcard are its fixed folder, taken as written;
// every match is placed relative to it. From there each part is matched against the names in
// the folders reached so far. All matches are collected with the path of names that leads to
// them from the fixed folder and sorted by it, name by name, so that a tree comes out depth
// first in name order whichever way it was walked.
#include "app/matches.h"

#include <algorithm>
#include <set>
#include <strings.h>
#include <sys/stat.h>

#include "archive/archive.h"
#include "files/case_fold.h"
#include "files/folder.h"

namespace klarven {

namespace {

constexpr const char* kAnyFolders = "**";

bool has_wildcard(const std::string& part)
{
    return part.find_first_of("*?") != std::string::npos;
}

// The parts of a path, without empty ones.
std::vector<std::string> split_parts(const std::string& path, const char* separators = "/")
{
    std::vector<std::string> parts;
    for (size_t at = 0; at <= path.size();) {
        const size_t end = std::min(path.find_first_of(separators, at), path.size());
        if (end > at) {
            parts.push_back(path.substr(at, end - at));
        }
        at = end + 1;
    }
    return parts;
}

bool has_screen_extension(const std::string& name)
{
    for (const char* extension : kScreenExtensions) {
        const size_t n = std::char_traits<char>::length(extension);
        if (name.size() > n && strcasecmp(name.c_str() + name.size() - n, extension) == 0) {
            return true;
        }
    }
    return false;
}

// Whether the names parts[j..] are matched by the pattern parts pattern[i..]; "**" takes any
// number of folders, never the last name.
bool parts_match(const std::vector<std::string>& pattern, size_t i,
                 const std::vector<std::string>& parts, size_t j)
{
    if (i == pattern.size()) {
        return j == parts.size();
    }
    if (pattern[i] == kAnyFolders) {
        for (size_t k = j; k < parts.size(); ++k) {
            if (parts_match(pattern, i + 1, parts, k)) {
                return true;
            }
        }
        return false;
    }
    return j < parts.size() && name_matches_pattern(pattern[i], parts[j]) &&
           parts_match(pattern, i + 1, parts, j + 1);
}

// The folder a member of archive `name` goes into: the name without its extension ("pack" for
// "pack.zip", "pack" for "pack.tar.gz"), or the whole name when nothing would be left.
std::string archive_stem(const std::string& name)
{
    std::string stem = name;
    for (int round = 0; round < 2; ++round) {
        const size_t dot = stem.rfind('.');
        if (dot == std::string::npos || dot == 0) {
            break;
        }
        const bool tar = strcasecmp(stem.c_str() + dot, ".tar") == 0;
        if (round == 1 && !tar) {
            break;
        }
        stem.resize(dot);
    }
    return stem;
}

// The parts of a member's name, and whether the name could lead out of the archive's folder
// (an absolute name, a drive letter, a ".." part). Old archivers wrote '\' between folders.
std::vector<std::string> member_parts(const std::string& stored, bool& unsafe)
{
    std::vector<std::string> parts;
    unsafe = !stored.empty() && (stored[0] == '/' || stored[0] == '\\');
    for (std::string& part : split_parts(stored, "/\\")) {
        if (part == ".") {
            continue;
        }
        unsafe = unsafe || part == ".." || (parts.empty() && part.size() == 2 && part[1] == ':');
        parts.push_back(std::move(part));
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string path;
    for (const std::string& part : parts) {
        path += (path.empty() ? "" : "/") + part;
    }
    return path;
}

// A match and the names that lead to it from the pattern's fixed folder, which order it.
struct Found {
    std::vector<std::string> key;
    Match match;
};

// Keys in order name by name: without regard to case, and names that differ only in case by
// their bytes.
bool key_before(const Found& a, const Found& b)
{
    const auto name_before = [](const std::string& x, const std::string& y) {
        return compare_names_ignoring_case(x, y) < 0;
    };
    return std::lexicographical_compare(a.key.begin(), a.key.end(), b.key.begin(), b.key.end(),
                                        name_before);
}

// Where a match is read from, as the system knows it.
void take_identity(Match& match, const struct stat& st)
{
    match.device = static_cast<uint64_t>(st.st_dev);
    match.inode = static_cast<uint64_t>(st.st_ino);
}

// One search, under the fixed folder `base` ("" or ending in '/').
class Search {
public:
    explicit Search(std::string base) : base_(std::move(base)) {}

    // The folder `rel` (relative to the base, "" or ending in '/') against pattern[i..].
    void folder(const std::vector<std::string>& pattern, const std::string& rel, size_t i)
    {
        if (pattern[i] == kAnyFolders) {
            folder(pattern, rel, i + 1);
            for (const std::string& name : names(rel)) {
                if (name[0] != '.' && entry_kind(base_ + rel + name) == EntryKind::Folder) {
                    folder(pattern, rel + name + "/", i);
                }
            }
            return;
        }
        const bool last = i + 1 == pattern.size();
        if (!last && !has_wildcard(pattern[i])) {
            step(pattern, rel, pattern[i], i + 1, true);
            return;
        }
        for (const std::string& name : names(rel)) {
            if (!name_matches_pattern(pattern[i], name)) {
                continue;
            }
            if (last) {
                file(rel, name);
            } else {
                step(pattern, rel, name, i + 1, false);
            }
        }
    }

    // The name `name` of folder `rel`, reached by a part before the last: a folder to go on in
    // with pattern[i..], or an archive whose members pattern[i..] is matched against. A link
    // to a folder is followed only when the pattern names it.
    void step(const std::vector<std::string>& pattern, const std::string& rel,
              const std::string& name, size_t i, bool named)
    {
        const std::string path = base_ + rel + name;
        const EntryKind kind = entry_kind(path, nullptr, named);
        if (kind == EntryKind::Folder) {
            folder(pattern, rel + name + "/", i);
        } else if (kind == EntryKind::File || (!named && kind == EntryKind::Link)) {
            struct stat st {};
            ArchiveListing listing;
            if (::stat(path.c_str(), &st) == 0 && list_archive(path, listing)) {
                members(rel, name, st, listing, {pattern.begin() + long(i), pattern.end()});
            }
        }
    }

    // The file `name` of folder `rel`: a match, or the archive's screen files.
    void file(const std::string& rel, const std::string& name)
    {
        const std::string path = base_ + rel + name;
        struct stat st {};
        if (entry_kind(path, &st, true) != EntryKind::File) {
            return;
        }
        ArchiveListing listing;
        if (list_archive(path, listing)) {
            members(rel, name, st, listing, {});
            return;
        }
        Found f;
        f.key = split_parts(rel + name);
        f.match.dir = base_ + rel;
        f.match.name = name;
        f.match.size = static_cast<uint64_t>(st.st_size);
        f.match.place = rel;
        take_identity(f.match, st);
        found_.push_back(std::move(f));
    }

    // The members of archive `name` in folder `rel` (`st` what it is) that `pattern` matches
    // (every screen file when it is empty), each with the reason it cannot be shown if there is
    // one.
    void members(const std::string& rel, const std::string& name, const struct stat& st,
                 const ArchiveListing& listing, const std::vector<std::string>& pattern)
    {
        const std::vector<std::string> key = split_parts(rel + name);
        const std::string stem = archive_stem(name) + "/";
        std::vector<Found> members;
        std::set<std::string> seen;
        uint64_t total = 0;
        for (const ArchiveEntry& entry : listing.entries) {
            if (entry.kind == ArchiveEntry::Kind::Folder) {
                continue;
            }
            bool unsafe = false;
            const std::vector<std::string> parts = member_parts(entry.name, unsafe);
            if (parts.empty()) {
                continue;
            }
            const bool wanted = pattern.empty() ? has_screen_extension(parts.back())
                                : unsafe        ? name_matches_pattern(pattern.back(), parts.back())
                                                : parts_match(pattern, 0, parts, 0);
            if (!wanted) {
                continue;
            }
            Found f;
            f.key = key;
            f.key.insert(f.key.end(), parts.begin(), parts.end());
            Match& m = f.match;
            m.dir = base_ + rel;
            m.archive = base_ + rel + name;
            m.member = unsafe ? entry.name : joined(parts);
            m.stored = entry.name;
            m.name = parts.back();
            m.entry = entry.index;
            m.size = entry.size;
            m.declared = entry.size_known;
            m.local = stem + m.member_folder();
            m.place = rel + m.local;
            take_identity(m, st);
            if (unsafe) {
                m.problem = "its name leads out of the archive's folder";
            } else if (entry.kind == ArchiveEntry::Kind::Link) {
                m.problem = "it is a link";
            } else if (entry.kind != ArchiveEntry::Kind::File) {
                m.problem = "it is not a regular file";
            } else if (entry.encrypted) {
                m.problem = "it is encrypted";
            } else if (m.most() > kMemberLimit) {
                m.problem = "it unpacks to " + std::to_string(m.most()) +
                            " bytes, more than the limit of " + size_limit_text(kMemberLimit);
            } else if (!seen.insert(m.member).second) {
                m.problem = "the archive holds a member of this name before it";
            } else {
                total += m.most();
            }
            members.push_back(std::move(f));
        }
        if (total > kArchiveLimit) {
            problem(key, base_ + rel + name, st,
                    "its screen files unpack to more than the limit of " +
                        size_limit_text(kArchiveLimit) + " together");
            return;
        }
        found_.insert(found_.end(), std::make_move_iterator(members.begin()),
                      std::make_move_iterator(members.end()));
        if (!listing.error.empty()) {
            // After the members that could be listed: 0xFF sorts after every name.
            std::vector<std::string> after = key;
            after.push_back("\xff");
            problem(after, base_ + rel + name, st, listing.error);
        }
    }

    std::vector<Match> result()
    {
        std::stable_sort(found_.begin(), found_.end(), key_before);
        std::vector<Match> matches;
        for (Found& f : found_) {
            if (matches.empty() || matches.back().identity() != f.match.identity()) {
                matches.push_back(std::move(f.match));
            }
        }
        return matches;
    }

private:
    // The names in folder `rel`, without "." and "..".
    std::vector<std::string> names(const std::string& rel) const
    {
        return folder_names(base_ + rel);
    }

    // The archive at `path` (`st` what it is) as a whole cannot be read as it is.
    void problem(std::vector<std::string> key, const std::string& path, const struct stat& st,
                 const std::string& why)
    {
        Found f;
        f.key = std::move(key);
        f.match.dir = match_directory(path);
        f.match.name = path.substr(f.match.dir.size());
        f.match.problem = why;
        take_identity(f.match, st);
        found_.push_back(std::move(f));
    }

    std::string base_;
    std::vector<Found> found_;
};

}   // namespace

std::string Match::identity() const
{
    if (standard_input) {
        return "-";
    }
    std::string id = device != 0 || inode != 0
                         ? std::to_string(device) + ":" + std::to_string(inode)
                         : "/" + file();
    if (in_archive()) {
        id += "#" + std::to_string(entry);
    }
    return id + "\n" + problem;
}

std::string size_limit_text(uint64_t bytes)
{
    return bytes % (uint64_t(1) << 30) == 0 ? std::to_string(bytes >> 30) + " GB"
                                            : std::to_string(bytes >> 20) + " MB";
}

std::string member_path(const std::string& stored, bool& unsafe)
{
    return joined(member_parts(stored, unsafe));
}

std::string match_directory(const std::string& pattern)
{
    size_t slash = pattern.rfind('/');
    return slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
}

std::vector<Match> find_matches(const std::string& pattern)
{
    std::vector<std::string> parts = split_parts(pattern);
    if (parts.empty()) {
        return {};
    }
    // "art/**" is every file of the tree.
    if (parts.back() == kAnyFolders) {
        parts.push_back("*");
    }
    // Runs of "**" are one.
    parts.erase(std::unique(parts.begin(), parts.end(),
                            [](const std::string& a, const std::string& b) {
                                return a == kAnyFolders && b == kAnyFolders;
                            }),
                parts.end());
    // The fixed folder: the leading folders named without wildcards, as written.
    std::string base = pattern[0] == '/' ? "/" : "";
    size_t i = 0;
    while (i + 1 < parts.size() && parts[i] != kAnyFolders && !has_wildcard(parts[i])) {
        const EntryKind kind = entry_kind(base + parts[i], nullptr, true);
        if (kind == EntryKind::None) {
            return {};
        }
        if (kind != EntryKind::Folder) {
            break;   // an archive, or nothing
        }
        base += parts[i] + "/";
        ++i;
    }
    Search search(base);
    search.folder({parts.begin() + long(i), parts.end()}, "", 0);
    return search.result();
}

std::vector<Match> file_matches(const std::string& path)
{
    const std::string dir = match_directory(path);
    Search search(dir);
    search.file("", path.substr(dir.size()));
    return search.result();
}

std::vector<Match> find_name(const std::string& name)
{
    std::vector<Match> exact = file_matches(name);
    return exact.empty() ? find_matches(name) : exact;
}

}   // namespace klarven
