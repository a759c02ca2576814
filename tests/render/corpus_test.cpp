// Every screen file of the corpus through the reader and the renderers on the headless
// device, as the driver's loop runs them: each one must end, whatever it holds.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "output/png_writer.h"
#include "play/play.h"
#include "render/render.h"
#include "stream/reader.h"
#include "tests/png_read.h"
#include "tests/support/screen_runs.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

// Draws one file as graphics start-up and the command loop would. The number of commands.
long draw_file(const std::filesystem::path& path)
{
    set_presenter(nullptr);
    GET_GRAPHIC();
    set_icon_directory(path.parent_path().c_str());

    long commands = 0;
    if (!ripfile.open(path.c_str())) {
        return -1;
    }
    while (!ripfile.at_end()) {
        if (get_command() == 0) {
            continue;
        }
        ++commands;
        draw_command();
    }
    ripfile.close();
    set_icon_directory("");
    return commands;
}

class CorpusTest : public KlarvenTest {};

// FNV-1a, 64 bits: a digest that changes with any byte.
uint64_t digest(const uint8_t* bytes, size_t n, uint64_t h = 0xcbf29ce484222325ull)
{
    for (size_t i = 0; i < n; ++i) {
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    }
    return h;
}

// The listing of one file as `/of` writes it into the echo file.
std::string list_file(const std::filesystem::path& path)
{
    listing.reset();
    opt.COMMAND_ONLY = ON;
    opt.OUT_TO_FILE = ON;
    listing.outfile.open_memory();
    drv.file = path.filename().string();
    if (ripfile.open(path.c_str())) {
        while (!ripfile.at_end()) {
            if (get_command() != 0) {
                list_command();
            }
        }
        ripfile.close();
    }
    std::string text(listing.outfile.memory());
    opt.COMMAND_ONLY = OFF;
    opt.OUT_TO_FILE = OFF;
    return text;
}

