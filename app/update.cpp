// Marks and the freshness of files already written.
#include "app/update.h"

#include <sys/stat.h>
#include <unistd.h>

#include "files/folder.h"
#include "state/options.h"
#include "state/version.h"
#include "stream/serial_line.h"

namespace klarven {

namespace {

std::string profile_part()
{
    return opt.profile == Profile::Extended ? " /x" : "";
}

std::string shape_part()
{
    std::string text;
    if (opt.SCALE > 1) {
        text += " /scale " + std::to_string(opt.SCALE);
    }
    if (opt.ASPECT != OFF) {
        text += " /aspect";
    }
    return text;
}

int64_t changed_ns(const struct stat& st)
{
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The regular file `path` opened for reading when it changed no earlier than `since`, `st`
// what it is; -1 otherwise. Never through a link: a link is no file this program wrote.
int open_fresh(const std::string& path, int64_t since, struct stat& st)
{
    if (since < 0) {
        return -1;
    }
    const int fd = open_no_follow(path, st);
    if (fd >= 0 && (!S_ISREG(st.st_mode) || changed_ns(st) < since)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether `path`, changed no earlier than `since`, begins with `head` (and, with `whole`, holds
// nothing more).
bool holds(const std::string& path, int64_t since, const std::string& head, bool whole)
{
    struct stat st {};
    const int fd = open_fresh(path, since, st);
    if (fd < 0) {
        return false;
    }
    if (whole && size_t(st.st_size) != head.size()) {
        ::close(fd);
        return false;
    }
    std::string bytes(head.size(), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, off_t(got));
        if (n <= 0) {
            break;
        }
        got += size_t(n);
    }
    ::close(fd);
    return got == head.size() && bytes == head;
}

}   // namespace

std::string picture_mark()
{
    return kProgramMark + profile_part() + shape_part();
}

std::string animation_mark()
{
    // An option at the value a GIF has without it (/b 14400, /d 0) makes the same GIF, and is
    // left out as /scale 1 is: a file written with it or without it stands for both.
    std::string mark = picture_mark();
    if (opt.LINE_SPEED != 0 && opt.LINE_SPEED != kDefaultLineSpeed) {
        mark += " /b " + std::to_string(opt.LINE_SPEED);
    }
    if (opt.DELAY_MODE != OFF && opt.DELAY != 0) {
        mark += " /d " + std::to_string(opt.DELAY);
    }
    if (opt.GIF_LOOP != OFF) {
        mark += " /loop";
    }
    return mark;
}

std::string thumbnail_mark()
{
    return kProgramMark + profile_part();
}

std::string page_mark(bool png, bool gif)
{
    return picture_mark() + (png ? " /png" : "") + (gif ? " /gif" : "");
}

int64_t input_time(const Match& match)
{
    struct stat st {};
    if (match.standard_input || ::stat(match.file().c_str(), &st) != 0) {
        return -1;
    }
    return changed_ns(st);
}

bool up_to_date(const std::string& path, int64_t since, const std::string& mark,
                std::string (*read_mark)(int fd))
{
    struct stat st {};
    const int fd = open_fresh(path, since, st);
    if (fd < 0) {
        return false;
    }
    const bool same = read_mark(fd) == mark;
    ::close(fd);
    return same;
}

bool begins_with(const std::string& path, int64_t since, const std::string& head)
{
    return holds(path, since, head, false);
}

bool file_holds(const std::string& path, const std::string& bytes)
{
    return holds(path, 0, bytes, true);
}

}   // namespace klarven
