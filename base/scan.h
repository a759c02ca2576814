// Finding bytes many at a time: masks of sixteen bytes and of eight-byte words, for the loops
// that look for line ends in console text or for a pixel value along a row.
//
// Each sixteen-byte mask has three versions with one result: SSE2 where the compiler has it
// (the functions in klarven::scan), whole 64-bit words (scan::words, what a machine without
// SSE2 uses), and byte by byte (scan::plain), the reference the other two are tested against.
// In a mask, bit k stands for byte k; in a word, byte k is the one at the word's address + k.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace klarven::scan {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kLow7 = kOnes * 0x7F;

// `byte` in all eight bytes of a word.
constexpr uint64_t repeat8(uint8_t byte)
{
    return kOnes * byte;
}

// The eight bytes at `p` as a word, the first of them in its lowest byte.
inline uint64_t load8(const void* p)
{
    uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// The top bit of every byte of `word` that is 0, and no other bit.
constexpr uint64_t zero_bytes(uint64_t word)
{
    return ~(((word & kLow7) + kLow7) | word | kLow7);
}

// The top bit of every byte of `word` that equals `byte`, and no other bit.
constexpr uint64_t equal_bytes(uint64_t word, uint8_t byte)
{
    return zero_bytes(word ^ repeat8(byte));
}

// A word's top bits (one a byte, as the functions above give them) as a mask of eight bits.
constexpr uint32_t byte_mask(uint64_t top_bits)
{
    uint32_t mask = 0;
    for (; top_bits != 0; top_bits &= top_bits - 1) {
        mask |= 1u << (std::countr_zero(top_bits) / 8);
    }
    return mask;
}

namespace plain {

// Bit k set when byte k of the sixteen at `p` equals byte k % 8 of `pattern` (its lowest byte
// first): a byte repeated (repeat8), or a cycle of eight.
inline uint32_t equal16(const void* p, uint64_t pattern)
{
    const auto* bytes = static_cast<const uint8_t*>(p);
    uint32_t mask = 0;
    for (int k = 0; k < 16; ++k) {
        mask |= uint32_t(bytes[k] == uint8_t(pattern >> (8 * (k % 8)))) << k;
    }
    return mask;
}

// Bit k set when byte k is `a`, `b` or `c`.
inline uint32_t among16(const void* p, uint8_t a, uint8_t b, uint8_t c)
{
    const auto* bytes = static_cast<const uint8_t*>(p);
    uint32_t mask = 0;
    for (int k = 0; k < 16; ++k) {
        mask |= uint32_t(bytes[k] == a || bytes[k] == b || bytes[k] == c) << k;
    }
    return mask;
}

// Bit k set when byte k lies outside [lo, hi].
inline uint32_t outside16(const void* p, uint8_t lo, uint8_t hi)
{
    const auto* bytes = static_cast<const uint8_t*>(p);
    uint32_t mask = 0;
    for (int k = 0; k < 16; ++k) {
        mask |= uint32_t(bytes[k] < lo || bytes[k] > hi) << k;
    }
    return mask;
}

}   // namespace plain

namespace words {

inline uint32_t equal16(const void* p, uint64_t pattern)
{
    const auto* bytes = static_cast<const uint8_t*>(p);
    return byte_mask(zero_bytes(load8(bytes) ^ pattern)) |
           byte_mask(zero_bytes(load8(bytes + 8) ^ pattern)) << 8;
}

inline uint32_t among16(const void* p, uint8_t a, uint8_t b, uint8_t c)
{
    const auto* bytes = static_cast<const uint8_t*>(p);
    uint32_t mask = 0;
    for (int half = 0; half < 2; ++half) {
        const uint64_t word = load8(bytes + 8 * half);
        mask |= byte_mask(equal_bytes(word, a) | equal_bytes(word, b) | equal_bytes(word, c))
                << (8 * half);
    }
    return mask;
}

// Without a word trick of its own: bytes compared one by one.
inline uint32_t outside16(const void* p, uint8_t lo, uint8_t hi)
{
    return plain::outside16(p, lo, hi);
}

}   // namespace words

#if defined(__SSE2__)

inline __m128i load16(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline uint32_t equal16(const void* p, uint64_t pattern)
{
    const __m128i cycle = _mm_set1_epi64x(static_cast<long long>(pattern));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load16(p), cycle)));
}

inline uint32_t among16(const void* p, uint8_t a, uint8_t b, uint8_t c)
{
    const __m128i bytes = load16(p);
    const __m128i is_a = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(a)));
    const __m128i is_b = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(b)));
    const __m128i is_c = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c)));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(is_a, is_b), is_c)));
}

inline uint32_t outside16(const void* p, uint8_t lo, uint8_t hi)
{
    // SSE2 compares signed bytes: with the top bit flipped, unsigned order is signed order.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i bytes = _mm_xor_si128(load16(p), flip);
    const __m128i below = _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(lo ^ 0x80)));
    const __m128i above = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(hi ^ 0x80)));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(below, above)));
}

#else

using words::among16;
using words::equal16;
using words::outside16;

#endif

}   // namespace klarven::scan
