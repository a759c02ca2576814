/*
 * Defines the program-wide state records, each starting at its member defaults.
 */
#include "state/driver_state.h"
#include "state/file_usage.h"
#include "state/options.h"
#include "state/text_window.h"

namespace klarven {

Options opt;
DriverState drv;
FileUsage usage;
TextWindow tw;

}   // namespace klarven
