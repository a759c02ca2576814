// Names compared without regard to case, letters beyond ASCII included, and bytes that are no
// UTF-8 compared as themselves.
#include <gtest/gtest.h>

#include "files/case_fold.h"

namespace klarven::test {
namespace {

TEST(CaseFold, LettersPairedOneToOneFoldToTheirSmallLetter)
{
    const std::pair<char32_t, char32_t> cases[] = {
        {U'A', U'a'},
        {U'Z', U'z'},
        {U'a', U'a'},
        {U'@', U'@'},
        {U'Ü', U'ü'},
        {U'Ā', U'ā'},
        {U'ā', U'ā'},
        {U'Ÿ', U'ÿ'},   // runs of every second one
        {U'Σ', U'σ'},
        {U'Ж', U'ж'},
        {U'Ա', U'ա'},
        {U'Ꭰ', U'ꭰ'},
        {U'𐐀', U'𐐨'},   // beyond the first plane
        // without a one-to-one partner: the dotted capital I, the Kelvin sign, the long s
        {U'İ', U'İ'},
        {U'\u212A', U'\u212A'},
        {U'ſ', U'ſ'},
        {U'ß', U'ß'},
    };
    for (auto [in, out] : cases) {
        EXPECT_EQ(fold_case(in), out) << std::hex << uint32_t(in);
    }
}

TEST(CaseFold, PatternsAndNames)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"city.rip", "CITY.RIP", true},
        {"ü*", "Ünïcødé.RIP", true},
        {"ÜNÏCØDÉ.rip", "ünïcødé.RIP", true},
        {"?nïcødé.rip", "Ünïcødé.RIP", true},   // '?' is one character, not one byte
        {"??nïcødé.rip", "Ünïcødé.RIP", false},
        {"*é.rip", "Ünïcødé.RIP", true},
        {"*.rip", ".hidden.rip", false},   // a leading dot only for a pattern that has one
        {".h*", ".hidden.rip", true},
        {"br[1].rip", "br[1].rip", true},   // brackets stand for themselves
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        // bytes that are no UTF-8 compare as themselves, one '?' each
        {"\xff*", "\xff\xfe.rip", true},
        {"\xdf*", "\xff\xfe.rip", false},
        {"??.rip", "\xff\xfe.rip", true},
        {"\xc3*", "\xc3\x9c.rip", false},   // a lead byte is not the character it starts
    };
    for (const Case& c : cases) {
        EXPECT_EQ(name_matches_pattern(c.pattern, c.name), c.matches)
            << c.pattern << " / " << c.name;
    }
    EXPECT_TRUE(same_name_ignoring_case("Ünïcødé.ICN", "üNÏCØDÉ.icn"));
    EXPECT_FALSE(same_name_ignoring_case("a.icn", "a.icnx"));
    // Names equal but for case are ordered by their bytes.
    EXPECT_LT(compare_names_ignoring_case("B.rip", "c.rip"), 0);
    EXPECT_LT(compare_names_ignoring_case("X.RIP", "X.rip"), 0);
}

// Upper case is folding turned round: every small letter with a one-to-one partner becomes its
// capital, whatever the length of either in UTF-8; all else, bytes that are no UTF-8 included,
// stays.
TEST(CaseFold, UpperCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"city.rip", "CITY.RIP"},
        {"émile été.rip", "ÉMILE ÉTÉ.RIP"},
        {"ÿσжա𐐨", "ŸΣЖԱ𐐀"},
        {"\u0250", "\u2C6F"},                 // two bytes become three
        {"ß\u0149\u0131", "ß\u0149\u0131"},   // no one-to-one capital: sharp s, 'n, dotless i
        // "\xff" "a" "\xe9" "b" and a lead byte at the end: the letters only change
        {"\xff\x61\xe9\x62\xc3", "\xff\x41\xe9\x42\xc3"},
    };
    for (auto [in, out] : cases) {
        EXPECT_EQ(upper_case(in), out) << in;
    }
}

}   // namespace
}   // namespace klarven::test
