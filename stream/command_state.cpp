#include "stream/command_state.h"
#include "stream/input.h"

namespace klarven {

CommandState cmd;
InputStream ripfile;

} // namespace klarven
