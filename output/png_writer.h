// Writes the framebuffer as an indexed PNG with its current palette: 640 x 350 with 4 bits a
// pixel as it is, larger by whole pixels at a larger scale, and at 4:3 with the 256 colours of
// device/picture.h and 8 bits a pixel. Every file carries a "Software" text chunk naming this
// program and its version.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/picture.h"
#include "files/output_file.h"

namespace klarven {

// The text of the "Software" chunk of every PNG written by default: "KLARVEN <version>".
std::string png_software();

// False, with `error` set, when the file cannot be written.
bool write_png(const char* path, std::string& error, const PictureShape& shape = {});
// The same PNG into memory, with `software` as the text of its "Software" chunk (a text that
// begins "KLARVEN ").
bool encode_png(std::vector<uint8_t>& out, std::string& error, const PictureShape& shape = {},
                const std::string& software = png_software());

// A thumbnail of the framebuffer: the picture at 4:3, kThumbnailWidth x kThumbnailHeight,
// every pixel the mean colour of a 2 x 2 block of the 640 x 480 picture, in true colour.
constexpr int kThumbnailWidth = 320;
constexpr int kThumbnailHeight = 240;
bool encode_thumbnail(std::vector<uint8_t>& out, std::string& error, const std::string& software);

// The text of the "Software" chunk of the PNG file at `path`, or "" when it has none or is no
// PNG (only the chunks before the picture data are read).
std::string read_png_software(const char* path);
// The same for the open file `fd`, read from its start.
std::string read_png_software(int fd);

// Whether the PNG at `fd` has a "Software" text chunk beginning "KLARVEN " (every picture
// the PNG writer makes has one).
bool png_has_klarven_marker(int fd);
// PNG pictures as output files: marked, one per target and run.
inline constexpr OutputKind kPngOutput{png_has_klarven_marker, true};

}   // namespace klarven
