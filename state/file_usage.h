// What the file being shown uses and needs: the record the driver starts afresh for every file
// and reads at its end (the hint that /x would draw it differently, the missing icons), and that
// a description of the file reads the same way.
//
// How to read it, after the file's last command and before the next file starts:
//   - `extended` not empty: the file uses something that only the extended profile (/x) draws
//     as its artist saw it; each entry names one thing, as the hint shows it. It is filled the
//     same way whichever profile draws the file, and while a file is listed as well as drawn
//     (but "the position kept across text" only while it is drawn: only drawing moves it).
//   - `icons`: every icon file the file asks for (RIP_LOAD_ICON, and icon buttons), once each,
//     by the name it is looked up under, and whether it was found in the icon folders.
//
// Written by render/ (render/usage.cpp, which play/ calls for every RIP command before it is
// drawn or listed), by the reader (stream/: a '!' that only the extended set takes as a
// command letter) and by text runs (bbs/: the graphics position they move); reset by app/.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace klarven {

struct FileUsage {
    struct Icon {
        std::string name;   // as looked up: ".icn" appended when the screen gave no '.'
        bool found = false;
    };

    // In the order first met, each once: command letters ("l", "V", "1T"), fonts ("font 10")
    // and drawing rules ("buttons", "clipping viewports").
    std::vector<std::string> extended;
    std::vector<Icon> icons;

    // A text run moved the graphics position back to the viewport's corner, where the extended
    // profile keeps it (what a later RIP_TEXT then draws at differs). Cleared by the commands
    // that set the position anew.
    bool position_moved_by_text = false;

    bool uses_extended() const { return !extended.empty(); }
    bool asked_for_icon(std::string_view name) const
    {
        for (const Icon& icon : icons) {
            if (icon.name == name) {
                return true;
            }
        }
        return false;
    }
    void note_extended(std::string_view what)
    {
        for (const std::string& known : extended) {
            if (known == what) {
                return;
            }
        }
        extended.emplace_back(what);
    }
    void note_icon(std::string_view name, bool found)
    {
        if (!asked_for_icon(name)) {
            icons.push_back(Icon{std::string(name), found});
        }
    }
    void reset() { *this = FileUsage{}; }
};
extern FileUsage usage;

}   // namespace klarven
