// Icon files for the button code: the same lookup RIP_LOAD_ICON uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace klarven {

// Reads the icon `given` (".icn" appended when the name holds no '.') from the icon directory
// into `block`; false when it is not a plain file name there or cannot be opened.
bool read_icon_file(const std::string& given, std::vector<uint8_t>& block);

}   // namespace klarven
