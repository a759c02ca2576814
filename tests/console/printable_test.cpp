// Outside names as they are shown: UTF-8 as it is; controls, bidirectional controls, invalid
// bytes and backslashes escaped.
#include <gtest/gtest.h>

#include "console/printable.h"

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

// JSON strings: UTF-8 as it is, what JSON forbids or a terminal obeys escaped, and bytes that
// are no UTF-8 as the escape of their code page 437 character.
TEST(Printable, JsonStringsHoldAnyBytes)
{
    // clang-format off
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", "\"\""},
        {"City \"at\" C:\\ART", "\"City \\\"at\\\" C:\\\\ART\""},
        {"caf\xc3\xa9 \xe2\x96\x88", "\"caf\xc3\xa9 \xe2\x96\x88\""},
        {"a\x1b[2J\a\n\r\t\b\f\x7f", "\"a\\u001b[2J\\u0007\\n\\r\\t\\b\\f\\u007f\""},
        {std::string("n\0m", 3), "\"n\\u0000m\""},
        {"\xc2\x9b" "31m", "\"\\u009b31m\""},                  // a C1 control in valid UTF-8
        {"\xe2\x80\xa8", "\"\\u2028\""},                      // a line separator
        {"a\xe2\x80\xae" "b", "\"a\\u202eb\""},                  // a right-to-left override
        {"Caf\x82 \xb0\xdb", "\"Caf\\u00e9 \\u2591\\u2588\""},  // code page 437
        {"\xc3(", "\"\\u251c(\""},                              // a sequence cut short
        {"\xed\xa0\x80", "\"\\u03c6\\u00e1\\u00c7\""},          // a surrogate: three bytes
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(json_string(c.in), c.out) << testing::PrintToString(c.in);
    }
}

// Text for a web page: never markup, never a control, names as UTF-8 where they are, SAUCE fields
// and screen text as code page 437.
TEST(Printable, HtmlTextIsNeverMarkup)
{
    // clang-format off
    struct Case {
        std::string in;
        bool cp437;
        std::string out;
    } cases[] = {
        {"<script>alert('x')</script> & \"q\"", false,
         "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;"},
        {"caf\xc3\xa9", false, "caf\xc3\xa9"},                        // UTF-8 as it is
        {"caf\xc3\xa9", true, "caf\xe2\x94\x9c\xe2\x8c\x90"},          // or code page 437
        {"Caf\x82", false, "Caf\xc3\xa9"},                             // not UTF-8: code page 437
        {"a\x1b[2J\x7f", false, "a\xe2\x86\x90[2J\xe2\x8c\x82"},          // controls as PC glyphs
        {"a\xe2\x80\xae" "b\xc2\x9b", false, "a\xef\xbf\xbd" "b\xef\xbf\xbd"},  // bidi and C1 hidden
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(html_text(c.in, c.cp437), c.out) << testing::PrintToString(c.in);
    }
}

// A SAUCE field as text to show: code page 437 where it is not UTF-8, never a control.
TEST(Printable, SauceTextIsCodePage437WhereNotUtf8)
{
    // clang-format off
    struct Case {
        std::string in, out;
    } cases[] = {
        {"City at Night", "City at Night"},
        {"Caf\x82 at night", "Caf\xc3\xa9 at night"},                      // 82h is "é"
        {"caf\xc3\xa9 \xb0\xdb", "caf\xc3\xa9 \xe2\x96\x91\xe2\x96\x88"},    // UTF-8 kept, 437 beside it
        {"back \\ <tab> & \"q\"", "back \\ <tab> & \"q\""},                // nothing escaped
        {"a\x1b[2J\a\x7f", "a\xe2\x86\x90[2J\xe2\x80\xa2\xe2\x8c\x82"},       // controls as PC glyphs
        {std::string("n\0m", 3), "n m"},                                // NUL is a blank glyph
        {"a\xe2\x80\xae" "b\xc2\x9b", "a\xef\xbf\xbd" "b\xef\xbf\xbd"},        // bidi and C1 hidden
        {"\xc3(", "\xe2\x94\x9c("},                                       // a sequence cut short
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(sauce_text(c.in), c.out) << testing::PrintToString(c.in);
    }
}

}   // namespace
}   // namespace klarven
