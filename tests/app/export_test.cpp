// GIF export through the whole program: frames and playing time follow the line speed, text
// runs come in character by character, and the last frame is the picture the PNG holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/app_test_util.h"
#include "tests/picture_decode.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

class Export : public KlarvenTest {};

std::vector<uint8_t> bytes_of(const std::string& path)
{
    const std::string text = read_file(path);
    return {text.begin(), text.end()};
}

// `count` pixel commands of six bytes each, every one at a new place.
std::string pixels(int count)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string file = "|c0F";
    for (int i = 0; i < count; ++i) {
        file += "|X";
        file += digits[(i / 36) % 36];
        file += digits[i % 36];
        file += "0A";
    }
    return file;
}

// Every 50 ms of the line brings something new, so there is a frame for each step, one for
// the empty screen at the start, and three seconds on the last one.
TEST_F(Export, FramesAndPlayingTimeFollowTheLineSpeed)
{
    struct Case {
        std::string file;
        std::vector<const char*> options;
        size_t frames;
        int duration_cs;
    };
    const std::string dots = pixels(400);   // 2404 bytes
    const Case cases[] = {
        // 2404 bytes at 14400 bps: 1.67 s, 34 steps of 50 ms.
        {dots, {}, 1 + 34, 170 + 300},
        // At 2400 bps: 10.02 s.
        {dots, {"/b", "2400"}, 1 + 201, 1005 + 300},
        // A text run of 60 characters at 300 bps: 2 s, a character or two every step.
        {std::string(60, 'K'), {"/b", "300"}, 1 + 40, 200 + 300},
        // Two characters, then a WildCat! code drawn as its name: only the file's 9 bytes take
        // time, 0.3 s; frames at 0, 50 and 100 ms and when the code is in.
        {"KK@FIRST@", {"/b", "300"}, 4, 30 + 300},
        // Eleven commands (104 bytes), each with a pause of 200 ms after it: 2.27 s.
        {"|c0F|L00001010|L00002020|L00003030|L00004040|L00005050|L00006060|L00007070"
         "|L00008080|L00009090|L0000A0A0",
         {"/d", "200"},
         1 + 10,
         230 + 300},
    };
    for (const Case& c : cases) {
        TempFolder dir(TempFolder::kCurrent);
        write_file("t.rip", c.file);
        std::vector<const char*> args{"t.rip", "/gif"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        reset_all_state();
        ASSERT_EQ(run_klarven(args), 0);
        const DecodedGif gif = decode_gif(bytes_of("t.gif"));
        ASSERT_TRUE(gif.ok) << gif.error;
        EXPECT_EQ(gif.frames.size(), c.frames) << c.file.substr(0, 20);
        EXPECT_EQ(gif.duration_cs(), c.duration_cs) << c.file.substr(0, 20);
    }
}

// The example and real art with palette changes, text windows and fills, and the example at
// a larger scale and at 4:3: what the GIF shows at its end is the PNG's picture, pixel for
// pixel, at the size the options ask for.
TEST_F(Export, TheLastFrameIsThePicture)
{
    struct Case {
        std::string source;
        std::vector<const char*> options;
        int width, height;
    };
    const std::string demo = KLARVEN_SOURCE_DIR "/examples/demo.rip";
    std::vector<Case> cases{
        {demo, {}, 640, 350},
        {demo, {"/scale", "2"}, 1280, 700},
        {demo, {"/aspect"}, 640, 480},
        {demo, {"/aspect", "/scale", "3"}, 1920, 1440},
    };
    for (const char* name : {"MOTION.RIP", "STPATS95.RIP", "FIERO.RIP"}) {
        const std::filesystem::path path = support::corpus_dir() / name;
        if (!support::corpus_dir().empty() && std::filesystem::exists(path)) {
            cases.push_back({path, {}, 640, 350});
        }
    }
    for (const Case& c : cases) {
        TempFolder dir(TempFolder::kCurrent);
        std::filesystem::copy_file(c.source, "art.rip");
        std::vector<const char*> args{"art.rip", "/png", "/gif"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        reset_all_state();
        ASSERT_EQ(run_klarven(args), 0);
        const DecodedGif gif = decode_gif(bytes_of("art.gif"));
        const DecodedPng png = decode_png_rgb(bytes_of("art.png"));
        ASSERT_TRUE(gif.ok) << gif.error;
        EXPECT_EQ(gif.width, c.width);
        EXPECT_EQ(gif.height, c.height);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_EQ(gif.frames.back().screen, png.pixels) << c.source << " " << c.options.size();
    }
}

}   // namespace
}   // namespace klarven::test
