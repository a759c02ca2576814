// Hostile and broken input: every corpus file, cut short and with bytes flipped, is drawn
// headless and listed into memory without a crash or a hang (the sanitizer build turns any bad
// read or write into a failure); a run over the whole corpus in one process keeps its file
// descriptors and its heap flat from file to file.
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/driver.h"
#include "test_fixture.h"
#include "tests/support/screen_runs.h"
#include "tests/support/temp_folder.h"

#if defined(__SANITIZE_ADDRESS__)
#define KLARVEN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KLARVEN_ASAN 1
#endif
#endif
#ifdef KLARVEN_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace klarven::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using support::corpus_files;
using support::files_in;
using support::read_bytes;

int open_fds()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

size_t heap_in_use()
{
#ifdef KLARVEN_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Every pixel of the picture is one of the 16 colour indexes.
bool framebuffer_is_sane()
{
    const Framebuffer& fb = framebuffer();
    for (const auto& row : fb.pixels) {
        for (uint8_t p : row) {
            if (p > 15) {
                return false;
            }
        }
    }
    return true;
}

class RobustTest : public KlarvenTest {
protected:
    // Draws and lists `bytes` as a whole screen file, each from a fresh start.
    static void draw_and_list(const Bytes& bytes, const std::string& what)
    {
        SCOPED_TRACE(what);
        harness::reset_all_state();
        harness::quiet_console();
        harness::draw_screen(bytes.data(), bytes.size());
        EXPECT_TRUE(framebuffer_is_sane());

        harness::reset_all_state();
        harness::quiet_console();
        const size_t echoed = harness::list_screen(bytes.data(), bytes.size());
        // A file with any byte that is not NUL lists something.
        if (std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; })) {
            EXPECT_GT(echoed + console_capture().bytes.size(), 0u);
        }
        console_capture().clear();
    }
};

// ---- every corpus file, whole, cut short and damaged ----

class CorpusFileTest : public RobustTest, public ::testing::WithParamInterface<fs::path> {};

TEST_P(CorpusFileTest, DrawsAndListsWholeCutAndDamaged)
{
    const Bytes whole = read_bytes(GetParam());
    ASSERT_FALSE(whole.empty());
    draw_and_list(whole, "whole file");
    // From the same start the same picture: state hidden outside the records (a static left
    // from the previous file, memory read before it is written) would show as a difference.
    const Framebuffer first = framebuffer();
    harness::reset_all_state();
    harness::quiet_console();
    harness::draw_screen(whole.data(), whole.size());
    EXPECT_EQ(std::memcmp(first.pixels, framebuffer().pixels, sizeof first.pixels), 0);
    EXPECT_EQ(std::memcmp(first.palette, framebuffer().palette, sizeof first.palette), 0);

    // Cut at a few points: inside the first command, in the middle, one byte short, and just
    // after the last introducer (a command cut off right where it starts).
    std::vector<size_t> cuts = {1, 6, whole.size() / 3, whole.size() / 2, whole.size() - 1};
    for (size_t i = whole.size(); i-- > 0;) {
        if (whole[i] == '|') {
            cuts.push_back(i + 1);
            cuts.push_back(std::min(i + 4, whole.size()));
            break;
        }
    }
    for (size_t cut : cuts) {
        const Bytes part(whole.begin(),
                         whole.begin() + static_cast<long>(std::min(cut, whole.size())));
        draw_and_list(part, "cut at " + std::to_string(cut));
    }

    // Random damage with a fixed seed per file: a few bytes set to anything, and a run of bytes
    // that a screen file gives meaning to.
    std::mt19937 rng(
        static_cast<uint32_t>(std::hash<std::string>{}(GetParam().filename().string())));
    static const uint8_t kMeaningful[] = {'|', '!',  '\\', '\r', '\n', 0x1B, '@',
                                          0,   0x01, 'Z',  '1',  '<',  '>'};
    for (int round = 0; round < 4; ++round) {
        Bytes damaged = whole;
        const size_t flips = 1 + damaged.size() / 200;
        for (size_t k = 0; k < flips; ++k) {
            const size_t at = rng() % damaged.size();
            damaged[at] = round % 2 == 0 ? static_cast<uint8_t>(rng())
                                         : kMeaningful[rng() % sizeof kMeaningful];
        }
        draw_and_list(damaged, "damage round " + std::to_string(round));
    }
}

