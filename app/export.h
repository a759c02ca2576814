// What a file drawn headless leaves behind: its last picture as a PNG, its drawing as a GIF,
// written next to the input, into /out's folder or to standard output ("/out -").
#pragma once

#include <string>

#include "app/gallery.h"
#include "app/matches.h"
#include "device/picture.h"
#include "files/output_file.h"

namespace klarven {

// The picture shape the options ask for (/scale, /aspect).
PictureShape export_shape();
// The screen has just been opened for `match`: with /gif the recording of its drawing starts,
// frames taken as the serial line brings the file in (at /b's speed, or the default one) and
// written to the GIF's temporary file as they are made (to standard output with "/out -"),
// once its name passed the checks a picture's must pass. export_pictures() ends it.
void begin_recording(const Match& match);

// Whether every picture of `match` the run asks for (with /html its thumbnail too) is up to
// date (/update): each one that is stands in `outcome` and is counted there.
bool pictures_current(const Match& match, FileOutcome& outcome);
// The pictures the options ask for, of the file just drawn, but those `outcome` has standing;
// the names written go into `written`, and each one written stands in `outcome`. False when
// one could not be made or written (a message on standard error says why). Nothing is written
// of a file that could not be read whole (`whole` false). A GIF that reached its limit before
// the drawing ended is written, said, and counts as failed.
bool export_pictures(const Match& match, bool whole, std::vector<std::string>& written,
                     FileOutcome& outcome);
// The kinds of file the options ask for (pictures, with /html thumbnails and pages): how many
// files a file gives when all goes well.
size_t files_asked();
// The gallery page of the file just drawn (/html), after its pictures: written, or with /update
// left as it is when it would not change and is not older than the input (counted in
// `outcome`); its name goes into `written`. False, with a message, when it cannot be written.
bool export_page(const Match& match, std::vector<std::string>& written, FileOutcome& outcome);
// The folder the pictures (and the page) of `match` go into.
std::string gallery_folder(const Match& match);
// The names export_pictures() and the gallery page write for `match`.
std::vector<std::string> export_targets(const Match& match);
// `picture` (a picture, thumbnail or page) was written for the input `input` in this run (by
// this process or a worker of the batch): another input's file of the same name is refused,
// naming both. All of them forgotten (a new run).
void note_written_by(const std::string& picture, const std::string& input);
void forget_pictures_written();
// The rules of the kind of picture `name` is, by its extension.
const OutputKind& export_kind(const std::string& name);
// Why the run cannot write its picture to standard output ("/out -"), or "".
std::string stdout_picture_refusal(const std::vector<Match>& matches);

}   // namespace klarven
