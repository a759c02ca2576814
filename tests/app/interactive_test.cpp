// The program's keys in a window, end to end: klarven_main runs headless against a stand-in
// window that hands it the keys of a script and looks at the frames it would show.
//
// The script has one entry for each time the program asks the window for keys: before every
// command (the poll) and on every turn of a wait for a key or of a wait that a key may end;
// '.' is no key that time. When the script runs out, the stand-in closes the window, which
// gives Esc. The waits run on a clock that moves only when they sleep, so the status box's
// 1.2 seconds cost nothing.
//
// Esc ends the program from deep inside, so every case runs in a child process; the stand-in
// reports what it saw when the program shuts it down.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/driver.h"
#include "app/run_mode.h"
#include "console/exit.h"
#include "console/keyboard.h"
#include "console/waits.h"
#include "device/graphics.h"
#include "device/presenter.h"
#include "tests/app/app_test_util.h"
#include "tests/support/archives.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

// Three one-pixel bars, at (10, 10), (11, 11) and (12, 12).
constexpr const char* kScreen = "|B0A0A0A0A|B0B0B0B0B|B0C0C0C0C";
// The status box with its margin: a rectangle the screen file never draws in.
constexpr int kBoxLeft = 118, kBoxTop = 140, kBoxRight = 507, kBoxBottom = 186;

// Sleeps in the window's event wait, as the machine's clock does while a window is open, and
// moves on by the time slept.
class WindowClock final : public WaitClock {
public:
    uint64_t now_us() override { return now_; }
    void sleep_us(uint64_t us, bool) override
    {
        now_ += us;
        presenter()->wait_event(static_cast<unsigned>(us / 1000));
    }

private:
    uint64_t now_ = 0;
};

class ScriptedWindow : public Presenter {
public:
    explicit ScriptedWindow(std::string script) : script_(std::move(script)) {}

    bool open(std::string&) override { return true; }
    void close() override { drawn_ = pixels_drawn(); }
    void set_title(const std::string& title) override { titles_ += title + "|"; }

    void pump(bool force) override
    {
        look();
        if (force || next_ >= script_.size()) {
            return;
        }
        const char key = script_[next_++];
        if (key != '.') {
            keyboard_push(static_cast<unsigned char>(key), pc_scan_code(key));
        }
    }

    void wait_event(unsigned ms) override
    {
        slept_ms_ += ms;
        look();
        if (next_ >= script_.size()) {
            // Nothing more will be pressed: the window is closed, which is Esc.
            closed_ = true;
            keyboard_push(27, 1);
        }
    }

    void shutdown() override
    {
        std::fprintf(stderr, "[drawn=%d boxes=%d bottom=%d slept=%u left=%zu closed=%d]\n", drawn_,
                     boxes_, count_of(console_capture().bytes, "RipCommand: "), slept_ms_,
                     script_.size() - next_, closed_ ? 1 : 0);
        std::fprintf(stderr, "titles: %s\n", titles_.c_str());
    }

private:
    // Every call is a frame the window would show: a showing of the box is a frame with it
    // after one without.
    void look()
    {
        const bool box = box_shown();
        boxes_ += box && !box_before_;
        box_before_ = box;
    }
    static int pixels_drawn()
    {
        const Framebuffer& fb = framebuffer();
        return (fb.pixels[10][10] != 0) + (fb.pixels[11][11] != 0) + (fb.pixels[12][12] != 0);
    }
    static bool box_shown()
    {
        const Framebuffer& fb = framebuffer();
        for (int y = kBoxTop; y <= kBoxBottom; ++y) {
            for (int x = kBoxLeft; x <= kBoxRight; ++x) {
                if (fb.pixels[y][x] != 0) {
                    return true;
                }
            }
        }
        return false;
    }

    std::string script_;
    size_t next_ = 0;
    int drawn_ = 0;
    int boxes_ = 0;   // showings of the status box
    bool box_before_ = false;
    bool closed_ = false;
    unsigned slept_ms_ = 0;   // time spent in the window's event wait
    std::string titles_;      // every title the window was given, each ended by '|'
};

class InteractiveRun : public KlarvenTest {};

