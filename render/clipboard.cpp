// The clipboard and icon files: RIP_GET_IMAGE saves a screen rectangle into the one image
// block `clipboard.image`, RIP_PUT_IMAGE draws it back, RIP_LOAD_ICON reads an icon file (one
// image block) into it and draws it, or draws a placeholder frame when the file cannot be had.
//
// The clipboard holds exactly the bytes that were saved or read, and the device is always
// given that size, so a block whose header claims more than it holds draws only what is there.
// Icon names come from the screen file, that is from whoever sent it: they are opened only as
// plain file names inside the icon directory, and a link there only when it leads inside it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device/graphics.h"
#include "files/case_fold.h"
#include "render/draw_state.h"
#include "render/private/extended.h"
#include "render/private/icons.h"
#include "render/private/rip_args.h"
#include "render/render.h"
#include "stream/command_state.h"

namespace klarven {

namespace {

// Image blocks stay below 64 KB; the device reports 0xFFFF for any larger rectangle.
constexpr unsigned kBlockLimit = 0xFFFF;
constexpr int kTopText = 2;

// A folder icon files are looked up in, and what was learnt of it while drawing the file: its
// resolved path and its names, each found once when first needed (a screen with thousands of
// missing icons in a large folder would otherwise read the folder thousands of times).
struct IconDirectory {
    std::string path;   // as given; "" for the current directory
    bool resolved = false;
    std::string real;   // its path with every link resolved, "" if it has none
    bool listed = false;
    std::vector<std::string> names;
};

// The screen file's own folder first, then the further icon folders of the run, in order.
std::vector<IconDirectory> icon_folders(1);
std::vector<std::string> further_folders;
IconSource icon_source;

// A name that can only mean a file of the icon directory itself.
bool plain_file_name(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    return name.find_first_of("/\\") == std::string::npos;
}

std::string in_icon_directory(const IconDirectory& icons, const std::string& name)
{
    if (icons.path.empty()) {
        return name;
    }
    std::string path = icons.path;
    if (path.back() != '/') {
        path += '/';
    }
    return path + name;
}

const std::vector<std::string>& icon_directory_names(IconDirectory& icons)
{
    if (!icons.listed) {
        icons.listed = true;
        if (DIR* dir = ::opendir(icons.path.empty() ? "." : icons.path.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                icons.names.emplace_back(entry->d_name);
            }
            ::closedir(dir);
        }
    }
    return icons.names;
}

// Opens an entry of the icon directory for reading if it is a regular file; -1 for anything
// else. A symbolic link is followed only when it leads to a file inside the directory: the
// name came from the screen file, and the link must not take it anywhere else. O_NONBLOCK
// keeps a FIFO from stalling the open; it means nothing for a regular file.
int open_regular(IconDirectory& icons, const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return -1;
    }
    std::string target = path;
    if (S_ISLNK(st.st_mode)) {
        if (!icons.resolved) {
            icons.resolved = true;
            if (char* real = ::realpath(icons.path.empty() ? "." : icons.path.c_str(), nullptr)) {
                icons.real = real;
                std::free(real);
            }
        }
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr) {
            return -1;
        }
        target = real;
        std::free(real);
        const std::string inside = icons.real == "/" ? "/" : icons.real + "/";
        if (icons.real.empty() || target.compare(0, inside.size(), inside) != 0) {
            return -1;
        }
    }
    const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The icon file `name` of one icon folder; when the exact name is missing, an entry whose name
// differs only in case (icon archives come in upper case: STAR.ICN for "STAR").
int open_icon_in(IconDirectory& icons, const std::string& name)
{
    int fd = open_regular(icons, in_icon_directory(icons, name));
    if (fd >= 0) {
        return fd;
    }
    for (const std::string& entry : icon_directory_names(icons)) {
        if (same_name_ignoring_case(entry, name)) {
            fd = open_regular(icons, in_icon_directory(icons, entry));
            if (fd >= 0) {
                break;
            }
        }
    }
    return fd;
}

// The icon file `name` of the first icon folder that has it.
int open_icon(const std::string& name)
{
    for (IconDirectory& folder : icon_folders) {
        if (const int fd = open_icon_in(folder, name); fd >= 0) {
            return fd;
        }
    }
    return -1;
}

// Reads up to `size` bytes from the start of the file; the count read.
size_t read_up_to(int fd, uint8_t* out, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out + got, size - got, static_cast<off_t>(got));
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return got;
}

// The icon block of a file whose first bytes are `bytes` (at least a block's worth, when the
// file has them). The header's width and height give the block's size; the file may hold less,
// and then the block holds what it has.
std::vector<uint8_t> icon_block(std::vector<uint8_t> bytes)
{
    uint8_t header[4] = {};
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), sizeof header), header);
    const int w = header[0] + 256 * header[1];
    const int h = header[2] + 256 * header[3];
    unsigned size = imagesize(0, 0, w, h);
    if (size > kBlockLimit) {
        size = kBlockLimit;
    }
    if (bytes.size() > size) {
        bytes.resize(size);
    }
    return bytes;
}

