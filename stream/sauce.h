// Trailing SAUCE records: the 128-byte metadata block that many screen files carry after their
// picture, optionally preceded by a comment block and by the end-of-file byte 1Ah.
//
// Layout of the record (offsets from its first byte): "SAUCE" 0, version "00" 5, title 7 (35),
// author 42 (20), group 62 (20), date 82 (8), file size 90 (4, little-endian), data type 94,
// file type 95, tinfo1-4 96 (2 each), comment count 104, flags 105, tinfo string 106 (22).
// The comment block, when the count is not 0, sits right before the record: "COMNT" and then
// 64 bytes per comment line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace klarven {

constexpr size_t kSauceRecordSize = 128;
constexpr size_t kSauceCommentLine = 64;
// Stray bytes (CR, LF, NUL, 1Ah) that archives leave after the record, and still a record.
constexpr size_t kSauceTrailingBytes = 4;

// The text fields hold the bytes as stored, trailing spaces and NULs removed: code page 437 in
// principle, anything at all in practice. sauce_text() (console/printable.h) makes one text to
// show.
struct SauceRecord {
    std::string title;
    std::string author;
    std::string group;
    std::string date;   // "CCYYMMDD" as stored
    uint8_t data_type = 0;
    uint8_t file_type = 0;
    std::vector<std::string> comments;   // the lines of the comment block before the record
    size_t data_size = 0;   // bytes before the 1Ah / comment block / record: the screen itself
};

// True when `data` ends with a well-formed SAUCE record ("SAUCE00" at the start of the last
// 128 bytes, and a comment block that fits and begins with "COMNT" when the count asks for
// one), or with one followed by up to kSauceTrailingBytes stray bytes; `out` then describes
// it. False for anything that only resembles a record.
bool sauce_parse(const uint8_t* data, size_t size, SauceRecord& out);

// Cutting a record off an input: sauce_cut (stream/input.h).

}   // namespace klarven
