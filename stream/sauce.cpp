/*
 * Looks for a SAUCE record at the end of a byte buffer and fills a SauceRecord from it.
 * sauce_parse tries the very end first, then steps back over stray bytes one at a time, and
 * parse_at_end does the whole check at each position. The output is written only after the
 * signature and the comment block have both passed, so a failed parse leaves it as it was.
 */
#include "stream/sauce.h"

#include <cstring>

namespace klarven {

namespace {

constexpr size_t kTitleAt = 7;
constexpr size_t kTitleLen = 35;
constexpr size_t kAuthorAt = 42;
constexpr size_t kAuthorLen = 20;
constexpr size_t kGroupAt = 62;
constexpr size_t kGroupLen = 20;
constexpr size_t kDateAt = 82;
constexpr size_t kDateLen = 8;
constexpr size_t kDataTypeAt = 94;
constexpr size_t kFileTypeAt = 95;
constexpr size_t kCommentsAt = 104;
constexpr size_t kCommentId = 5;   // "COMNT"
constexpr uint8_t kEndOfFile = 0x1A;

// A fixed-width text field without its padding.
std::string field(const uint8_t* record, size_t at, size_t len)
{
    // Trimmed from the right only: leading and inner spaces stay, and a field of nothing but
    // padding gives an empty string.
    size_t n = len;
    while (n > 0 && (record[at + n - 1] == ' ' || record[at + n - 1] == 0)) {
        --n;
    }
    return std::string(reinterpret_cast<const char*>(record + at), n);
}

bool is_stray(uint8_t byte)
{
    return byte == '\r' || byte == '\n' || byte == 0 || byte == kEndOfFile;
}

bool parse_at_end(const uint8_t* data, size_t size, SauceRecord& out)
{
    if (size < kSauceRecordSize) {
        return false;
    }
    const uint8_t* record = data + size - kSauceRecordSize;
    if (std::memcmp(record, "SAUCE00", 7) != 0) {
        return false;
    }
    size_t start = size - kSauceRecordSize;
    const int count = record[kCommentsAt];
    if (count > 0) {
        const size_t block = kCommentId + kSauceCommentLine * static_cast<size_t>(count);
        // The size test must come first, or the pointer could fall before the buffer: a count of 2
        // needs 5 + 2 * 64 = 133 bytes ahead of the record.
        if (block > start || std::memcmp(data + start - block, "COMNT", kCommentId) != 0) {
            return false;
        }
        start -= block;
    }
    out.comments.clear();
    for (int i = 0; i < count; ++i) {
        const size_t line = start + kCommentId + kSauceCommentLine * static_cast<size_t>(i);
        out.comments.push_back(field(data, line, kSauceCommentLine));
    }
    // Only one 1Ah is dropped; another before it counts as screen data.
    if (start > 0 && data[start - 1] == kEndOfFile) {
        --start;
    }
    out.title = field(record, kTitleAt, kTitleLen);
    out.author = field(record, kAuthorAt, kAuthorLen);
    out.group = field(record, kGroupAt, kGroupLen);
    out.date = field(record, kDateAt, kDateLen);
    out.data_type = record[kDataTypeAt];
    out.file_type = record[kFileTypeAt];
    out.data_size = start;
    return true;
}

}   // namespace

bool sauce_parse(const uint8_t* data, size_t size, SauceRecord& out)
{
    if (data == nullptr) {
        return false;
    }
    for (size_t stray = 0; stray <= kSauceTrailingBytes && stray <= size; ++stray) {
        // Earlier rounds have checked the bytes nearer the end, so one new byte is tested per
        // round.
        if (stray > 0 && !is_stray(data[size - stray])) {
            return false;
        }
        if (parse_at_end(data, size - stray, out)) {
            return true;
        }
    }
    return false;
}

}   // namespace klarven
