// What a file drawn headless leaves behind: its last picture as a PNG, its drawing as a GIF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/picture.h"

namespace klarven {

// The picture shape the options ask for (/scale, /aspect).
PictureShape export_shape();
// The screen has just been opened for a file: with /gif the recording of its drawing starts,
// frames taken as the serial line brings the file in (at /b's speed, or the default one).
void begin_recording();
// The file has been drawn: the GIF of its drawing, and the recording ends. False, with
// `error` set, when the recording could not be made.
bool finish_recording(std::vector<uint8_t>& gif, std::string& error);

}   // namespace klarven
