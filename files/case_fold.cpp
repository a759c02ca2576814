/*
 * Matches names without regard to case by means of one constant table of runs of capitals, kept in
 * code point order. Text is decoded one character at a time, with a byte position passed by
 * reference from call to call; fold_case looks a capital up by binary search, and capital_of reads
 * the same table the other way round for upper_case. The equality test, the ordering and the
 * pattern match all take their characters from next_folded, so they agree on which characters are
 * equal. Nothing is remembered between calls.
 */
#include "files/case_fold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/utf8.h"

namespace klarven {

namespace {

// Capitals from `first` to `last`, every `step`th one, whose small letter lies `distance`
// above. Made by tools/casefold-table.
struct FoldRun {
    // Both ends belong to the run. Runs must stay sorted by `first` and must not overlap, because
    // fold_case looks at one run only.
    char32_t first, last;
    // Signed, since some small letters lie below their capital: U+0178 with -121 gives U+00FF.
    int32_t distance;
    // 2 where capitals and small letters take turns: in the run from U+0100, U+0100 and U+0102 are
    // capitals, and U+0101 between them is not.
    uint32_t step;
};

// clang-format off
constexpr FoldRun kFoldRuns[] = {
    // Unicode 14.0.0: 1396 pairs in 168 runs
    {0x00041, 0x0005A, 32, 1},
    {0x000C0, 0x000D6, 32, 1},
    {0x000D8, 0x000DE, 32, 1},
    {0x00100, 0x0012E, 1, 2},
    {0x00132, 0x00136, 1, 2},
    {0x00139, 0x00147, 1, 2},
    {0x0014A, 0x00176, 1, 2},
    {0x00178, 0x00178, -121, 1},
    {0x00179, 0x0017D, 1, 2},
    {0x00181, 0x00181, 210, 1},
    {0x00182, 0x00184, 1, 2},
    {0x00186, 0x00186, 206, 1},
    {0x00187, 0x00187, 1, 1},
    {0x00189, 0x0018A, 205, 1},
    {0x0018B, 0x0018B, 1, 1},
    {0x0018E, 0x0018E, 79, 1},
    {0x0018F, 0x0018F, 202, 1},
    {0x00190, 0x00190, 203, 1},
    {0x00191, 0x00191, 1, 1},
    {0x00193, 0x00193, 205, 1},
    {0x00194, 0x00194, 207, 1},
    {0x00196, 0x00196, 211, 1},
    {0x00197, 0x00197, 209, 1},
    {0x00198, 0x00198, 1, 1},
    {0x0019C, 0x0019C, 211, 1},
    {0x0019D, 0x0019D, 213, 1},
    {0x0019F, 0x0019F, 214, 1},
    {0x001A0, 0x001A4, 1, 2},
    {0x001A6, 0x001A6, 218, 1},
    {0x001A7, 0x001A7, 1, 1},
    {0x001A9, 0x001A9, 218, 1},
    {0x001AC, 0x001AC, 1, 1},
    {0x001AE, 0x001AE, 218, 1},
    {0x001AF, 0x001AF, 1, 1},
    {0x001B1, 0x001B2, 217, 1},
    {0x001B3, 0x001B5, 1, 2},
    {0x001B7, 0x001B7, 219, 1},
    {0x001B8, 0x001B8, 1, 1},
    {0x001BC, 0x001BC, 1, 1},
    {0x001C4, 0x001C4, 2, 1},
    {0x001C7, 0x001C7, 2, 1},
    {0x001CA, 0x001CA, 2, 1},
    {0x001CD, 0x001DB, 1, 2},
    {0x001DE, 0x001EE, 1, 2},
    {0x001F1, 0x001F1, 2, 1},
    {0x001F4, 0x001F4, 1, 1},
    {0x001F6, 0x001F6, -97, 1},
    {0x001F7, 0x001F7, -56, 1},
    {0x001F8, 0x0021E, 1, 2},
    {0x00220, 0x00220, -130, 1},
    {0x00222, 0x00232, 1, 2},
    {0x0023A, 0x0023A, 10795, 1},
    {0x0023B, 0x0023B, 1, 1},
    {0x0023D, 0x0023D, -163, 1},
    {0x0023E, 0x0023E, 10792, 1},
    {0x00241, 0x00241, 1, 1},
    {0x00243, 0x00243, -195, 1},
    {0x00244, 0x00244, 69, 1},
    {0x00245, 0x00245, 71, 1},
    {0x00246, 0x0024E, 1, 2},
    {0x00370, 0x00372, 1, 2},
    {0x00376, 0x00376, 1, 1},
    {0x0037F, 0x0037F, 116, 1},
    {0x00386, 0x00386, 38, 1},
    {0x00388, 0x0038A, 37, 1},
    {0x0038C, 0x0038C, 64, 1},
    {0x0038E, 0x0038F, 63, 1},
    {0x00391, 0x003A1, 32, 1},
    {0x003A3, 0x003AB, 32, 1},
    {0x003CF, 0x003CF, 8, 1},
    {0x003D8, 0x003EE, 1, 2},
    {0x003F7, 0x003F7, 1, 1},
    {0x003F9, 0x003F9, -7, 1},
    {0x003FA, 0x003FA, 1, 1},
    {0x003FD, 0x003FF, -130, 1},
    {0x00400, 0x0040F, 80, 1},
    {0x00410, 0x0042F, 32, 1},
    {0x00460, 0x00480, 1, 2},
    {0x0048A, 0x004BE, 1, 2},
    {0x004C0, 0x004C0, 15, 1},
    {0x004C1, 0x004CD, 1, 2},
    {0x004D0, 0x0052E, 1, 2},
    {0x00531, 0x00556, 48, 1},
    {0x010A0, 0x010C5, 7264, 1},
    {0x010C7, 0x010C7, 7264, 1},
    {0x010CD, 0x010CD, 7264, 1},
    {0x013A0, 0x013EF, 38864, 1},
    {0x013F0, 0x013F5, 8, 1},
    {0x01C90, 0x01CBA, -3008, 1},
    {0x01CBD, 0x01CBF, -3008, 1},
    {0x01E00, 0x01E94, 1, 2},
    {0x01EA0, 0x01EFE, 1, 2},
    {0x01F08, 0x01F0F, -8, 1},
    {0x01F18, 0x01F1D, -8, 1},
    {0x01F28, 0x01F2F, -8, 1},
    {0x01F38, 0x01F3F, -8, 1},
    {0x01F48, 0x01F4D, -8, 1},
    {0x01F59, 0x01F5F, -8, 2},
    {0x01F68, 0x01F6F, -8, 1},
    {0x01FB8, 0x01FB9, -8, 1},
    {0x01FBA, 0x01FBB, -74, 1},
    {0x01FC8, 0x01FCB, -86, 1},
    {0x01FD8, 0x01FD9, -8, 1},
    {0x01FDA, 0x01FDB, -100, 1},
    {0x01FE8, 0x01FE9, -8, 1},
    {0x01FEA, 0x01FEB, -112, 1},
    {0x01FEC, 0x01FEC, -7, 1},
    {0x01FF8, 0x01FF9, -128, 1},
    {0x01FFA, 0x01FFB, -126, 1},
    {0x02132, 0x02132, 28, 1},
    {0x02160, 0x0216F, 16, 1},
    {0x02183, 0x02183, 1, 1},
    {0x024B6, 0x024CF, 26, 1},
    {0x02C00, 0x02C2F, 48, 1},
    {0x02C60, 0x02C60, 1, 1},
    {0x02C62, 0x02C62, -10743, 1},
    {0x02C63, 0x02C63, -3814, 1},
    {0x02C64, 0x02C64, -10727, 1},
    {0x02C67, 0x02C6B, 1, 2},
    {0x02C6D, 0x02C6D, -10780, 1},
    {0x02C6E, 0x02C6E, -10749, 1},
    {0x02C6F, 0x02C6F, -10783, 1},
    {0x02C70, 0x02C70, -10782, 1},
    {0x02C72, 0x02C72, 1, 1},
    {0x02C75, 0x02C75, 1, 1},
    {0x02C7E, 0x02C7F, -10815, 1},
    {0x02C80, 0x02CE2, 1, 2},
    {0x02CEB, 0x02CED, 1, 2},
    {0x02CF2, 0x02CF2, 1, 1},
    {0x0A640, 0x0A66C, 1, 2},
    {0x0A680, 0x0A69A, 1, 2},
    {0x0A722, 0x0A72E, 1, 2},
    {0x0A732, 0x0A76E, 1, 2},
    {0x0A779, 0x0A77B, 1, 2},
    {0x0A77D, 0x0A77D, -35332, 1},
    {0x0A77E, 0x0A786, 1, 2},
    {0x0A78B, 0x0A78B, 1, 1},
    {0x0A78D, 0x0A78D, -42280, 1},
    {0x0A790, 0x0A792, 1, 2},
    {0x0A796, 0x0A7A8, 1, 2},
    {0x0A7AA, 0x0A7AA, -42308, 1},
    {0x0A7AB, 0x0A7AB, -42319, 1},
    {0x0A7AC, 0x0A7AC, -42315, 1},
    {0x0A7AD, 0x0A7AD, -42305, 1},
    {0x0A7AE, 0x0A7AE, -42308, 1},
    {0x0A7B0, 0x0A7B0, -42258, 1},
    {0x0A7B1, 0x0A7B1, -42282, 1},
    {0x0A7B2, 0x0A7B2, -42261, 1},
    {0x0A7B3, 0x0A7B3, 928, 1},
    {0x0A7B4, 0x0A7C2, 1, 2},
    {0x0A7C4, 0x0A7C4, -48, 1},
    {0x0A7C5, 0x0A7C5, -42307, 1},
    {0x0A7C6, 0x0A7C6, -35384, 1},
    {0x0A7C7, 0x0A7C9, 1, 2},
    {0x0A7D0, 0x0A7D0, 1, 1},
    {0x0A7D6, 0x0A7D8, 1, 2},
    {0x0A7F5, 0x0A7F5, 1, 1},
    {0x0FF21, 0x0FF3A, 32, 1},
    {0x10400, 0x10427, 40, 1},
    {0x104B0, 0x104D3, 40, 1},
    {0x10570, 0x1057A, 39, 1},
    {0x1057C, 0x1058A, 39, 1},
    {0x1058C, 0x10592, 39, 1},
    {0x10594, 0x10595, 39, 1},
    {0x10C80, 0x10CB2, 64, 1},
    {0x118A0, 0x118BF, 32, 1},
    {0x16E40, 0x16E5F, 32, 1},
    {0x1E900, 0x1E921, 34, 1},
};
// clang-format on

// A byte that is no part of a valid UTF-8 character: a value no code point has, so that it
// equals only itself.
constexpr char32_t kRawByte = 0x110000;

// The character at `at`, which moves past it.
char32_t next_char(std::string_view text, size_t& at)
{
    uint32_t cp = 0;
    // A length of 0 means that no valid character starts here.
    const size_t length =
        utf8_sequence(reinterpret_cast<const uint8_t*>(text.data()) + at, text.size() - at, cp);
    if (length == 0) {
        // Exactly one byte is used up, so decoding always moves on and tries again at the next
        // byte. The byte is added to the base to keep different bytes apart: 0xFF becomes
        // 0x1100FF, 0xFE becomes 0x1100FE.
        return kRawByte + static_cast<uint8_t>(text[at++]);
    }
    at += length;
    return cp;
}

char32_t next_folded(std::string_view text, size_t& at)
{
    // A raw byte's value lies above the end of the last run, so fold_case hands it back unchanged.
    return fold_case(next_char(text, at));
}

}   // namespace

char32_t fold_case(char32_t c)
{
    // ASCII is answered without a search; the table's first run would give the same result.
    if (c < 0x80) {
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    }
    // Finds the first run that starts after `c`; only the run just before it can hold `c`. For
    // U+00C9 that is the run from U+00D8, and the one before it, U+00C0 to U+00D6, gives U+00E9.
    const auto run =
        std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), c,
                         [](char32_t value, const FoldRun& r) { return value < r.first; });
    // With no run before it, std::prev below would step outside the table.
    if (run == std::begin(kFoldRuns)) {
        return c;
    }
    const FoldRun& r = *std::prev(run);
    // `c` is at least r.first here, so the subtraction cannot wrap. U+0101 falls inside the run
    // from U+0100 but is 1 off a step of 2, so it stays as it is.
    if (c > r.last || (c - r.first) % r.step != 0) {
        return c;
    }
    return static_cast<char32_t>(static_cast<int32_t>(c) + r.distance);
}

