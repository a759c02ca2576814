// An icon file loaded and drawn, pasted, captured and pasted again (harness::icon_run).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/screen_runs.h"

using namespace klarven;

namespace {

// Empty until the initializer has made the directory; later inputs then share that one.
std::string icon_dir;

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    harness::quiet_console();
    static char dir[] = "/tmp/klarven-fuzz-icon-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    icon_dir = dir;
    // Registered after icon_dir was constructed, so it runs before that string is destroyed.
    std::atexit([] {
        // rmdir removes only an empty directory, so the file has to go first.
        unlink((icon_dir + "/FUZZ.ICN").c_str());
        rmdir(icon_dir.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A driver that skips the initializer gets its directory at the first input.
    if (icon_dir.empty()) {
        LLVMFuzzerInitialize(nullptr, nullptr);
    }
    harness::reset_all_state();
    harness::quiet_console();
    harness::icon_run(icon_dir.c_str(), data, size);
    return 0;
}
