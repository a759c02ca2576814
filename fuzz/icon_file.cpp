// An icon file loaded and drawn: the input is the file; its last three bytes also choose where it
// is drawn and with which put mode. The icon is then pasted again from the clipboard, and a screen
// area around it captured and pasted, so the block the file made goes through every image path.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/screen_runs.h"

using namespace klarven;

namespace {

std::string icon_dir;
std::string icon_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    harness::quiet_console();
    static char dir[] = "/tmp/klarven-fuzz-icon-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    icon_dir  = dir;
    icon_path = icon_dir + "/FUZZ.ICN";
    std::atexit([] {
        unlink(icon_path.c_str());
        rmdir(icon_dir.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (icon_dir.empty()) {
        LLVMFuzzerInitialize(nullptr, nullptr);
    }
    FILE* f = std::fopen(icon_path.c_str(), "wb");
    if (f == nullptr) {
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, f) != size) {
        std::abort();
    }
    std::fclose(f);

    const uint8_t a = size > 0 ? data[size - 1] : 0;
    const uint8_t b = size > 1 ? data[size - 2] : 0;
    const uint8_t c = size > 2 ? data[size - 3] : 0;
    // Positions on and a little past the screen edges, and every put mode (and one past them).
    const unsigned x    = (a * 5u) % 700u;
    const unsigned y    = (b * 3u) % 400u;
    const unsigned mode = c % 6u;

    harness::reset_all_state();
    harness::quiet_console();
    harness::open_device();
    harness::load_icon(icon_dir.c_str(), "FUZZ.ICN", x, y, mode);
    // The clipboard again, somewhere else and in the next put mode.
    harness::put_command(("1P" + harness::mega2(639 - x % 640) + harness::mega2(y / 2) +
                          harness::mega2((mode + 1) % 5) + "0")
                             .c_str());
    process_rip_command();
    // A capture over the icon replaces the block, and is pasted back.
    harness::put_command(("1C" + harness::mega2(x) + harness::mega2(y) + harness::mega2(x + 40) +
                          harness::mega2(y + 30) + "0")
                             .c_str());
    process_rip_command();
    harness::put_command(("1P" + harness::mega2(y) + harness::mega2(x / 2) + "000").c_str());
    process_rip_command();
    closegraph();
    return 0;
}
