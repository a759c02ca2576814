// What the console, the keyboard, the waits and the exit need from the machine, in a page: no
// terminal, no keys typed (the page calls the module for what a key would do), a clock, and no
// process to end.
#include <emscripten.h>

#include <cstdlib>

#include "console/host.h"

namespace klarven {

HostOutput host_start()
{
    return HostOutput{};
}

uint64_t host_now_us()
{
    return static_cast<uint64_t>(emscripten_get_now() * 1000.0);
}

// A page cannot sleep: the module never waits (it returns to the page instead), so a wait
// that reaches here ends at once.
void host_sleep_us(uint64_t) {}

void host_read_keys(int) {}

bool host_keys_ended()
{
    return true;
}

void host_restore() {}

// The program would end here (out of memory, a device that cannot start): the module stops,
// and the call into it fails in the page with what it wrote.
void host_exit(int)
{
    std::abort();
}

void host_exit_at_once(int)
{
    std::abort();
}

}   // namespace klarven
