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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/batch.h"
#include "app/command_line.h"
#include "app/export.h"
#include "app/inputs.h"
#include "app/matches.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "console/console.h"
#include "console/exit.h"
#include "console/keyboard.h"
#include "console/messages.h"
#include "console/printable.h"
#include "console/waits.h"
#include "decode/listing.h"
#include "device/graphics.h"
#include "device/presenter.h"
#include "files/output_file.h"
#include "host/host.h"
#include "output/gif_writer.h"
#include "output/png_writer.h"
#include "play/play.h"
#include "render/draw_state.h"
#include "render/render.h"
#include "state/driver_state.h"
#include "state/file_usage.h"
#include "state/options.h"
#include "state/text_window.h"
#include "state/version.h"
#include "stream/command_state.h"
#include "stream/input.h"
#include "stream/meganum.h"
#include "stream/reader.h"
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

// The built-in commands of the status box: a font, a button style and the button itself.
constexpr const char* kStatusFont = "Y02000600";
constexpr const char* kStatusStyle = "1B00000200MO030F0003010900000F07000000";
constexpr const char* kStatusButton = "1U3F41DY510000<>Hit [ESC] to Exit or [SPACE] for Next<>";

// The run's outputs: the echo file's name, named once from the argument as given; the first
// failure to write it, reported at the end (the run goes on); whether any file failed.
struct RunOutputs {
    std::string echo_name;
    std::string echo;         // the first echo-file write failure, as its message
    bool failed = false;      // a picture could not be written, or an input read, and the run
                              // went on
    bool limited = false;     // a file stopped at /limit
    bool unmatched = false;   // a name matched no file
    // What the /x hint has named: each thing is named once in a run, at the first file that
    // uses it.
    std::vector<std::string> hinted;
};
RunOutputs outputs;

// The echo file's write failure, if its close found one, is kept for the end of the run.
void note_echo_failure()
{
    if (listing.outfile.failed() && outputs.echo.empty()) {
        outputs.echo = "cannot write echo file " + quote_name(listing.outfile.path()) + ": " +
                       listing.outfile.error();
    }
}

