/*
 * Gives the header's extern state records their single definitions, shared program-wide.
 */
#include "render/draw_state.h"

namespace klarven {

DrawState draw;
ButtonStyle button;
RenderBuffers buffers;
TextBlock text_block;
Clipboard clipboard;

}   // namespace klarven