// Without a corpus there are no cases: RobustTest.CorpusIsThere says so.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusFileTest);
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFileTest, ::testing::ValuesIn(corpus_files()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             std::string name = info.param.stem().string();
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST_F(RobustTest, CorpusIsThere)
{
    // Without a corpus the tests above are not made at all; this one says why.
    KLARVEN_SKIP_WITHOUT_CORPUS();
    EXPECT_FALSE(corpus_files().empty()) << "no screen files in " << support::corpus_dir();
}

// ---- inputs that once broke something, and hostile ones made by hand ----

TEST_F(RobustTest, FixturesDrawListAndLoadAsIcons)
{
    const fs::path dir = fs::path(KLARVEN_SOURCE_DIR) / "tests" / "fixtures";
    for (const fs::path& rip : files_in(dir, ".rip")) {
        draw_and_list(read_bytes(rip), rip.filename().string());
    }
    const support::TempFolder folder;
    const char* scratch = folder.path().c_str();
    for (const fs::path& icn : files_in(dir, ".icn")) {
        SCOPED_TRACE(icn.filename().string());
        const Bytes bytes = read_bytes(icn);
        harness::reset_all_state();
        harness::quiet_console();
        harness::icon_run(scratch, bytes.data(), bytes.size());
        EXPECT_TRUE(framebuffer_is_sane());
    }
}

// ---- one process over the whole corpus ----

// Draws and lists every corpus file once.
void corpus_pass(const std::vector<Bytes>& files)
{
    for (const Bytes& bytes : files) {
        harness::quiet_console();
        harness::draw_screen(bytes.data(), bytes.size());
        harness::list_screen(bytes.data(), bytes.size());
        opt.COMMAND_ONLY = OFF;
        opt.OUT_TO_FILE = OFF;
        console_capture().clear();
    }
}

TEST_F(RobustTest, CorpusPassesKeepHeapAndDescriptorsFlat)
{
    KLARVEN_SKIP_WITHOUT_CORPUS();
    const std::vector<Bytes> files = support::corpus_bytes();
    ASSERT_FALSE(files.empty());
    // The records keep their values from file to file as in a real run; only the console is
    // emptied between files, as the terminal would scroll.
    const int fds = open_fds();
    corpus_pass(files);
    const size_t after_first = heap_in_use();
    corpus_pass(files);
    corpus_pass(files);
    const size_t after_third = heap_in_use();
    EXPECT_EQ(open_fds(), fds);
    // Flat to the byte when nothing leaks; 8 KB over 146 more files catches a leak of about 60
    // bytes a file and leaves room for a container that settles at a larger capacity.
    EXPECT_LT(after_third, after_first + 8 * 1024)
        << "heap grew from " << after_first << " to " << after_third << " bytes";
}

// The program itself over a scratch copy of the corpus, run twice in one process with the same
// command line.
class WildcardRunTest : public RobustTest {
protected:
    void SetUp() override
    {
        RobustTest::SetUp();
        KLARVEN_SKIP_WITHOUT_CORPUS();
        folder_.emplace(support::TempFolder::kCurrent);
        for (const fs::path& path : corpus_files()) {
            fs::copy_file(path, folder_->path() / path.filename());
        }
    }
    void TearDown() override
    {
        folder_.reset();
        RobustTest::TearDown();
    }

    // Both runs end with 0; the second leaves as many descriptors open as there were before the
    // first, and no more heap in use than the first left.
    void run_twice(std::vector<std::string> args)
    {
        args.insert(args.begin(), "klarven");
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        const int fds = open_fds();
        const int code = klarven_main(static_cast<int>(args.size()), argv.data());
        const size_t after_first = heap_in_use();
        harness::reset_all_state();
        console_capture().clear();
        const int code2 = klarven_main(static_cast<int>(args.size()), argv.data());
        console_capture().clear();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(code2, 0);
        EXPECT_EQ(open_fds(), fds);
        const size_t after_second = heap_in_use();
        EXPECT_LT(after_second, after_first + 8 * 1024)
            << "heap grew from " << after_first << " to " << after_second << " bytes";
    }

    std::optional<support::TempFolder> folder_;   // the current folder; none without a corpus
};

TEST_F(WildcardRunTest, PngExportWritesEveryPicture)
{
    run_twice({"*.RIP", "/png"});
    EXPECT_EQ(files_in(folder_->path(), ".png").size(), corpus_files().size());
}

// Every match opens and closes its echo file; the pattern names it, so the last match's listing
// is what stays (the empty key queue answers every end-of-file prompt with Esc).
TEST_F(WildcardRunTest, EchoListingOfEveryFile)
{
    run_twice({"*.RIP", "/of"});
    EXPECT_GT(fs::file_size(folder_->path() / "*.txt"), 0u);
}

}   // namespace
}   // namespace klarven::test
