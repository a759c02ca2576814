#include "render/draw_state.h"

namespace klarven {

DrawState draw;
ButtonStyle button;
RenderBuffers buffers;
Clipboard clipboard;

} // namespace klarven
