// The search for the files a name or pattern stands for: wildcards, folder trees ("**") and the
// members of archives, each match with the place its pictures go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace klarven {

// The most a member of an archive may unpack to, and the most that all the members of one
// archive a run reads may unpack to together.
constexpr uint64_t kMemberLimit = uint64_t(64) << 20;
constexpr uint64_t kArchiveLimit = uint64_t(1) << 30;
// A limit as a message names it: "64 MB", "1 GB" (whole megabytes or gigabytes).
std::string size_limit_text(uint64_t bytes);

struct Match {
    std::string given;             // the argument it was found by, as given
    std::string dir;               // the folder it was found in ("" for the current one); for a
                                   // member of an archive, the archive's folder
    std::string name;              // bare name, no folder part
    uint64_t size = 0;             // size in bytes
    bool standard_input = false;   // "-": the screen file comes from standard input
    // A member of an archive: the archive's path, the member's name inside it (folders
    // included, '/' between them) and its entry as the archive lists it.
    std::string archive;
    std::string member;
    std::string stored;     // the member's name as the archive stores it
    size_t entry = 0;       // its place among the archive's entries
    bool declared = true;   // the archive declares its size
    // Where its pictures go: `place` under /out's folder, `local` under `dir` without /out
    // ("" or a relative folder ending in '/'; a member of pack.zip goes into "pack/").
    std::string place;
    std::string local;
    // Why it cannot be shown, reported when its turn comes; "" when it can.
    std::string problem;
    // The file it is read from (for a member, its archive) as the system knows it, so that a
    // file that two names or patterns reach is shown once; 0 and 0 when not known.
    uint64_t device = 0;
    uint64_t inode = 0;

    // The name the user sees: "art/CITY.RIP", "pack.zip/x/CITY.RIP".
    std::string path() const { return archive.empty() ? dir + name : archive + "/" + member; }
    // The file read for it: the file itself, or the archive.
    std::string file() const { return archive.empty() ? dir + name : archive; }
    bool in_archive() const { return !archive.empty(); }
    // The most bytes a member may unpack to: its declared size, or the limit.
    uint64_t most() const { return declared ? size : kMemberLimit; }
    // The folder of the member inside its archive ("" or ending in '/').
    std::string member_folder() const { return member.substr(0, member.rfind('/') + 1); }
    // What it is read from, as one text: equal for two matches when both are standard input,
    // or the same file, or the same member of the same archive, with the same reason it cannot
    // be shown.
    std::string identity() const;
};

// Screen-file extensions: an archive named without a pattern stands for its members whose
// names end in one of these (in any case).
inline constexpr const char* kScreenExtensions[] = {".rip", ".ans", ".asc", ".bbs", ".nfo", ".diz"};

// A member's name as stored, as the parts of a path joined by '/' ('\' counts as '/', as old
// archivers wrote it; empty and "." parts are left out). `unsafe` tells whether the name could
// lead out of the archive's folder: an absolute name, a drive letter, a ".." part.
std::string member_path(const std::string& stored, bool& unsafe);

// The folder part of `pattern`: everything up to and including its last '/', or "" when it
// has none (the current folder).
std::string match_directory(const std::string& pattern);

// Every match of `pattern`, in name order, folders depth first. Its parts are separated by '/':
// the last part is matched against names of ordinary files (a symbolic link counts when it
// leads to one), with * and ? as wildcards and without regard to case (files/case_fold.h:
// letters beyond ASCII too); names that begin with
// '.' match only a part that does too. A part before it that holds a wildcard is matched the
// same way against folders, and "**" stands for any number of folders (none included); links
// to folders are not followed there. A file that is an archive stands for its members: those
// that the rest of the pattern matches, or every screen file in it when the pattern ends at the
// archive. Matches are placed under the pattern's fixed folder part: "art/**/*.rip" places
// "art/a/S.RIP" in "a/", "pack.zip/x/*.rip" places "pack.zip/x/S.RIP" in "pack/x/".
std::vector<Match> find_matches(const std::string& pattern);

// The file `path` names, as matches: itself, or the members of the archive it is. Empty when
// it is not an ordinary file.
std::vector<Match> file_matches(const std::string& path);

// The matches of a name argument: those of the file it names when there is one (so that names
// the shell expanded match themselves alone), else find_matches(name).
std::vector<Match> find_name(const std::string& name);

}   // namespace klarven
