// The window and SDL are loaded only when a window opens, from the module beside the program,
// and a module that cannot be had is a graphics error with its reason.
#include "tests/cli/run_program.h"

namespace klarven::test {
namespace {

// No display, and the dynamic loader listing every library it loads on standard error.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                             "LD_DEBUG=libs"};

bool loads_sdl(const Result& run)
{
    return run.err.find("libSDL2") != std::string::npos;
}

// The console breaks lines at 80 columns; messages are looked for whole.
std::string unbroken(std::string text)
{
    std::erase(text, '\n');
    return text;
}

TEST(Window, OnlyAWindowLoadsSdl)
{
    TempFolder dir;
    write_file(dir / "pic.rip", small_screen());
    const struct {
        std::vector<std::string> args;
        int code;
    } headless[] = {{{"pic.rip", "/png"}, 0}, {{"pic.rip", "/o"}, 0}, {{"pic.rip", "/of"}, 0},
                    {{"--help"}, 0},          {{"--version"}, 0},     {{"nothing.rip"}, 98}};
    for (const auto& c : headless) {
        const Result run = run_program({.args = c.args, .dir = dir.path(), .env = kNoDisplay});
        EXPECT_EQ(run.code, c.code) << c.args[0];
        EXPECT_FALSE(loads_sdl(run)) << c.args[0];
    }
    // Drawing in a window loads the module and SDL, which finds no display here.
    const Result window = run_program({.args = {"pic.rip"}, .dir = dir.path(), .env = kNoDisplay});
    EXPECT_EQ(window.code, 97);
    EXPECT_TRUE(loads_sdl(window));
    EXPECT_NE(unbroken(window.out).find("Graphics error: no display for a window"),
              std::string::npos)
        << window.out;
}

TEST(Window, AMissingModuleIsAGraphicsError)
{
    TempFolder dir;
    write_file(dir / "pic.rip", small_screen());
    fs::copy_file(program_path(), dir / "klarven");   // without the module beside it
    const Result run = run_program({.args = {"pic.rip"},
                                    .dir = dir.path(),
                                    .env = kNoDisplay,
                                    .program = (dir / "klarven").string()});
    EXPECT_EQ(run.code, 97);
    // One line, however long, with both folders whole.
    const std::string line = "Graphics error: the window module klarven-window.so is not in " +
                             dir.path().string() + "/ nor in " +
                             (dir.path().parent_path() / "lib/klarven/").string() + "\n";
    EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    EXPECT_FALSE(loads_sdl(run));
}

}   // namespace
}   // namespace klarven::test
