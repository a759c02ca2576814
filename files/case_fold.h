// Names compared without regard to case: file names found by a name or pattern, icon names.
//
// A name is read as UTF-8; every letter that Unicode pairs one to one with another (a capital
// and its small letter, Ü and ü, Σ and σ) compares equal to its partner. A byte that is not
// part of a valid UTF-8 character compares as itself, so a name in another encoding still
// matches itself exactly.
#pragma once

#include <string>
#include <string_view>

namespace klarven {

// The small letter of a capital that has a one-to-one partner; any other code point itself.
char32_t fold_case(char32_t c);

// `text` with every small letter that has a one-to-one partner made its capital ("é" -> "É");
// every other character, and every byte that is no part of valid UTF-8, as it is.
std::string upper_case(std::string_view text);

// Whether `a` and `b` are the same name without regard to case.
bool same_name_ignoring_case(std::string_view a, std::string_view b);

// Orders names without regard to case, and names that differ only in case by their bytes;
// negative, zero or positive as strcmp.
int compare_names_ignoring_case(std::string_view a, std::string_view b);

// Whether `name` matches `pattern` without regard to case: '*' stands for any characters, '?'
// for one character (or one byte that is no UTF-8), and every other character for itself. A name
// that starts with '.' matches only a pattern that does.
bool name_matches_pattern(std::string_view pattern, std::string_view name);

}   // namespace klarven
