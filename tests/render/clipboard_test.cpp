// The clipboard and icon files: capture and paste, icons read from files the tests write
// themselves, the placeholder for a missing icon, and hostile names and files.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/render.h"
#include "tests/support/temp_folder.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

std::string get_image(int x0, int y0, int x1, int y1)
{
    return "1C" + mn(x0) + mn(y0) + mn(x1) + mn(y1) + "0";
}
std::string put_image(int x, int y, int mode)
{
    return "1P" + mn(x) + mn(y) + mn(mode) + "0";
}
std::string load_icon(int x, int y, const std::string& name)
{
    return "1I" + mn(x) + mn(y) + "00" + "0" + "00" + name;
}

// The colour of pixel (x, y) in the test icons.
int icon_colour(int x, int y)
{
    return (x + 3 * y) % 16;
}

// An image block of w x h pixels in the device layout, coloured by icon_colour, with the two
// spare bytes.
std::vector<uint8_t> icon_block(int w, int h)
{
    const int row_bytes = (w + 7) / 8;
    std::vector<uint8_t> block = {
        static_cast<uint8_t>((w - 1) & 0xFF), static_cast<uint8_t>((w - 1) >> 8),
        static_cast<uint8_t>((h - 1) & 0xFF), static_cast<uint8_t>((h - 1) >> 8)};
    for (int y = 0; y < h; ++y) {
        for (int plane = 3; plane >= 0; --plane) {
            for (int b = 0; b < row_bytes; ++b) {
                uint8_t byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = 8 * b + bit;
                    if (x < w && ((icon_colour(x, y) >> plane) & 1)) {
                        byte = static_cast<uint8_t>(byte | (0x80 >> bit));
                    }
                }
                block.push_back(byte);
            }
        }
    }
    block.push_back(0);
    block.push_back(0);
    return block;
}

using Screen = std::vector<uint8_t>;

Screen snapshot()
{
    const auto* p = &framebuffer().pixels[0][0];
    return Screen(p, p + kScreenWidth * kScreenHeight);
}

class ClipboardTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        set_icon_directory(dir_.c_str());
    }
    void TearDown() override
    {
        set_icon_directory("");
        GraphicsTest::TearDown();
    }
    void write_file(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::FILE* f = std::fopen((dir_ + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        }
        std::fclose(f);
    }
    static void run(const std::string& text)
    {
        put_command(text.c_str());
        process_rip_command();
    }
    // True when the w x h icon pattern is on the screen with its top left at (x, y).
    static bool icon_at(int x, int y, int w, int h)
    {
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) {
                if (pixel(x + i, y + j) != icon_colour(i, j)) {
                    return false;
                }
            }
        }
        return true;
    }
    static int count_colour(int colour, int left, int top, int right, int bottom)
    {
        int n = 0;
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                n += pixel(x, y) == colour;
            }
        }
        return n;
    }

    support::TempFolder folder_;
    const std::string dir_ = folder_.path().string();
};

