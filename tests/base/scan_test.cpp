// The byte masks against their byte-by-byte reference: the SSE2 versions (where built) and the
// whole-word ones (what a machine without SSE2 runs) must give the same bits for every block.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "base/scan.h"

namespace klarven::test {
namespace {

using Block = std::array<uint8_t, 16>;

// Blocks that hold the bytes where the tricks could go wrong: 0, the top bit, the ends of the
// ranges tested, the control bytes, in every position; then random ones.
std::vector<Block> blocks()
{
    std::vector<Block> all;
    const uint8_t edges[] = {0x00, 0x01, 0x08, 0x0A, 0x0D, 0x0E, 0x1F, 0x20,
                             0x21, 0x7E, 0x7F, 0x80, 0x81, 0xA0, 0xFE, 0xFF};
    for (uint8_t fill : edges) {
        for (uint8_t odd : edges) {
            for (size_t at = 0; at < 16; at += 5) {
                Block b;
                b.fill(fill);
                b[at] = odd;
                all.push_back(b);
            }
        }
    }
    std::mt19937 random(22);
    for (int i = 0; i < 4000; ++i) {
        Block b;
        for (uint8_t& byte : b) {
            // Half the blocks from a few bytes only, so that equal bytes are common.
            byte = static_cast<uint8_t>(i % 2 == 0 ? random() : edges[random() % 4]);
        }
        all.push_back(b);
    }
    return all;
}

TEST(Scan, MasksAgreeWithTheByteByByteReference)
{
    const std::vector<Block> all = blocks();
    const uint64_t patterns[] = {scan::repeat8(0),    scan::repeat8(0x80),   scan::repeat8(0xFF),
                                 scan::repeat8('\n'), 0x0001FF7F80A00A0Dull, 0x0F0E0D0C0B0A0908ull};
    const std::array<uint8_t, 3> sets[] = {{'\n', '\r', '\b'}, {0, 0, 0}, {0x80, 0xFF, 0x7F}};
    const std::array<uint8_t, 2> ranges[] = {
        {0x20, 0x7E}, {0, 0}, {0xFF, 0xFF}, {0x80, 0xFF}, {0, 0x7F}};
    for (const Block& b : all) {
        for (const uint64_t pattern : patterns) {
            const uint32_t want = scan::plain::equal16(b.data(), pattern);
            ASSERT_EQ(scan::equal16(b.data(), pattern), want) << std::hex << pattern;
            ASSERT_EQ(scan::words::equal16(b.data(), pattern), want) << std::hex << pattern;
        }
        for (const auto& [x, y, z] : sets) {
            const uint32_t want = scan::plain::among16(b.data(), x, y, z);
            ASSERT_EQ(scan::among16(b.data(), x, y, z), want) << int(x);
            ASSERT_EQ(scan::words::among16(b.data(), x, y, z), want) << int(x);
        }
        for (const auto& [lo, hi] : ranges) {
            const uint32_t want = scan::plain::outside16(b.data(), lo, hi);
            ASSERT_EQ(scan::outside16(b.data(), lo, hi), want) << int(lo) << ".." << int(hi);
            ASSERT_EQ(scan::words::outside16(b.data(), lo, hi), want);
        }
    }
}

// The word functions the loops use directly: byte k of the loaded word is the byte at address
// + k, and a zero or equal byte gives exactly its top bit.
TEST(Scan, WordsMarkExactlyTheMatchingBytes)
{
    for (const Block& b : blocks()) {
        const uint64_t word = scan::load8(b.data() + 3);
        for (const uint8_t byte : {uint8_t{0}, uint8_t{'\r'}, uint8_t{0x80}, uint8_t{0xFF}}) {
            uint64_t want = 0;
            uint32_t mask = 0;
            for (int k = 0; k < 8; ++k) {
                ASSERT_EQ(uint8_t(word >> (8 * k)), b[3 + k]);
                want |= uint64_t(b[3 + k] == byte) << (8 * k + 7);
                mask |= uint32_t(b[3 + k] == byte) << k;
            }
            ASSERT_EQ(scan::equal_bytes(word, byte), want) << int(byte);
            ASSERT_EQ(scan::byte_mask(want), mask);
        }
    }
}

}   // namespace
}   // namespace klarven::test
