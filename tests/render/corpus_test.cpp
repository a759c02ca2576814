// Every screen file of the corpus through the reader and the renderers on the headless
// device, as the driver's loop runs them: each one must end, whatever it holds.
#include <algorithm>
#include <filesystem>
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

std::vector<std::filesystem::path> corpus_files()
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(KLARVEN_CORPUS_DIR, ec)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
        if (entry.is_regular_file() && ext == ".RIP") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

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
    const auto files = corpus_files();
    ASSERT_GE(files.size(), 70u);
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

} // namespace
} // namespace klarven::test