// The digests of one file: its picture (pixels and palette) and its listing, under the profile
// opt.profile holds.
std::string file_digests(const std::filesystem::path& path)
{
    draw_file(path);
    const Framebuffer& fb = framebuffer();
    const uint64_t picture =
        digest(fb.palette, sizeof fb.palette, digest(&fb.pixels[0][0], sizeof fb.pixels));
    closegraph();
    const std::string text = list_file(path);
    const uint64_t listed = digest(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::ostringstream out;
    out << std::hex << std::setw(16) << std::setfill('0') << picture << ' ' << std::setw(16)
        << listed;
    return out.str();
}

// Every corpus picture and every listing, with and without /x, stays as it was: their digests
// are kept in tests/golden/corpus_digests.txt, one line a file (name, picture and listing of
// the default profile, picture and listing of the extended one). A change on purpose is taken
// in with tools/rebaseline, after looking at what changed.
TEST_F(CorpusTest, GoldenDigestsOfBothProfiles)
{
    KLARVEN_SKIP_WITHOUT_CORPUS();
    const auto files = support::corpus_files();
    console_init(ConsoleMode::Discard);
    // Each profile's files in turn from the start state, in name order, as one run shows them.
    std::map<std::string, std::string> columns;
    for (const Profile profile : {Profile::Default, Profile::Extended}) {
        reset_all_state();
        for (const auto& path : files) {
            opt.profile = profile;
            std::string& line = columns[path.filename().string()];
            line += ' ' + file_digests(path);
        }
    }
    console_init(ConsoleMode::Memory);
    std::ostringstream now;
    for (const auto& [name, digests] : columns) {
        now << name << digests << '\n';
    }

    const std::string golden = std::string(KLARVEN_SOURCE_DIR) + "/tests/golden/corpus_digests.txt";
    if (std::getenv("KLARVEN_REBASELINE") != nullptr) {
        std::ofstream(golden) << now.str();
        return;
    }
    std::ifstream in(golden);
    ASSERT_TRUE(in) << golden;
    std::map<std::string, std::string> expected;
    for (std::string line; std::getline(in, line);) {
        expected[line.substr(0, line.find(' '))] = line;
    }
    std::istringstream lines(now.str());
    for (std::string line; std::getline(lines, line);) {
        const std::string name = line.substr(0, line.find(' '));
        EXPECT_EQ(line, expected[name])
            << name << ": a picture or a listing changed; if that is meant, look at the "
            << "change and take it in with tools/rebaseline";
    }
}

// A handful of real screens kept whole under tests/golden/corpus/: their pictures as indexed
// PNGs, compared pixel for pixel and palette entry for entry (buttons and text in QUESTION and
// CAVE2, clipboard images in CAVE2, GHOST and CITY, palettes in GHOST, CITY and CAVE2, a fill
// pattern in GHOST, flood fills in all and PLANE), and two listings compared byte for byte
// with what /of writes. A mismatch leaves NAME.actual.png or
// NAME.actual.txt in the working directory; tools/rebaseline takes a change in on purpose.
TEST_F(CorpusTest, GoldenPicturesAndListingsOfRealScreens)
{
    KLARVEN_SKIP_WITHOUT_CORPUS();
    const std::string golden = std::string(KLARVEN_SOURCE_DIR) + "/tests/golden/corpus/";
    const bool rebaseline = std::getenv("KLARVEN_REBASELINE") != nullptr;
    const struct {
        const char* name;
        bool listing;
    } screens[] = {
        {"QUESTION", true}, {"GHOST", true}, {"CAVE2", false}, {"CITY", false}, {"PLANE", false}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        const std::vector<uint8_t> bytes =
            support::read_bytes(support::corpus_dir() / (std::string(screen.name) + ".RIP"));
        ASSERT_FALSE(bytes.empty());
        reset_all_state();
        harness::quiet_console();
        harness::draw_screen(bytes.data(), bytes.size(), screen.name, false);
        std::string error;
        const std::string png = golden + screen.name + ".png";
        if (rebaseline) {
            ASSERT_TRUE(write_png(png.c_str(), error)) << error;
        } else {
            PngPicture expected;
            ASSERT_TRUE(read_png_file(png, expected, error)) << error;
            const Framebuffer& fb = framebuffer();
            size_t differ = 0;
            for (size_t i = 0; i < expected.indexes.size(); ++i) {
                differ += expected.indexes[i] != (&fb.pixels[0][0])[i];
            }
            bool same_palette = expected.palette.size() == 16;
            for (size_t i = 0; same_palette && i < 16; ++i) {
                const Rgb rgb = ega_to_rgb(fb.palette[i]);
                same_palette = rgb.r == expected.palette[i].r && rgb.g == expected.palette[i].g &&
                               rgb.b == expected.palette[i].b;
            }
            if (differ != 0 || !same_palette) {
                const std::string actual = std::string(screen.name) + ".actual.png";
                write_png(actual.c_str(), error);
                ADD_FAILURE() << differ << " pixels differ"
                              << (same_palette ? "" : ", and the palette") << "; the picture is in "
                              << actual;
            }
        }
        if (!screen.listing) {
            continue;
        }
        reset_all_state();
        harness::quiet_console();
        const std::string file_name = std::string(screen.name) + ".RIP";
        harness::list_screen(bytes.data(), bytes.size(), file_name.c_str());
        const std::string_view listed = listing.outfile.memory();
        const std::string txt = golden + screen.name + ".txt";
        if (rebaseline) {
            std::ofstream(txt, std::ios::binary) << listed;
            continue;
        }
        std::ifstream in(txt, std::ios::binary);
        const std::string expected(std::istreambuf_iterator<char>(in), {});
        if (listed != expected) {
            const std::string actual = std::string(screen.name) + ".actual.txt";
            std::ofstream(actual, std::ios::binary) << listed;
            ADD_FAILURE() << "the listing differs from " << txt << "; it is in " << actual;
        }
    }
}

}   // namespace
}   // namespace klarven::test
