// What a file drawn headless leaves behind: the pictures the options ask for, written where
// they go, and the recording of its drawing for /gif.
#include "app/export.h"

#include <unistd.h>

#include <cstring>
#include <map>

#include "app/batch.h"
#include "app/command_line.h"
#include "app/gallery.h"
#include "app/inputs.h"
#include "app/update.h"
#include "console/console.h"
#include "console/messages.h"
#include "decode/listing.h"
#include "files/output_file.h"
#include "host/host.h"
#include "output/animation.h"
#include "output/gif_writer.h"
#include "output/png_writer.h"
#include "play/play.h"
#include "state/driver_state.h"
#include "state/options.h"
#include "stream/command_state.h"
#include "stream/input.h"
#include "stream/reader.h"
#include "stream/sauce.h"
#include "stream/serial_line.h"

namespace klarven {

namespace {

// Made on first use: it holds a whole screen, which a run without /gif does not need.
Animation& recording()
{
    static Animation animation;
    return animation;
}
// The GIF being written: its frames go into the temporary file as they are made (or to standard
// output with "/out -", `recording_target` then "").
OutputFile recording_file;
std::string recording_target;
bool recording_started = false;
bool recording_cut = false;      // the GIF finished last reached its limit before the drawing ended
std::string recording_error;     // why the recording could not start, if it could not
std::string recording_refusal;   // the message for a target refused when the drawing began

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
    return picture_name(root + rel, match.name, extension);
}

std::string png_target(const Match& match)
{
    return export_name(match, ".png");
}

std::string gif_target(const Match& match)
{
    return export_name(match, ".gif");
}

// A gallery's thumbnail, under the name the gallery planned for it.
std::string thumbnail_target(const Match& match)
{
    return thumbnail_name(gallery_folder(match), match);
}

// The input each picture of the run was written for, by the picture's path with its folder
// resolved (in a batch, also those the other workers wrote).
std::map<std::string, std::string> written_by;

}   // namespace

void note_written_by(const std::string& picture, const std::string& input)
{
    written_by.emplace(target_key(picture), input);
}

void forget_pictures_written()
{
    written_by.clear();
}

