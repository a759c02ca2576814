/*
 * Builds screens with a SAUCE record behind them in memory and checks how the tail is recognised
 * and cut off. One builder lays out the bytes, and the tests then damage them, add to them or feed
 * them on. The first four tests hand the whole buffer to sauce_parse and look at its verdict and
 * the decoded fields. The last sends one large buffer through InputStream twice, from a file and
 * then from a pipe, since the tail becomes known at different moments in the two.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include <string>
#include <unistd.h>
#include <vector>

#include "stream/input.h"
#include "stream/sauce.h"
#include "tests/support/temp_folder.h"

namespace klarven {
namespace {

// A screen, then optionally 1Ah, a comment block of `comments` lines and a record claiming
// `claimed` comment lines.
std::vector<uint8_t> with_sauce(const std::string& screen, bool eof_byte, int comments, int claimed,
                                bool comnt_id = true)
{
    std::vector<uint8_t> out(screen.begin(), screen.end());
    if (eof_byte) {
        out.push_back(0x1A);
    }
    if (comments > 0) {
        const char* id = comnt_id ? "COMNT" : "XXXXX";
        out.insert(out.end(), id, id + 5);
        for (int i = 0; i < comments; ++i) {
            std::string line = "note " + std::to_string(i + 1);
            // Comment lines are fixed 64-byte fields without terminators, so "note 1" goes out as
            // 6 characters and 58 blanks.
            line.resize(64, ' ');
            out.insert(out.end(), line.begin(), line.end());
        }
    }
    uint8_t record[128];
    std::memset(record, ' ', sizeof record);
    std::memcpy(record, "SAUCE00", 7);
    std::memcpy(record + 7, "City at Night", 13);
    std::memcpy(record + 42, "Artist", 6);
    // The group field is padded with NULs while the other text fields keep the blanks from the
    // first memset, so one record exercises both kinds of padding.
    std::memset(record + 62, 0, 20);
    std::memcpy(record + 62, "Gr\x82up", 5);
    std::memcpy(record + 82, "19950315", 8);
    record[94] = 1;   // character data
    record[95] = 0;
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
        std::vector<uint8_t> bytes =
            with_sauce("|c0F|L00001010", c.eof_byte, c.comments, c.comments);
        SauceRecord rec;
        ASSERT_TRUE(sauce_parse(bytes.data(), bytes.size(), rec)) << c.comments;
        // The two commands are 4 + 10 = 14 bytes. With the end-of-file byte and two comments the
        // buffer is 14 + 1 + 5 + 128 + 128 = 276 bytes, and the screen must still end at 14.
        EXPECT_EQ(rec.data_size, 14u) << c.eof_byte << " " << c.comments;
        EXPECT_EQ(rec.title, "City at Night");
        EXPECT_EQ(rec.author, "Artist");
        EXPECT_EQ(rec.group, "Gr\x82up");   // padding NULs dropped, the bytes kept
        EXPECT_EQ(rec.date, "19950315");
        EXPECT_EQ(rec.data_type, 1);
        // A fatal check, because the loop below indexes the comments by the expected count.
        ASSERT_EQ(rec.comments.size(), static_cast<size_t>(c.comments));
        for (int i = 0; i < c.comments; ++i) {
            EXPECT_EQ(rec.comments[static_cast<size_t>(i)], "note " + std::to_string(i + 1));
        }
    }
}

TEST(Sauce, TailThatOnlyResemblesARecordIsNotOne)
{
    SauceRecord rec;
    std::vector<uint8_t> bytes = with_sauce("abc", true, 0, 0);
    bytes[bytes.size() - 128 + 5] = '1';   // "SAUCE10"
    EXPECT_FALSE(sauce_parse(bytes.data(), bytes.size(), rec));

    // The file has 3 + 1 + 128 = 132 bytes, while 200 comment lines would need 5 + 200 * 64 =
    // 12805 bytes before the record.
    bytes = with_sauce("abc", true, 0, 200);   // more comment lines than the file holds
    EXPECT_FALSE(sauce_parse(bytes.data(), bytes.size(), rec));

    bytes = with_sauce("abc", true, 1, 1, false);   // the block lacks "COMNT"
    EXPECT_FALSE(sauce_parse(bytes.data(), bytes.size(), rec));

    // One byte short of a whole record.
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

// Archives often leave a line end, a NUL or an end-of-file byte after the record: up to four
// such bytes still make a record, anything else after it does not.
TEST(Sauce, StrayBytesAfterTheRecord)
{
    struct Case {
        // The NUL case needs the counted constructor: a "\0" literal would convert to an empty
        // string and append nothing.
        std::string after;
        bool record;
    } cases[] = {{"\r\n", true},         {std::string(1, '\0'), true},
                 {"\x1a\x1a\r\n", true}, {"\n\n\n\n\n", false},
                 {"x", false},           {"\r\nx", false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = with_sauce("|c0F", true, 1, 1);
        bytes.insert(bytes.end(), c.after.begin(), c.after.end());
        SauceRecord rec;
        EXPECT_EQ(sauce_parse(bytes.data(), bytes.size(), rec), c.record) << c.after.size();
        if (c.record) {
            EXPECT_EQ(rec.data_size, 4u);
            EXPECT_EQ(rec.title, "City at Night");
        }
    }
}

// The record is cut from a file as the program reads it, and from a pipe, where the tail is
// only seen at the end: the screen before it is all that is read.
TEST(Sauce, CutFromFilesAndPipes)
{
    std::string screen;
    // Each pass adds 23 bytes, so the screen ends at 307211, well past the 64 KiB a Linux pipe
    // holds by default.
    while (screen.size() < 300 * 1024) {
        screen += "|L0A0B1C1D\r\nsome text\r\n";
    }
    std::vector<uint8_t> bytes = with_sauce(screen, true, 3, 3);
    bytes.push_back('\n');
    const auto read_rest = [](InputStream& in) {
        std::string got;
        for (int c = in.getc(); c != kEof; c = in.getc()) {
            got += static_cast<char>(c);
        }
        return got;
    };

    const support::TempFolder folder;
    const std::string path = (folder / "sauce_cut.rip").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    InputStream in;
    ASSERT_TRUE(in.open(path.c_str()));
    SauceRecord rec;
    EXPECT_TRUE(in.cut_sauce(rec));
    EXPECT_EQ(rec.author, "Artist");
    // Comparing inside EXPECT_TRUE keeps a failure from printing both 300 KB strings.
    EXPECT_TRUE(read_rest(in) == screen) << "from a file";
    // The size still counts the record, its comments and the stray newline, although reading stops
    // at the screen's end.
    EXPECT_EQ(in.size(), bytes.size());
    std::remove(path.c_str());

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The pipe cannot take all the bytes at once, so writing them on this thread would block
    // before any reading began. The loop continues after partial writes, and closing the write end
    // is what lets the reader see the end.
    std::thread writer([&] {
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fds[1], bytes.data() + at, bytes.size() - at);
            if (n <= 0) {
                break;
            }
            at += static_cast<size_t>(n);
        }
        ::close(fds[1]);
    });
    ASSERT_TRUE(in.open_fd(fds[0]));
    EXPECT_FALSE(in.cut_sauce(rec));   // not known before the end
    EXPECT_EQ(in.sauce_at_end(), nullptr);
    EXPECT_TRUE(read_rest(in) == screen) << "from a pipe";
    ASSERT_NE(in.sauce_at_end(), nullptr);
    EXPECT_EQ(in.sauce_at_end()->author, "Artist");
    EXPECT_EQ(in.size(), bytes.size());
    writer.join();
    in.close();
    ::close(fds[0]);
}

}   // namespace
}   // namespace klarven
