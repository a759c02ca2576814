// What a file drawn headless leaves behind: the pictures the options ask for, written where
// they go, and the recording of its drawing for /gif.
#include "app/export.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "app/command_line.h"
#include "console/console.h"
#include "console/messages.h"
#include "output/animation.h"
#include "output/gif_writer.h"
#include "output/png_writer.h"
#include "state/options.h"
#include "stream/serial_line.h"

namespace klarven {

namespace {

// Made on first use: it holds a whole screen, which a run without /gif does not need.
Animation& recording()
{
    static Animation animation;
    return animation;
}
std::string recording_error;   // why the recording could not start, if it could not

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

}   // namespace

void note_written_by(const std::string& picture, const std::string& input)
{
    written_by.emplace(written_key(picture), input);
}

void forget_pictures_written()
{
    written_by.clear();
}

namespace {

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

}   // namespace

bool export_pictures(const Match& match, bool whole, std::vector<std::string>& written)
{
    if (!whole) {
        return true;
    }
    bool all = true;
    for (const PictureExport& e : kPictureExports) {
        if (opt.*e.asked == OFF) {
            continue;
        }
        std::string name;
        const bool wrote = export_picture(match, e.extension, *e.kind, e.encode, name);
        all = all && wrote;
        if (wrote && !name.empty()) {
            written.push_back(name);
        }
    }
    return all;
}

size_t pictures_asked()
{
    size_t kinds = 0;
    for (const PictureExport& e : kPictureExports) {
        kinds += opt.*e.asked != OFF ? 1 : 0;
    }
    return kinds;
}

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

void begin_recording()
{
    recording_error.clear();
    if (!recording().begin(export_shape(), opt.GIF_LOOP != OFF, recording_error)) {
        return;
    }
    serial_begin(opt.LINE_SPEED != 0 ? opt.LINE_SPEED : kDefaultLineSpeed, &recording());
}

bool finish_recording(std::vector<uint8_t>& gif, std::string& error)
{
    serial_end();
    if (!recording_error.empty()) {
        error = recording_error;
        return false;
    }
    return recording().finish(gif, error);
}

}   // namespace klarven