namespace {

// The capital of a small letter that has a one-to-one partner; any other code point itself.
// Each small letter is the partner of one capital only, so at most one run holds it.
char32_t capital_of(char32_t c)
{
    if (c < 0x80) {
        return c >= 'a' && c <= 'z' ? c - 32 : c;
    }
    // The table is sorted by capitals, not by small letters, so a binary search does not work in
    // this direction and each run is tried in turn.
    for (const FoldRun& r : kFoldRuns) {
        // Undoes the run's distance, then checks that the result is one of its capitals. U+00FF
        // less 32 is U+00DF, just past the run ending at U+00DE; less -121 it is U+0178, which is
        // a hit. A difference below zero wraps to a huge value and fails the range check.
        const auto capital = static_cast<char32_t>(static_cast<int32_t>(c) - r.distance);
        if (capital >= r.first && capital <= r.last && (capital - r.first) % r.step == 0) {
            return capital;
        }
    }
    return c;
}

}   // namespace

std::string upper_case(std::string_view text)
{
    std::string out;
    // Only a starting size: a capital may take more or fewer bytes than its small letter. U+0250
    // has two bytes and its capital U+2C6F three.
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t from = at;
        const char32_t c = next_char(text, at);
        // Raw bytes skip the table search, and as they equal themselves they take the copying
        // branch below.
        const char32_t capital = c < kRawByte ? capital_of(c) : c;
        if (capital == c) {
            // Copies the source bytes rather than encoding `c` again, which for a raw byte is a
            // value UTF-8 cannot express.
            out.append(text.substr(from, at - from));
        } else {
            append_utf8(out, capital);
        }
    }
    return out;
}

