// The browser module's entry points: a screen file held in memory, drawn all at once or played
// as it would arrive over a serial line, a piece per animation frame; its listing; its pictures.
//
// A page cannot wait, so where the program's window sleeps until the line has brought the next
// command in, play_run() returns and is called again at the next frame with the clock's new
// time. What is drawn when is decided by the same serial line and the same pacing rules as the
// window's (stream/serial_line.h): a command is drawn once all its bytes are in, a text run
// a character at a time as each one comes in, short waits add up and a drawing far behind the
// line goes on from where it is.
//
// Every file starts from the program's start state, as a picture of a /png batch does, so a
// picture depends on its file alone. The module keeps one file at a time: opening another, or
// listing one, ends the one being played.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bbs/bbs.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/printable.h"
#include "device/graphics.h"
#include "device/picture.h"
#include "device/presenter.h"
#include "play/play.h"
#include "render/render.h"
#include "state/driver_state.h"
#include "state/file_usage.h"
#include "state/options.h"
#include "stream/command_state.h"
#include "stream/input.h"
#include "stream/reader.h"
#include "stream/sauce.h"
#include "stream/serial_line.h"

namespace klarven {

namespace {

// The folder of the module's in-memory file system that icon files are put into.
constexpr const char* kIconFolder = "/icons";

// What play_run() reports.
constexpr int kWaiting = 0;   // the line has not brought the next command in yet
constexpr int kMore = 1;      // the budget of commands is used up; there is more to draw now
constexpr int kDone = 2;      // the whole file is drawn

struct Session {
    bool playing = false;       // a file is open for drawing
    bool instant = false;       // drawn without waiting for the line
    bool pending = false;       // a command is read but not yet (wholly) drawn
    int text_done = 0;          // characters of a pending text run drawn so far
    uint64_t commands = 0;      // commands drawn so far
    uint64_t screen_size = 0;   // bytes of the screen: the file without its SAUCE record
    LinePacing pacing;
    SauceRecord sauce;
    bool has_sauce = false;
};
Session session;

// A listing being made: its text as a terminal receives it, taken by the caller a piece at a
// time, and where each command's entry starts in the piece.
struct ListingRun {
    bool open = false;
    std::string text;
    std::vector<uint32_t> starts;
    size_t total = 0;   // bytes of listing so far, the pieces taken included
    size_t limit = 0;   // bytes of listing at most
    bool cut = false;   // the listing stopped at its limit
};
ListingRun listing_run;

// The records back to the program's start state and `data` open as the input, its SAUCE
// record cut off, with the rules of the profile asked for.
void start_file(const uint8_t* data, size_t size, bool extended)
{
    if (graphics_open()) {
        closegraph();
    }
    session = Session{};
    listing_run = ListingRun{};
    serial_end();
    reset_file_state();
    opt.reset();
    drv.reset();
    usage.reset();
    opt.profile = extended ? Profile::Extended : Profile::Default;
    console_init(ConsoleMode::Discard);
    keyboard_use_queue_only(true);
    keyboard_clear();
    set_presenter(nullptr);
    set_icon_source(nullptr);
    set_further_icon_folders({});
    set_icon_directory(kIconFolder);
    ripfile.open_memory(data, size);
    session.has_sauce = sauce_cut(ripfile, session.sauce);
    session.screen_size = session.has_sauce ? session.sauce.data_size : size;
}

// The file is drawn: the input is closed, the picture stays.
int finish()
{
    ripfile.close();
    serial_end();
    session.playing = false;
    return kDone;
}

// Reads the next command and brings the line up to where it is drawn; false when the input
// holds no more.
bool read_command()
{
    while (!ripfile.at_end()) {
        const uint64_t start = ripfile.offset();
        if (get_command() == 0) {
            serial_received(ripfile.offset());
            continue;
        }
        // A command is drawn once all its bytes are in; a text run character by character as
        // they come in.
        if (cmd.COMMAND_TYPE == kTypeText) {
            serial_text_run(start, ripfile.offset());
        } else {
            serial_received(ripfile.offset());
        }
        session.pending = true;
        session.text_done = 0;
        return true;
    }
    return false;
}

// Draws what of the pending command has come in by clock time `now_us` (all of it when
// `all`); true when the command is done.
bool draw_pending(uint64_t now_us, bool all)
{
    const bool wait = !all && !session.instant;
    if (cmd.COMMAND_TYPE == kTypeText) {
        const int length = text_run_length();
        int to = session.text_done;
        uint64_t bytes = serial_line.received;
        while (to < length) {
            const uint64_t next = bytes < serial_line.run_end ? bytes + 1 : bytes;
            if (wait && session.pacing.must_wait(serial_line.arrival_us(next), now_us)) {
                break;
            }
            bytes = next;
            ++to;
        }
        if (to > session.text_done) {
            process_txt_range(session.text_done, to);
            session.text_done = to;
        }
        if (to < length) {
            return false;
        }
    } else {
        if (wait && session.pacing.must_wait(serial_line.time_us(), now_us)) {
            return false;
        }
        draw_command();
    }
    serial_received(ripfile.offset());
    session.pending = false;
    ++session.commands;
    return true;
}

Picture plain_picture{PictureShape{1, false}};
Picture aspect_picture{PictureShape{1, true}};
std::vector<uint8_t> picture_indexes;
std::vector<uint8_t> picture_rgba;
uint8_t palette_rgb[16 * 3];

}   // namespace

}   // namespace klarven

