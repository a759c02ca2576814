// Messages on standard error: one line each, "klarven: " and the text. Names in the text must
// have gone through printable() (device/printable.h).
#pragma once

#include <string>

namespace klarven {

// Writes "klarven: TEXT\n" to standard error, after the console's buffered output, so the two
// appear in the order they were written.
void message(const std::string& text);

// Whether a message could not be written (standard error full or broken).
bool message_failed();

} // namespace klarven
