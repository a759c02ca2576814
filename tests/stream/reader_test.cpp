// The framing of the input: which bytes start, end, are stored in, or are given back from each
// kind of command.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "state/options.h"
#include "stream/reader.h"
#include "test_fixture.h"
#include "tests/support/temp_folder.h"

namespace klarven {
namespace {

class ReaderTest : public test::KlarvenTest {
protected:
    static void feed(const std::string& bytes)
    {
        ripfile.open_memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    // One entry per get_command() call until the input is used up: "R:", "A:", "T:" or "W:"
    // and the stored text for a command, "-" and whatever was stored for a 0 result. Before
    // every call the buffer is filled with junk, as a renderer cutting a command in place
    // would leave it; after every call all bytes past the stored ones must be zero.
    static std::vector<std::string> read_all(const std::string& bytes)
    {
        feed(bytes);
        return read_opened();
    }

    static std::vector<std::string> read_opened()
    {
        std::vector<std::string> out;
        // The part of the buffer the profile's command set uses.
        const int extent = opt.profile == Profile::Extended ? kCommandCapacity : kCommandSize;
        while (!ripfile.at_end() && out.size() < 1000000) {
            std::memset(cmd.command, '~', static_cast<size_t>(extent));
            int16_t r = get_command();
            std::string text(cmd.command, static_cast<size_t>(cmd.index));
            for (int i = cmd.index; i < extent; ++i) {
                if (cmd.command[i] != '\0') {
                    ADD_FAILURE() << "byte " << i << " not cleared after " << text;
                    break;
                }
            }
            if (r == 0) {
                out.push_back("-" + text);
            } else {
                static const char* const kinds[] = {"?", "R:", "A:", "T:", "W:"};
                out.push_back(kinds[cmd.COMMAND_TYPE] + text);
            }
        }
        EXPECT_EQ(get_command(), 0) << "the end of the input gives no command";
        return out;
    }
};

using Seq = std::vector<std::string>;
using namespace std::string_literals;

// Each row: the input bytes and the commands they must split into. A wrong give-back, a byte
// stored that should be dropped or the wrong kind shows up as a different sequence.
TEST_F(ReaderTest, SplitsTheStreamIntoCommands)
{
    struct Case {
        std::string input;
        Seq expected;
    };
    const Case cases[] = {
        // RIP framing
        {"|L0A0B1C1D|c0F\r\n", {"R:L0A0B1C1D", "R:c0F", "T:\n"}},
        {"|\r", {"-"}},
        {"||#", {"R:#"}},
        {"|#!|#", {"R:#", "R:#"}},
        {"\x01L0A0B1C1D", {"R:L0A0B1C1D"}},
        {"!|c0F\n", {"R:c0F"}},
        {"|abc", {"R:abc"}},
        {"|a\x1b@b\x01", {"R:a\x1b@b\x01"}},
        // backslash escapes and line continuation
        {"|a\\\\b", {"R:a\\b"}},
        {"|a\\!b", {"R:a!b"}},
        {"|a\\|b", {"R:a|b"}},
        {"|ab\\\r\ncd\r\n", {"R:abcd", "T:\n"}},
        {"|ab\\\ncd\n", {"R:abcd"}},
        {"|ab\\xcd", {"R:abcd"}},
        {"|ab\\x\rcd", {"R:abcd"}},
        {"|ab\\x\ncd", {"R:abcd"}},
        {"|ab\\x!cd", {"R:abcd"}},
        {"|ab\\", {"R:ab"}},
        // the previous-character rule: after any backslash pair the loop's previous byte is
        // the backslash, and the second byte of a CR/LF pair is dropped after a dropped one
        {"|a\\\\\rb", {"R:a\\b"}},
        {"|a\\\n\rb\r", {"R:ab"}},
        {"|a\\\r\n\r\nb!c", {"R:ab", "T:c"}},
        {"|ab\n\r", {"R:ab", "T:\r"}},
        // NUL bytes
        {"\0abc"s, {"-", "T:abc"}},
        {"abc\0def"s, {"T:abc\0def"s}},
        {"|a\0b"s, {"R:a\0b"s}},
        {"|\0ab"s, {"-\0ab"s}},
        // ANSI
        {"\x1b[2J", {"A:\x1b[2J"}},
        {"\x1b[1;31\x1b[0m", {"A:\x1b[1;31", "A:\x1b[0m"}},
        {"\x1b[1;31|x", {"T:\x1b[1;31", "R:x"}},
        {"\x1b[1!|#", {"T:\x1b[1", "R:#"}},
        {"\x1b[1!xm", {"A:\x1b[1!x", "T:m"}},
        {"\x1b[1@X0F@", {"A:\x1b[1", "W:@X0F@"}},
        {"\x1b[1\r\nm", {"A:\x1b[1\r\nm"}},
        {"\x1b[1", {"T:\x1b[1"}},
        {"\x1b[1!", {"T:\x1b[1!"}},
        // WildCat!
        {"@CLS@", {"W:@CLS@"}},
        {"@X1F\r", {"T:@X1F", "T:\r"}},
        {"@AB!|#", {"T:@AB", "R:#"}},
        {"@AB!x@", {"T:@AB", "T:!x", "T:@"}},
        {"@A|B@", {"T:@A", "R:B@"}},
        {"@A\x1b[m", {"T:@A", "A:\x1b[m"}},
        // text runs
        {"abc|def", {"T:abc|def"}},
        {"abc!|#", {"T:abc", "R:#"}},
        {"abc!def", {"T:abc!def"}},
        {"abc@X0F@", {"T:abc", "W:@X0F@"}},
        {"abc\r\n", {"T:abc", "T:\r", "T:\n"}},
        {"abc!", {"T:abc!"}},
        {"!", {"T:!"}},
        {"!x|y", {"T:!x|y"}},
        {"!|", {"-"}},
        {"\x80\xff", {"T:\x80\xff"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(read_all(c.input), c.expected);
    }
}

// A command is cut after 799 characters and the next byte is classified afresh, for every
// reader; the cut ANSI sequence and WildCat! code fall back to text.
TEST_F(ReaderTest, CutsCommandsAt799Characters)
{
    const std::string a799(799, 'a');
    const std::string b799(799, 'b');
    struct Case {
        std::string input;
        Seq expected;
    };
    const Case cases[] = {
        {"|" + a799 + "@X0F@", {"R:" + a799, "W:@X0F@"}},
        {"|" + a799 + "bc", {"R:" + a799, "T:bc"}},
        {"|" + a799 + "\\\\", {"R:" + a799, "T:\\\\"}},
        {a799 + b799 + "c", {"T:" + a799, "T:" + b799, "T:c"}},
        {"\x1b" + std::string(798, '1') + "m", {"T:\x1b" + std::string(798, '1'), "T:m"}},
        {"@" + std::string(798, 'X') + "@", {"T:@" + std::string(798, 'X'), "T:@"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 1) + " reader");
        EXPECT_EQ(read_all(c.input), c.expected);
    }
}

// The extended command set: '!' right after the bar is a command letter, and that command
// keeps its '!' bytes up to the next '|' or line end; RIP commands run to 2,051 characters,
// the other kinds still to 799. The default set reads the same bytes as before.
TEST_F(ReaderTest, ExtendedSetReadsBangCommandsAndLongerCommands)
{
    const std::string p2051 = "P" + std::string(2050, '1');
    const std::string text799(799, 't');
    struct Case {
        std::string input;
        Seq standard, extended;
    };
    const Case cases[] = {
        {"|!FD76708\r\n", {"-", "T:FD76708", "T:\r", "T:\n"}, {"R:!FD76708", "T:\n"}},
        {"|!a!b|c0F", {"-", "T:a!b|c0F"}, {"R:!a!b", "R:c0F"}},
        {"!|!x\n", {"-", "T:x", "T:\n"}, {"R:!x"}},
        {"|L0A!|c0F", {"R:L0A", "R:c0F"}, {"R:L0A", "R:c0F"}},
        {"|\\!x!y", {"R:!x", "T:y"}, {"R:!x", "T:y"}},
        {"|" + p2051 + "23",
         {"R:" + p2051.substr(0, 799), "T:" + p2051.substr(799, 799),
          "T:" + p2051.substr(1598) + "23"},
         {"R:" + p2051, "T:23"}},
        {text799 + "u", {"T:" + text799, "T:u"}, {"T:" + text799, "T:u"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 12));
        opt.profile = Profile::Default;
        EXPECT_EQ(read_all(c.input), c.standard);
        opt.profile = Profile::Extended;
        EXPECT_EQ(read_all(c.input), c.extended);
    }
}

// The RIP reader records the length and the byte after the last backslash; the other readers
// leave end_command alone.
TEST_F(ReaderTest, RipReaderSetsEndCommandAndNext)
{
    feed("|ab\\xcd|1K\nxyz");
    ASSERT_EQ(get_command(), 1);
    EXPECT_EQ(cmd.end_command, 4);
    EXPECT_EQ(cmd.next, 'x');
    ASSERT_EQ(get_command(), 1);
    EXPECT_STREQ(cmd.command, "1K");
    EXPECT_EQ(cmd.end_command, 2);
    ASSERT_EQ(get_command(), 1);
    EXPECT_EQ(cmd.COMMAND_TYPE, kTypeText);
    EXPECT_EQ(cmd.end_command, 2);
}

// Called on their own, the readers clear the buffer first as get_command does.
TEST_F(ReaderTest, PublicReadersClearTheBuffer)
{
    struct Case {
        int16_t (*reader)();
        const char* input;
        int16_t result;
        const char* stored;
    };
    const Case cases[] = {
        {get_rip_command, "L0A|x", 1, "L0A"},
        {get_ans_command, "[0m", 1, "\x1b[0m"},
        {get_bbs_command, "CLS@", 1, "@CLS@"},
        {get_txt_command, "hi\r", 1, "hi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        feed(c.input);
        std::memset(cmd.command, 'Q', sizeof cmd.command);
        EXPECT_EQ(c.reader(), c.result);
        EXPECT_STREQ(cmd.command, c.stored);
        EXPECT_EQ(cmd.index, static_cast<int16_t>(std::strlen(c.stored)));
        EXPECT_EQ(cmd.command[kCommandMax], '\0');
    }
}

// A file read from disk gives the same bytes; directories and missing files are refused.
TEST_F(ReaderTest, OpensOnlyReadableRegularFiles)
{
    const support::TempFolder folder;
    const std::string path = (folder / "reader_test.rip").string();
    const std::string bytes = "|c0F\r\n\0\xff"s;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    ASSERT_TRUE(ripfile.open(path.c_str()));
    EXPECT_TRUE(ripfile.is_open());
    std::string read;
    for (int c = ripfile.getc(); c != kEof; c = ripfile.getc()) {
        read += static_cast<char>(c);
    }
    EXPECT_EQ(read, bytes);
    std::remove(path.c_str());

    EXPECT_FALSE(ripfile.open(folder.path().c_str()));
    EXPECT_FALSE(ripfile.is_open());
    EXPECT_FALSE(ripfile.open((path + ".missing").c_str()));
    EXPECT_FALSE(ripfile.is_open());
    EXPECT_EQ(get_command(), 0);
}

// A regular file that becomes shorter while it is read ends where it was cut, and says so; one
// that grows is read to its new end.
TEST_F(ReaderTest, AFileCutWhileReadSaysSoAndOneThatGrowsIsReadWhole)
{
    const support::TempFolder folder;
    const std::string path = (folder / "changing.rip").string();
    const auto read_rest = [] {
        size_t n = 0;
        while (ripfile.getc() != kEof) {
            ++n;
        }
        return n;
    };

    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string bytes(300 * 1024, 'x');
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ASSERT_TRUE(ripfile.open(path.c_str()));
    ASSERT_EQ(ripfile.getc(), 'x');   // the first window is read
    ASSERT_EQ(::truncate(path.c_str(), 100 * 1024), 0);
    EXPECT_EQ(1 + read_rest(), 100u * 1024);
    EXPECT_EQ(ripfile.read_error(), "it became shorter while it was read (102400 of 307200 bytes)");
    ripfile.close();
    EXPECT_EQ(ripfile.read_error(), "");

    ASSERT_TRUE(ripfile.open(path.c_str()));
    ASSERT_EQ(ripfile.getc(), 'x');
    f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, 1000, f);
    std::fclose(f);
    EXPECT_EQ(1 + read_rest(), 100u * 1024 + 1000);
    EXPECT_EQ(ripfile.read_error(), "");
    ripfile.close();
}

// A file many windows long splits into the same commands from disk and from a pipe as from
// memory: commands, escapes, line continuations and give-backs that straddle the places where
// the window moves come out whole.
TEST_F(ReaderTest, LargeInputReadsTheSameThroughTheWindow)
{
    const std::string pieces[] = {"|L0A0B1C1D", "|c0F\r\n", "text run ",   "!|#",
                                  "\x1b[1;31m", "@X0F@",    "|ab\\\r\ncd", "|a\\|b",
                                  "\r\n",       "!x",       "\0"s,         std::string(700, 'w')};
    std::string bytes;
    std::mt19937 rng(7);
    while (bytes.size() < 600 * 1024) {
        bytes += pieces[rng() % std::size(pieces)];
    }
    const Seq expected = read_all(bytes);

    const support::TempFolder folder;
    const std::string path = (folder / "reader_large.rip").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ASSERT_TRUE(ripfile.open(path.c_str()));
    EXPECT_EQ(read_opened(), expected) << "from a file";
    std::remove(path.c_str());

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([&] {
        for (size_t at = 0; at < bytes.size();) {   // in odd-sized pieces, as a pipe delivers
            const ssize_t n =
                ::write(fds[1], bytes.data() + at, std::min<size_t>(5000, bytes.size() - at));
            if (n <= 0) {
                break;
            }
            at += static_cast<size_t>(n);
        }
        ::close(fds[1]);
    });
    ASSERT_TRUE(ripfile.open_fd(fds[0]));
    EXPECT_EQ(read_opened(), expected) << "from a pipe";
    writer.join();
    ripfile.close();
    ::close(fds[0]);
}

}   // namespace
}   // namespace klarven