// Names: ".icn" appended when there is no '.', cut at '+', and matched without regard to case
// when the exact name is missing (icon archives are upper case).
TEST_F(ClipboardTest, IconNamesFindTheirFiles)
{
    struct Case {
        const char* file;
        const char* name;
    };
    const Case cases[] = {
        {"STAR.icn", "STAR"},   {"STAR.ICN", "STAR"},  {"STAR.ICN", "STAR.ICN"}, {"A.B", "A.B"},
        {"STAR.icn", "STAR+X"}, {"STAR.icn", "+STAR"}, {"star.icn", "STAR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " for " + c.name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directory(dir_);
        write_file(c.file, icon_block(16, 10));
        set_icon_directory(dir_.c_str());   // a new screen file
        cleardevice();
        clipboard.reset();
        run(load_icon(100, 50, c.name));
        EXPECT_EQ(clipboard.image.size(), 86u);   // 16 x 10 pixels: 6 + 4 * 2 * 10
        EXPECT_TRUE(icon_at(100, 50, 16, 10));
    }
}

TEST_F(ClipboardTest, LoadedIconStaysInClipboardForPaste)
{
    write_file("STAR.icn", icon_block(16, 10));
    run(load_icon(100, 50, "STAR"));
    EXPECT_STREQ(cmd.command + 11, "STAR.icn");   // the name as tried stays in the buffer
    run(put_image(300, 200, COPY_PUT));
    EXPECT_TRUE(icon_at(300, 200, 16, 10));
}

// A missing icon: a dotted frame (100, 50) - (170, 75) in colour 12 and the name as tried
// centred on (135, 62) in colour 15; the clipboard and the record's settings stay.
TEST_F(ClipboardTest, MissingIconDrawsPlaceholder)
{
    write_file("OTHER.icn", icon_block(16, 10));
    run(load_icon(100, 50, "OTHER"));
    const std::vector<uint8_t> before = clipboard.image;
    cleardevice();
    run("c03");
    const DeviceSettings settings_before = device_settings();
    run(load_icon(100, 50, "MISSING"));

    EXPECT_EQ(clipboard.image, before);
    const int on_top = count_colour(12, 100, 50, 170, 50);
    EXPECT_GT(on_top, 10);
    EXPECT_LT(on_top, 71);   // dotted, not solid
    EXPECT_GT(count_colour(12, 100, 75, 170, 75), 10);
    EXPECT_GT(count_colour(12, 100, 50, 100, 75), 5);
    EXPECT_GT(count_colour(12, 170, 50, 170, 75), 5);
    EXPECT_EQ(count_colour(12, 0, 0, kScreenWidth - 1, kScreenHeight - 1),
              count_colour(12, 100, 50, 170, 50) + count_colour(12, 100, 75, 170, 75) +
                  count_colour(12, 100, 51, 100, 74) + count_colour(12, 170, 51, 170, 74));

    int left = kScreenWidth, right = -1, top = kScreenHeight, bottom = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (pixel(x, y) == 15) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(right, 0) << "no name drawn";
    // Centred on (135, 62): across the text the glyphs' own shapes decide where the ink lies.
    EXPECT_NEAR((left + right) / 2.0, 135, 2.5);
    EXPECT_NEAR((top + bottom) / 2.0, 62, 5);
    EXPECT_GT(top, 50);
    EXPECT_LT(bottom, 75);
    EXPECT_STREQ(cmd.command + 11, "MISSING.icn");

    // The record's settings are put back: its colour, and zero (its start) for the rest.
    DeviceSettings want = settings_before;
    want.line.thickness = 0;
    want.text.charsize = 0;
    want.text.vert = 0;
    EXPECT_EQ(device_settings(), want);
}

// Names from a screen file are plain file names of the icon directory: anything that could
// lead elsewhere gets the placeholder and is never opened.
TEST_F(ClipboardTest, NamesThatLeaveTheIconDirectoryAreNotOpened)
{
    std::filesystem::create_directory(dir_ + "/sub");
    write_file("sub/X.icn", icon_block(16, 10));
    write_file(".icn", icon_block(16, 10));
    const std::string outside = std::filesystem::path(dir_).filename().string();
    const std::string names[] = {
        "sub/X", "sub\\X", "../" + outside + "/sub/X", dir_ + "/sub/X", "..", ".", ""};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        cleardevice();
        run(load_icon(100, 50, name));
        EXPECT_TRUE(clipboard.image.empty());
        EXPECT_GT(count_colour(12, 100, 50, 170, 50), 0);
    }
}

