// Writes the framebuffer as a 640 x 350, 4-bit indexed PNG with its current 16-colour palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace klarven {

// False, with `error` set, when the file cannot be written.
bool write_png(const char* path, std::string& error);
// The same PNG into memory (tests, benchmarks).
bool encode_png(std::vector<uint8_t>& out, std::string& error);
// The same with a pHYs chunk that asks viewers to show the picture at 4:3, as the screen was.
bool write_png(const char* path, std::string& error, bool aspect_4_3);
bool encode_png(std::vector<uint8_t>& out, std::string& error, bool aspect_4_3);

// Reads a 640 x 350 indexed PNG with at most 16 colours (the golden pictures of the tests) into
// colour indexes, row by row. False, with `error` set, for any other file.
bool read_png_indexes(const char* path, std::vector<uint8_t>& indexes, std::string& error);

} // namespace klarven
