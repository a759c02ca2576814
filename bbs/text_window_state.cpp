#include "bbs/text_window.h"

namespace klarven {

TextWindow tw;

} // namespace klarven
