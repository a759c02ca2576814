// The gallery's pages and indexes.
//
// Text from files reaches a page only through html_text() (console/printable.h): names as
// UTF-8 where they are, SAUCE fields and listings as code page 437, every character that HTML
// could read as markup as a reference; links are made by href(), which percent-encodes every
// byte of a name but letters, digits and "-._~/".
#include "app/gallery.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <strings.h>

#include "app/command_line.h"
#include "app/update.h"
#include "console/messages.h"
#include "console/printable.h"
#include "device/picture.h"
#include "output/png_writer.h"
#include "state/options.h"
#include "state/version.h"

namespace klarven {

namespace {

constexpr const char* kGenerator = "<meta name=\"generator\" content=\"";

// Text of code page 437 (a SAUCE field, a listing) as page text; line ends kept, CRs and the
// blanks at the ends of lines dropped.
std::string cp437_text(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string_view line = bytes.substr(at, end - at);
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        std::string kept;
        for (char c : line) {
            if (c != '\r') {
                kept += c;
            }
        }
        out += html_text(kept, true);
        if (end < bytes.size()) {
            out += '\n';
        }
        at = end + 1;
    }
    return out;
}

// A relative link to the file `path`, safe in an attribute whatever its bytes.
std::string href(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) != 0 || std::strchr("-._~/", c) != nullptr) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string last_part(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

std::string with_commas(uint64_t n)
{
    const std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}
std::string trimmed(const std::string& s)
{
    const size_t end = s.find_last_not_of(" \t");
    const size_t start = s.find_first_not_of(" \t");
    return end == std::string::npos ? std::string() : s.substr(start, end - start + 1);
}

// A SAUCE date, "CCYYMMDD", as 1994-07-04; anything else as it is.
std::string date_text(const std::string& date)
{
    if (date.size() == 8 && std::all_of(date.begin(), date.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
    }
    return cp437_text(trimmed(date));
}

constexpr const char* kStyle =
    ":root{color-scheme:dark}"
    "*{box-sizing:border-box}"
    "body{margin:0;padding:1rem;background:#111;color:#ddd;font:16px/1.45 system-ui,sans-serif}"
    "a{color:#6cf}"
    "nav{display:flex;flex-wrap:wrap;gap:.4rem 1.5rem;margin-bottom:1rem}"
    "h1{font-size:1.4rem;margin:.2rem 0 1rem;overflow-wrap:anywhere}"
    "h2{font-size:1.1rem;margin:1.5rem 0 .5rem}"
    ".grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(min(100%,160px),1fr));"
    "gap:1rem;margin:0 0 1.5rem;padding:0;list-style:none}"
    ".card{background:#1d1d1d;border-radius:4px;padding:.5rem}"
    ".card a{display:block;color:inherit;text-decoration:none}"
    ".card img,.none{display:block;width:100%;height:auto;aspect-ratio:4/3;"
    "image-rendering:pixelated;background:#000;margin-bottom:.4rem}"
    ".none{display:flex;align-items:center;justify-content:center;color:#888}"
    ".name{display:block;font-weight:600;overflow-wrap:anywhere}"
    ".meta{display:block;color:#9a9a9a;font-size:.85rem;overflow-wrap:anywhere}"
    ".fit{display:block;width:100%;max-width:1280px;height:auto;aspect-ratio:4/3;"
    "image-rendering:pixelated}"
    ".actual{overflow:auto;max-width:100%}"
    ".actual img{display:block;max-width:none;image-rendering:pixelated}"
    "figure{margin:0 0 1.5rem}"
    "figcaption{color:#9a9a9a;font-size:.85rem;margin-top:.3rem}"
    "dl{display:grid;grid-template-columns:max-content 1fr;gap:.2rem 1rem;margin:0 0 1.5rem}"
    "dt{color:#9a9a9a}dd{margin:0;overflow-wrap:anywhere}"
    "pre{overflow:auto;background:#000;padding:.6rem;font-size:.8rem;line-height:1.25}";

// The start of every page, up to and including <body>.
std::string page_start(const std::string& title, const std::string& mark)
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" +
           std::string(kGenerator) + html_text(mark) + "\">\n<title>" + title +
           "</title>\n<link rel=\"icon\" href=\"data:,\">\n<style>" + kStyle +
           "</style>\n</head>\n<body>\n";
}

// "by AUTHOR (GROUP), 1994-07-04" as far as the record tells.
std::string credits(const FileOutcome& o)
{
    std::string out;
    if (!trimmed(o.author).empty()) {
        out += "by " + cp437_text(trimmed(o.author));
    }
    if (!trimmed(o.group).empty()) {
        out += (out.empty() ? "" : " ") + std::string("(") + cp437_text(trimmed(o.group)) + ")";
    }
    if (!trimmed(o.date).empty()) {
        out += (out.empty() ? "" : ", ") + date_text(o.date);
    }
    return out;
}

// The title a picture goes by: its SAUCE title, or its file name.
std::string shown_title(const Match& match, const FileOutcome& o)
{
    return !trimmed(o.title).empty() ? cp437_text(trimmed(o.title)) : html_text(match.name);
}

// The neighbours of every page of the gallery, by the page's path.
struct Neighbours {
    std::string previous, previous_name;   // the page before it in its folder, and its file
    std::string next, next_name;
};
std::map<std::string, Neighbours> plan;

// The names, without their folder, of the thumbnail and the page of every match of the gallery,
// by the match's path (Match::path).
struct GalleryNames {
    std::string thumbnail, page;
};
std::map<std::string, GalleryNames> planned;

constexpr const char* kThumbnailEnd = ".thumb.png";
constexpr const char* kPageEnd = ".html";

// The name a thumbnail or a page of the picture `base` (its path without extension) has when
// nothing else takes it: NAME.thumb.png; NAME.html, or NAME.page.html for a NAME that is the
// folder's index in any case.
std::string usual_name(const std::string& base, const char* end)
{
    if (std::strcmp(end, kPageEnd) == 0 && strcasecmp(last_part(base).c_str(), "index") == 0) {
        return base + ".page" + end;
    }
    return base + end;
}

const GalleryNames* planned_names(const Match& match)
{
    const auto at = planned.find(match.path());
    return at == planned.end() ? nullptr : &at->second;
}

}   // namespace

