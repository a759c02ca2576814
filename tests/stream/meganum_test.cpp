// MegaNum digits and fields, and the 16-bit decimal reader.
#include <cstring>

#include "stream/meganum.h"
#include "test_fixture.h"

namespace klarven {
namespace {

using MegaNumTest = test::KlarvenTest;

// Only '0'-'9' and upper-case 'A'-'Z' are digits; a sign-extended high byte must not alias one.
TEST_F(MegaNumTest, ConvertsDigits)
{
    const struct {
        int16_t c;
        int16_t value;
    } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'Z', 35}, {'a', 0},  {'z', 0}, {'/', 0}, {':', 0},
                 {'@', 0}, {'[', 0}, {0, 0},    {0x80, 0}, {0xFF, 0}, {-1, 0},  {-128, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(meg_convert(c.c), c.value) << c.c;
    }
}

// Weights per width, the low 16 bits of width 3 and 4, and 99 for unsupported widths.
TEST_F(MegaNumTest, ReadsFieldsOfEveryWidth)
{
    const struct {
        const char* text;
        int16_t position;
        int16_t width;
        int16_t value;
    } cases[] = {
        {"L0A", 1, 2, 10},
        {"L0a", 1, 2, 0},
        {"LZZ", 1, 2, 1295},
        {"LZ", 1, 1, 35},
        {"=00MO", 1, 4, 816},
        {"=1000", 1, 4, -18880},   // 36^3 * 36 = 46656, low 16 bits as signed
        {"=ZZZZ", 1, 4, -24321},   // 36^4 - 1 = 1679615
        {"=123", 1, 3, 1 * 1296 + 2 * 36 + 3},
        {"=ZZZ", 1, 3, -18881},   // 46655 does not fit a signed 16-bit value
        {"c0F", 0, 0, 99},
        {"c0F", 1, 5, 99},
        {"c0F", 1, -1, 99},
        {"c0F", 2, 2, 15 * 36},   // the digit past the text reads as 0
        {"c", 1, 4, 0},
    };
    for (const auto& c : cases) {
        put_command(c.text);
        EXPECT_EQ(mega(c.position, c.width), c.value)
            << c.text << " at " << c.position << " width " << c.width;
    }
}

// Digits outside the command buffer count as 0 and are never read, whatever the position.
TEST_F(MegaNumTest, PositionsOutsideTheBufferReadAsZero)
{
    std::memset(cmd.command, 'Z', sizeof cmd.command);
    constexpr int16_t kEnd = kCommandCapacity;
    const struct {
        int16_t position;
        int16_t width;
        int16_t value;
    } cases[] = {
        {kEnd - 2, 2, 1295},
        {kEnd - 1, 2, 35 * 36},
        {kEnd - 3, 4, -24356},   // ZZZ0: 35*46656 + 35*1296 + 35*36
        {kEnd, 2, 0},
        {-1, 2, 35},
        {-2, 2, 0},
        {-2, 4, 35 * 36 + 35},
        {32767, 4, 0},
        {-32768, 4, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mega(c.position, c.width), c.value) << c.position << " width " << c.width;
    }
}

// Leading white space, an optional sign, digits; only the low 16 bits of the value remain.
TEST_F(MegaNumTest, Decimal16KeepsLow16Bits)
{
    // clang-format off
    const struct {
        const char* text;
        int16_t value;
    } cases[] = {
        {" -12x", -12},   {"", 0},           {"abc", 0},        {"-", 0},
        {"+7", 7},        {"\t\n 42", 42},   {"32767", 32767},  {"32768", -32768},
        {"65536", 0},     {"70000", 4464},   {"-32769", 32767}, {"99999999999999999999", -1},
        {"0012;5", 12},   {"- 5", 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(decimal16(c.text), c.value) << '"' << c.text << '"';
    }
}

}   // namespace
}   // namespace klarven
