// MegaNum parameters (base-36 digits at fixed positions of the command) and 16-bit decimals.
#pragma once

#include <cstdint>

namespace klarven {

// '0'..'9' -> 0..9, 'A'..'Z' -> 10..35, every other byte -> 0.
int16_t meg_convert(int16_t c);

// The MegaNum of `width` digits (1 to 4) at `position` of cmd.command; 99 for any other width.
// Digits outside the command buffer count as 0. Width 4 keeps the low 16 bits (signed).
int16_t mega(int16_t position, int16_t width);

// Decimal value of a text: leading white space, an optional sign, digits; low 16 bits, signed.
int16_t decimal16(const char* text);

}   // namespace klarven
