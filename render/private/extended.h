// Handlers of the extended profile that the dispatcher's handler table calls; each reads
// cmd.command. The profile's own commands are in extended.cpp, its button and icon rules
// beside the default ones in buttons.cpp and clipboard.cpp.
#pragma once

#include "stream/command_table.h"

namespace klarven {

void erase_view();           // RIP_ERASE_VIEW
void erase_window();         // RIP_ERASE_WINDOW
void begin_region_text();    // RIP_BEGIN_TEXT
void region_text();          // RIP_REGION_TEXT
void end_region_text();      // RIP_END_TEXT
void copy_region();          // RIP_COPY_REGION
void extended_button();      // RIP_BUTTON as the classic terminal drew it
void extended_load_icon();   // RIP_LOAD_ICON, which puts the icon on the clipboard only when asked
void extended_bezier();      // RIP_BEZIER, its steps counted

// Whether the command `id` draws something in the extended profile and nothing in the default
// one (a command only the extended set knows, with a handler of its own).
bool drawn_by_extended_set_only(RipId id);

}   // namespace klarven
