// Writes the framebuffer as a 640 x 350, 4-bit indexed PNG with its current 16-colour palette.
// Every file carries a "Software" text chunk naming this program and its version.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace klarven {

// False, with `error` set, when the file cannot be written. `aspect_4_3` adds a pHYs chunk that
// asks viewers to show the picture at 4:3, as the screen was.
bool write_png(const char* path, std::string& error, bool aspect_4_3 = false);
// The same PNG into memory (tests, benchmarks).
bool encode_png(std::vector<uint8_t>& out, std::string& error, bool aspect_4_3 = false);

// The text of the "Software" chunk of every PNG written: "KLARVEN <version>".
std::string png_software();
// The text of the "Software" chunk of the PNG file at `path`, or "" when it has none or is no
// PNG (only the chunks before the picture data are read).
std::string read_png_software(const char* path);
// The same for the open file `fd`, read from its start.
std::string read_png_software(int fd);

} // namespace klarven
