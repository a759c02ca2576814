// Pacing at a line speed, on a clock that moves only when a wait sleeps: a file of N bytes at
// S bits per second takes N * 10 / S seconds, a waiting key ends the waits at once, and drawing
// that fell far behind does not rush to catch up.
#include "tests/test_fixture.h"

#include "console/waits.h"
#include "stream/serial_line.h"

namespace klarven::test {
namespace {

class FakeClock final : public WaitClock {
public:
    uint64_t now_us() override { return now; }
    void sleep_us(uint64_t us, bool) override
    {
        now += us;
        ++sleeps;
    }
    uint64_t now = 1'000'000;
    int sleeps = 0;
};

class PacingTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        set_wait_clock(&clock);
    }
    void TearDown() override
    {
        serial_end();
        set_wait_clock(nullptr);
        GraphicsTest::TearDown();
    }
    // Brings `bytes` in over the line `chunk` bytes at a time, as commands of that size would
    // come; the time it took on the clock, in microseconds.
    uint64_t receive(unsigned bps, uint64_t bytes, uint64_t chunk)
    {
        const uint64_t start = clock.now;
        serial_begin(bps, start_pacing());
        for (uint64_t at = 0; at < bytes;) {
            at = std::min(bytes, at + chunk);
            serial_received(at);
        }
        return clock.now - start;
    }
    FakeClock clock;
};

TEST_F(PacingTest, NBytesAtSBitsPerSecondTakeNTimesTenOverSSeconds)
{
    struct Case {
        unsigned bps;
        uint64_t bytes, chunk;
    };
    const Case cases[] = {
        {300, 600, 1},          // 20 s, a byte at a time as a text run comes
        {2400, 12'000, 7},      // 50 s in short commands
        {14400, 99'000, 400},   // a large file in long polygons
        {115200, 50'000, 3},    // commands far shorter than a wait is worth
    };
    for (const Case& c : cases) {
        const double expected = double(c.bytes) * 10 / c.bps * 1e6;
        const double took = double(receive(c.bps, c.bytes, c.chunk));
        EXPECT_NEAR(took, expected, 10'000.0) << c.bps << " bps, " << c.bytes << " bytes";
    }
    // Short commands at high speed are waited for in steps, not one wait each.
    clock.sleeps = 0;
    receive(115200, 11'520, 2);
    EXPECT_LE(clock.sleeps, 101);
}

TEST_F(PacingTest, PausesAddToTheLineAndAKeyEndsTheWaitsAtOnce)
{
    serial_begin(9600, start_pacing());
    const uint64_t start = clock.now;
    serial_received(960);   // one second
    serial_pause(500);
    EXPECT_EQ(clock.now - start, 1'500'000u);

    keyboard_push(' ', 57);
    serial_received(960 + 9600);   // ten seconds more, not waited for while the key waits
    EXPECT_EQ(clock.now - start, 1'500'000u);
    keyboard_clear();
}

TEST_F(PacingTest, DrawingFarBehindGoesOnFromWhereItIs)
{
    serial_begin(9600, start_pacing());
    const uint64_t start = clock.now;
    serial_received(960);
    clock.now += 5'000'000;   // a command that took five seconds to draw
    serial_received(1920);    // due at 2 s, long past: no wait
    EXPECT_EQ(clock.now - start, 6'000'000u);
    serial_received(2880);   // one second after the slow command, not at once
    EXPECT_EQ(clock.now - start, 7'000'000u);
}

}   // namespace
}   // namespace klarven::test
