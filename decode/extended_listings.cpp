// Listings of the commands that only the extended command set knows. They share the block
// layout of the others: numbers in "%d ", texts as the command holds them.
#include <cstring>
#include <string>

#include "decode/block.h"
#include "stream/command_table.h"

namespace klarven {

namespace {

void line_end()
{
    block::both(block::kValue, "\n\r");
}

// The label of the text field at `index` and the text from its position to the end.
void text_line(const RipCommandInfo& info, int index)
{
    block::label(info, index);
    block::both(block::kValue, block::text_from(block::param(info, index).pos));
    line_end();
}

}   // namespace

void list_extended(const RipCommandInfo& info)
{
    switch (info.id) {
    case RipId::RIP_POLYLINE: list_polygon(info); break;
    case RipId::RIP_OVAL_ARC:
    case RipId::RIP_BEGIN_TEXT:
    case RipId::RIP_COPY_REGION: list_simple_fields(info, " "); break;
    case RipId::RIP_REGION_TEXT:
        block::field(info, 0, " ");   // justify
        list_text_field(info, 1);
        break;
    case RipId::RIP_WRITE_ICON:
        block::field(info, 0, " ");   // res
        text_line(info, 1);           // filename
        break;
    case RipId::RIP_DEFINE:
    case RipId::RIP_QUERY:
    case RipId::RIP_FILE_QUERY:
        block::fields(info, 0, 2, " ");   // flags and res, or mode and res
        text_line(info, 2);
        break;
    case RipId::RIP_READ_SCENE: {
        // The reserved field is eight characters wide, more than any MegaNum: it is shown as
        // the characters it holds.
        const RipParam& res = block::param(info, 0);
        const char* at = block::text_from(res.pos);
        block::label(info, 0);
        block::both(block::kValue, std::string(at, strnlen(at, static_cast<size_t>(res.width))));
        block::both(block::kValue, " ");
        text_line(info, 1);
        break;
    }
    default:   // RIP_ERASE_VIEW, RIP_ERASE_WINDOW, RIP_END_TEXT: no parameter line
        break;
    }
}

}   // namespace klarven