using namespace klarven;

extern "C" {

// ---- playing a file ----

// Opens `size` bytes at `data` (copied) for drawing: by the extended profile when `extended`,
// at `bps` bits per second of the line (0: at once), the line starting at clock time `now_us`.
// Icon files the screen loads are looked up in the icon folder.
EMSCRIPTEN_KEEPALIVE void play_open(const uint8_t* data, size_t size, int extended, unsigned bps,
                                    double now_us)
{
    start_file(data, size, extended != 0);
    GET_GRAPHIC();
    session.playing = true;
    session.instant = bps == 0;
    serial_begin(bps != 0 ? bps : kDefaultLineSpeed, nullptr);
    session.pacing.start(static_cast<uint64_t>(now_us));
}

// Draws what the line has brought in by clock time `now_us`, at most `budget` commands:
// kWaiting, kMore or kDone.
EMSCRIPTEN_KEEPALIVE int play_run(double now_us, int budget)
{
    if (!session.playing) {
        return kDone;
    }
    const auto now = static_cast<uint64_t>(now_us);
    for (; budget > 0; --budget) {
        if (!session.pending && !read_command()) {
            return finish();
        }
        if (!draw_pending(now, false)) {
            return kWaiting;
        }
    }
    return kMore;
}

// Draws the next command (the rest of it, when it is partly drawn) without waiting for the
// line, which then goes on from there at clock time `now_us`.
EMSCRIPTEN_KEEPALIVE int play_step(double now_us)
{
    if (!session.playing) {
        return kDone;
    }
    if (!session.pending && !read_command()) {
        return finish();
    }
    draw_pending(0, true);
    session.pacing.start(static_cast<uint64_t>(now_us) - serial_line.time_us());
    return session.pending || !ripfile.at_end() ? kMore : finish();
}

// From clock time `now_us` on, the line runs at `bps` (0: the rest is drawn at once).
EMSCRIPTEN_KEEPALIVE void play_speed(unsigned bps, double now_us)
{
    session.instant = bps == 0;
    if (bps != 0) {
        serial_line.bps = bps;
        session.pacing.start(static_cast<uint64_t>(now_us) - serial_line.time_us());
    }
}

EMSCRIPTEN_KEEPALIVE double play_commands()
{
    return static_cast<double>(session.commands);
}

// Line time so far, and for the whole screen, in microseconds (no line: 0).
EMSCRIPTEN_KEEPALIVE double play_line_time()
{
    return static_cast<double>(serial_line.time_us());
}

EMSCRIPTEN_KEEPALIVE double play_total_time()
{
    return static_cast<double>(serial_line.arrival_us(session.screen_size));
}

// ---- the picture ----

// Whether the picture changed since it was last taken.
EMSCRIPTEN_KEEPALIVE int picture_changed()
{
    return framebuffer().dirty ? 1 : 0;
}

// The picture as RGBA bytes, 640 x 350, or with `aspect` 640 x 480 at 4:3 as the window shows
// it (rows mixed by thirds).
EMSCRIPTEN_KEEPALIVE const uint8_t* picture_rgba_of(int aspect)
{
    Framebuffer& fb = framebuffer();
    const Picture& picture = aspect != 0 ? aspect_picture : plain_picture;
    const size_t pixels = static_cast<size_t>(picture.width()) * picture.height();
    picture_indexes.resize(pixels);
    picture_rgba.resize(pixels * 4);
    picture.render(fb, 0, picture.height(), 0, kScreenWidth, picture_indexes.data(),
                   static_cast<size_t>(picture.width()));
    Rgb colours[kMixedColours];
    picture.palette(fb.palette, colours);
    uint8_t* out = picture_rgba.data();
    for (const uint8_t index : picture_indexes) {
        const Rgb& c = colours[index];
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = 255;
        out += 4;
    }
    fb.dirty = false;
    return picture_rgba.data();
}

// The 640 x 350 colour indexes, row by row, and the colours of the 16 indexes as RGB.
EMSCRIPTEN_KEEPALIVE const uint8_t* picture_indexes_of()
{
    return &framebuffer().pixels[0][0];
}

EMSCRIPTEN_KEEPALIVE const uint8_t* picture_palette()
{
    const Framebuffer& fb = framebuffer();
    for (int i = 0; i < 16; ++i) {
        const Rgb c = ega_to_rgb(fb.palette[i]);
        palette_rgb[3 * i] = c.r;
        palette_rgb[3 * i + 1] = c.g;
        palette_rgb[3 * i + 2] = c.b;
    }
    return palette_rgb;
}

// The SAUCE record of the file opened last: 0 title, 1 author, 2 group, as UTF-8 text
// (sauce_text); nullptr without one.
EMSCRIPTEN_KEEPALIVE const char* sauce_field(int field)
{
    if (!session.has_sauce) {
        return nullptr;
    }
    static std::string text[3];
    const int at = field == 0 || field == 1 ? field : 2;
    const std::string* stored[] = {&session.sauce.title, &session.sauce.author,
                                   &session.sauce.group};
    text[at] = sauce_text(*stored[at]);
    return text[at].c_str();
}

// ---- the listing ----

// Starts listing `size` bytes at `data` (copied) as /o does on a terminal, for the file `name`,
// by the extended profile when `extended`; the listing stops once it holds `limit` bytes.
EMSCRIPTEN_KEEPALIVE void list_open(const uint8_t* data, size_t size, int extended,
                                    const char* name, double limit)
{
    start_file(data, size, extended != 0);
    opt.COMMAND_ONLY = ON;
    // The heading names the file as it is called: a page has no typed name to complete.
    drv.file = name;
    listing_run.open = true;
    listing_run.limit = static_cast<size_t>(limit);
    console_init(ConsoleMode::Terminal);
    console_set_output(&listing_run.text);
}

// Lists up to `budget` more commands: 1 when the listing is complete.
EMSCRIPTEN_KEEPALIVE int list_more(int budget)
{
    ListingRun& run = listing_run;
    if (!run.open) {
        return 1;
    }
    for (; budget > 0 && !ripfile.at_end(); --budget) {
        if (get_command() == 0) {
            continue;
        }
        if (run.total + run.text.size() >= run.limit) {
            run.cut = true;
            break;
        }
        run.starts.push_back(static_cast<uint32_t>(run.text.size()));
        list_command();
    }
    if (budget > 0) {
        console_flush();
        console_init(ConsoleMode::Discard);
        ripfile.close();
        run.open = false;
        return 1;
    }
    return 0;
}

// The piece of listing made since the last list_take(): its bytes, and where each command's
// entry starts in them.
EMSCRIPTEN_KEEPALIVE const char* listing_bytes()
{
    return listing_run.text.data();
}

EMSCRIPTEN_KEEPALIVE size_t listing_size()
{
    return listing_run.text.size();
}

EMSCRIPTEN_KEEPALIVE const uint32_t* listing_starts()
{
    return listing_run.starts.data();
}

EMSCRIPTEN_KEEPALIVE size_t listing_count()
{
    return listing_run.starts.size();
}

// The piece has been taken: the next one starts empty.
EMSCRIPTEN_KEEPALIVE void list_take()
{
    listing_run.total += listing_run.text.size();
    listing_run.text.clear();
    listing_run.starts.clear();
}

EMSCRIPTEN_KEEPALIVE int listing_was_cut()
{
    return listing_run.cut ? 1 : 0;
}

}   // extern "C"
