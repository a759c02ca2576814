// Listings of the drawing and cursor commands: plain field lines and the polygon table.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "decode/block.h"
#include "stream/command_table.h"
#include "stream/meganum.h"

namespace klarven {

void list_simple_fields(const RipCommandInfo& info, const char* last_after)
{
    block::fields(info, 0, static_cast<int>(info.params.size()), last_after);
    block::both(block::kValue, "\n\r");
}

void list_polygon(const RipCommandInfo& info)
{
    const int npoints = block::value(info, 0);
    block::label(info, 0, ": ");
    char text[64];
    std::snprintf(text, sizeof text, "%d\n\r", npoints);
    block::both(block::kName, text);

    // Four points to a row: on the console at columns 1, 20, 40 and 60, in the file each
    // followed by a TAB.
    static constexpr int kColumns[4] = {1, 20, 40, 60};
    int in_row = 0;
    for (int k = 1; k <= npoints; ++k) {
        const int x = mega(rip_poly_x_pos(k - 1), 2);
        const int y = mega(rip_poly_y_pos(k - 1), 2);
        if (in_row > 0) {
            block::console_column(kColumns[in_row]);
        }
        // The label "   p%2d: " and the point "%d,%d" go to the console; the file gets both
        // and a TAB.
        char* at = text;
        at = std::copy_n("   p", 4, at);
        if (k < 10) {
            *at++ = ' ';
        }
        at = block::put_decimal(at, k);
        at = std::copy_n(": ", 2, at);
        const auto label_size = static_cast<size_t>(at - text);
        at = block::put_decimal(at, x);
        *at++ = ',';
        at = block::put_decimal(at, y);
        const auto point_size = static_cast<size_t>(at - text);
        *at++ = '\t';
        block::console(block::kLabel, std::string_view(text, label_size));
        block::console(block::kValue, std::string_view(text + label_size, point_size - label_size));
        block::echo(std::string_view(text, point_size + 1));
        if (++in_row == 4) {
            block::both(block::kValue, "\n\r");
            in_row = 0;
        }
    }
    block::both(block::kValue, "\n\r");
}

}   // namespace klarven
