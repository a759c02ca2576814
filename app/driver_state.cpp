/*
 * Defines the one program-wide instance each of the options and driver state.
 */
#include "app/driver_state.h"
#include "app/options.h"

namespace klarven {

Options opt;
DriverState drv;

} // namespace klarven