bool page_has_klarven_marker(int fd)
{
    char head[1024];
    const ssize_t n = ::pread(fd, head, sizeof head - 1, 0);
    if (n <= 0) {
        return false;
    }
    head[n] = '\0';
    const std::string mark = std::string(kGenerator) + "KLARVEN ";
    return std::strstr(head, mark.c_str()) != nullptr;
}

void FileOutcome::take_sauce(const SauceRecord& record)
{
    sauce = true;
    title = record.title;
    author = record.author;
    group = record.group;
    date = record.date;
}

// The flags, the count and then every text field as its length, a space and its bytes: a field
// may hold any byte, NUL included.
std::string FileOutcome::encode() const
{
    std::string out;
    out += sauce ? 's' : '-';
    out += png ? 'p' : '-';
    out += gif ? 'g' : '-';
    out += thumbnail ? 't' : '-';
    out += page ? 'h' : '-';
    out.append(std::to_string(current)).append(1, ' ');
    for (const std::string* field : {&title, &author, &group, &date, &problem}) {
        out.append(std::to_string(field->size())).append(1, ' ').append(*field);
    }
    return out;
}

FileOutcome FileOutcome::decode(const std::string& bytes)
{
    FileOutcome o;
    if (bytes.size() < 5) {
        return o;
    }
    o.sauce = bytes[0] == 's';
    o.png = bytes[1] == 'p';
    o.gif = bytes[2] == 'g';
    o.thumbnail = bytes[3] == 't';
    o.page = bytes[4] == 'h';
    char* at = nullptr;
    o.current = int(std::strtol(bytes.c_str() + 5, &at, 10));
    size_t next = size_t(at - bytes.c_str()) + 1;
    for (std::string* field : {&o.title, &o.author, &o.group, &o.date, &o.problem}) {
        if (next >= bytes.size()) {
            break;
        }
        const size_t size = std::strtoul(bytes.c_str() + next, &at, 10);
        next = size_t(at - bytes.c_str()) + 1;
        *field = bytes.substr(std::min(next, bytes.size()), size);
        next += size;
    }
    return o;
}

