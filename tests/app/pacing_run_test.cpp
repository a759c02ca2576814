// /b through the whole program: klarven_main draws into a stand-in window on a clock that moves
// only when a wait sleeps, so a file of N bytes at S bits per second must take N x 10 / S
// seconds of that clock, pauses added, and a key pressed on the way must act at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/run_mode.h"
#include "console/keyboard.h"
#include "console/waits.h"
#include "device/presenter.h"
#include "tests/app/app_test_util.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

class FakeClock final : public WaitClock {
public:
    uint64_t now_us() override { return now; }
    void sleep_us(uint64_t us, bool) override { now += us; }
    uint64_t now = 0;
};

// Presses `key` at its `press_at`-th look for keys during the drawing, and Space at the end of
// the file (the wait for a key there asks for events 250 ms at a time; a delay looks for keys
// without waiting); notes the clock when the file's screen closes.
class StandInWindow final : public Presenter {
public:
    StandInWindow(const FakeClock& clock, int press_at, char key)
        : clock_(clock), press_at_(press_at), key_(key)
    {}
    bool open(std::string&) override { return true; }
    void close() override { closed_at_us = clock_.now; }
    void set_title(const std::string&) override {}
    void shutdown() override {}
    void pump(bool) override
    {
        if (++looks_ == press_at_) {
            keyboard_push(key_, pc_scan_code(key_));
        }
    }
    void wait_event(unsigned ms) override
    {
        if (ms >= 250) {
            keyboard_push(' ', pc_scan_code(' '));
        }
    }
    uint64_t closed_at_us = 0;

private:
    const FakeClock& clock_;
    int press_at_;
    char key_;
    int looks_ = 0;
};

class PacingRun : public KlarvenTest {
protected:
    void TearDown() override
    {
        set_window(nullptr);
        set_wait_clock(nullptr);
        KlarvenTest::TearDown();
    }
    // The clock's time when the file's screen closed, in milliseconds.
    double run(const std::string& file, const std::vector<const char*>& options, int press_at = 0,
               char key = 0)
    {
        TempFolder dir(TempFolder::kCurrent);
        write_file("t.rip", file);
        FakeClock clock;
        StandInWindow window(clock, press_at, key);
        set_window(&window);
        set_wait_clock(&clock);
        std::vector<const char*> args{"t.rip"};
        args.insert(args.end(), options.begin(), options.end());
        reset_all_state();
        EXPECT_EQ(run_klarven(args), 0);
        return double(window.closed_at_us) / 1000;
    }
};

std::string lines(int count)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string file;
    for (int i = 0; i < count; ++i) {
        file += "|L0000";
        file += digits[i % 36];
        file += digits[i / 36 % 36];
        file += "0A";
    }
    return file;
}

TEST_F(PacingRun, AFileTakesItsBytesAtTheLineSpeed)
{
    const std::string file = lines(240);   // 2400 bytes
    struct Case {
        std::string file;
        std::vector<const char*> options;
        double ms;
    } cases[] = {
        {file, {"/b", "2400"}, 10'000},
        {file, {"/b", "19200"}, 1'250},
        {file, {"/b", "115200"}, 208.3},
        // A text run of 60 characters at 300 bps.
        {std::string(60, 'K'), {"/b", "300"}, 2'000},
        // Ten commands of ten bytes at 9600 bps, with 50 ms after each.
        {lines(10), {"/b", "9600", "/d", "50"}, 104.2 + 500},
        // Without /b the drawing takes no time.
        {file, {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(run(c.file, c.options), c.ms, 10.0)
            << c.file.size() << " bytes, " << (c.options.empty() ? "no /b" : c.options[1]);
    }
}

// Space pressed while the first command's bytes are awaited (the second look for keys) ends
// that wait and skips the rest of the file, however long its bytes would still take.
TEST_F(PacingRun, KeysActAtOnce)
{
    EXPECT_EQ(run(lines(240), {"/b", "300"}, 2, ' '), 0.0);
    // Pressed later, after two commands: their time and no more.
    EXPECT_NEAR(run(lines(240), {"/b", "300"}, 5, ' '), 666.7, 1.0);
}

}   // namespace
}   // namespace klarven::test
