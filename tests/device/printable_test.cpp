// Outside names as they are shown: UTF-8 as it is; controls, bidirectional controls, invalid
// bytes and backslashes escaped.
#include <gtest/gtest.h>

#include "device/printable.h"

namespace klarven {
namespace {

TEST(Printable, ValidUtf8StaysAndEverythingElseIsEscaped)
{
    // clang-format off
    struct Case {
        std::string in, out;
    } cases[] = {
        {"CITY.RIP", "CITY.RIP"},
        {"caf\xc3\xa9 \xe2\x96\x88 \xf0\x9f\x8e\xa8", "caf\xc3\xa9 \xe2\x96\x88 \xf0\x9f\x8e\xa8"},
        {"a\x1b[2Jb\a\n\t\x7f", "a\\x1b[2Jb\\x07\\x0a\\x09\\x7f"},
        {std::string("n\0m", 3), "n\\x00m"},
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},          // a C1 control (CSI) in valid UTF-8
        {"\xff\xfe", "\\xff\\xfe"},                    // not UTF-8 at all
        {"\xc3", "\\xc3"},                             // a sequence cut short
        {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\xe2\x28\xa1", "\\xe2(\\xa1"},               // a broken sequence; the '(' survives
        {"a\\x1b\\", "a\\\\x1b\\\\"},                    // typed backslashes are doubled
        {"\xe2\x80\xaegpj.exe", "\\u202egpj.exe"},       // right-to-left override
        {"\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9", "\\u202a\\u2066\\u2069"},   // the range's ends
        {"\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(printable(c.in), c.out) << testing::PrintToString(c.in);
    }
}

}   // namespace
}   // namespace klarven
