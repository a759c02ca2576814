// The table of RIP commands the system knows, and the lookup from a command text to its entry.
//
// A command text starting with the digit '1' is a level 1 command identified by its second
// character; any other text is a level 0 command identified by its first. Letters are
// case-sensitive. The extended command set is the default set followed by its own entries, so
// the profile only decides which letter maps a lookup uses. Parameter fields follow each other without gaps, so each field's position is
// the previous field's position plus its width; the table spells every position out so that
// it can be checked against the layout at a glance.
#include "stream/command_table.h"

#include <array>

#include "stream/command_state.h"
#include "stream/meganum.h"

namespace klarven {

namespace {

constexpr int16_t kText = 0;   // width of a text field that runs to the end of the command

// clang-format off
constexpr RipParam kLineStyle[]   = {{"style", 1, 2}, {"user_pat", 3, 4}, {"thick", 7, 2}};
constexpr RipParam kTextXy[]      = {{"x", 1, 2}, {"y", 3, 2}, {"text-string", 5, kText}};
constexpr RipParam kArc[]         = {{"x", 1, 2}, {"y", 3, 2}, {"start_ang", 5, 2},
                                     {"end_ang", 7, 2}, {"radius", 9, 2}};
constexpr RipParam kCorners[]     = {{"x0", 1, 2}, {"y0", 3, 2}, {"x1", 5, 2}, {"y1", 7, 2}};
constexpr RipParam kCircle[]      = {{"x_center", 1, 2}, {"y_center", 3, 2}, {"radius", 5, 2}};
constexpr RipParam kFill[]        = {{"x", 1, 2}, {"y", 3, 2}, {"border", 5, 2}};
constexpr RipParam kOval[]        = {{"x", 1, 2}, {"y", 3, 2}, {"st_ang", 5, 2},
                                     {"end_ang", 7, 2}, {"x_rad", 9, 2}, {"y_rad", 11, 2}};
constexpr RipParam kPolygon[]     = {{"npoints", 1, 2}};
constexpr RipParam kSetPalette[]  = {{"c1", 1, 2},   {"c2", 3, 2},   {"c3", 5, 2},   {"c4", 7, 2},
                                     {"c5", 9, 2},   {"c6", 11, 2},  {"c7", 13, 2},  {"c8", 15, 2},
                                     {"c9", 17, 2},  {"c10", 19, 2}, {"c11", 21, 2}, {"c12", 23, 2},
                                     {"c13", 25, 2}, {"c14", 27, 2}, {"c15", 29, 2}, {"c16", 31, 2}};
constexpr RipParam kFillStyle[]   = {{"pattern", 1, 2}, {"color", 3, 2}};
constexpr RipParam kText_[]       = {{"text-string", 1, kText}};
constexpr RipParam kWriteMode[]   = {{"mode", 1, 2}};
constexpr RipParam kPoint[]       = {{"x", 1, 2}, {"y", 3, 2}};
constexpr RipParam kFontStyle[]   = {{"font", 1, 2}, {"direction", 3, 2}, {"size", 5, 2},
                                     {"res", 7, 2}};
constexpr RipParam kBezier[]      = {{"x1", 1, 2},  {"y1", 3, 2},  {"x2", 5, 2},  {"y2", 7, 2},
                                     {"x3", 9, 2},  {"y3", 11, 2}, {"x4", 13, 2}, {"y4", 15, 2},
                                     {"cnt", 17, 2}};
constexpr RipParam kOnePalette[]  = {{"color", 1, 2}, {"value", 3, 2}};
constexpr RipParam kColor[]       = {{"color", 1, 2}};
constexpr RipParam kOvalPie[]     = {{"x", 1, 2}, {"y", 3, 2}, {"st_ang", 5, 2},
                                     {"e_ang", 7, 2}, {"radx", 9, 2}, {"rady", 11, 2}};
constexpr RipParam kFilledOval[]  = {{"x_center", 1, 2}, {"y_center", 3, 2}, {"x_rad", 5, 2},
                                     {"y_rad", 7, 2}};
constexpr RipParam kFillPattern[] = {{"c1", 1, 2}, {"c2", 3, 2},  {"c3", 5, 2},  {"c4", 7, 2},
                                     {"c5", 9, 2}, {"c6", 11, 2}, {"c7", 13, 2}, {"c8", 15, 2},
                                     {"color", 17, 2}};
constexpr RipParam kTextWindow[]  = {{"x0", 1, 2}, {"y0", 3, 2}, {"x1", 5, 2}, {"y1", 7, 2},
                                     {"wrap", 9, 1}, {"size", 10, 1}};

constexpr RipParam kButtonStyle[] = {{"wid", 2, 2},       {"hgt", 4, 2},        {"orient", 6, 2},
                                     {"flags", 8, 4},     {"size", 12, 2},      {"dfore", 14, 2},
                                     {"dback", 16, 2},    {"bright", 18, 2},    {"dark", 20, 2},
                                     {"surface", 22, 2},  {"grp_no", 24, 2},    {"flags2", 26, 2},
                                     {"uline_col", 28, 2}, {"corner_col", 30, 2},
                                     {"res", 32, 2}, {"res", 34, 2}, {"res", 36, 2}, {"res", 38, 2}};
constexpr RipParam kGetImage[]    = {{"x0", 2, 2}, {"y0", 4, 2}, {"x1", 6, 2}, {"y1", 8, 2},
                                     {"res", 10, 1}};
constexpr RipParam kLoadIcon[]    = {{"x2", 2, 2}, {"y2", 4, 2}, {"mode", 6, 2}, {"clipboard", 8, 1},
                                     {"res", 9, 2}, {"filename", 11, kText}};
constexpr RipParam kMouse[]       = {{"num", 2, 2}, {"x0", 4, 2}, {"y0", 6, 2}, {"x1", 8, 2},
                                     {"y1", 10, 2}, {"clk", 12, 1}, {"clr", 13, 1},
                                     {"res", 14, 1}, {"res", 15, 1}, {"res", 16, 1}, {"res", 17, 1},
                                     {"res", 18, 1}, {"hst_cmnd", 19, kText}};
constexpr RipParam kPutImage[]    = {{"x", 2, 2}, {"y", 4, 2}, {"mode", 6, 2}, {"res", 8, 1}};
// The button text holds three texts, icon, label and host command, separated by "<>"; each
// user splits it in its own way.
constexpr RipParam kButton[]      = {{"x0", 2, 2}, {"y0", 4, 2}, {"x1", 6, 2}, {"y1", 8, 2},
                                     {"hotkey", 10, 2}, {"flags", 12, 1}, {"res", 13, 1},
                                     {"text", 14, kText}};

// The extended set's own commands. RIP_READ_SCENE's reserved field is eight characters, which
// are listed as they stand (no MegaNum is that wide).
constexpr RipParam kOvalArc[]     = {{"x", 1, 2}, {"y", 3, 2}, {"st_ang", 5, 2},
                                     {"e_ang", 7, 2}, {"radx", 9, 2}, {"rady", 11, 2}};
constexpr RipParam kBeginText[]   = {{"x1", 2, 2}, {"y1", 4, 2}, {"x2", 6, 2}, {"y2", 8, 2},
                                     {"res", 10, 2}};
constexpr RipParam kRegionText[]  = {{"justify", 2, 1}, {"text-string", 3, kText}};
constexpr RipParam kCopyRegion[]  = {{"x0", 2, 2}, {"y0", 4, 2}, {"x1", 6, 2}, {"y1", 8, 2},
                                     {"res", 10, 2}, {"dest_line", 12, 2}};
constexpr RipParam kWriteIcon[]   = {{"res", 2, 1}, {"filename", 3, kText}};
constexpr RipParam kDefine[]      = {{"flags", 2, 3}, {"res", 5, 2}, {"text", 7, kText}};
constexpr RipParam kQuery[]       = {{"mode", 2, 1}, {"res", 3, 3}, {"text", 6, kText}};
constexpr RipParam kReadScene[]   = {{"res", 2, 8}, {"filename", 10, kText}};
constexpr RipParam kFileQuery[]   = {{"mode", 2, 2}, {"res", 4, 4}, {"filename", 8, kText}};

constexpr std::span<const RipParam> none{};   // commands without fields

constexpr RipCommandInfo kCommands[] = {
    // level 0
    {RipId::RIP_NO_MORE,           0, '#', "RIP_NO_MORE",           none},
    {RipId::RIP_RESET_WINDOW,      0, '*', "RIP_RESET_WINDOW",      none},
    {RipId::RIP_LINE_STYLE,        0, '=', "RIP_LINE_STYLE",        kLineStyle},
    {RipId::RIP_ERASE_EOL,         0, '>', "RIP_ERASE_EOL",         none},
    {RipId::RIP_TEXT_XY,           0, '@', "RIP_TEXT_XY",           kTextXy},
    {RipId::RIP_ARC,               0, 'A', "RIP_ARC",               kArc},
    {RipId::RIP_BAR,               0, 'B', "RIP_BAR",               kCorners},
    {RipId::RIP_CIRCLE,            0, 'C', "RIP_CIRCLE",            kCircle},
    {RipId::RIP_FILL,              0, 'F', "RIP_FILL",              kFill},
    {RipId::RIP_HOME,              0, 'H', "RIP_HOME",              none},
    {RipId::RIP_PIE_SLICE,         0, 'I', "RIP_PIE_SLICE",         kArc},
    {RipId::RIP_LINE,              0, 'L', "RIP_LINE",              kCorners},
    {RipId::RIP_OVAL,              0, 'O', "RIP_OVAL",              kOval},
    {RipId::RIP_POLYGON,           0, 'P', "RIP_POLYGON",           kPolygon},
    {RipId::RIP_SET_PALETTE,       0, 'Q', "RIP_SET_PALETTE",       kSetPalette},
    {RipId::RIP_RECTANGLE,         0, 'R', "RIP_RECTANGLE",         kCorners},
    {RipId::RIP_FILL_STYLE,        0, 'S', "RIP_FILL_STYLE",        kFillStyle},
    {RipId::RIP_TEXT,              0, 'T', "RIP_TEXT",              kText_},
    {RipId::RIP_WRITE_MODE,        0, 'W', "RIP_WRITE_MODE",        kWriteMode},
    {RipId::RIP_PIXEL,             0, 'X', "RIP_PIXEL",             kPoint},
    {RipId::RIP_FONT_STYLE,        0, 'Y', "RIP_FONT_STYLE",        kFontStyle},
    {RipId::RIP_BEZIER,            0, 'Z', "RIP_BEZIER",            kBezier},
    {RipId::RIP_ONE_PALETTE,       0, 'a', "RIP_ONE_PALETTE",       kOnePalette},
    {RipId::RIP_COLOR,             0, 'c', "RIP_COLOR",             kColor},
    {RipId::RIP_GOTOXY,            0, 'g', "RIP_GOTOXY",            kPoint},
    {RipId::RIP_OVAL_PIE_SLICE,    0, 'i', "RIP_OVAL_PIE_SLICE",    kOvalPie},
    {RipId::RIP_MOVE,              0, 'm', "RIP_MOVE",              kPoint},
    {RipId::RIP_FILLED_OVAL,       0, 'o', "RIP_FILLED_OVAL",       kFilledOval},
    {RipId::RIP_FILL_POLY,         0, 'p', "RIP_FILL_POLY",         kPolygon},
    {RipId::RIP_FILL_PATTERN,      0, 's', "RIP_FILL_PATTERN",      kFillPattern},
    {RipId::RIP_VIEWPORT,          0, 'v', "RIP_VIEWPORT",          kCorners},
    {RipId::RIP_TEXT_WINDOW,       0, 'w', "RIP_TEXT_WINDOW",       kTextWindow},
    // level 1
    {RipId::RIP_BUTTON_STYLE,      1, 'B', "RIP_BUTTON_STYLE",      kButtonStyle},
    {RipId::RIP_GET_IMAGE,         1, 'C', "RIP_GET_IMAGE",         kGetImage},
    {RipId::RIP_LOAD_ICON,         1, 'I', "RIP_LOAD_ICON",         kLoadIcon},
    {RipId::RIP_KILL_MOUSE_FIELDS, 1, 'K', "RIP_KILL_MOUSE_FIELDS", none},
    {RipId::RIP_MOUSE,             1, 'M', "RIP_MOUSE",             kMouse},
    {RipId::RIP_PUT_IMAGE,         1, 'P', "RIP_PUT_IMAGE",         kPutImage},
    {RipId::RIP_BUTTON,            1, 'U', "RIP_BUTTON",            kButton},
    // the extended set only
    {RipId::RIP_POLYLINE,          0, 'l', "RIP_POLYLINE",          kPolygon},
    {RipId::RIP_OVAL_ARC,          0, 'V', "RIP_OVAL_ARC",          kOvalArc},
    {RipId::RIP_ERASE_VIEW,        0, 'E', "RIP_ERASE_VIEW",        none},
    {RipId::RIP_ERASE_WINDOW,      0, 'e', "RIP_ERASE_WINDOW",      none},
    {RipId::RIP_BEGIN_TEXT,        1, 'T', "RIP_BEGIN_TEXT",        kBeginText},
    {RipId::RIP_REGION_TEXT,       1, 't', "RIP_REGION_TEXT",       kRegionText},
    {RipId::RIP_END_TEXT,          1, 'E', "RIP_END_TEXT",          none},
    {RipId::RIP_COPY_REGION,       1, 'G', "RIP_COPY_REGION",       kCopyRegion},
    {RipId::RIP_WRITE_ICON,        1, 'W', "RIP_WRITE_ICON",        kWriteIcon},
    {RipId::RIP_DEFINE,            1, 'D', "RIP_DEFINE",            kDefine},
    {RipId::RIP_QUERY,             1, '\x1b', "RIP_QUERY",         kQuery},
    {RipId::RIP_READ_SCENE,        1, 'R', "RIP_READ_SCENE",        kReadScene},
    {RipId::RIP_FILE_QUERY,        1, 'F', "RIP_FILE_QUERY",        kFileQuery},
};
// clang-format on

constexpr int kCommandCount = static_cast<int>(std::size(kCommands));
constexpr int kDefaultCount = static_cast<int>(RipId::RIP_BUTTON) + 1;
static_assert(kDefaultCount == 39 && kCommandCount == 52);

// Every entry sits at the index of its RipId, so an id is also an index into the table.
constexpr bool ids_in_order()
{
    for (int i = 0; i < kCommandCount; ++i) {
        if (static_cast<int>(kCommands[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(ids_in_order());

// Fields follow each other without gaps: each begins where the previous one ends, the first at
// the position after the letters. Text fields come last.
constexpr bool fields_contiguous()
{
    for (const RipCommandInfo& info : kCommands) {
        int pos = info.level + 1;
        for (size_t i = 0; i < info.params.size(); ++i) {
            const RipParam& p = info.params[i];
            if (p.pos != pos) {
                return false;
            }
            if (p.width == kText && i + 1 != info.params.size()) {
                return false;
            }
            pos += p.width;
        }
    }
    return true;
}
static_assert(fields_contiguous());

// Letter -> 1 + index into kCommands, one map per level (0: not a command), over the first
// `count` entries of the table.
using LetterMap = std::array<uint8_t, 256>;

constexpr LetterMap letter_map(int level, int count)
{
    LetterMap map{};
    for (int i = 0; i < count; ++i) {
        if (kCommands[i].level == level) {
            map[static_cast<unsigned char>(kCommands[i].letter)] = static_cast<uint8_t>(i + 1);
        }
    }
    return map;
}

// The letter maps of the command sets, by CommandSetId: the default set, and the extended one
// with every command of the table.
struct CommandSet {
    LetterMap level0, level1;
};

constexpr CommandSet kCommandSets[] = {
    {letter_map(0, kDefaultCount), letter_map(1, kDefaultCount)},
    {letter_map(0, kCommandCount), letter_map(1, kCommandCount)},
};

}   // namespace

const RipCommandInfo* rip_identify(const char* command)
{
    return rip_identify(command, rules().commands);
}

const RipCommandInfo* rip_identify(const char* command, CommandSetId command_set)
{
    if (command == nullptr || command[0] == '\0') {
        return nullptr;
    }
    const CommandSet& set = kCommandSets[static_cast<size_t>(command_set)];
    uint8_t slot = 0;
    if (command[0] == '1') {
        slot = set.level1[static_cast<unsigned char>(command[1])];
    } else {
        slot = set.level0[static_cast<unsigned char>(command[0])];
    }
    return slot == 0 ? nullptr : &kCommands[slot - 1];
}

std::span<const RipCommandInfo> rip_commands()
{
    return kCommands;
}

int16_t rip_arg(const RipParam& param)
{
    return mega(param.pos, param.width);
}

}   // namespace klarven
