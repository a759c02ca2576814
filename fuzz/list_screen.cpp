// A whole screen file listed as "/of" does, into a memory console and a memory echo file, in
// either profile.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/support/screen_runs.h"

using namespace klarven;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    harness::reset_all_state();
    harness::quiet_console();
    // Half the inputs are listed by the extended profile ("/x").
    opt.profile = size > 0 && (data[0] & 1) ? Profile::Extended : Profile::Default;
    auto* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    std::memcpy(copy, data, size);
    harness::list_screen(copy, size);
    std::free(copy);
    return 0;
}
