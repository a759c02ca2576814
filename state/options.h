// The option flags of a run. Set by the command line and by keys (app/); read by the listings
// (decode/, bbs/), which also switch DISPLAY_COMMAND off. The flag words hold ON/OFF or YES/NO.
// `profile` chooses the command set and drawing rules; only the command line sets it.
#pragma once

#include <cstdint>

namespace klarven {

constexpr int16_t ON = 1;
constexpr int16_t OFF = 0;
constexpr int16_t YES = 1;
constexpr int16_t NO = 0;

// The rules a run follows: KLARVEN's own (the default), or the extended command set and the
// classic terminal's drawing rules of the format's 1.54 edition.
enum class Profile : uint8_t { Default, Extended };

struct Options {
    int16_t DELAY_MODE = OFF;
    uint16_t DELAY = 0;   // milliseconds
    int16_t STEP_MODE = OFF;
    int16_t DISPLAY_COMMAND = OFF;
    int16_t COMMAND_ONLY = OFF;
    int16_t OUT_TO_FILE = OFF;
    int16_t EGAVGA_MODE = OFF;
    int16_t SKIP = NO;
    int16_t PNG_EXPORT = OFF;    // "/png": draw on the framebuffer alone and write a PNG
    int16_t GIF_EXPORT = OFF;    // "/gif": the same, and write the drawing as an animated GIF
    int16_t JSON_OUTPUT = OFF;   // "/json": the same, and describe every file as JSON
    int16_t GIF_LOOP = OFF;      // "/loop": the GIF plays again and again
    int16_t SCALE = 1;           // "/scale n": exported pictures n times as large (1 to 8)
    int16_t ASPECT = OFF;        // "/aspect": exported pictures at 4:3
    uint32_t LINE_SPEED = 0;     // "/b n": bits per second the drawing is paced at; 0 none
    Profile profile = Profile::Default;   // "/x": Extended
    // PNG or GIF export, or JSON descriptions: files drawn on the framebuffer alone, with no
    // window, key, wait or status box, and a line per picture written (or a JSON line per
    // file) instead of a banner per file.
    bool exporting() const
    {
        return (PNG_EXPORT != OFF || GIF_EXPORT != OFF || JSON_OUTPUT != OFF) &&
               COMMAND_ONLY == OFF;
    }
    void reset() { *this = Options{}; }
};
extern Options opt;

inline int16_t toggle(int16_t flag)
{
    return flag == ON ? OFF : ON;
}

}   // namespace klarven
