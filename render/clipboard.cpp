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

#include <unistd.h>

#include "device/graphics.h"
#include "files/folder.h"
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

// The screen file's own folder first, then the further icon folders of the run, in order.
std::vector<Folder> icon_folders(1);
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

// The icon file `name` of the first icon folder that has it.
int open_icon(const std::string& name)
{
    // In each folder the exact name first, then one that differs only in case.
    for (Folder& folder : icon_folders) {
        if (const int fd = folder.open_file_any_case(name); fd >= 0) {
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
    icon_folders.clear();
    icon_folders.emplace_back(std::move(own));
    for (const std::string& further : further_folders) {
        icon_folders.emplace_back(further.empty() ? "." : further);
    }
}

void set_further_icon_folders(const std::vector<std::string>& folders)
{
    further_folders = folders;
    set_icon_directory(icon_folders[0].path().c_str());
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
