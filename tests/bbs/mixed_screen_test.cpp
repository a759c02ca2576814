// examples/mixed.rip read and drawn command by command: RIP drawing, ANSI colours and cursor
// moves, WildCat! codes and text meet on one screen.
#include <string>

#include "app/driver.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "play/play.h"
#include "render/render.h"
#include "stream/reader.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

class MixedScreenTest : public GraphicsTest {
protected:
    void draw_file(const char* path)
    {
        ASSERT_TRUE(ripfile.open(path));
        tw.TX1 = 1;
        tw.TY1 = 1;
        tw.TX2 = 639;
        tw.TY2 = 349;
        tw.TEXT_X = 8;
        tw.TEXT_Y = 8;
        while (!ripfile.at_end()) {
            if (get_command() == 0) {
                continue;
            }
            draw_command();
        }
    }
    // Every pixel of the text cell at `column`, `row` of the example's window (8 x 8 cells from
    // screen 16,16) is `background` or `glyph`, and both occur.
    static void expect_cell(int column, int row, int background, int glyph)
    {
        int seen_background = 0, seen_glyph = 0;
        for (int y = 16 + row * 8; y < 24 + row * 8; ++y) {
            for (int x = 16 + column * 8; x < 24 + column * 8; ++x) {
                const int p = pixel(x, y);
                ASSERT_TRUE(p == background || p == glyph)
                    << "cell " << column << "," << row << " pixel " << p;
                seen_background += p == background;
                seen_glyph += p == glyph;
            }
        }
        EXPECT_GT(seen_background, 0) << column << "," << row;
        EXPECT_GT(seen_glyph, 0) << column << "," << row;
    }
};

TEST_F(MixedScreenTest, TextLandsInItsCellsAndColours)
{
    draw_file(KLARVEN_SOURCE_DIR "/examples/mixed.rip");
    expect_cell(1, 0, 1, 15);         // "KLARVEN": bold white on blue
    expect_cell(0, 1, 0, 2);          // "Green on black": green
    expect_cell(16, 1, 0, 4);         // "red: ...": 31 beats 32
    expect_cell(0, 2, 0, 14);         // @0E@: yellow on black
    expect_cell(16, 2, 1, 15);        // @1F@: white on blue
    expect_cell(53, 2, 0, 7);         // "NODE ###" from @NODE7@, after @07@
    expect_cell(9, 5, 0, 13);         // ESC[6;10H, bold magenta
    expect_cell(33, 5, 0, 13);        // "moved", twelve cells on from the saved cursor
    expect_cell(21, 6, 0, 13);        // "below ...": restored, one row down
    expect_cell(0, 7, 4, 3);          // cyan on red
    expect_cell(33, 8, 2, 11);        // @AB@: light cyan on green
    EXPECT_EQ(pixel(100, 200), 10);   // the RIP line that followed text after "!|"
}

}   // namespace
}   // namespace klarven::test
