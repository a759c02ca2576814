#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stream/sauce.h"

namespace klarven {
namespace {

// A screen, then optionally 1Ah, a comment block of `comments` lines and a record claiming
// `claimed` comment lines.
std::vector<uint8_t> with_sauce(const std::string& screen, bool eof_byte, int comments,
                                int claimed, bool comnt_id = true)
{
    std::vector<uint8_t> out(screen.begin(), screen.end());
    if (eof_byte) {
        out.push_back(0x1A);
    }
    if (comments > 0) {
        const char* id = comnt_id ? "COMNT" : "XXXXX";
        out.insert(out.end(), id, id + 5);
        out.insert(out.end(), 64 * static_cast<size_t>(comments), 'c');
    }
    uint8_t record[128];
    std::memset(record, ' ', sizeof record);
    std::memcpy(record, "SAUCE00", 7);
    std::memcpy(record + 7, "City at Night", 13);
    std::memcpy(record + 42, "Artist", 6);
    std::memset(record + 62, 0, 20);
    std::memcpy(record + 62, "Gr\x82up", 5);
    record[104] = static_cast<uint8_t>(claimed);
    out.insert(out.end(), record, record + 128);
    return out;
}

TEST(Sauce, WellFormedRecordEndsTheScreenBeforeTheEofByteAndComments)
{
    struct Case {
        bool eof_byte;
        int comments;
    } cases[] = {{true, 0}, {false, 0}, {true, 2}, {false, 1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = with_sauce("|c0F|L00001010", c.eof_byte, c.comments, c.comments);
        SauceRecord rec;
        ASSERT_TRUE(sauce_parse(bytes.data(), bytes.size(), rec)) << c.comments;
        EXPECT_EQ(rec.data_size, 14u) << c.eof_byte << " " << c.comments;
        EXPECT_EQ(rec.title, "City at Night");
        EXPECT_EQ(rec.author, "Artist");
        EXPECT_EQ(rec.group, "Gr?up");   // padding NULs dropped, a non-ASCII byte made safe
        EXPECT_EQ(rec.comments, c.comments);
    }
}

TEST(Sauce, TailThatOnlyResemblesARecordIsNotOne)
{
    SauceRecord rec;
    std::vector<uint8_t> bytes = with_sauce("abc", true, 0, 0);
    bytes[bytes.size() - 128 + 5] = '1';   // "SAUCE10"
    EXPECT_FALSE(sauce_parse(bytes.data(), bytes.size(), rec));

    bytes = with_sauce("abc", true, 0, 200);   // more comment lines than the file holds
    EXPECT_FALSE(sauce_parse(bytes.data(), bytes.size(), rec));

    bytes = with_sauce("abc", true, 1, 1, false);   // the block lacks "COMNT"
    EXPECT_FALSE(sauce_parse(bytes.data(), bytes.size(), rec));

    bytes.assign(127, 'x');
    EXPECT_FALSE(sauce_parse(bytes.data(), bytes.size(), rec));
    EXPECT_FALSE(sauce_parse(nullptr, 0, rec));
}

TEST(Sauce, RecordAloneLeavesAnEmptyScreen)
{
    std::vector<uint8_t> bytes = with_sauce("", false, 0, 0);
    SauceRecord rec;
    ASSERT_TRUE(sauce_parse(bytes.data(), bytes.size(), rec));
    EXPECT_EQ(rec.data_size, 0u);
}

} // namespace
} // namespace klarven