// A dotted frame with the icon's name in it, where the icon would have gone; then the record's
// settings back, with the given vertical justification.
void placeholder(int x, int y, const char* name, int justify_vert)
{
    setcolor(12);
    setlinestyle(1, 0, 1);
    rectangle(x, y, x + 70, y + 25);
    settextjustify(1, 1);
    settextstyle(2, 0, 0);
    setcolor(15);
    outtextxy(x + 35, y + 12, name);

    settextstyle(draw.text_font, draw.text_direction, draw.text_size);
    settextjustify(draw.text_justify_horiz, justify_vert);
    setcolor(draw.color);
    setlinestyle(draw.linestyle, draw.upattern, draw.thickness);
}

// RIP_LOAD_ICON in both profiles. The default one always keeps the icon on the clipboard; the
// extended one only when the command's clipboard field is 1, and its placeholder leaves the
// record's left/top justification behind.
void load_icon_command(bool extended)
{
    const RipCommandInfo& info = rip_info(RipId::RIP_LOAD_ICON);
    const int x = rip_arg_at(info, 0);
    const int y = rip_arg_at(info, 1);
    const int mode = rip_arg_at(info, 2);
    const bool to_clipboard = !extended || rip_arg_at(info, 3) == 1;

    // The '+' written into the reserved field ends the parameter part in the buffer, and the
    // name is cut out of it in place.
    char* name = rip_text_at(info, 5);
    if (name > cmd.command) {
        name[-1] = '+';
    }
    const std::string given = load_icon_name();
    name += std::strspn(name, "+");
    name[given.size()] = '\0';
    const std::string file = icon_file_name(given);
    if (file != given) {
        // The buffer shows the name as tried, as far as it fits before the buffer's last NUL.
        const size_t at = static_cast<size_t>(name - cmd.command) + std::strlen(name);
        if (at + 4 < static_cast<size_t>(kCommandMax)) {
            std::memcpy(cmd.command + at, ".icn", 5);
        }
    }

    std::vector<uint8_t> block;
    if (!read_icon_file(given, block)) {
        placeholder(x, y, file.c_str(), extended ? kTopText : draw.text_justify_vert);
        return;
    }
    if (!block.empty()) {
        putimage(x, y, block.data(), block.size(), mode);
    }
    if (to_clipboard) {
        clipboard.image = std::move(block);
    }
}

}   // namespace

void set_icon_directory(const char* directory)
{
    std::string own = directory != nullptr ? directory : "";   // it may be a folder's own path
    icon_folders.assign(1 + further_folders.size(), IconDirectory{});
    icon_folders[0].path = std::move(own);
    for (size_t i = 0; i < further_folders.size(); ++i) {
        icon_folders[i + 1].path = further_folders[i].empty() ? "." : further_folders[i];
    }
}

void set_further_icon_folders(const std::vector<std::string>& folders)
{
    further_folders = folders;
    set_icon_directory(icon_folders[0].path.c_str());
}

void RIP_GET_IMAGE()
{
    const RipCommandInfo& info = rip_info(RipId::RIP_GET_IMAGE);
    const int x0 = rip_arg_at(info, 0);
    const int y0 = rip_arg_at(info, 1);
    const int x1 = rip_arg_at(info, 2);
    const int y1 = rip_arg_at(info, 3);
    const unsigned size = imagesize(x0, y0, x1, y1);
    if (size == 0 || size >= kBlockLimit) {
        return;   // a block this size cannot be held: the old one stays
    }
    clipboard.image.clear();
    clipboard.image.shrink_to_fit();
    clipboard.image.resize(size);
    getimage(x0, y0, x1, y1, clipboard.image.data(), clipboard.image.size());
}

void RIP_PUT_IMAGE()
{
    const RipCommandInfo& info = rip_info(RipId::RIP_PUT_IMAGE);
    if (clipboard.image.empty()) {
        return;   // nothing captured or loaded yet
    }
    putimage(rip_arg_at(info, 0), rip_arg_at(info, 1), clipboard.image.data(),
             clipboard.image.size(), rip_arg_at(info, 2));
}

void set_icon_source(IconSource source)
{
    icon_source = std::move(source);
}

std::string load_icon_name()
{
    const char* name = rip_text_at(rip_info(RipId::RIP_LOAD_ICON), 5);
    name += std::strspn(name, "+");
    return std::string(name, std::strcspn(name, "+"));
}

bool icon_file_exists(const std::string& given)
{
    if (!plain_file_name(given)) {
        return false;
    }
    // As much as read_icon_file asks for: the source may keep what it read for the drawing.
    std::vector<uint8_t> bytes;
    if (icon_source && icon_source(icon_file_name(given), kBlockLimit, bytes)) {
        return true;
    }
    const int fd = open_icon(icon_file_name(given));
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

std::string icon_file_name(const std::string& given)
{
    return given.find('.') == std::string::npos ? given + ".icn" : given;
}

bool read_icon_file(const std::string& given, std::vector<uint8_t>& block)
{
    if (!plain_file_name(given)) {
        return false;
    }
    const std::string file = icon_file_name(given);
    std::vector<uint8_t> bytes;
    if (icon_source && icon_source(file, kBlockLimit, bytes)) {
        block = icon_block(std::move(bytes));
        return true;
    }
    const int fd = open_icon(file);
    if (fd < 0) {
        return false;
    }
    bytes.resize(kBlockLimit);
    bytes.resize(read_up_to(fd, bytes.data(), bytes.size()));
    ::close(fd);
    block = icon_block(std::move(bytes));
    return true;
}

void RIP_LOAD_ICON()
{
    load_icon_command(false);
}

void extended_load_icon()
{
    load_icon_command(true);
}

}   // namespace klarven
