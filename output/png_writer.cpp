// The framebuffer as an indexed PNG with the current palette, in the picture shape asked for.
//
// The file is put together here chunk by chunk; libdeflate compresses the picture data in one
// call, which costs well under half of what a streaming zlib encoder takes for the same frame
// and gives slightly smaller files.
#include "output/png_writer.h"

#include <libdeflate.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "device/graphics.h"
#include "device/picture.h"
#include "state/version.h"

namespace klarven {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr const char kSoftwareKey[] = "Software";
// Level 6 gives files no larger than zlib's default level at about 60 % of its time on real
// pictures; levels 8 and up take three times as long and more for 7-10 % smaller files.
constexpr int kCompressionLevel = 6;
// Every row is its filter byte (0: none; indexed pictures compress best unfiltered) and its
// pixels.

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

uint32_t get32(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// Appends a chunk: length, type, data, and the CRC of type and data.
void put_chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size)
{
    put32(out, uint32_t(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put32(out, uint32_t(libdeflate_crc32(0, out.data() + start, size + 4)));
}

// libdeflate's memory comes through operator new, so that a compressor that cannot be had ends
// the program as every other failed allocation does ("out of memory", 97) once the program has
// armed that way out; without it (in a test), it is null as from malloc.
void* deflate_alloc(size_t size)
{
    return ::operator new(size, std::nothrow);
}

void deflate_free(void* p)
{
    ::operator delete(p);
}

// One compressor for the run, made on first use: making one costs more than a frame.
libdeflate_compressor* compressor()
{
    struct Owner {
        libdeflate_compressor* c = nullptr;
        Owner()
        {
            libdeflate_set_memory_allocator(deflate_alloc, deflate_free);
            c = libdeflate_alloc_compressor(kCompressionLevel);
        }
        ~Owner() { libdeflate_free_compressor(c); }
    };
    static Owner owner;
    return owner.c;
}

// The PNG file of `raw` (rows of `height`, each a filter byte and its pixels): colour type 3
// (indexed, `palette` its colours) or 2 (true colour, no palette), `software` in its "Software"
// chunk.
bool assemble(std::vector<uint8_t>& out, std::string& error, int width, int height, int depth,
              int colour_type, const std::vector<uint8_t>& palette, const std::vector<uint8_t>& raw,
              const std::string& software)
{
    out.clear();
    libdeflate_compressor* zlib = compressor();
    if (zlib == nullptr) {
        error = "no memory for the PNG compressor";
        return false;
    }
    out.assign(kSignature, kSignature + sizeof kSignature);

    uint8_t header[13] = {};
    header[0] = uint8_t(width >> 24);
    header[1] = uint8_t(width >> 16);
    header[2] = uint8_t(width >> 8);
    header[3] = uint8_t(width);
    header[4] = uint8_t(height >> 24);
    header[5] = uint8_t(height >> 16);
    header[6] = uint8_t(height >> 8);
    header[7] = uint8_t(height);
    header[8] = uint8_t(depth);         // bits per sample
    header[9] = uint8_t(colour_type);   // compression, filter and interlace methods stay 0
    put_chunk(out, "IHDR", header, sizeof header);
    if (!palette.empty()) {
        put_chunk(out, "PLTE", palette.data(), palette.size());
    }

    // Keyword, NUL, text: marks the file as one this program wrote.
    const std::string text = std::string(kSoftwareKey, sizeof kSoftwareKey) + software;
    put_chunk(out, "tEXt", reinterpret_cast<const uint8_t*>(text.data()), text.size());

    // Room for the worst case, of which a picture uses little: left uninitialised, so that the
    // pages it does not use are never touched.
    static std::unique_ptr<uint8_t[]> packed;
    static size_t packed_room = 0;
    if (const size_t bound = libdeflate_zlib_compress_bound(zlib, raw.size());
        bound > packed_room) {
        packed.reset(new uint8_t[bound]);
        packed_room = bound;
    }
    const size_t size =
        libdeflate_zlib_compress(zlib, raw.data(), raw.size(), packed.get(), packed_room);
    if (size == 0) {
        out.clear();
        error = "cannot compress the picture";
        return false;
    }
    put_chunk(out, "IDAT", packed.get(), size);
    put_chunk(out, "IEND", nullptr, 0);
    return true;
}

// The palette of `picture` for the framebuffer's colours, three bytes an entry.
std::vector<uint8_t> palette_bytes(const Picture& picture)
{
    Rgb colours[kMixedColours];
    picture.palette(framebuffer().palette, colours);
    std::vector<uint8_t> palette(static_cast<size_t>(picture.colours()) * 3);
    for (size_t i = 0; i < static_cast<size_t>(picture.colours()); ++i) {
        palette[3 * i] = colours[i].r;
        palette[3 * i + 1] = colours[i].g;
        palette[3 * i + 2] = colours[i].b;
    }
    return palette;
}

bool encode(std::vector<uint8_t>& out, std::string& error, const PictureShape& shape,
            const std::string& software)
{
    const Framebuffer& fb = framebuffer();
    const Picture picture(shape);
    const int width = picture.width();
    const int height = picture.height();
    // 16 colours: two pixels a byte, high nibble first; more: a byte each.
    const bool nibbles = picture.colours() <= 16;
    const size_t row_size =
        1 + (nibbles ? static_cast<size_t>(width) / 2 : static_cast<size_t>(width));
    static std::vector<uint8_t> raw, line;
    raw.resize(row_size * static_cast<size_t>(height));
    line.resize(static_cast<size_t>(width));
    uint8_t* row = raw.data();
    for (int y = 0; y < height; ++y, row += row_size) {
        if (y > 0 && picture.repeats_row_above(y)) {
            std::memcpy(row, row - row_size, row_size);
            continue;
        }
        row[0] = 0;
        if (!nibbles) {
            picture.render(fb, y, 1, 0, kScreenWidth, row + 1, row_size);
            continue;
        }
        picture.render(fb, y, 1, 0, kScreenWidth, line.data(), line.size());
        // Counted in size_t, so that the compiler packs many pixels at a time.
        const uint8_t* pixels = line.data();
        for (size_t i = 0; i + 1 < row_size; ++i) {
            row[1 + i] = uint8_t(pixels[2 * i] << 4 | pixels[2 * i + 1]);
        }
    }
    return assemble(out, error, width, height, nibbles ? 4 : 8, 3, palette_bytes(picture), raw,
                    software);
}

}   // namespace

std::string png_software()
{
    return kProgramMark;
}

bool encode_png(std::vector<uint8_t>& out, std::string& error, const PictureShape& shape,
                const std::string& software)
{
    return encode(out, error, shape, software);
}

bool encode_thumbnail(std::vector<uint8_t>& out, std::string& error, const std::string& software)
{
    const Picture picture(PictureShape{1, true});
    const std::vector<uint8_t> palette = palette_bytes(picture);
    constexpr size_t kRow = 1 + 3 * kThumbnailWidth;
    std::vector<uint8_t> raw(kRow * kThumbnailHeight);
    std::vector<uint8_t> pair(2 * kScreenWidth);
    for (int y = 0; y < kThumbnailHeight; ++y) {
        picture.render(framebuffer(), 2 * y, 2, 0, kScreenWidth, pair.data(), kScreenWidth);
        uint8_t* row = raw.data() + kRow * static_cast<size_t>(y);
        row[0] = 0;
        for (size_t x = 0; x < kThumbnailWidth; ++x) {
            const uint8_t corners[4] = {pair[2 * x], pair[2 * x + 1], pair[kScreenWidth + 2 * x],
                                        pair[kScreenWidth + 2 * x + 1]};
            for (size_t c = 0; c < 3; ++c) {
                unsigned sum = 2;   // rounds the mean of the four to the nearest
                for (uint8_t index : corners) {
                    sum += palette[3 * index + c];
                }
                row[1 + 3 * x + c] = uint8_t(sum / 4);
            }
        }
    }
    return assemble(out, error, kThumbnailWidth, kThumbnailHeight, 8, 2, {}, raw, software);
}

bool write_png(const char* path, std::string& error, const PictureShape& shape)
{
    std::vector<uint8_t> data;
    if (!encode(data, error, shape, png_software())) {
        return false;
    }
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = std::string(path) + ": cannot write the file";
        return false;
    }
    return true;
}

std::string read_png_software(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "";
    }
    std::string found = read_png_software(fd);
    ::close(fd);
    return found;
}