std::string thumbnail_name(const std::string& folder, const Match& match)
{
    const GalleryNames* names = planned_names(match);
    return names != nullptr ? folder + names->thumbnail
                            : usual_name(picture_name(folder, match.name, ""), kThumbnailEnd);
}

std::string page_name(const std::string& folder, const Match& match)
{
    const GalleryNames* names = planned_names(match);
    return names != nullptr ? folder + names->page
                            : usual_name(picture_name(folder, match.name, ""), kPageEnd);
}

void plan_gallery(const std::vector<Match>& matches, const std::vector<std::string>& folders)
{
    plan.clear();
    planned.clear();
    // Every name the gallery writes is taken once. The pictures keep the names they have without
    // /html, and every folder's index is index.html; a thumbnail or a page has its usual name
    // when nothing else has it, and else the first free one of NAME-2, NAME-3 ... with its
    // ending, chosen after every usual name is placed so that none is taken from another file.
    std::set<std::string> taken;
    std::vector<std::string> bases(matches.size());
    for (size_t i = 0; i < matches.size(); ++i) {
        bases[i] = picture_name(folders[i], matches[i].name, "");
        taken.insert(bases[i] + ".png");
        taken.insert(bases[i] + ".gif");
        taken.insert(folders[i] + "index.html");
    }
    std::vector<size_t> planning;
    for (size_t i = 0; i < matches.size(); ++i) {
        if (planned.try_emplace(matches[i].path()).second) {
            planning.push_back(i);
        }
    }
    const auto place = [&](std::string GalleryNames::*field, const char* end) {
        std::vector<size_t> displaced;
        for (size_t i : planning) {
            const std::string name = usual_name(bases[i], end);
            if (taken.insert(name).second) {
                planned[matches[i].path()].*field = last_part(name);
            } else {
                displaced.push_back(i);
            }
        }
        for (size_t i : displaced) {
            int n = 2;
            std::string name = bases[i] + "-2" + end;
            while (!taken.insert(name).second) {
                name = bases[i] + "-" + std::to_string(++n) + end;
            }
            planned[matches[i].path()].*field = last_part(name);
        }
    };
    place(&GalleryNames::thumbnail, kThumbnailEnd);
    place(&GalleryNames::page, kPageEnd);

    // Each folder's pages in match order, each with the name of its file.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> in_folder;
    for (size_t i : planning) {
        if (matches[i].problem.empty()) {
            in_folder[folders[i]].emplace_back(page_name(folders[i], matches[i]), matches[i].name);
        }
    }
    for (const auto& [folder, pages] : in_folder) {
        for (size_t k = 0; k < pages.size(); ++k) {
            Neighbours& n = plan[pages[k].first];
            if (k > 0) {
                n.previous = last_part(pages[k - 1].first);
                n.previous_name = pages[k - 1].second;
            }
            if (k + 1 < pages.size()) {
                n.next = last_part(pages[k + 1].first);
                n.next_name = pages[k + 1].second;
            }
        }
    }
}

