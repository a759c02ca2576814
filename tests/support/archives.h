// Small archives made in the tests themselves, byte by byte: ZIP files (stored or deflated
// members, with any name, a link, an encrypted flag, a declared size that lies), LHA files
// of stored (-lh0-) members and tar files in the old form, without the "ustar" mark.
#pragma once

#include <libdeflate.h>

#include <cstdint>
#include <string>
#include <vector>

namespace klarven::support {

struct ZipMember {
    std::string name;
    std::string data;         // the bytes it unpacks to
    bool deflate = true;      // compressed (raw deflate) or stored
    bool link = false;        // a symbolic link whose target is `data`
    bool encrypted = false;   // flagged as encrypted (its bytes stay as they are)
    // Set: the packed bytes as they are, with this size declared as the unpacked one (a
    // member that claims to be small); `data` then only gives the CRC.
    std::string packed{};
    int64_t declared = -1;
};

namespace archives_detail {

inline void put16(std::string& out, uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

inline void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline std::string raw_deflate(const std::string& data)
{
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    std::string out(libdeflate_deflate_compress_bound(c, data.size()), '\0');
    out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

inline uint32_t crc32(const std::string& data)
{
    return libdeflate_crc32(0, data.data(), data.size());
}

// CRC-16 as LHA files carry it (polynomial 0xA001, reflected, starting at 0).
inline uint16_t crc16(const std::string& data)
{
    uint16_t crc = 0;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        }
    }
    return crc;
}

}   // namespace archives_detail

// A ZIP file of `members`, in their order, made on a Unix system (so a link is a link).
inline std::string zip_file(const std::vector<ZipMember>& members)
{
    using namespace archives_detail;
    std::string out, directory;
    for (const ZipMember& m : members) {
        const std::string packed = !m.packed.empty()      ? m.packed
                                   : m.deflate && !m.link ? raw_deflate(m.data)
                                                          : m.data;
        const uint16_t method = m.deflate && !m.link ? 8 : 0;
        const uint16_t flags = m.encrypted ? 1 : 0;
        const uint32_t size = m.declared >= 0 ? uint32_t(m.declared) : uint32_t(m.data.size());
        const uint32_t crc = crc32(m.data);
        const auto offset = uint32_t(out.size());
        // The fields the local header and the central directory share, from "version needed".
        std::string common;
        put16(common, 20);
        put16(common, flags);
        put16(common, method);
        put16(common, 0);      // time
        put16(common, 0x21);   // date: 1980-01-01
        put32(common, crc);
        put32(common, uint32_t(packed.size()));
        put32(common, size);
        put16(common, uint16_t(m.name.size()));
        put16(common, 0);   // extra field
        put32(out, 0x04034b50);
        out += common + m.name + packed;

        put32(directory, 0x02014b50);
        put16(directory, 3 << 8 | 20);   // made by Unix
        directory += common;
        put16(directory, 0);   // comment
        put16(directory, 0);   // disk
        put16(directory, 0);   // internal attributes
        put32(directory, uint32_t(m.link ? 0120777 : 0100644) << 16);
        put32(directory, offset);
        directory += m.name;
    }
    const auto directory_at = uint32_t(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, uint16_t(members.size()));
    put16(out, uint16_t(members.size()));
    put32(out, uint32_t(directory.size()));
    put32(out, directory_at);
    put16(out, 0);
    return out;
}

// A raw deflate stream that unpacks to about `size` zero bytes, in some 13 bits for every 258:
// one literal 0 and then copies of 258 bytes from one byte back, in a block of fixed codes.
inline std::string zeros_deflated(uint64_t size)
{
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t value, int n) {
        bits |= value << count;
        count += n;
        while (count >= 8) {
            out += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    // Huffman codes go out from their highest bit.
    auto code = [&](uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            put((value >> i) & 1, 1);
        }
    };
    put(1, 1);       // the last block
    put(1, 2);       // fixed codes
    code(0x30, 8);   // literal 0
    for (uint64_t done = 1; done + 258 <= size; done += 258) {
        code(0xC5, 8);   // length 258
        code(0, 5);      // distance 1
    }
    code(0, 7);   // end of block
    put(0, 7);
    return out;
}

struct LhaMember {
    std::string name;
    std::string data;
};

// An LHA file of stored members (method -lh0-, level 0 headers).
inline std::string lha_file(const std::vector<LhaMember>& members)
{
    using namespace archives_detail;
    std::string out;
    for (const LhaMember& m : members) {
        std::string header = "-lh0-";
        put32(header, uint32_t(m.data.size()));   // packed
        put32(header, uint32_t(m.data.size()));   // original
        put32(header, 0x00210000);                // DOS time and date: 1980-01-01
        header += char(0x20);                     // attribute: archive
        header += char(0);                        // header level
        header += char(m.name.size());
        header += m.name;
        put16(header, crc16(m.data));
        unsigned sum = 0;
        for (unsigned char c : header) {
            sum += c;
        }
        out += char(header.size());
        out += char(sum & 0xFF);
        out += header + m.data;
    }
    out += '\0';
    return out;
}

// A tar file in the form before "ustar": nothing in a header marks it as tar but its
// checksum (the sum of the header's bytes, the checksum field read as blanks).
inline std::string v7_tar_file(const std::vector<LhaMember>& members)
{
    std::string out;
    const auto octal = [](std::string& header, size_t at, size_t width, uint64_t value) {
        for (size_t i = width - 1; i-- > 0; value /= 8) {   // digits, then a NUL
            header[at + i] = char('0' + value % 8);
        }
    };
    for (const LhaMember& m : members) {
        std::string header(512, '\0');
        header.replace(0, m.name.size(), m.name);
        octal(header, 100, 8, 0644);
        octal(header, 124, 12, m.data.size());
        header.replace(148, 8, 8, ' ');
        unsigned sum = 0;
        for (unsigned char c : header) {
            sum += c;
        }
        octal(header, 148, 7, sum);
        out += header + m.data + std::string((512 - m.data.size() % 512) % 512, '\0');
    }
    return out + std::string(1024, '\0');
}

}   // namespace klarven::support
