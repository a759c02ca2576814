// The web gallery of /html: beside every picture a page of its own, and in every folder of /out
// an index of its pictures and of the folders below it. Plain HTML and CSS, no script and
// nothing from elsewhere, every link relative, so the gallery works from file:// and from any
// static server. Every text that comes from a file (names, SAUCE fields, listings) is escaped:
// it is text on the page, never markup.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/matches.h"
#include "files/output_file.h"
#include "stream/sauce.h"

namespace klarven {

// What the conversion of one file leaves for the end of the run: its SAUCE fields, which of
// its outputs stand at the end (written now or before), and how many were left as they were.
// A worker of a batch hands it over as text.
struct FileOutcome {
    bool sauce = false;
    std::string title, author, group, date;   // as stored
    bool png = false, gif = false, thumbnail = false, page = false;
    int current = 0;       // outputs that /update left as they were
    std::string problem;   // why no picture was made, "" when one was
    std::string encode() const;
    static FileOutcome decode(const std::string& text);
    void take_sauce(const SauceRecord& record);
};

// Pages are marked by their generator line, and written over only when that says KLARVEN.
bool page_has_klarven_marker(int fd);
inline constexpr OutputKind kPageOutput{page_has_klarven_marker, true};

// The names written beside the picture `NAME.png` of `match` in the folder `folder`: its
// thumbnail, `NAME.thumb.png`, and its page, `NAME.html` (`NAME.page.html` when NAME is "index"
// in any case, which is the folder's index); as plan_gallery planned them when it did.
std::string thumbnail_name(const std::string& folder, const Match& match);
std::string page_name(const std::string& folder, const Match& match);

// Before the conversion, in the program: every match of the gallery with the folder its
// pictures go into. Every name the gallery will write is planned here, so that none is written
// twice: pictures and indexes keep their names, and a thumbnail or a page whose usual name is
// taken (IRIS.thumb.png by the picture of IRIS.thumb.rip) gets the first free NAME-2,
// NAME-3 ... instead (IRIS-2.thumb.png). The pages of one folder link to each other in match
// order.
void plan_gallery(const std::vector<Match>& matches, const std::vector<std::string>& folders);

// The page of `match`, its pictures in `folder`: its first part, which tells whether a page
// written before is still right (everything but the listing), and the whole page with the
// listing of the file.
struct PicturePage {
    std::string head;
    std::string tail;   // after the listing
};
PicturePage picture_page(const Match& match, const std::string& folder, const FileOutcome& outcome);
// The part of the page between its head and its tail: `listing` (the echo file's bytes, `cut`
// when they were cut short) as text, or a line saying that the file could not be listed.
std::string listing_part(std::string_view listing, bool cut, bool listed);

// After the conversion, in the program: the index of every folder of the gallery under
// `out_dir`, from the outcome of every match. Each index written is named in `written`; with
// `update` an index that would not change is left as it is and counted in `current`. False
// when one could not be written (reported).
bool write_gallery_indexes(const std::string& out_dir, const std::vector<Match>& matches,
                           const std::vector<std::string>& folders,
                           const std::vector<FileOutcome>& outcomes, bool update,
                           std::vector<std::string>& written, int& current);

}   // namespace klarven