namespace {

// The names' characters compared without regard to case; negative, zero or positive.
int compare_folded(std::string_view a, std::string_view b)
{
    // Each name has its own position, because equal characters can differ in length: U+023A takes
    // two bytes, its partner U+2C65 three.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = next_folded(a, i);
        const char32_t y = next_folded(b, j);
        // Raw bytes have values above every code point, so they sort after all valid characters.
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // One name has run out with no difference found; the one with characters left is the greater,
    // so "ab" comes before "abc".
    return i < a.size() ? 1 : j < b.size() ? -1 : 0;
}

}   // namespace

bool same_name_ignoring_case(std::string_view a, std::string_view b)
{
    return compare_folded(a, b) == 0;
}

int compare_names_ignoring_case(std::string_view a, std::string_view b)
{
    const int folded = compare_folded(a, b);
    // The byte comparison settles ties, so 0 means identical bytes: "Star" and "star" fold alike,
    // and "Star" comes first because 'S' is the smaller byte.
    return folded != 0 ? folded : a.compare(b);
}

bool name_matches_pattern(std::string_view pattern, std::string_view name)
{
    if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) {
        return false;
    }
    // The usual backtracking match: after a '*', a mismatch goes back to just after it and
    // lets the star take one more character of the name.
    size_t p = 0, n = 0;
    // `star` is the pattern position just after the latest '*', npos until one is met; `star_n` is
    // where in the name the part not taken by that star begins.
    size_t star = std::string_view::npos, star_n = 0;
    while (n < name.size()) {
        // The star is tested before any comparison, so a '*' in the name is never taken for a
        // literal match. It starts by taking nothing, and a later star replaces an earlier one.
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            star_n = n;
            continue;
        }
        if (p < pattern.size()) {
            // Works on copies, so that a mismatch leaves `p` and `n` where they were.
            size_t p_next = p, n_next = n;
            const char32_t want = next_folded(pattern, p_next);
            const char32_t have = next_folded(name, n_next);
            if (want == '?' || want == have) {
                p = p_next;
                n = n_next;
                continue;
            }
        }
        if (star == std::string_view::npos) {
            return false;
        }
        // With "*.icn" and "a.b.icn", the star first takes "a"; the '.' then matches but 'b' is
        // not 'i', so the star grows to "a." and then "a.b", after which ".icn" fits. It grows by
        // whole characters, so matching never resumes inside a multibyte one.
        p = star;
        next_char(name, star_n);
        n = star_n;
    }
    // The name is used up, so stars left over stand for nothing; anything else left, as the '?' of
    // "a?" against "a", makes the match fail.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}   // namespace klarven
