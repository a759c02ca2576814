// Opening a match's input, and the icons of an archive's members.
#include "app/inputs.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <strings.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "archive/archive.h"
#include "render/render.h"
#include "stream/input.h"

namespace klarven {

namespace {

// The icons found in an archive for the screen being drawn, each looked for once: a screen
// loads the same icon again and again, and every look is a pass through the archive's entries.
// Icon names are compared without regard to case.
struct ArchiveIcons {
    std::string archive;
    std::string folder;   // of the screen inside the archive
    std::map<std::string, std::optional<std::vector<uint8_t>>> looked_up;   // by lower-case name

    bool look_up(const std::string& file, size_t most, std::vector<uint8_t>& bytes)
    {
        std::string key = file;
        for (char& c : key) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        auto [at, fresh] = looked_up.try_emplace(key);
        if (fresh) {
            const std::string wanted = folder + file;
            std::vector<uint8_t> read;
            const auto same_folder_and_name = [&](const std::string& stored) {
                bool unsafe = false;
                const std::string path = member_path(stored, unsafe);
                return !unsafe && strcasecmp(path.c_str(), wanted.c_str()) == 0;
            };
            if (read_archive_member(archive, same_folder_and_name, most, read)) {
                at->second = std::move(read);
            }
        }
        if (!at->second) {
            return false;
        }
        bytes = *at->second;
        return true;
    }
};

}   // namespace

bool open_match_input(const Match& match, std::string& why)
{
    errno = 0;
    if (match.standard_input) {
        if (ripfile.open_fd(STDIN_FILENO)) {
            return true;
        }
    } else if (match.in_archive()) {
        auto source = std::make_unique<ArchiveSource>();
        const std::string too_large =
            match.declared
                ? "it unpacks to more than the " + std::to_string(match.most()) +
                      " bytes it declares"
                : "it unpacks to more than the limit of " + size_limit_text(match.most());
        if (source->open(match.archive, match.entry, match.stored, match.most(), too_large, why)) {
            ripfile.open_source(std::move(source));
            return true;
        }
        return false;
    } else if (ripfile.open(match.path().c_str())) {
        return true;
    }
    why = errno != 0 ? std::strerror(errno) : "it is not a regular file";
    return false;
}

void set_match_icons(const Match& match)
{
    set_icon_directory(match.dir.c_str());
    if (!match.in_archive()) {
        set_icon_source(nullptr);
        return;
    }
    auto icons = std::make_shared<ArchiveIcons>();
    icons->archive = match.archive;
    icons->folder = match.member_folder();
    set_icon_source([icons](const std::string& file, size_t most, std::vector<uint8_t>& bytes) {
        return icons->look_up(file, most, bytes);
    });
}

}   // namespace klarven
