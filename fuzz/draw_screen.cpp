// A whole screen file drawn headless: the reader, all four renderers, the bottom line and the
// status box, in either profile.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "tests/support/screen_runs.h"

using namespace klarven;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    harness::quiet_console();
    // Icons named by the input are looked up in an empty directory of our own.
    // It stays empty, so it can go again when the fuzzer ends.
    static char dir[] = "/tmp/klarven-fuzz-draw-XXXXXX";
    if (mkdtemp(dir) != nullptr) {
        set_icon_directory(dir);
        std::atexit([] { ::rmdir(dir); });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    harness::reset_all_state();
    harness::quiet_console();
    // The way the input is drawn comes from its length, not from its bytes: every real screen
    // file begins alike, so its first byte would give all of them the same way. Half the inputs
    // are drawn by the extended profile ("/x"). An eighth also show every command on the bottom
    // line ("/c": the command's bytes drawn as console text over the picture), and a quarter end
    // with the status box; both redraw much the same pixels for every input, which is why they
    // are not drawn for all of them.
    opt.profile = size & 1 ? Profile::Extended : Profile::Default;
    opt.DISPLAY_COMMAND = (size & 14) == 14 ? ON : OFF;
    const bool status_box = (size & 48) == 48;
    auto* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    std::memcpy(copy, data, size);
    harness::draw_screen(copy, size, "SCREEN.RIP", status_box);
    std::free(copy);
    return 0;
}
