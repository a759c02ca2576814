// The directory search: every ordinary file that matches a name or wildcard pattern.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace klarven {

struct Match {
    std::string dir;               // the directory part it was found under ("" for the current one)
    std::string name;              // bare name, no directory part
    uint32_t size = 0;             // size in bytes (low 32 bits)
    bool standard_input = false;   // "-": the screen file comes from standard input
    std::string path() const { return dir + name; }
};

// The directory part of `pattern`: everything up to and including its last '/', or "" when
// it has none (the current directory).
std::string match_directory(const std::string& pattern);

// Every ordinary file (a symbolic link counts when it leads to one) in the pattern's directory
// whose name matches its last component, with * and ? as wildcards and without regard to case;
// names that begin with '.' match only a pattern that does too. In name order, each with
// match_directory(pattern) as its directory.
std::vector<Match> find_matches(const std::string& pattern);

// The file `path` names, as a match: false when it is not an ordinary file.
bool file_match(const std::string& path, Match& out);

}   // namespace klarven
