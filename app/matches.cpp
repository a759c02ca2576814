/*
 * Turns a pattern or plain path into matches. The directory part is split off and kept as typed,
 * so joining it to the name gives back a usable path; wildcards in it are not expanded. A
 * directory that cannot be opened gives an empty list.
 */
#include "app/matches.h"

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

namespace klarven {

namespace {

// Only * and ? are wildcards: every other character, brackets and backslashes included,
// stands for itself.
std::string to_fnmatch(const std::string& component)
{
    std::string out;
    for (char c : component) {
        // Unescaped, fnmatch would read [1] as a set; A[1].RIP becomes A\[1\].RIP and matches the
        // brackets themselves.
        if (c == '[' || c == ']' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

bool name_before(const Match& a, const Match& b)
{
    // Names differing only in case, such as A.RIP and a.rip, fall back to byte order, so the
    // result does not depend on readdir's order.
    int by_case = strcasecmp(a.name.c_str(), b.name.c_str());
    return by_case != 0 ? by_case < 0 : a.name < b.name;
}

}   // namespace

std::string match_directory(const std::string& pattern)
{
    size_t slash = pattern.rfind('/');
    return slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
}

std::vector<Match> find_matches(const std::string& pattern)
{
    const std::string dir = match_directory(pattern);
    const std::string wanted = to_fnmatch(pattern.substr(dir.size()));
    std::vector<Match> matches;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
        return matches;
    }
    while (const dirent* entry = readdir(d)) {
        if (fnmatch(wanted.c_str(), entry->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0) {
            continue;
        }
        struct stat st;
        std::string path = dir + entry->d_name;
        // stat follows links, so a dangling one is skipped here, as are directories.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        matches.push_back(Match{dir, entry->d_name, static_cast<uint32_t>(st.st_size)});
    }
    closedir(d);
    std::sort(matches.begin(), matches.end(), name_before);
    return matches;
}

bool file_match(const std::string& path, Match& out)
{
    struct stat st;
    // On this failure out is left untouched.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    out.dir = match_directory(path);
    out.name = path.substr(out.dir.size());
    out.size = static_cast<uint32_t>(st.st_size);
    out.standard_input = false;
    return !out.name.empty();
}

}   // namespace klarven
