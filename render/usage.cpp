// The file's usage record (state/file_usage.h) from its RIP commands: what only the extended
// profile draws the way the file's artist saw it, and the icon files the file asks for.
//
// Every entry names something whose picture differs between the two profiles: the extended
// set's drawing commands, the later edition's fonts, and the known commands that the classic
// terminal drew by rules of its own. The commands that draw nothing in either profile (queries,
// variables, scenes, file commands) are not entries. The rules by which both profiles draw
// nearly the same picture, a pixel or two apart, are noted as alike: the hint leaves them out,
// so that a file written for the default rules is not told to use /x for them.
#include <cstring>
#include <string>

#include "device/graphics.h"
#include "render/draw_state.h"
#include "render/private/bezier.h"
#include "render/private/extended.h"
#include "render/private/icons.h"
#include "render/private/rip_args.h"
#include "render/render.h"
#include "state/file_usage.h"
#include "stream/command_state.h"
#include "stream/command_table.h"

namespace klarven {

namespace {

// Fonts 5 to 10 (the script font to the last) exist only in the extended profile.
constexpr int kFirstLaterFont = static_cast<int>(BgiFontId::Script);

// Whether both profiles draw the button much alike: a plain button, neither from the clipboard
// nor from an icon (the extended profile draws no other kind, and stamps the image in place of
// the surface), without a label or with one centred on it or right of it (the default profile
// puts a label in no other place). Its borders and label may still be a pixel or two apart.
bool button_drawn_alike()
{
    const bool plain =
        button.but_flag1_1 == 0 && button.but_flag1_128 == 0 && button.but_flag1_256 != 0;
    // The label follows the first '>' of the text and the '<'s after it.
    const char* label = std::strchr(rip_text_at(rip_info(RipId::RIP_BUTTON), 7), '>');
    if (label != nullptr) {
        for (++label; *label == '<'; ++label) {
        }
    }
    const bool labelled = label != nullptr && *label != '\0' && *label != '>';
    return plain && (!labelled || button.but_orient == 2 || button.but_orient == 3);
}

bool whole_screen(const RipCommandInfo& info)
{
    return rip_arg_at(info, 0) <= 0 && rip_arg_at(info, 1) <= 0 && rip_arg_at(info, 2) >= 639 &&
           rip_arg_at(info, 3) >= 349;
}

// Whether the curve has other points when its steps are added up than when they are counted,
// as the extended profile does: for some step counts the added-up steps come out one short, or
// one long with the last point just short of P4. (The points they share may still differ by the
// rounding of t, by less than a pixel's worth; that is not counted.)
bool curve_steps_differ(const RipCommandInfo& info)
{
    const int count = rip_arg_at(info, 8);
    bool on_one = false;
    const int points = accumulated_points(count, &on_one);
    return count > 0 && points != count && !(points == count + 1 && on_one);
}

void note_icon(const std::string& given)
{
    if (given.empty()) {
        return;
    }
    const std::string name = icon_file_name(given);
    if (!usage.asked_for_icon(name)) {
        usage.note_icon(name, icon_file_exists(given));
    }
}

}   // namespace

void note_rip_usage()
{
    const char* text = cmd.command;
    if (text[0] == '!') {
        usage.note_extended("!");   // a command of the extended set's '!' letter
        return;
    }
    const RipCommandInfo* found = rip_identify(text, CommandSetId::Extended);
    if (found == nullptr) {
        return;
    }
    // The default set cuts a command at 799 characters; the extended one reads on.
    if (cmd.end_command >= kCommandMax) {
        usage.note_extended("long commands");
    }
    const RipCommandInfo& info = *found;
    if (drawn_by_extended_set_only(info.id)) {
        const char letters[3] = {info.level == 1 ? '1' : info.letter,
                                 info.level == 1 ? info.letter : '\0', '\0'};
        usage.note_extended(letters);
        return;
    }
    switch (info.id) {
    case RipId::RIP_FONT_STYLE: {
        const int font = rip_arg_at(info, 0);
        // Fonts 1 to 4 are drawn alike by both profiles; the later ones only by the extended.
        if (font >= kFirstLaterFont && font <= kLastFont) {
            usage.note_extended("font " + std::to_string(font));
        }
        break;
    }
    case RipId::RIP_BEZIER:
        if (curve_steps_differ(info)) {
            usage.note_extended_alike("curves");   // a point or two of the curve
        }
        break;
    case RipId::RIP_ARC:
    case RipId::RIP_OVAL:
        // The extended profile draws nothing for equal angles; the default one a whole figure.
        if (rip_arg_at(info, 2) == rip_arg_at(info, 3)) {
            usage.note_extended("empty arcs");
        }
        break;
    case RipId::RIP_VIEWPORT:
        if (!whole_screen(info)) {
            usage.note_extended("clipping viewports");
        }
        usage.position_moved_by_text = false;
        break;
    case RipId::RIP_MOVE:
    case RipId::RIP_RESET_WINDOW: usage.position_moved_by_text = false; break;
    case RipId::RIP_TEXT:
        if (usage.position_moved_by_text) {
            usage.note_extended("position kept across text");
        }
        break;
    case RipId::RIP_BUTTON:
        if (button_drawn_alike()) {
            usage.note_extended_alike("buttons");
        } else {
            usage.note_extended("buttons");
        }
        if (button_is_icon_button()) {
            note_icon(button_icon_name());
        }
        break;
    case RipId::RIP_LOAD_ICON:
        // The extended profile leaves the clipboard as it was unless the command asks for it.
        if (rip_arg_at(info, 3) != 1) {
            usage.note_extended("icons kept off the clipboard");
        }
        note_icon(load_icon_name());
        break;
    default: break;
    }
}

}   // namespace klarven
