// The program driver.
//
// One loop does everything: for every file that matches the name argument it opens the input
// (and with "/of" the echo file), opens the graphics screen unless only the listing is asked
// for, and then takes one command per pass: poll the keyboard, read the command, list it or
// draw it, show it on the bottom line, and pace the run. At the end of a file it waits for the
// user (or, in PNG export, writes the picture) and tears the file down.
//
// Keys are read in two ways on purpose. The poll before each command takes the waiting key
// through the keyboard service and acts on its scan code, so a letter works with or without
// Shift; the step wait and the end-of-file wait read character codes.
#include "app/driver.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "app/matches.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "decode/listing.h"
#include "device/console.h"
#include "device/graphics.h"
#include "device/keyboard.h"
#include "device/png_writer.h"
#include "device/presenter.h"
#include "device/waits.h"
#include "render/draw_state.h"
#include "render/render.h"
#include "state/driver_state.h"
#include "state/options.h"
#include "state/text_window.h"
#include "state/version.h"
#include "stream/command_state.h"
#include "stream/input.h"
#include "stream/meganum.h"
#include "stream/reader.h"
#include "stream/sauce.h"

namespace klarven {

namespace {

constexpr int kEsc   = 27;
constexpr int kSpace = 32;

// Scan codes of the keys the poll acts on.
constexpr int kScanEsc   = 1;
constexpr int kScanP     = 25;
constexpr int kScanS     = 31;
constexpr int kScanC     = 46;
constexpr int kScanSpace = 57;

constexpr int kStatusShowings = 5;

// The built-in commands of the status box: a font, a button style and the button itself.
constexpr const char* kStatusFont   = "Y02000600";
constexpr const char* kStatusStyle  = "1B00000200MO030F0003010900000F07000000";
constexpr const char* kStatusButton = "1U3F41DY510000<>Hit [ESC] to Exit or [SPACE] for Next<>";

// PNG export: graphics mode drawn on the framebuffer alone, with no key, wait or status box.
bool exporting()
{
    return opt.PNG_EXPORT != OFF && opt.COMMAND_ONLY == OFF;
}

void put_command(const char* text)
{
    std::memset(cmd.command, 0, sizeof cmd.command);
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(kCommandMax)) {
        n = kCommandMax;
    }
    std::memcpy(cmd.command, text, n);
    cmd.index = static_cast<int16_t>(n);
}

[[noreturn]] void abort_run()
{
    BAIL_OUT();
    exit_program(kEsc);
}

bool same_file(const std::string& a, const std::string& b)
{
    if (a == b) {
        return true;
    }
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The key waiting before a command, by its scan code.
void poll_key()
{
    if (!kbhit()) {
        return;
    }
    switch (bioskey_read()) {
    case kScanEsc:
        abort_run();
    case kScanP:
        getch();
        break;
    case kScanS:
        opt.STEP_MODE = toggle(opt.STEP_MODE);
        break;
    case kScanC:
        opt.DISPLAY_COMMAND = toggle(opt.DISPLAY_COMMAND);
        break;
    case kScanSpace:
        ripfile.seek_end();
        opt.SKIP = YES;
        break;
    default:
        break;
    }
}

// The key read after a command in step mode, by its character code.
void step_wait()
{
    switch (getch()) {
    case kEsc:
        abort_run();
    case 'C':
    case 'c':
        opt.DISPLAY_COMMAND = toggle(opt.DISPLAY_COMMAND);
        break;
    case 'P':
    case 'p':
        getch();
        break;
    case 'S':
    case 's':
        opt.STEP_MODE = OFF;
        break;
    default:
        break;
    }
}

void command_pass()
{
    const bool batch = exporting();
    if (!batch) {
        poll_key();
    }
    if (get_command() == 0) {
        return;
    }
    if (opt.COMMAND_ONLY) {
        list_command();
    }
    if (opt.DISPLAY_COMMAND && !batch) {
        show_bottom_line();
    }
    if (!opt.COMMAND_ONLY) {
        draw_command();
    }
    if (batch) {
        return;
    }
    if (opt.DELAY_MODE) {
        delay(opt.DELAY);
    }
    if (opt.STEP_MODE) {
        step_wait();
    }
}

void end_of_file()
{
    if (opt.SKIP == YES || exporting()) {
        return;
    }
    if (opt.COMMAND_ONLY) {
        stdout_printf("PRESS <ESC> TO EXIT...");
        while (getch() != kEsc) {
        }
        return;
    }
    drv.showings = 0;
    for (;;) {
        drv.isit = static_cast<int16_t>(getch());
        if (drv.isit == kEsc) {
            abort_run();
        }
        if (drv.isit == kSpace || drv.showings == kStatusShowings) {
            return;
        }
        show_status_box();
    }
}

// Writes the finished picture next to the input. False (with a message on standard error)
// when it cannot be written; the input itself is never overwritten.
bool export_png(const std::string& input, std::string& written)
{
    written = png_name(drv.match_dir, drv.match_name);
    std::string error;
    if (same_file(written, input)) {
        error = "it is the input file";
    } else if (write_png(written.c_str(), error)) {
        return true;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "klarven: cannot write %s: %s\n", written.c_str(), error.c_str());
    return false;
}

// One match, from opening it to its teardown: 0, or the exit code when the run must end.
int show_match(bool& png_failed)
{
    const std::string path = drv.match_dir + drv.match_name;
    if (!ripfile.open(path.c_str())) {
        ERROR_MESSAGE();
        return 98;
    }
    SauceRecord sauce;
    const bool has_sauce = sauce_cut(ripfile, sauce);

    if (opt.OUT_TO_FILE) {
        drv.file = cut_name(drv.file, ".txt");
        // Never truncate the file being read: `klarven notes.txt /of` would otherwise empty it.
        if (same_file(drv.file, path) || !listing.outfile.open(drv.file.c_str())) {
            ripfile.close();
            ERROR_MESSAGE();
            return 98;
        }
    }
    drv.file = cut_name(drv.file, ".rip");
    set_icon_directory(drv.match_dir.c_str());

    if (!opt.COMMAND_ONLY) {
        GET_GRAPHIC();
        if (Presenter* window = presenter()) {
            window->set_title(window_title(has_sauce ? &sauce : nullptr));
        }
    }
    if (opt.COMMAND_ONLY && opt.EGAVGA_MODE) {
        textmode(C4350);
    }

    while (!ripfile.at_end()) {
        command_pass();
    }
    end_of_file();

    std::string written;
    bool wrote = false;
    if (exporting()) {
        wrote = export_png(path, written);
        png_failed = png_failed || !wrote;
    }
    opt.SKIP = NO;
    BAIL_OUT();
    if (wrote) {
        stdout_printf("wrote %s\n", written.c_str());
    }
    return 0;
}

bool is_help(const char* arg)
{
    return std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0 ||
           std::strcmp(arg, "/?") == 0;
}

} // namespace

void list_command()
{
    textcolor(15);
    switch (cmd.COMMAND_TYPE) {
    case kTypeRip:
        stdout_printf("COMMAND TYPE:  RIP\n");
        PLAIN_RIP_ENGLISH();
        break;
    case kTypeAnsi:
        stdout_printf("COMMAND TYPE:  ANSI\n");
        PLAIN_ANS_ENGLISH();
        break;
    case kTypeText:
        if (cmd.command[0] == '\r') {
            put_command("=========Carrage Return\n\r");
        } else if (cmd.command[0] == '\n') {
            put_command("=========Line Feed\n\r");
        } else {
            stdout_printf("PLAIN TEXT\n");
        }
        PLAIN_TXT_ENGLISH();
        break;
    case kTypeWildcat:
        stdout_printf("COMMAND TYPE:  WildCat! @ Codes\n");
        PLAIN_WC_ENGLISH();
        break;
    default:
        break;
    }
}

void draw_command()
{
    switch (cmd.COMMAND_TYPE) {
    case kTypeRip:
        process_rip_command();
        break;
    case kTypeAnsi:
        process_ans_command();
        break;
    case kTypeText:
        process_txt_command();
        break;
    case kTypeWildcat:
        process_wc_command();
        break;
    default:
        break;
    }
}

void read_options(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        if (strcasecmp(arg, "/d") == 0) {
            opt.DELAY_MODE = ON;
            // With nothing after "/d" the delay is 0.
            opt.DELAY = i + 1 < argc ? static_cast<uint16_t>(klarven::atoi(argv[i + 1])) : 0;
        } else if (strcasecmp(arg, "/s") == 0) {
            opt.STEP_MODE = ON;
        } else if (strcasecmp(arg, "/c") == 0) {
            opt.DISPLAY_COMMAND = ON;
        } else if (strcasecmp(arg, "/o") == 0) {
            opt.COMMAND_ONLY = ON;
        } else if (strcasecmp(arg, "/EGA") == 0) {
            opt.EGAVGA_MODE = ON;
        } else if (strcasecmp(arg, "/of") == 0) {
            opt.COMMAND_ONLY = ON;
            opt.OUT_TO_FILE  = ON;
        } else if (strcasecmp(arg, "/png") == 0) {
            opt.PNG_EXPORT = ON;
        }
    }
}

