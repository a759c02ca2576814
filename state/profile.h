// The rules a run draws and lists by: one record for each profile, every rule in which the
// profiles differ a field of it, read where the rule applies. The command line chooses the
// profile (opt.profile, "/x"); rules() is its record. A further edition of the format is one
// more Profile and one more record here, and, if it knows commands or draws them in ways of its
// own, one more command set (stream/command_table.cpp) and handler table
// (render/rip_dispatch.cpp) that its record names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state/options.h"

namespace klarven {

// The command sets of the command table, and the handler tables that draw RIP commands.
enum class CommandSetId : uint8_t { Default, Extended };
enum class HandlersId : uint8_t { Default, Extended };

struct ProfileRules {
    CommandSetId commands;           // the RIP commands it knows
    int command_max;                 // characters a RIP command may hold
    bool bang_letter;                // a '!' right after the bar is a command's letter
    HandlersId handlers;             // how the known commands are drawn: viewports, arcs and
                                     // ovals, buttons, icons, curves
    bool position_kept_after_text;   // a text run leaves the graphics position where it was
    bool later_fonts;                // stroked fonts 5 to 10 are there, registered at start-up
};

// clang-format off
inline constexpr ProfileRules kProfileRules[] = {
    // Profile::Default: KLARVEN's own rules.
    {CommandSetId::Default, 799, false, HandlersId::Default, false, false},
    // Profile::Extended: the commands of the format's 1.54 edition, RIP commands of up to
    // 2,051 characters (a polygon of 512 points), and the classic terminal's drawing rules.
    {CommandSetId::Extended, 2051, true, HandlersId::Extended, true, true},
};
// clang-format on

// The longest RIP command of any profile: what the command buffer has room for.
constexpr int longest_command_max()
{
    int longest = 0;
    for (const ProfileRules& rules : kProfileRules) {
        longest = rules.command_max > longest ? rules.command_max : longest;
    }
    return longest;
}

// The rules of the run's profile. Inline, as the reader asks for them with every command.
inline const ProfileRules& rules()
{
    return kProfileRules[static_cast<size_t>(opt.profile)];
}

}   // namespace klarven
