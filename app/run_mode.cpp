// The four run modes: the window, the listing, pictures written and JSON descriptions.
//
// Keys are read in two ways on purpose. The poll before each command takes the waiting key
// through the keyboard service and acts on its scan code, so a letter works with or without
// Shift; the step wait and the end-of-file wait read character codes.
#include "app/run_mode.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app/command_line.h"
#include "app/describe.h"
#include "app/export.h"
#include "app/run.h"
#include "app/screens.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/messages.h"
#include "console/waits.h"
#include "device/graphics.h"
#include "device/presenter.h"
#include "host/host.h"
#include "play/play.h"
#include "state/driver_state.h"
#include "state/options.h"
#include "stream/input.h"
#include "stream/sauce.h"
#include "stream/serial_line.h"
#include "window/window.h"

namespace klarven {

namespace {

constexpr int kEsc = 27;
constexpr int kSpace = 32;

// Scan codes of the keys the poll acts on.
constexpr int kScanEsc = 1;
constexpr int kScanP = 25;
constexpr int kScanS = 31;
constexpr int kScanC = 46;
constexpr int kScanSpace = 57;

constexpr int kStatusShowings = 5;

Presenter* window_stand_in = nullptr;   // set_window's stand-in for the SDL window

// ---- what the window and the listing share: keys and waits ----

// With the screen file on standard input the keys come from the terminal, or there are none.
int keys_from_terminal(const std::vector<Match>& matches)
{
    if (std::any_of(matches.begin(), matches.end(),
                    [](const Match& m) { return m.standard_input; })) {
        keyboard_use_input(::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC));
    }
    return 0;
}

// The key waiting before a command, by its scan code.
void poll_key()
{
    if (!kbhit()) {
        return;
    }
    switch (bioskey_read()) {
    case kScanEsc: abort_run();
    case kScanP: getch(); break;
    case kScanS: opt.STEP_MODE = toggle(opt.STEP_MODE); break;
    case kScanC: opt.DISPLAY_COMMAND = toggle(opt.DISPLAY_COMMAND); break;
    case kScanSpace:
        // The rest of the file is skipped, and so is the time its bytes would take.
        serial_end();
        ripfile.seek_end();
        opt.SKIP = YES;
        break;
    default: break;
    }
}

// The key read after a command in step mode, by its character code.
void step_wait()
{
    switch (getch()) {
    case kEsc: abort_run();
    case 'C':
    case 'c': opt.DISPLAY_COMMAND = toggle(opt.DISPLAY_COMMAND); break;
    case 'P':
    case 'p': getch(); break;
    case 'S':
    case 's': opt.STEP_MODE = OFF; break;
    default: break;
    }
}

// The delay between commands, also a pause of the line, then the step wait.
void wait_after_command()
{
    if (opt.DELAY_MODE) {
        delay(opt.DELAY);
        serial_pause(opt.DELAY);
    }
    if (opt.STEP_MODE) {
        step_wait();
    }
}

// ---- the window ----

int window_start(const std::vector<Match>& matches)
{
    set_presenter(window_stand_in != nullptr ? window_stand_in : window_presenter());
    return keys_from_terminal(matches);
}

void window_open(const Match&, const SauceRecord* sauce)
{
    GET_GRAPHIC();
    if (Presenter* window = presenter()) {
        window->set_title(window_title(sauce));
    }
    // With /b the window waits for the line the file comes in on.
    if (opt.LINE_SPEED != 0) {
        serial_begin(opt.LINE_SPEED, start_pacing());
    }
}

void window_command()
{
    if (opt.DISPLAY_COMMAND) {
        show_bottom_line();
    }
    draw_command();
}

// The end of a file: the status box on any key but Esc (which ends the run) and Space (the
// next file), and after five showings the next file.
bool window_end(FileEnd& file)
{
    serial_end();
    // What the file's usage tells is said before the wait.
    tell_file_usage(file.match, nullptr);
    if (opt.SKIP == YES) {
        return true;
    }
    drv.showings = 0;
    for (;;) {
        drv.isit = static_cast<int16_t>(getch());
        if (drv.isit == kEsc) {
            abort_run();
        }
        if (drv.isit == kSpace || drv.showings == kStatusShowings) {
            return true;
        }
        show_status_box();
    }
}

// ---- the listing ----

void listing_open(const Match&, const SauceRecord*)
{
    if (opt.EGAVGA_MODE) {
        textmode(C4350);
    }
}

void listing_command()
{
    list_command();
    if (opt.DISPLAY_COMMAND) {
        show_bottom_line();
    }
}

bool listing_end(FileEnd&)
{
    serial_end();
    if (opt.SKIP == YES) {
        return true;
    }
    stdout_printf("PRESS <ESC> TO EXIT...");
    // A listing that goes into a file or a pipe has nobody looking at it to press Esc.
    if (console_mode() == ConsoleMode::Plain) {
        return true;
    }
    while (getch() != kEsc) {
    }
    return true;
}

// ---- pictures written ----

// The pictures' place: standard output for the one file's picture ("/out -"), or /out's
// folder, made when it is missing.
int export_start(const std::vector<Match>& matches)
{
    if (run_args.out_to_stdout()) {
        if (const std::string refusal = stdout_picture_refusal(matches); !refusal.empty()) {
            message(refusal);
            return 98;
        }
        console_data_only();
    } else if (!run_args.out_dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(run_args.out_dir, ec);
        if (!std::filesystem::is_directory(run_args.out_dir)) {
            message("cannot write into " + quote_name(run_args.out_dir) + ": " +
                    (ec ? ec.message() : std::string("it is not a folder")));
            return 98;
        }
    }
    set_presenter(nullptr);
    return 0;
}

void export_open(const Match& match, const SauceRecord*)
{
    GET_GRAPHIC();
    // A GIF's frames are taken by the line the file comes in on.
    if (opt.GIF_EXPORT != OFF) {
        begin_recording(match);
    }
}

void no_step() {}

// The pictures, then what the file's usage tells (in a batch, kept for the batch to say in the
// order of the files).
bool export_end(FileEnd& file)
{
    const bool wrote = export_pictures(file.match, file.whole, file.report.written, outputs.file);
    tell_file_usage(file.match, file.in_batch ? &file.report : nullptr);
    if (!run_args.html) {
        return wrote;
    }
    // The page lists the file again, with the screen closed and the console quiet.
    closegraph();
    return export_page(file.match, file.report.written, outputs.file) && wrote;
}

// With /update, a file whose pictures all stand is not drawn: its page (/html) still gets the
// file's SAUCE record and is brought up to date.
bool export_current(const Match& match, BatchReport& report)
{
    if (!run_args.update || !pictures_current(match, outputs.file)) {
        return false;
    }
    if (!run_args.html) {
        return true;
    }
    SauceRecord sauce;
    if (sauce_cut(ripfile, sauce)) {
        outputs.file.take_sauce(sauce);
    } else {
        while (ripfile.getc() != kEof) {
        }
        if (const SauceRecord* late = ripfile.sauce_at_end()) {
            outputs.file.take_sauce(*late);
        }
    }
    if (!export_page(match, report.written, outputs.file)) {
        outputs.failed = true;
    }
    return true;
}

// A delay is a pause in the animation, not a wait.
void export_after()
{
    if (opt.DELAY_MODE) {
        serial_pause(opt.DELAY);
    }
}

void not_described(const Match&, const std::string&) {}

// ---- JSON descriptions: the files drawn as for pictures, and a line of JSON about each ----

// The record of the file being described, when one was seen as it was opened.
SauceRecord opened_sauce;
bool opened_with_sauce = false;

DescribedFile described(const Match& match)
{
    DescribedFile file;
    file.name = match.given;
    file.path = match.standard_input ? "-" : match.path();
    return file;
}

// The pictures' folder as for pictures written. Standard output carries the descriptions
// alone: the "wrote" lines of the file loop are dropped there, the descriptions name the
// pictures.
int json_start(const std::vector<Match>& matches)
{
    const int code = export_start(matches);
    if (code == 0) {
        console_data_only();
    }
    return code;
}

void json_open(const Match& match, const SauceRecord* sauce)
{
    export_open(match, sauce);
    opened_with_sauce = sauce != nullptr;
    if (opened_with_sauce) {
        opened_sauce = *sauce;
    }
    describe_begin();
}

void json_command()
{
    describe_command();
    draw_command();
}

// The pictures, then the description, while the device still holds the file's palette.
bool json_end(FileEnd& end)
{
    const bool wrote = export_end(end);
    DescribedFile file = described(end.match);
    file.opened = true;
    file.error = ripfile.read_error();
    // Of what came through a pipe or out of an archive that does not say, the bytes read.
    file.size = end.match.standard_input || !end.match.declared ? ripfile.size() : end.match.size;
    file.sauce = opened_with_sauce ? &opened_sauce : ripfile.sauce_at_end();
    file.written = end.report.written;
    file.limited = end.limited;
    console_pass_on(describe_json(file));
    return wrote;
}

void json_unreadable(const Match& match, const std::string& why)
{
    DescribedFile file = described(match);
    file.error = why;
    console_pass_on(describe_json(file));
}

constexpr RunMode kWindowMode{
    .interactive = true,
    .start = window_start,
    .open = window_open,
    .before = poll_key,
    .command = window_command,
    .after = wait_after_command,
    .end = window_end,
    .unreadable = not_described,
    .current = nullptr,
};

constexpr RunMode kListingMode{
    .interactive = true,
    .start = keys_from_terminal,
    .open = listing_open,
    .before = poll_key,
    .command = listing_command,
    .after = wait_after_command,
    .end = listing_end,
    .unreadable = not_described,
    .current = nullptr,
};

constexpr RunMode kExportMode{
    .interactive = false,
    .start = export_start,
    .open = export_open,
    .before = no_step,
    .command = draw_command,
    .after = export_after,
    .end = export_end,
    .unreadable = not_described,
    .current = export_current,
};

constexpr RunMode kJsonMode{
    .interactive = false,
    .start = json_start,
    .open = json_open,
    .before = describe_before,
    .command = json_command,
    .after = export_after,
    .end = json_end,
    .unreadable = json_unreadable,
    .current = nullptr,
};

}   // namespace

const RunMode& choose_run_mode()
{
    if (opt.JSON_OUTPUT) {
        return kJsonMode;
    }
    if (opt.COMMAND_ONLY) {
        return kListingMode;
    }
    return opt.exporting() ? kExportMode : kWindowMode;
}

void set_window(Presenter* stand_in)
{
    window_stand_in = stand_in;
}

}   // namespace klarven