std::string read_png_software(int fd)
{
    const int own = ::dup(fd);
    std::FILE* f = own >= 0 ? ::fdopen(own, "rb") : nullptr;
    if (f == nullptr) {
        if (own >= 0) {
            ::close(own);
        }
        return "";
    }
    std::rewind(f);
    const std::string key(kSoftwareKey, sizeof kSoftwareKey);   // with its NUL
    std::string found;
    uint8_t head[8];
    bool png = std::fread(head, 1, 8, f) == 8 && std::memcmp(head, kSignature, 8) == 0;
    // The marker is written before the picture data; a few dozen chunks is more than any file
    // of ours has before it.
    for (int chunks = 0; png && found.empty() && chunks < 64; ++chunks) {
        if (std::fread(head, 1, 8, f) != 8) {
            break;
        }
        const uint32_t size = get32(head);
        const char* type = reinterpret_cast<const char*>(head + 4);
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        if (std::memcmp(type, "tEXt", 4) != 0 || size < key.size() || size > 1024) {
            png = std::fseek(f, long(size) + 4, SEEK_CUR) == 0;
            continue;
        }
        // Type, data and CRC, so the CRC can be checked over the first two.
        uint8_t chunk[4 + 1024 + 4];
        std::memcpy(chunk, type, 4);
        if (std::fread(chunk + 4, 1, size + 4, f) != size + 4) {
            break;
        }
        const char* data = reinterpret_cast<const char*>(chunk + 4);
        if (libdeflate_crc32(0, chunk, size + 4) == get32(chunk + 4 + size) &&
            key.compare(0, key.size(), data, key.size()) == 0) {
            found.assign(data + key.size(), size - key.size());
        }
    }
    std::fclose(f);
    return found;
}

bool png_has_klarven_marker(int fd)
{
    return read_png_software(fd).rfind("KLARVEN ", 0) == 0;
}

}   // namespace klarven