std::string complete_name(const std::string& name)
{
    const size_t base = name.rfind('/');
    const size_t from = base == std::string::npos ? 0 : base + 1;
    if (name.find('.', from) == std::string::npos) {
        return name + ".rip";
    }
    return name;
}

// The rule works on the last component of the path only: a directory part such as "./" or
// "../art/" must neither be cut nor count as the name's '.', or `klarven ../art/city.rip /of`
// would write its listing over a file called "../art/city".
std::string cut_name(const std::string& name, const char* extension)
{
    const size_t slash = name.rfind('/');
    const size_t base  = slash == std::string::npos ? 0 : slash + 1;
    size_t start       = base;
    while (start < name.size() && name[start] == '.') {
        ++start;
    }
    std::string cut = name.substr(0, name.find('.', start));
    if (cut.find('.', base) == std::string::npos) {
        cut += extension;
    }
    return cut;
}

std::string png_name(const std::string& dir, const std::string& name)
{
    const size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    return dir + base + ".png";
}

std::string window_title(const SauceRecord* sauce)
{
    std::string title = "KLARVEN v";
    title += ver;
    title += " - ";
    title += drv.match_name;
    if (sauce != nullptr) {
        if (!sauce->title.empty()) {
            title += " - " + sauce->title;
        }
        if (!sauce->author.empty()) {
            title += " by " + sauce->author;
        }
        if (!sauce->group.empty()) {
            title += " (" + sauce->group + ")";
        }
    }
    return title;
}

