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
#include "render/render.h"
#include "stream/reader.h"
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

TEST_F(CorpusTest, EveryFileDrawsToTheEnd)
{
    KLARVEN_SKIP_WITHOUT_CORPUS();
    const auto files = support::corpus_files();
    ASSERT_FALSE(files.empty());
    int drawn = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const long commands = draw_file(path);
        EXPECT_GT(commands, 0);
        unsigned colours = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                colours |= 1u << framebuffer().pixels[y][x];
            }
        }
        drawn += __builtin_popcount(colours) >= 3;
        closegraph();
    }
    // Nearly every file is a picture: at least three colours on the screen at its end.
    EXPECT_GE(drawn, static_cast<int>(files.size()) - 5);
}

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

// Without /x every corpus picture (pixels and palette) and every listing stays as it was:
// their digests are kept in tests/golden/corpus_digests.txt. A change on purpose is taken in
// with tools/rebaseline, after looking at what changed.
TEST_F(CorpusTest, GoldenDigestsOfTheDefaultProfile)
{
    KLARVEN_SKIP_WITHOUT_CORPUS();
    const auto files = support::corpus_files();
    console_init(ConsoleMode::Discard);
    std::ostringstream now;
    for (const auto& path : files) {
        draw_file(path);
        const Framebuffer& fb = framebuffer();
        const uint64_t picture =
            digest(fb.palette, sizeof fb.palette, digest(&fb.pixels[0][0], sizeof fb.pixels));
        closegraph();
        const std::string text = list_file(path);
        const uint64_t listed = digest(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        now << path.filename().string() << ' ' << std::hex << std::setw(16) << std::setfill('0')
            << picture << ' ' << std::setw(16) << listed << std::dec << '\n';
    }
    console_init(ConsoleMode::Memory);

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
            << name << ": the picture or the listing changed; if that is meant, look at the "
            << "change and take it in with tools/rebaseline";
    }
}

} // namespace
} // namespace klarven::test