PicturePage picture_page(const Match& match, const std::string& folder, const FileOutcome& o)
{
    const std::string base = last_part(picture_name(folder, match.name, ""));
    const std::string title = shown_title(match, o);
    const Neighbours& n = plan[page_name(folder, match)];
    const PictureShape shape{opt.SCALE, opt.ASPECT != OFF};
    const std::string size_attributes = " width=\"" + std::to_string(shape.width()) +
                                        "\" height=\"" + std::to_string(shape.height()) + "\"";

    PicturePage page;
    std::string& h = page.head;
    h = page_start(title, page_mark(o.png, o.gif));
    h += "<nav><a href=\"index.html\">&#8593; all pictures here</a>";
    if (!n.previous.empty()) {
        h += "<a rel=\"prev\" href=\"" + href(n.previous) + "\">&#8592; " +
             html_text(n.previous_name) + "</a>";
    }
    if (!n.next.empty()) {
        h += "<a rel=\"next\" href=\"" + href(n.next) + "\">" + html_text(n.next_name) +
             " &#8594;</a>";
    }
    h += "</nav>\n<main>\n<h1>" + title + "</h1>\n";
    h += "<dl>\n<dt>File</dt><dd>" + html_text(match.path()) + "</dd>\n<dt>Size</dt><dd>" +
         with_commas(match.size) + " bytes</dd>\n";
    const struct {
        const char* label;
        std::string value;
    } fields[] = {{"Title", cp437_text(trimmed(o.title))},
                  {"Author", cp437_text(trimmed(o.author))},
                  {"Group", cp437_text(trimmed(o.group))},
                  {"Date", trimmed(o.date).empty() ? "" : date_text(o.date)}};
    for (const auto& f : fields) {
        if (!f.value.empty()) {
            h += std::string("<dt>") + f.label + "</dt><dd>" + f.value + "</dd>\n";
        }
    }
    h += "</dl>\n";
    if (!o.problem.empty()) {
        h += "<p>No picture: " + html_text(o.problem) + "</p>\n";
    }
    const auto figure = [&](const std::string& file, const char* alt_end, const char* caption) {
        h += "<figure><img class=\"fit\" src=\"" + href(file) + "\" alt=\"" + title + alt_end +
             "\"" + size_attributes + "><figcaption>" + caption + "</figcaption></figure>\n";
    };
    if (o.png) {
        figure(base + ".png", "", "At 4:3, as a monitor showed it");
        h += "<figure><div class=\"actual\"><img src=\"" + href(base + ".png") + "\" alt=\"" +
             title + "\"" + size_attributes +
             "></div><figcaption>Pixel for pixel</figcaption></figure>\n";
    }
    // The GIF once: two copies of one animation would play side by side; without the PNG its
    // last frame is the picture.
    if (o.gif) {
        figure(base + ".gif", o.png ? " drawn" : "",
               o.png ? "As it arrived over the line"
                     : "As it arrived over the line, at 4:3 as a monitor showed it (with /png the "
                       "page also shows the picture pixel for pixel)");
    }
    h += "<h2>Listing</h2>\n";
    page.tail = "</main>\n</body>\n</html>\n";
    return page;
}

std::string listing_part(std::string_view listing, bool cut, bool listed)
{
    if (!listed) {
        return "<p>The file could not be listed.</p>\n";
    }
    std::string out = "<pre>" + cp437_text(listing) + "</pre>\n";
    if (cut) {
        out += "<p>The listing is cut here; klarven NAME /o lists the whole file.</p>\n";
    }
    return out;
}

namespace {

// The folder `rel` ("a/b/") is in: "a/"; "" for a folder of the gallery's own.
std::string parent_folder(const std::string& rel)
{
    const std::string without = rel.substr(0, rel.size() - 1);
    return without.substr(0, without.rfind('/') + 1);
}

// One folder of the gallery as its index shows it.
struct IndexFolder {
    std::string label;                   // its name, or the archive's
    std::vector<std::string> children;   // the folders in it, relative to the gallery
    std::vector<size_t> pictures;        // the matches in it, in match order
    size_t count = 0;                    // pictures in it and below
    std::string first_thumbnail;         // of the first of them, relative to the gallery
};

// A card of the grid: a link (when there is a page) around a thumbnail or a stand-in, and the
// lines below it.
std::string card(const std::string& link, const std::string& thumbnail, const std::string& alt,
                 const std::string& name, const std::vector<std::string>& meta)
{
    std::string out = "<li class=\"card\">";
    out += link.empty() ? "<div>" : "<a href=\"" + href(link) + "\">";
    if (!thumbnail.empty()) {
        out += "<img src=\"" + href(thumbnail) + "\" alt=\"" + alt + "\" width=\"" +
               std::to_string(kThumbnailWidth) + "\" height=\"" + std::to_string(kThumbnailHeight) +
               "\" loading=\"lazy\">";
    } else {
        out += "<span class=\"none\">no picture</span>";
    }
    out += "<span class=\"name\">" + name + "</span>";
    for (const std::string& line : meta) {
        if (!line.empty()) {
            out += "<span class=\"meta\">" + line + "</span>";
        }
    }
    return out + (link.empty() ? "</div>" : "</a>") + "</li>\n";
}

}   // namespace