void show_bottom_line()
{
    static const std::string kBlank(149, ' ');
    draw.color = static_cast<int16_t>(getcolor());
    setcolor(15);
    textcolor(15);
    const int column = wherex();
    const int row    = wherey();
    gotoxy(1, 23);
    stdout_printf("%s", kBlank.c_str());
    gotoxy(1, 23);
    stdout_printf("RipCommand: %s", cmd.command);
    gotoxy(column, row);
    setcolor(draw.color);
}

namespace {
// The screen area the status box covers: the button's corners widened by 5 pixels on every side.
int status_left = 0, status_top = 0, status_right = 0, status_bottom = 0;
} // namespace

bool draw_status_box()
{
    put_command(kStatusFont);
    process_rip_command();
    put_command(kStatusStyle);
    process_rip_command();

    put_command(kStatusButton);
    status_left        = mega(2, 2) - 5;
    status_top         = mega(4, 2) - 5;
    status_right       = mega(6, 2) + 5;
    status_bottom      = mega(8, 2) + 5;
    clipboard.image    = {};
    const unsigned size = imagesize(status_left, status_top, status_right, status_bottom);
    // Without a block to save the screen into, the box is not drawn at all: it could not be
    // taken away again.
    if (size == 0 || size == 0xFFFF) {
        return false;
    }
    clipboard.image.resize(size);
    getimage(status_left, status_top, status_right, status_bottom, clipboard.image.data(),
             clipboard.image.size());
    process_rip_command();

    const std::string text = "FILE: " + drv.match_name + "  " +
                             std::to_string(static_cast<unsigned>(drv.match_size)) + " bytes";
    setcolor(8);
    outtextxy(60, 335, text.c_str());
    setcolor(15);
    outtextxy(59, 334, text.c_str());
    return true;
}

void hide_status_box()
{
    putimage(status_left, status_top, clipboard.image.data(), clipboard.image.size(), COPY_PUT);
}

void show_status_box()
{
    if (draw_status_box()) {
        delay(1200);
        hide_status_box();
    }
    ++drv.showings;
}

void reset_all_state()
{
    cmd.reset();
    ripfile.close();
    draw.reset();
    button.reset();
    buffers.reset();
    clipboard.reset();
    tw.reset();
    listing.reset();
    opt.reset();
    drv.reset();
}

int klarven_main(int argc, char** argv)
{
    if (argc < 2) {
        ERROR_MESSAGE();
        return 99;
    }
    if (argc == 2 && is_help(argv[1])) {
        usage_screen(false);
        cputs("See man klarven for the full manual.\n\r");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        stdout_printf("KLARVEN v%s\n", ver);
        return 0;
    }
    read_options(argc, argv);
    set_listing_teardown(BAIL_OUT);
    drv.file = complete_name(argv[1]);
    const std::vector<Match> matches = find_matches(drv.file, drv.match_dir);
    if (matches.empty()) {
        ERROR_MESSAGE();
        return 98;
    }
    if (!opt.COMMAND_ONLY) {
        set_presenter(exporting() ? nullptr : sdl_presenter());
    }

    bool png_failed = false;
    for (const Match& match : matches) {
        drv.match_name = match.name;
        drv.match_size = match.size;
        const int code = show_match(png_failed);
        if (code != 0) {
            return code;
        }
    }
    return png_failed ? 98 : 0;
}

} // namespace klarven
