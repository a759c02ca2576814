// What the file being shown uses and needs: the record the driver starts afresh for every file
// and reads at its end (the hint that /x would draw it differently, the missing icons), and that
// a description of the file reads the same way.
//
// How to read it, after the file's last command and before the next file starts:
//   - `extended` not empty: the file uses something that only the extended profile (/x) draws
//     as its artist saw it; each entry names one thing. It is filled the same way whichever
//     profile draws the file, and while a file is listed as well as drawn (but "the position
//     kept across text" only while it is drawn: only drawing moves it).
//   - `plainly_different`: those entries of `extended` whose picture differs plainly between
//     the profiles, which the hint names: the extended set's commands, the later fonts, and the
//     rules whose effect is large (a figure drawn or left out, text elsewhere, a button drawn
//     only by one profile or from an image). The rules that draw nearly alike (a curve's last
//     steps, the borders and label of a plain button) are noted with note_extended_alike and
//     stay out of it.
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
    std::vector<std::string> plainly_different;   // the same way, what the hint names
    std::vector<Icon> icons;

    // A text run moved the graphics position back to the viewport's corner, where the extended
    // profile keeps it (what a later RIP_TEXT then draws at differs). Cleared by the commands
    // that set the position anew.
    bool position_moved_by_text = false;

    bool asked_for_icon(std::string_view name) const
    {
        for (const Icon& icon : icons) {
            if (icon.name == name) {
                return true;
            }
        }
        return false;
    }
    // Something that changes the picture plainly, and something that draws nearly alike.
    void note_extended(std::string_view what)
    {
        note_extended_alike(what);
        note_once(plainly_different, what);
    }
    void note_extended_alike(std::string_view what) { note_once(extended, what); }
    void note_icon(std::string_view name, bool found)
    {
        if (!asked_for_icon(name)) {
            icons.push_back(Icon{std::string(name), found});
        }
    }
    void reset() { *this = FileUsage{}; }

private:
    static void note_once(std::vector<std::string>& list, std::string_view what)
    {
        for (const std::string& known : list) {
            if (known == what) {
                return;
            }
        }
        list.emplace_back(what);
    }
};
extern FileUsage usage;

}   // namespace klarven