TEST_F(InteractiveRun, KeysDuringTheRunInStepModeAndAtTheEnd)
{
    const struct {
        const char* what;
        const char* options;   // "" or one option
        const char* script;
        int code;
        const char* seen;
    } cases[] = {
        // At the end of the file: Space goes on, Esc stops, any other key shows the box for
        // 1.2 seconds (five times at most; then any key goes on), closing the window stops.
        // The box's wait looks at the keys before it sleeps (".."); Esc or Space cuts it short
        // and is then taken as at the end of the file. Each turn of a wait for a key without
        // one sleeps 250 ms.
        {"space at the end", "", "... ", 0, "drawn=3 boxes=0 bottom=0 slept=0 left=0 closed=0"},
        {"esc at the end", "", "...\x1b", 27, "drawn=3 boxes=0 bottom=0 slept=0 left=0 closed=0"},
        {"a key shows the box", "", "...x.. ", 0,
         "drawn=3 boxes=1 bottom=0 slept=1200 left=0 closed=0"},
        {"the box goes after its time", "", "...x.... ", 0,
         "drawn=3 boxes=1 bottom=0 slept=1700 left=0 closed=0"},
        {"esc after the box", "", "...x..\x1b", 27,
         "drawn=3 boxes=1 bottom=0 slept=1200 left=0 closed=0"},
        {"esc cuts the box short", "", "...x\x1b", 27,
         "drawn=3 boxes=1 bottom=0 slept=0 left=0 closed=0"},
        {"space cuts the box short", "", "...x ", 0,
         "drawn=3 boxes=1 bottom=0 slept=0 left=0 closed=0"},
        {"five showings, then any key", "", "...x..x..x..x..x..x", 0,
         "drawn=3 boxes=5 bottom=0 slept=6000 left=0 closed=0"},
        {"a wait without keys", "", "....... ", 0,
         "drawn=3 boxes=0 bottom=0 slept=1000 left=0 closed=0"},
        {"window closed at the end", "", "...", 27,
         "drawn=3 boxes=0 bottom=0 slept=250 left=0 closed=1"},
        // Before a command, by scan code: Esc stops, Space skips the rest and its end, P
        // pauses for one key (here an Esc, which it swallows), S switches step mode, C the
        // bottom line.
        {"esc during the run", "", ".\x1b", 27, "drawn=1 boxes=0 bottom=0 slept=0 left=0 closed=0"},
        {"space during the run", "", ". ", 0, "drawn=1 boxes=0 bottom=0 slept=0 left=0 closed=0"},
        {"p pauses for a key", "", ".p\x1b. ", 0,
         "drawn=3 boxes=0 bottom=0 slept=0 left=0 closed=0"},
        {"s starts step mode", "", "sx.x.x ", 0,
         "drawn=3 boxes=0 bottom=0 slept=0 left=0 closed=0"},
        {"c shows the bottom line", "", ".c. ", 0,
         "drawn=3 boxes=0 bottom=2 slept=0 left=0 closed=0"},
        {"c hides the bottom line", "/c", "c.. ", 0,
         "drawn=3 boxes=0 bottom=0 slept=0 left=0 closed=0"},
        // The step wait after each command, by character: any key goes on, Esc stops, s leaves
        // step mode, c switches the bottom line, p takes one more key.
        {"step: any key", "/s", ".x.x.x ", 0, "drawn=3 boxes=0 bottom=0 slept=0 left=0 closed=0"},
        {"step: esc", "/s", ".\x1b", 27, "drawn=1 boxes=0 bottom=0 slept=0 left=0 closed=0"},
        {"step: s leaves step mode", "/s", ".s.. ", 0,
         "drawn=3 boxes=0 bottom=0 slept=0 left=0 closed=0"},
        {"step: c", "/s", ".c.x.x ", 0, "drawn=3 boxes=0 bottom=2 slept=0 left=0 closed=0"},
        {"step: p", "/s", ".p\x1b.x.x ", 0, "drawn=3 boxes=0 bottom=0 slept=0 left=0 closed=0"},
        {"step: s before a command", "/s", ".xs. ", 0,
         "drawn=3 boxes=0 bottom=0 slept=0 left=0 closed=0"},
    };
    TempFolder dir(TempFolder::kCurrent);
    write_file("a.rip", kScreen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string seen = std::string("\\[") + c.seen + "\\]";
        EXPECT_EXIT(
            {
                ScriptedWindow window(c.script);
                WindowClock clock;
                set_window(&window);
                set_wait_clock(&clock);
                const int code =
                    *c.options != '\0' ? run_klarven({"a", c.options}) : run_klarven({"a"});
                exit_program(code);
            },
            ::testing::ExitedWithCode(c.code), seen);
    }
}

// The members of an archive are shown one after another like files; a member's SAUCE record,
// which can only be seen once it has been unpacked to its end, still names it in the title.
TEST_F(InteractiveRun, MembersOfAnArchiveInTheWindow)
{
    std::string record(128, ' ');
    record.replace(0, 7, "SAUCE00");
    record.replace(7, 12, "Member Title");
    record[104] = 0;
    TempFolder dir(TempFolder::kCurrent);
    write_file("pack.zip",
               support::zip_file({{.name = "a.rip", .data = kScreen + ("\x1A" + record)},
                                  {.name = "b.rip", .data = kScreen}}));
    EXPECT_EXIT(
        {
            ScriptedWindow window("... ... ");
            WindowClock clock;
            set_window(&window);
            set_wait_clock(&clock);
            exit_program(run_klarven({"pack.zip"}));
        },
        ::testing::ExitedWithCode(0),
        "drawn=3 .*\ntitles: KLARVEN v3.01 - a.rip\\|KLARVEN v3.01 - a.rip - Member Title\\|"
        "KLARVEN v3.01 - b.rip\\|");
}

}   // namespace
}   // namespace klarven::test