[[noreturn]] void abort_run()
{
    BAIL_OUT();
    note_echo_failure();
    if (!outputs.echo.empty()) {
        message(outputs.echo);
    }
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

// One pass of the command loop; false when it read no command.
bool command_pass()
{
    const bool batch = opt.exporting();
    if (!batch) {
        poll_key();
    }
    const uint64_t start = ripfile.offset();
    if (get_command() == 0) {
        serial_received(ripfile.offset());
        return false;
    }
    // A command is drawn once all its bytes are in; a text run is drawn character by character
    // as they come in.
    if (cmd.COMMAND_TYPE == kTypeText) {
        serial_text_run(start, ripfile.offset());
    } else {
        serial_received(ripfile.offset());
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
    serial_received(ripfile.offset());
    if (batch) {
        // A delay is a pause in the animation, not a wait.
        if (opt.DELAY_MODE) {
            serial_pause(opt.DELAY);
        }
        return true;
    }
    if (opt.DELAY_MODE) {
        delay(opt.DELAY);
        serial_pause(opt.DELAY);
    }
    if (opt.STEP_MODE) {
        step_wait();
    }
    return true;
}

// The /limit of the file being shown, from its first command on: the commands it may run, or
// the time, waits included, until which it may be drawn.
class FileLimit {
public:
    FileLimit()
        : deadline_(run_args.limit_seconds == 0
                        ? Clock::time_point::max()
                        : Clock::now() + std::chrono::seconds(run_args.limit_seconds))
    {}
    // Whether the file must stop before its next command, `commands` having run.
    bool reached(uint64_t commands) const
    {
        if (run_args.limit_commands != 0) {
            return commands >= run_args.limit_commands;
        }
        return run_args.limit_seconds != 0 && Clock::now() >= deadline_;
    }
    // The limit, as a message names it.
    static std::string text()
    {
        const bool by_count = run_args.limit_commands != 0;
        const uint64_t n = by_count ? run_args.limit_commands : run_args.limit_seconds;
        return std::to_string(n) + (by_count ? " command" : " second") + (n == 1 ? "" : "s");
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline_;
};

void end_of_file()
{
    if (opt.SKIP == YES || opt.exporting()) {
        return;
    }
    if (opt.COMMAND_ONLY) {
        stdout_printf("PRESS <ESC> TO EXIT...");
        // A listing that goes into a file or a pipe has nobody looking at it to press Esc.
        if (console_mode() == ConsoleMode::Plain) {
            return;
        }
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

// The folder the pictures of `match` go into: next to the input (for a member of an archive,
// in a folder named after the archive), or into /out's folder at the match's place there. The
// part in `rel` may still have to be made.
void picture_folder(const Match& match, std::string& root, std::string& rel)
{
    if (run_args.out_dir.empty()) {
        root = match.dir;
        rel = match.local;
        return;
    }
    root = run_args.out_dir + (run_args.out_dir.back() == '/' ? "" : "/");
    rel = match.place;
}

std::string export_name(const Match& match, const char* extension)
{
    std::string root, rel;
    picture_folder(match, root, rel);
    return picture_name(root + rel, match.name, "", extension);
}

// The input each picture of the run was written for, by the picture's path with its folder
// resolved (in a batch, also those the other workers wrote).
std::map<std::string, std::string> written_by;

std::string written_key(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : full.string();
}

void note_written_by(const std::string& picture, const std::string& input)
{
    written_by.emplace(written_key(picture), input);
}

// Makes one picture of the finished file with `encode` and writes it under the match's name
// with `extension`. False, with a message on standard error, when it cannot be made or
// written.
bool export_picture(const Match& match, const char* extension, const OutputKind& kind,
                    bool (*encode)(std::vector<uint8_t>&, std::string&), std::string& written)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (run_args.out_to_stdout()) {
        // The one picture of the run goes to standard output; nothing is written in a folder.
        written.clear();
        if (!encode(bytes, error)) {
            message("cannot write the picture of " + quote_name(match.path()) +
                    " to standard output: " + error);
            return false;
        }
        console_pass_on({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        return true;
    }
    written = export_name(match, extension);
    std::string root, rel;
    picture_folder(match, root, rel);
    const bool made = encode(bytes, error);
    // A picture another input of the run wrote names both inputs.
    if (const auto earlier = written_by.find(written_key(written));
        made && earlier != written_by.end()) {
        message("cannot write " + quote_name(written) + " for " + quote_name(match.path()) +
                ": it was written for " + quote_name(earlier->second) + " earlier in this run");
        return false;
    }
    if (made && make_output_folders(root, rel, error) &&
        write_output(written, kind, bytes.data(), bytes.size(), error)) {
        note_written_by(written, match.path());
        return true;
    }
    message("cannot write " + quote_name(written) + ": " + error);
    return false;
}

bool encode_png_picture(std::vector<uint8_t>& out, std::string& error)
{
    return encode_png(out, error, export_shape());
}

// The kinds of picture a finished file can give, one row each: the option that asks for it,
// its extension, its output rules and what makes its bytes. A batch converts every kind the
// options ask for in its workers.
struct PictureExport {
    int16_t Options::*asked;
    const char* extension;
    const OutputKind* kind;
    bool (*encode)(std::vector<uint8_t>&, std::string&);
};
const PictureExport kPictureExports[] = {
    {&Options::PNG_EXPORT, ".png", &kPngOutput, encode_png_picture},
    {&Options::GIF_EXPORT, ".gif", &kGifOutput, finish_recording},
};

// The pictures the options ask for; the names written go into `written`.
void export_pictures(const Match& match, std::vector<std::string>& written)
{
    for (const PictureExport& e : kPictureExports) {
        if (opt.*e.asked == OFF) {
            continue;
        }
        std::string name;
        const bool wrote = export_picture(match, e.extension, *e.kind, e.encode, name);
        outputs.failed = outputs.failed || !wrote;
        if (wrote && !name.empty()) {
            written.push_back(name);
        }
    }
}

// The names export_pictures() writes for `match`.
std::vector<std::string> export_targets(const Match& match)
{
    std::vector<std::string> names;
    if (!match.problem.empty()) {
        return names;
    }
    for (const PictureExport& e : kPictureExports) {
        if (opt.*e.asked != OFF) {
            names.push_back(export_name(match, e.extension));
        }
    }
    return names;
}

// The rules of the kind of picture `name` is, by its extension.
const OutputKind& export_kind(const std::string& name)
{
    for (const PictureExport& e : kPictureExports) {
        const size_t n = std::strlen(e.extension);
        if (name.size() >= n && name.compare(name.size() - n, n, e.extension) == 0) {
            return *e.kind;
        }
    }
    return kPngOutput;
}

// "a", "a and b", "a, b and c".
std::string english_list(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        text += i == 0 ? "" : i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

// The hint that `path` would be drawn as its artist saw it with /x, naming what `uses` holds
// that no earlier hint of the run named. Nothing with /x itself.
void hint_extended(const std::string& path, const std::vector<std::string>& uses)
{
    if (opt.profile == Profile::Extended) {
        return;
    }
    std::vector<std::string> fresh;
    std::vector<std::string>& hinted = outputs.hinted;
    for (const std::string& what : uses) {
        if (std::find(hinted.begin(), hinted.end(), what) == hinted.end()) {
            hinted.push_back(what);
            fresh.push_back(what);
        }
    }
    if (!fresh.empty()) {
        message(printable(path) + " uses the 1.54 edition's " + english_list(fresh) +
                ": add /x to draw them as its artist saw them");
    }
}

// What a drawn file's usage record tells the user: each icon file it asked for that is not
// there, then the hint (kept in `report` for the batch, which gives it in the order of the
// files).
void tell_file_usage(const Match& match, BatchReport* report)
{
    for (const FileUsage::Icon& icon : usage.icons) {
        if (!icon.found) {
            message("icon " + quote_name(icon.name) + " not found " +
                    (match.standard_input ? std::string("in the current folder")
                                          : "beside " + printable(match.path())) +
                    (run_args.icon_folders.empty() ? "" : " or in the icon folders"));
        }
    }
    if (report != nullptr) {
        report->notes = usage.extended;
    } else {
        hint_extended(match.path(), usage.extended);
    }
}

// One match, from opening it to its teardown: 0, or the exit code when the run must end. The
// pictures written go into `report`; in a batch (`in_batch`) the /x hint goes there as well.
int show_match(const Match& match, BatchReport& report, bool in_batch)
{
    std::vector<std::string>& written = report.written;
    usage.reset();
    drv.match_name = match.name;
    drv.match_dir = match.dir;
    drv.match_size = static_cast<uint32_t>(match.size);
    // What the search found wrong with a member of an archive (or with the archive) is
    // reported in its turn, and every mode goes on with the next match.
    if (!match.problem.empty()) {
        message("cannot read " + quote_name(match.path()) + ": " + match.problem);
        outputs.failed = true;
        return 0;
    }
    std::string why;
    if (!open_match_input(match, why)) {
        // A batch goes on with the other files, and so does any run over an archive's
        // members; a run that shows files ends here.
        const bool go_on = opt.exporting() || match.in_archive();
        if (!go_on) {
            ERROR_MESSAGE();
        }
        message("cannot read " + quote_name(match.path()) + ": " + why);
        if (go_on) {
            outputs.failed = true;
            return 0;
        }
        return 98;
    }
    SauceRecord sauce;
    const bool has_sauce = sauce_cut(ripfile, sauce);

    if (opt.OUT_TO_FILE) {
        std::string error;
        if (!listing.outfile.open(outputs.echo_name.c_str(), error)) {
            ripfile.close();
            ERROR_MESSAGE();
            message("cannot create echo file " + quote_name(outputs.echo_name) + ": " + error);
            return 98;
        }
    }
    set_match_icons(match);

    if (!opt.COMMAND_ONLY) {
        GET_GRAPHIC();
        if (Presenter* window = presenter()) {
            window->set_title(window_title(has_sauce ? &sauce : nullptr));
        }
        // The line the file comes in on: a GIF's frames are taken by it, and with /b the
        // window waits for it.
        if (opt.exporting() && opt.GIF_EXPORT != OFF) {
            begin_recording();
        } else if (!opt.exporting() && opt.LINE_SPEED != 0) {
            serial_begin(opt.LINE_SPEED, start_pacing());
        }
    }
    if (opt.COMMAND_ONLY && opt.EGAVGA_MODE) {
        textmode(C4350);
    }

    const FileLimit limit;
    uint64_t commands = 0;
    while (!ripfile.at_end()) {
        if (limit.reached(commands)) {
            // The file ends here: what was drawn or listed so far is its picture or listing.
            message(quote_name(match.path()) + " stopped at the limit of " + FileLimit::text());
            outputs.limited = true;
            break;
        }
        commands += command_pass() ? 1 : 0;
    }
    if (!opt.exporting()) {
        serial_end();
    }
    // A record that could only be seen at the end of the input (a pipe, a member of an
    // archive) still names the file in the window.
    if (!has_sauce && ripfile.sauce_at_end() != nullptr) {
        if (Presenter* window = presenter()) {
            window->set_title(window_title(ripfile.sauce_at_end()));
        }
    }
    // A member that could not be unpacked to its end is reported, and gives no picture.
    const std::string read_error = ripfile.read_error();
    if (!read_error.empty()) {
        message("cannot read " + quote_name(match.path()) + ": " + read_error);
        outputs.failed = true;
    }
    // Said before the end-of-file wait in a window, after the pictures' messages in export.
    if (!opt.COMMAND_ONLY && !opt.exporting()) {
        tell_file_usage(match, nullptr);
    }
    end_of_file();

    if (opt.exporting() && read_error.empty()) {
        export_pictures(match, written);
    }
    if (opt.exporting()) {
        tell_file_usage(match, in_batch ? &report : nullptr);
    }
    opt.SKIP = NO;
    BAIL_OUT();
    note_echo_failure();
    for (const std::string& name : run_args.quiet ? std::vector<std::string>{} : written) {
        stdout_printf("wrote ");
        stdout_write_utf8(printable(name));
        stdout_printf("\n");
    }
    return 0;
}

Match stdin_match()
{
    Match m;
    m.name = "stdin";
    m.standard_input = true;
    return m;
}

// The matches of one name argument: standard input for "-", else those of the first of its
// candidates that has any.
std::vector<Match> name_matches(const std::string& name)
{
    if (name == "-") {
        return {stdin_match()};
    }
    for (const std::string& candidate : name_candidates(name)) {
        std::vector<Match> matches = find_name(candidate);
        if (!matches.empty()) {
            return matches;
        }
    }
    return {};
}

// The matches of the run: those of the name argument, then those of every further name in the
// order given. The names that match nothing go into `unmatched`.
std::vector<Match> run_matches(std::vector<std::string>& unmatched)
{
    std::vector<Match> matches;
    std::vector<std::string> names{run_args.name};
    names.insert(names.end(), run_args.files.begin(), run_args.files.end());
    for (const std::string& name : names) {
        const std::vector<Match> found = name_matches(name);
        if (found.empty()) {
            unmatched.push_back(name);
        }
        matches.insert(matches.end(), found.begin(), found.end());
    }
    return matches;
}

// Every match converted by the workers of a batch, each from the program's start state: a
// worker converts one file after another, and before each one puts back what the one before
// may have changed: the records of drawing and listing, the options, the driver's record, the
// run's outputs and the console. The device starts afresh when the file opens the graphics
// screen; the run's arguments and its rules for output files hold for the whole run.
int convert_batch(const std::vector<Match>& matches)
{
    std::vector<BatchFile> files;
    for (const Match& match : matches) {
        files.push_back({match.path(), export_targets(match)});
    }
    const int workers = run_args.jobs > 0 ? run_args.jobs : default_workers();
    const Options start_options = opt;
    const DriverState start_driver = drv;
    const RunOutputs start_outputs = outputs;
    BatchSteps steps;
    steps.convert = [&](size_t i, BatchReport& report) {
        reset_file_state();
        opt = start_options;
        drv = start_driver;
        outputs = start_outputs;
        console_restart();
        show_match(matches[i], report, true);
        return !outputs.failed && !outputs.limited;
    };
    steps.note_written = [&](const std::string& name, size_t file) {
        output_note_written(name, export_kind(name));
        note_written_by(name, matches[file].path());
    };
    steps.shown = [&](size_t i, const std::vector<std::string>& notes) {
        hint_extended(matches[i].path(), notes);
    };
    const BatchResult batch = run_batch(files, workers, steps);
    if (batch.exit_code != 0) {
        return batch.exit_code;
    }
    return batch.ok ? 0 : 98;
}

// Why the run cannot write its picture to standard output ("/out -"), or "".
std::string stdout_picture_refusal(const std::vector<Match>& matches)
{
    if (matches.size() > 1) {
        return "/out - writes the picture of one file to standard output, and " +
               quote_name(run_args.name) + " gives " + std::to_string(matches.size()) + " files";
    }
    if (opt.PNG_EXPORT != OFF && opt.GIF_EXPORT != OFF) {
        return "/out - writes one picture to standard output: /png or /gif, not both";
    }
    if (::isatty(STDOUT_FILENO)) {
        return "not writing a picture to a terminal: /out - is for a pipe or a file";
    }
    return "";
}

bool is_help(const char* arg)
{
    return std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0 ||
           std::strcmp(arg, "/?") == 0;
}

}   // namespace

std::string window_title(const SauceRecord* sauce)
{
    std::string title = "KLARVEN v";
    title += ver;
    title += " - ";
    title += drv.match_name;
    if (sauce != nullptr) {
        if (!sauce->title.empty()) {
            title += " - " + sauce_ascii(sauce->title);
        }
        if (!sauce->author.empty()) {
            title += " by " + sauce_ascii(sauce->author);
        }
        if (!sauce->group.empty()) {
            title += " (" + sauce_ascii(sauce->group) + ")";
        }
    }
    return printable(title);
}

void show_bottom_line()
{
    static const std::string kBlank(149, ' ');
    draw.color = static_cast<int16_t>(getcolor());
    setcolor(15);
    textcolor(15);
    const int column = wherex();
    const int row = wherey();
    gotoxy(1, 23);
    stdout_printf("%s", kBlank.c_str());
    gotoxy(1, 23);
    stdout_printf("RipCommand: %s", cmd.command);
    gotoxy(column, row);
    setcolor(draw.color);
}

namespace {
Presenter* window_stand_in = nullptr;   // set_window's stand-in for the SDL window
}   // namespace

void set_window(Presenter* stand_in)
{
    window_stand_in = stand_in;
}

namespace {
// The screen area the status box covers: the button's corners widened by 5 pixels on every side.
int status_left = 0, status_top = 0, status_right = 0, status_bottom = 0;
}   // namespace

bool draw_status_box()
{
    put_command(kStatusFont);
    process_rip_command();
    put_command(kStatusStyle);
    process_rip_command();

    put_command(kStatusButton);
    status_left = mega(2, 2) - 5;
    status_top = mega(4, 2) - 5;
    status_right = mega(6, 2) + 5;
    status_bottom = mega(8, 2) + 5;
    clipboard.image = {};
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
    reset_file_state();
    opt.reset();
    drv.reset();
    run_args.reset();
    output_reset();
}

int klarven_main(int argc, char** argv)
{
    if (argc < 2) {
        ERROR_MESSAGE();
        return 99;
    }
    if (argc == 2 && is_help(argv[1])) {
        usage_screen(false);
        extended_help();
        cputs("See man klarven for the full manual.\n\r");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        stdout_printf("KLARVEN v%s\n", ver);
        return 0;
    }
    outputs = RunOutputs{};
    written_by.clear();
    read_options(argc, argv);
    outputs.echo_name = echo_name(run_args.name);
    set_listing_teardown(BAIL_OUT);
    drv.file = cut_name(run_args.name, ".rip");
    std::vector<std::string> unmatched;
    const std::vector<Match> matches = run_matches(unmatched);
    if (matches.empty()) {
        ERROR_MESSAGE();
    }
    // A name that matches nothing is said at once; the others are still shown.
    for (const std::string& name : unmatched) {
        message("no file matches " + quote_name(name));
    }
    if (matches.empty()) {
        return 98;
    }
    outputs.unmatched = !unmatched.empty();
    set_further_icon_folders(run_args.icon_folders);
    // Nothing the run reads is ever written over: the echo file is refused before anything is
    // touched, and no picture may take an input's place.
    for (const Match& match : matches) {
        if (match.standard_input) {
            continue;
        }
        if (opt.OUT_TO_FILE && same_file(outputs.echo_name, match.file())) {
            ERROR_MESSAGE();
            message(quote_name(outputs.echo_name) +
                    " is an input file, not writing the echo file over it");
            return 98;
        }
        output_protect(match.file());
    }
    if (opt.exporting() && run_args.out_to_stdout()) {
        if (const std::string refusal = stdout_picture_refusal(matches); !refusal.empty()) {
            message(refusal);
            return 98;
        }
        console_data_only();
    } else if (opt.exporting() && !run_args.out_dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(run_args.out_dir, ec);
        if (!std::filesystem::is_directory(run_args.out_dir)) {
            message("cannot write into " + quote_name(run_args.out_dir) + ": " +
                    (ec ? ec.message() : std::string("it is not a folder")));
            return 98;
        }
    }
    if (!opt.COMMAND_ONLY) {
        set_presenter(opt.exporting()              ? nullptr
                      : window_stand_in != nullptr ? window_stand_in
                                                   : window_presenter());
    }
    // With the screen file on standard input the keys come from the terminal, or there are
    // none.
    if (!opt.exporting() && std::any_of(matches.begin(), matches.end(),
                                        [](const Match& m) { return m.standard_input; })) {
        keyboard_use_input(::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC));
    }

    if (opt.exporting() && matches.size() > 1) {
        const int code = convert_batch(matches);
        return code == 0 && outputs.unmatched ? 98 : code;
    }
    for (const Match& match : matches) {
        BatchReport report;
        const int code = show_match(match, report, false);
        if (code != 0) {
            return code;
        }
    }
    if (!outputs.echo.empty()) {
        message(outputs.echo);
        return 98;
    }
    return outputs.failed || outputs.limited || outputs.unmatched ? 98 : 0;
}

}   // namespace klarven
