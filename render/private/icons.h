// Icon files for the button code and the file's usage record: the same lookup RIP_LOAD_ICON uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace klarven {

// Reads the icon `given` (".icn" appended when the name holds no '.') from the icon directory
// into `block`; false when it is not a plain file name there or cannot be opened.
bool read_icon_file(const std::string& given, std::vector<uint8_t>& block);
// Whether read_icon_file would find the icon `given`.
bool icon_file_exists(const std::string& given);
// The file name an icon name is looked up under: ".icn" appended when it holds no '.'.
std::string icon_file_name(const std::string& given);
// The icon name of the RIP_LOAD_ICON command in cmd.command: after the parameters and any '+'
// there, up to the next '+'.
std::string load_icon_name();
// The icon name of the RIP_BUTTON command in cmd.command: its text up to the first '<' or '>'.
std::string button_icon_name();
// Whether the button style in force makes a RIP_BUTTON an icon button.
bool button_is_icon_button();

}   // namespace klarven