namespace {

// Whether the picture `written` of `match` may be written, its folders made; false, with the
// message to give in `refusal`, when not.
bool picture_target_ready(const Match& match, const std::string& written, std::string& refusal)
{
    // A picture another input of the run wrote names both inputs.
    if (const auto earlier = written_by.find(target_key(written)); earlier != written_by.end()) {
        refusal = "cannot write " + quote_name(written) + " for " + quote_name(match.path()) +
                  ": it was written for " + quote_name(earlier->second) + " earlier in this run";
        return false;
    }
    std::string root, rel, error;
    picture_folder(match, root, rel);
    if (!make_output_folders(root, rel, error)) {
        refusal = "cannot write " + quote_name(written) + ": " + error;
        return false;
    }
    return true;
}

// Ends the recording begun for the file: the GIF is complete and renamed over its target, or,
// with `keep` false, its temporary file is removed. False, with `error` set, when the GIF
// could not be made or written.
bool finish_recording(bool keep, std::string& error)
{
    if (!recording_started) {
        return false;
    }
    recording_started = false;
    serial_end();
    if (!recording_error.empty()) {
        error = recording_error;
        return false;
    }
    if (!recording().finish(error) || !keep) {
        recording_file.discard();
        return false;
    }
    recording_cut = !recording().cut().empty();
    return recording_target.empty() || recording_file.commit(error);
}

// The GIF of the finished file, begun by begin_recording(): as export_picture() for the others.
bool finish_gif(const Match& match, std::string& written)
{
    std::string error;
    bool wrote = false;
    if (run_args.out_to_stdout()) {
        written.clear();
        wrote = finish_recording(true, error);
        if (!wrote) {
            message("cannot write the picture of " + quote_name(match.path()) +
                    " to standard output: " + error);
        }
    } else if (written = gif_target(match); !recording_refusal.empty()) {
        message(recording_refusal);
    } else if (finish_recording(true, error)) {
        note_written_by(written, match.path());
        wrote = true;
    } else {
        message("cannot write " + quote_name(written) + ": " + error);
    }
    if (wrote && recording_cut) {
        const std::string gif =
            written.empty() ? "the GIF on standard output" : quote_name(written);
        message(gif + " ends before the drawing does: " + recording().cut());
    }
    return wrote;
}

// Makes one picture of the finished file with `encode` and writes it under the name `target`
// gives it. False, with a message on standard error, when it cannot be made or written.
bool export_picture(const Match& match, std::string (*target)(const Match&), const OutputKind& kind,
                    bool (*encode)(std::vector<uint8_t>&, std::string&, const std::string&),
                    const std::string& mark, std::string& written)
{
    if (encode == nullptr) {
        return finish_gif(match, written);
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (run_args.out_to_stdout()) {
        // The one picture of the run goes to standard output; nothing is written in a folder.
        written.clear();
        if (!encode(bytes, error, mark)) {
            message("cannot write the picture of " + quote_name(match.path()) +
                    " to standard output: " + error);
            return false;
        }
        console_pass_on({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        return true;
    }
    written = target(match);
    if (!encode(bytes, error, mark)) {
        message("cannot write " + quote_name(written) + ": " + error);
        return false;
    }
    std::string refusal;
    if (!picture_target_ready(match, written, refusal)) {
        message(refusal);
        return false;
    }
    if (write_output(written, kind, bytes.data(), bytes.size(), error)) {
        note_written_by(written, match.path());
        return true;
    }
    message("cannot write " + quote_name(written) + ": " + error);
    return false;
}

bool encode_png_picture(std::vector<uint8_t>& out, std::string& error, const std::string& mark)
{
    return encode_png(out, error, export_shape(), mark);
}

bool png_asked()
{
    return opt.PNG_EXPORT != OFF;
}

bool gif_asked()
{
    return opt.GIF_EXPORT != OFF;
}

bool thumbnail_asked()
{
    return run_args.html;
}

std::string read_png_mark(int fd)
{
    return read_png_software(fd);
}

// The kinds of picture a finished file can give, one row each: whether the run asks for it,
// its extension and the name it is written under, its output rules, what makes its bytes at the
// end of the file (none for the GIF, written while the file is drawn), the mark it carries and
// how that is read back, and which of the file's outcomes it is. A batch converts every kind the options ask for in its
// workers.
struct PictureExport {
    bool (*asked)();
    const char* extension;
    std::string (*target)(const Match&);
    const OutputKind* kind;
    bool (*encode)(std::vector<uint8_t>&, std::string&, const std::string&);
    std::string (*mark)();
    std::string (*read_mark)(int fd);
    bool FileOutcome::*stands;
};
const PictureExport kPictureExports[] = {
    {png_asked, ".png", png_target, &kPngOutput, encode_png_picture, picture_mark, read_png_mark,
     &FileOutcome::png},
    {gif_asked, ".gif", gif_target, &kGifOutput, nullptr, animation_mark, gif_comment,
     &FileOutcome::gif},
    {thumbnail_asked, ".thumb.png", thumbnail_target, &kPngOutput, encode_thumbnail, thumbnail_mark,
     read_png_mark, &FileOutcome::thumbnail},
};

}   // namespace

bool pictures_current(const Match& match, FileOutcome& outcome)
{
    const int64_t since = input_time(match);
    bool all = true;
    for (const PictureExport& e : kPictureExports) {
        if (e.asked()) {
            const bool current = up_to_date(e.target(match), since, e.mark(), e.read_mark);
            outcome.*e.stands = current;
            outcome.current += current ? 1 : 0;
            all = all && current;
        }
    }
    return all;
}

bool export_pictures(const Match& match, bool whole, std::vector<std::string>& written,
                     FileOutcome& outcome)
{
    std::string ignored;
    if (!whole || (gif_asked() && outcome.gif)) {
        finish_recording(false, ignored);   // a GIF that is not written, or that stands
    }
    if (!whole) {
        return true;
    }
    bool all = true;
    for (const PictureExport& e : kPictureExports) {
        if (!e.asked() || outcome.*e.stands) {
            continue;
        }
        std::string name;
        const bool wrote = export_picture(match, e.target, *e.kind, e.encode, e.mark(), name);
        // A GIF that reached its limit is written, but without the end of the drawing.
        const bool complete = e.encode != nullptr || !recording_cut;
        all = all && wrote && complete;
        outcome.*e.stands = wrote;
        if (wrote && !name.empty()) {
            written.push_back(name);
        }
    }
    return all;
}

size_t files_asked()
{
    size_t kinds = run_args.html ? 1 : 0;   // the page
    for (const PictureExport& e : kPictureExports) {
        kinds += e.asked() ? 1 : 0;
    }
    return kinds;
}

namespace {

// Listings for a page are cut at this size (a listing runs to some 40 times its file).
constexpr size_t kMostPageListing = 4 << 20;

// The listing of `match` as its page shows it (listing_part), made as the echo file would hold it
// (cut at kMostPageListing bytes), less the echo file's note on its line ends, with the console
// quiet and without keys.
std::string page_listing(const Match& match)
{
    const Options saved_options = opt;
    const DriverState saved_driver = drv;
    opt.COMMAND_ONLY = ON;
    opt.OUT_TO_FILE = ON;
    opt.DISPLAY_COMMAND = OFF;
    opt.STEP_MODE = OFF;
    opt.DELAY_MODE = OFF;
    opt.EGAVGA_MODE = OFF;
    drv.file = cut_name(match.name, ".rip");
    console_quiet(true);
    keyboard_use_input(-1);
    std::string why;
    std::string part = listing_part({}, false, false);
    if (open_match_input(match, why)) {
        SauceRecord sauce;
        sauce_cut(ripfile, sauce);
        listing.reset();
        listing.line_end_note = false;
        listing.outfile.open_memory(kMostPageListing);
        while (!ripfile.at_end() && !listing.outfile.full()) {
            if (get_command() != 0) {
                list_command();
            }
        }
        part = listing_part(listing.outfile.memory(), listing.outfile.full(),
                            ripfile.read_error().empty());
        ripfile.close();
        listing.reset();
    }
    console_quiet(false);
    opt = saved_options;
    drv = saved_driver;
    return part;
}

}   // namespace

bool export_page(const Match& match, std::vector<std::string>& written, FileOutcome& outcome)
{
    const std::string folder = gallery_folder(match);
    const std::string name = page_name(folder, match);
    const PicturePage page = picture_page(match, folder, outcome);
    if (run_args.update && begins_with(name, input_time(match), page.head)) {
        outcome.page = true;
        ++outcome.current;
        return true;
    }
    std::string refusal;
    if (!picture_target_ready(match, name, refusal)) {
        message(refusal);
        return false;
    }
    const std::string part = page_listing(match);
    std::string error;
    OutputFile file;
    if (file.open(name, kPageOutput, error)) {
        file.write(page.head.data(), page.head.size());
        file.write(part.data(), part.size());
        file.write(page.tail.data(), page.tail.size());
        if (file.commit(error)) {
            note_written_by(name, match.path());
            outcome.page = true;
            written.push_back(name);
            return true;
        }
    }
    message("cannot write " + quote_name(name) + ": " + error);
    return false;
}

std::string gallery_folder(const Match& match)
{
    std::string root, rel;
    picture_folder(match, root, rel);
    return root + rel;
}

std::vector<std::string> export_targets(const Match& match)
{
    std::vector<std::string> names;
    if (!match.problem.empty()) {
        return names;
    }
    for (const PictureExport& e : kPictureExports) {
        if (e.asked()) {
            names.push_back(e.target(match));
        }
    }
    if (run_args.html) {
        names.push_back(page_name(gallery_folder(match), match));
    }
    return names;
}

const OutputKind& export_kind(const std::string& name)
{
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0) {
        return kPageOutput;
    }
    for (const PictureExport& e : kPictureExports) {
        const size_t n = std::strlen(e.extension);
        if (name.size() >= n && name.compare(name.size() - n, n, e.extension) == 0) {
            return *e.kind;
        }
    }
    return kPngOutput;
}

std::string stdout_picture_refusal(const std::vector<Match>& matches)
{
    if (opt.JSON_OUTPUT) {
        return "/json and /out - would both write to standard output; with /json, /out DIR "
               "writes the pictures into a folder";
    }
    if (matches.size() > 1) {
        return "/out - writes the picture of one file to standard output, and " +
               (run_args.files.empty() ? quote_name(run_args.name) : std::string("the names")) +
               " give" + (run_args.files.empty() ? "s " : " ") + std::to_string(matches.size()) +
               " files";
    }
    if (opt.PNG_EXPORT != OFF && opt.GIF_EXPORT != OFF) {
        return "/out - writes one picture to standard output: /png or /gif, not both";
    }
    if (::isatty(STDOUT_FILENO)) {
        return "not writing a picture to a terminal: /out - is for a pipe or a file";
    }
    return "";
}

PictureShape export_shape()
{
    return {opt.SCALE, opt.ASPECT != OFF};
}

void begin_recording(const Match& match)
{
    recording_error.clear();
    recording_refusal.clear();
    recording_target.clear();
    recording_started = false;
    recording_cut = false;
    GifSink sink = [](const uint8_t* data, size_t size) {
        console_pass_on({reinterpret_cast<const char*>(data), size});
    };
    if (!run_args.out_to_stdout()) {
        recording_target = gif_target(match);
        if (!picture_target_ready(match, recording_target, recording_refusal)) {
            return;   // nothing to record: the refusal is said at the end of the file
        }
        sink = [](const uint8_t* data, size_t size) { recording_file.write(data, size); };
    }
    recording_started = true;
    if (!recording_target.empty() &&
        !recording_file.open(recording_target, kGifOutput, recording_error)) {
        return;
    }
    if (!recording().begin(export_shape(), opt.GIF_LOOP != OFF, sink, recording_error,
                           animation_mark())) {
        recording_file.discard();
        return;
    }
    serial_begin(opt.LINE_SPEED != 0 ? opt.LINE_SPEED : kDefaultLineSpeed, &recording());
}

}   // namespace klarven
