/*
 * Holds the one shared instance of each run-wide state record.
 */
#include "state/driver_state.h"
#include "state/options.h"
#include "state/text_window.h"

namespace klarven {

Options opt;
DriverState drv;
TextWindow tw;

}   // namespace klarven