// A link in the icon directory is followed only when it leads to a file inside it; a link
// that leads out of it (or nowhere) gets the placeholder, as a missing icon does.
TEST_F(ClipboardTest, LinksLeadingOutOfTheIconDirectoryAreNotFollowed)
{
    const std::string elsewhere = dir_ + "-elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::create_directory(dir_ + "/sub");
    write_file("sub/REAL.ICN", icon_block(16, 10));
    std::FILE* f = std::fopen((elsewhere + "/SECRET.ICN").c_str(), "wb");
    const std::vector<uint8_t> secret = icon_block(16, 10);
    std::fwrite(secret.data(), 1, secret.size(), f);
    std::fclose(f);
    std::filesystem::create_symlink("sub/REAL.ICN", dir_ + "/IN.ICN");
    std::filesystem::create_symlink(dir_ + "/sub/REAL.ICN", dir_ + "/INFULL.ICN");
    std::filesystem::create_symlink(elsewhere + "/SECRET.ICN", dir_ + "/OUT.ICN");
    std::filesystem::create_symlink("../" + std::filesystem::path(elsewhere).filename().string() +
                                        "/SECRET.ICN",
                                    dir_ + "/UP.ICN");
    std::filesystem::create_symlink("nowhere.icn", dir_ + "/DANGLING.ICN");
    const struct {
        const char* name;
        bool drawn;
    } cases[] = {
        {"IN", true}, {"infull", true}, {"OUT", false}, {"up", false}, {"DANGLING", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cleardevice();
        clipboard.reset();
        run(load_icon(100, 50, c.name));
        EXPECT_EQ(icon_at(100, 50, 16, 10), c.drawn);
        EXPECT_EQ(clipboard.image.empty(), !c.drawn);
        EXPECT_EQ(count_colour(12, 120, 50, 170, 50) > 0, !c.drawn) << "the placeholder";
    }
    std::filesystem::remove_all(elsewhere);
}

// The directory's names are read once per screen file, not once per missing icon: an icon
// that appears while a screen is drawn is found from the next screen on.
TEST_F(ClipboardTest, IconDirectoryIsReadOncePerScreen)
{
    run(load_icon(100, 50, "LATE"));
    write_file("late.icn", icon_block(16, 10));
    cleardevice();
    run(load_icon(100, 50, "LATE"));
    EXPECT_FALSE(icon_at(100, 50, 16, 10));
    set_icon_directory(dir_.c_str());
    run(load_icon(100, 50, "LATE"));
    EXPECT_TRUE(icon_at(100, 50, 16, 10));
}

// Files that hold less than their header claims, or claim a block of 64 KB or more: what is
// there is read, nothing past the file or the block, and the device gets that size.
TEST_F(ClipboardTest, ShortAndOversizedIconFiles)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t stored;
    };
    std::vector<uint8_t> truncated = icon_block(16, 10);
    truncated.resize(4 + 8 * 3);   // three rows of ten
    std::vector<uint8_t> huge_header = {0xFF, 0xFF, 0xFF, 0xFF};
    huge_header.resize(100, 0xAB);
    std::vector<uint8_t> full_screen = icon_block(640, 350);   // 112006 bytes
    // clang-format off
    const Case cases[] = {
        {"TRUNC", truncated, 28},
        {"HUGE", huge_header, 100},
        {"FULL", full_screen, 0xFFFF},
        {"TINY", {0x0F}, 1},
        {"EMPTY", {}, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(std::string(c.name) + ".icn", c.bytes);
        cleardevice();
        run(load_icon(100, 50, c.name));
        EXPECT_EQ(clipboard.image.size(), c.stored);
        // Nothing outside the rectangle that the header names is touched.
        EXPECT_EQ(count_colour(0, 0, 0, kScreenWidth - 1, 49), kScreenWidth * 50);
        EXPECT_EQ(count_colour(0, 0, 0, 99, kScreenHeight - 1), 100 * kScreenHeight);
        run(put_image(0, 0, COPY_PUT));   // and a paste of it reads no further either
    }
}

TEST_F(ClipboardTest, CaptureAndPaste)
{
    // Paste before anything was captured: nothing happens.
    run(put_image(10, 10, COPY_PUT));
    EXPECT_EQ(count_colour(0, 0, 0, kScreenWidth - 1, kScreenHeight - 1),
              kScreenWidth * kScreenHeight);

    // Two captures in a row leave only the second.
    setfillstyle(1, 3);
    bar(0, 0, 9, 9);
    setfillstyle(1, 5);
    bar(20, 0, 39, 4);
    run(get_image(0, 0, 9, 9));
    EXPECT_EQ(clipboard.image.size(), imagesize(0, 0, 9, 9));
    run(get_image(20, 0, 39, 4));
    EXPECT_EQ(clipboard.image.size(), imagesize(20, 0, 39, 4));
    run(put_image(100, 100, COPY_PUT));
    EXPECT_EQ(count_colour(5, 100, 100, 119, 104), 20 * 5);
    EXPECT_EQ(pixel(120, 100), 0);
    EXPECT_EQ(pixel(100, 105), 0);

    // A capture of the whole screen would need 64 KB or more: the old block stays.
    const std::vector<uint8_t> before = clipboard.image;
    run(get_image(0, 0, 639, 349));
    EXPECT_EQ(clipboard.image, before);
}

TEST_F(ClipboardTest, XorPasteTwiceRestoresScreen)
{
    write_file("STAR.icn", icon_block(16, 10));
    run(load_icon(0, 0, "STAR"));
    setfillstyle(1, 9);
    bar(200, 100, 220, 105);
    const Screen before = snapshot();
    run(put_image(205, 102, XOR_PUT));
    EXPECT_FALSE(snapshot() == before);
    run(put_image(205, 102, XOR_PUT));
    EXPECT_TRUE(snapshot() == before);
}

}   // namespace
}   // namespace klarven::test
