// Whole-file runs without a window or a terminal, shared by the fuzz targets, the robustness
// tests and the benchmarks: a screen file drawn on the headless device (every renderer, then the
// end-of-file status box), a screen file listed as "/of" does (console and echo file both in
// memory), and an icon file loaded and drawn.
//
// The command loop is the driver's, minus the keyboard and the pacing, so what is exercised is
// exactly what a user's file reaches. Keys come from the test's queue only; it is left empty, so
// any wait for a key inside a listing returns at once instead of blocking.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/driver.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "decode/listing.h"
#include "device/graphics.h"
#include "device/presenter.h"
#include "play/play.h"
#include "render/draw_state.h"
#include "render/render.h"
#include "state/driver_state.h"
#include "state/options.h"
#include "state/text_window.h"
#include "stream/command_state.h"
#include "stream/input.h"
#include "stream/reader.h"
#include "stream/sauce.h"

namespace klarven::harness {

// Every state record back to its start value, as when the program starts.
using klarven::reset_all_state;

// Console into memory, keys only from the (empty) test queue, no presenter.
inline void quiet_console()
{
    console_init(ConsoleMode::Memory);
    console_capture().clear();
    keyboard_use_queue_only(true);
    keyboard_clear();
    set_presenter(nullptr);
}

// Two MegaNum digits for 0..1295.
inline std::string mega2(unsigned value)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    value %= 36 * 36;
    return {digits[value / 36], digits[value % 36]};
}

// The end-of-file status box as the driver shows it, without its 1.2-second wait.
inline void draw_status_box(const char* name, uint32_t size)
{
    drv.match_name = name;
    drv.match_size = size;
    if (klarven::draw_status_box()) {
        hide_status_box();
    }
}

// Opens the input as the driver does: a trailing SAUCE record is not part of the screen.
inline void open_input(const uint8_t* data, size_t size)
{
    ripfile.open_memory(data, size);
    SauceRecord sauce;
    sauce_cut(ripfile, sauce);
}

// Draws a whole screen file in graphics mode, with the bottom line when DISPLAY_COMMAND is on,
// and, unless told not to, shows the status box (as "/png" does not); leaves the picture in the
// framebuffer and the device closed. The graphics screen opens as for every file drawn.
inline void draw_screen(const uint8_t* data, size_t size, const char* name = "SCREEN.RIP",
                        bool status_box = true)
{
    open_input(data, size);
    GET_GRAPHIC();
    while (!ripfile.at_end()) {
        if (get_command() == 0) {
            continue;
        }
        if (opt.DISPLAY_COMMAND) {
            show_bottom_line();
        }
        draw_command();
    }
    if (status_box) {
        draw_status_box(name, static_cast<uint32_t>(size));
    }
    closegraph();
    ripfile.close();
}

// Lists a whole screen file as "/of" does, console and echo file in memory. Returns the bytes the
// echo file received; the console's bytes stay in console_capture().
inline size_t list_screen(const uint8_t* data, size_t size, const char* name = "SCREEN.RIP")
{
    opt.COMMAND_ONLY = ON;
    opt.OUT_TO_FILE = ON;
    drv.file = name;
    drv.match_name = name;
    drv.match_size = static_cast<uint32_t>(size);
    listing.outfile.open_memory();
    open_input(data, size);
    while (!ripfile.at_end()) {
        if (get_command() == 0) {
            continue;
        }
        list_command();
    }
    ripfile.close();
    const size_t written = listing.outfile.memory().size();
    listing.outfile.close();
    return written;
}

// Opens the headless device as graphics start-up does, without touching the text window.
inline void open_device()
{
    set_presenter(nullptr);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    setgraphmode(EGAHI);
}

// Loads icon file `name` from `directory` as a screen file's RIP_LOAD_ICON does, drawn at (x, y)
// with put mode `mode`; the device must be open. The block stays in the clipboard.
inline void load_icon(const char* directory, const char* name, unsigned x, unsigned y,
                      unsigned mode)
{
    set_icon_directory(directory);
    put_command(("1I" + mega2(x) + mega2(y) + mega2(mode) + "000" + name).c_str());
    process_rip_command();
}

// An icon file run: `data` written as FUZZ.ICN into `directory`, loaded and drawn, pasted again
// from the clipboard, then a screen area around it captured and pasted. The last three bytes
// also choose the place (on and a little past the screen edges) and the put mode (and one past
// the last), so the block the file made goes through every image path.
inline void icon_run(const char* directory, const uint8_t* data, size_t size)
{
    const std::string path = std::string(directory) + "/FUZZ.ICN";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return;
    }
    if (size > 0) {
        std::fwrite(data, 1, size, f);
    }
    std::fclose(f);

    const uint8_t a = size > 0 ? data[size - 1] : 0;
    const uint8_t b = size > 1 ? data[size - 2] : 0;
    const uint8_t c = size > 2 ? data[size - 3] : 0;
    const unsigned x = (a * 5u) % 700u;
    const unsigned y = (b * 3u) % 400u;
    const unsigned mode = c % 6u;

    open_device();
    load_icon(directory, "FUZZ.ICN", x, y, mode);
    put_command(("1P" + mega2(639 - x % 640) + mega2(y / 2) + mega2((mode + 1) % 5) + "0").c_str());
    process_rip_command();
    put_command(("1C" + mega2(x) + mega2(y) + mega2(x + 40) + mega2(y + 30) + "0").c_str());
    process_rip_command();
    put_command(("1P" + mega2(y) + mega2(x / 2) + "000").c_str());
    process_rip_command();
    closegraph();
}

}   // namespace klarven::harness
