// A fixture that puts every state record back to its start value and brings up only what a
// test needs: the headless graphics device (no window), the console into memory and a keyboard
// fed by the test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

#include "app/driver.h"
#include "app/screens.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "decode/listing.h"
#include "device/graphics.h"
#include "device/presenter.h"
#include "play/play.h"
#include "render/draw_state.h"
#include "state/driver_state.h"
#include "state/options.h"
#include "state/text_window.h"
#include "stream/command_state.h"
#include "stream/input.h"
#include "stream/reader.h"
#include "tests/support/corpus.h"

// Skips the test, with the one line that names the corpus setting, when there is no corpus.
#define KLARVEN_SKIP_WITHOUT_CORPUS()                                                              \
    if (::klarven::support::corpus_dir().empty())                                                  \
    GTEST_SKIP() << ::klarven::support::no_corpus_line()

namespace klarven::test {

using klarven::reset_all_state;

// `width` MegaNum digits of `value` (base 36, the most significant first).
inline std::string mn(int value, int width = 2)
{
    std::string digits(static_cast<size_t>(width), '0');
    for (int i = width - 1; i >= 0; --i) {
        const int d = value % 36;
        digits[static_cast<size_t>(i)] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
        value /= 36;
    }
    return digits;
}

// Opens the headless device as graphics start-up does for a file: the device at its start
// values, and the text window at (1, 1) - (639, 349) with 8 x 8 cells and the cursor at (0, 0).
inline void open_headless_graphics()
{
    set_presenter(nullptr);
    GET_GRAPHIC();
}

// Runs the bytes as the driver's loop runs a file, from a fresh device, under `profile`.
inline void draw_screen(const std::string& bytes, Profile profile)
{
    opt.profile = profile;
    open_headless_graphics();
    ripfile.open_memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    while (!ripfile.at_end()) {
        if (get_command() != 0) {
            draw_command();
        }
    }
}

// Everything the device is set to besides its pixels and palette, read in one piece: a test
// compares it with what it expects in one line, and a failure prints every field.
struct DeviceSettings {
    int color = 0;
    linesettingstype line{};
    fillsettingstype fill{};
    std::array<char, 8> fill_rows{};   // the user fill pattern
    textsettingstype text{};
    viewporttype view{};
    int x = 0, y = 0;   // the current position, in the viewport

    bool operator==(const DeviceSettings& o) const
    {
        const auto tie = [](const DeviceSettings& d) {
            return std::tie(d.color, d.line.linestyle, d.line.upattern, d.line.thickness,
                            d.fill.pattern, d.fill.color, d.fill_rows, d.text.font,
                            d.text.direction, d.text.charsize, d.text.horiz, d.text.vert,
                            d.view.left, d.view.top, d.view.right, d.view.bottom, d.view.clip, d.x,
                            d.y);
        };
        return tie(*this) == tie(o);
    }
};

inline DeviceSettings device_settings()
{
    DeviceSettings d;
    d.color = getcolor();
    getlinesettings(&d.line);
    getfillsettings(&d.fill);
    getfillpattern(d.fill_rows.data());
    gettextsettings(&d.text);
    getviewsettings(&d.view);
    d.x = getx();
    d.y = gety();
    return d;
}

// How GoogleTest shows the settings in a failure.
inline void PrintTo(const DeviceSettings& d, std::ostream* os)
{
    *os << "{color " << d.color << ", line " << d.line.linestyle << "/" << d.line.upattern << "/"
        << d.line.thickness << ", fill " << d.fill.pattern << "/" << d.fill.color << " rows";
    for (const char row : d.fill_rows) {
        *os << ' ' << int(static_cast<uint8_t>(row));
    }
    *os << ", text " << d.text.font << "/" << d.text.direction << "/" << d.text.charsize
        << " justify " << d.text.horiz << "," << d.text.vert << ", view " << d.view.left << ","
        << d.view.top << "-" << d.view.right << "," << d.view.bottom << " clip " << d.view.clip
        << ", at " << d.x << "," << d.y << "}";
}

class KlarvenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        console_init(ConsoleMode::Memory);
        console_capture().clear();
        keyboard_use_queue_only(true);
        keyboard_clear();
    }
    void TearDown() override
    {
        closegraph();
        reset_all_state();
    }
};

// A KlarvenTest with the graphics device open.
class GraphicsTest : public KlarvenTest {
protected:
    void SetUp() override
    {
        KlarvenTest::SetUp();
        open_headless_graphics();
    }
    static int pixel(int x, int y) { return framebuffer().pixels[y][x]; }
};

}   // namespace klarven::test