bool write_gallery_indexes(const std::string& out_dir, const std::vector<Match>& matches,
                           const std::vector<std::string>& folders,
                           const std::vector<FileOutcome>& outcomes, bool update,
                           std::vector<std::string>& written, int& current)
{
    const std::string root = out_dir.back() == '/' ? out_dir : out_dir + "/";
    // The folders, in the order their first pictures come (name order, depth first).
    std::map<std::string, IndexFolder> tree;
    std::vector<std::string> order;
    std::function<IndexFolder&(const std::string&)> folder =
        [&](const std::string& rel) -> IndexFolder& {
        auto [at, fresh] = tree.try_emplace(rel);
        if (fresh) {
            order.push_back(rel);
            const std::string without = rel.empty() ? "" : rel.substr(0, rel.size() - 1);
            at->second.label = html_text(last_part(without));
            if (!rel.empty()) {
                folder(parent_folder(rel)).children.push_back(rel);
            }
        }
        return tree[rel];
    };
    for (size_t i = 0; i < matches.size(); ++i) {
        const Match& m = matches[i];
        if (!m.problem.empty() || folders[i].compare(0, root.size(), root) != 0) {
            continue;
        }
        const std::string rel = folders[i].substr(root.size());
        folder(rel).pictures.push_back(i);
        if (m.in_archive()) {
            // The folder named after the archive shows the archive's name.
            const std::string archive_folder = rel.substr(0, rel.size() - m.member_folder().size());
            folder(archive_folder).label = html_text(last_part(m.archive));
        }
        const bool picture = outcomes[i].png || outcomes[i].gif;
        const std::string thumbnail =
            outcomes[i].thumbnail ? thumbnail_name(rel, m) : std::string();
        for (std::string up = rel;; up = parent_folder(up)) {
            IndexFolder& f = tree[up];
            f.count += picture ? 1 : 0;
            if (f.first_thumbnail.empty()) {
                f.first_thumbnail = thumbnail;
            }
            if (up.empty()) {
                break;
            }
        }
    }

    bool ok = true;
    for (const std::string& rel : order) {
        const IndexFolder& f = tree[rel];
        // "2020 / beta.zip / art": the names of the folders on the way, archives as archives.
        std::string title = html_text(last_part(root.substr(0, root.size() - 1)));
        if (!rel.empty()) {
            title.clear();
            for (size_t at = rel.find('/'); at != std::string::npos; at = rel.find('/', at + 1)) {
                title += (title.empty() ? "" : " / ") + tree[rel.substr(0, at + 1)].label;
            }
        }
        std::string page = page_start(title, kProgramMark + std::string(" /html"));
        page += "<nav>";
        page += rel.empty() ? "<span>" + std::to_string(f.count) + " pictures</span>"
                            : "<a href=\"../index.html\">&#8593; up</a>";
        page += "</nav>\n<main>\n<h1>" + title + "</h1>\n";
        if (!f.children.empty()) {
            page += "<h2>Folders</h2>\n<ul class=\"grid\">\n";
            for (const std::string& child : f.children) {
                const IndexFolder& c = tree[child];
                const std::string name = child.substr(rel.size());
                page += card(name + "index.html",
                             c.first_thumbnail.empty() ? "" : c.first_thumbnail.substr(rel.size()),
                             "", c.label,
                             {std::to_string(c.count) + (c.count == 1 ? " picture" : " pictures")});
            }
            page += "</ul>\n";
        }
        if (!f.pictures.empty()) {
            page += "<h2>Pictures</h2>\n<ul class=\"grid\">\n";
            for (size_t i : f.pictures) {
                const Match& m = matches[i];
                const FileOutcome& o = outcomes[i];
                const std::string title_text = shown_title(m, o);
                page +=
                    card(o.page ? page_name("", m) : "", o.thumbnail ? thumbnail_name("", m) : "",
                         title_text, title_text,
                         {credits(o), html_text(m.name) + ", " + with_commas(m.size) + " bytes"});
            }
            page += "</ul>\n";
        }
        page += "</main>\n</body>\n</html>\n";

        const std::string name = root + rel + "index.html";
        if (update && file_holds(name, page)) {
            ++current;
            continue;
        }
        std::string error;
        if (write_output(name, kPageOutput, page.data(), page.size(), error)) {
            written.push_back(name);
        } else {
            message("cannot write " + quote_name(name) + ": " + error);
            ok = false;
        }
    }
    return ok;
}

}   // namespace klarven
