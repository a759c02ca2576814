// Archives and folder trees as inputs, through the built program: members drawn as the files
// they hold, in every mode, their icons, and archives made to do harm.
#include <algorithm>
#include <map>
#include <set>

#include "tests/cli/run_program.h"
#include "tests/support/archives.h"

namespace klarven::test {
namespace {

using support::LhaMember;
using support::ZipMember;

// Every file and folder under `root`, as paths relative to it.
std::set<std::string> tree_of(const fs::path& root)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        names.insert(fs::relative(entry.path(), root).string());
    }
    return names;
}

// The pictures of plain files holding `screens`, as references: name -> PNG bytes.
std::map<std::string, std::string>
reference_pictures(const std::map<std::string, std::string>& screens)
{
    TempFolder dir;
    std::map<std::string, std::string> pictures;
    for (const auto& [name, bytes] : screens) {
        write_file(dir / name, bytes);
        EXPECT_EQ(run_program({.args = {name, "/png"}, .dir = dir.path()}).code, 0) << name;
        pictures[name] = read_file(dir / (fs::path(name).stem().string() + ".png"));
    }
    return pictures;
}

const std::map<std::string, std::string> kScreens = {
    {"A.RIP", small_screen('E')}, {"B.rip", small_screen('9')}, {"C.ans", "\x1b[1;33mC\r\n"}};

TEST(Archives, MembersAreDrawnAsTheFilesTheyHold)
{
    TempFolder dir;
    const std::string zip =
        support::zip_file({{.name = "A.RIP", .data = kScreens.at("A.RIP")},
                           {.name = "x/B.rip", .data = kScreens.at("B.rip"), .deflate = false},
                           {.name = "x\\C.ans", .data = kScreens.at("C.ans")},
                           {.name = "readme.txt", .data = "not a screen"}});
    write_file(dir / "pack.zip", zip);
    write_file(dir / "pack.dat", zip);   // an archive by its content, whatever its name
    write_file(dir / "old.lzh", support::lha_file({{"A.RIP", kScreens.at("A.RIP")},
                                                   {"B.rip", kScreens.at("B.rip")}}));
    // Stored in the reverse of name order: read one after the other in one process, the later
    // names come first in the archive.
    write_file(dir / "back.zip",
               support::zip_file({{.name = "C.ans", .data = kScreens.at("C.ans")},
                                  {.name = "B.rip", .data = kScreens.at("B.rip")},
                                  {.name = "A.RIP", .data = kScreens.at("A.RIP")}}));
    write_file(dir / "old.tar", support::v7_tar_file({{"A.RIP", kScreens.at("A.RIP")}}));
    write_file(dir / "sfx.exe", "not an archive at its start" + zip);   // found by its end
    write_file(dir / "screen.zip", kScreens.at("A.RIP"));   // a screen file, whatever its name
    const auto reference = reference_pictures(kScreens);

    const struct {
        std::vector<std::string> args;
        std::map<std::string, std::string> pictures;   // written -> the screen it shows
    } cases[] = {
        {{"pack.zip", "/png", "/out", "o"},
         {{"o/pack/A.png", "A.RIP"}, {"o/pack/x/B.png", "B.rip"}, {"o/pack/x/C.png", "C.ans"}}},
        {{"pack.zip", "/png", "/j", "1", "/out", "o"},
         {{"o/pack/A.png", "A.RIP"}, {"o/pack/x/B.png", "B.rip"}, {"o/pack/x/C.png", "C.ans"}}},
        {{"back.zip", "/png", "/j", "1", "/out", "o"},
         {{"o/back/A.png", "A.RIP"}, {"o/back/B.png", "B.rip"}, {"o/back/C.png", "C.ans"}}},
        {{"pack.zip/x/*.rip", "/png", "/out", "o"}, {{"o/pack/x/B.png", "B.rip"}}},
        {{"pack.zip/**/c.ANS", "/png", "/out", "o"}, {{"o/pack/x/C.png", "C.ans"}}},
        {{"pack.dat", "/png", "/out", "o"},
         {{"o/pack/A.png", "A.RIP"}, {"o/pack/x/B.png", "B.rip"}, {"o/pack/x/C.png", "C.ans"}}},
        {{"old.lzh", "/png"}, {{"old/A.png", "A.RIP"}, {"old/B.png", "B.rip"}}},
        {{"old.tar", "/png"}, {{"old/A.png", "A.RIP"}}},
        {{"sfx.exe", "/png", "/out", "o"},
         {{"o/sfx/A.png", "A.RIP"}, {"o/sfx/x/B.png", "B.rip"}, {"o/sfx/x/C.png", "C.ans"}}},
        {{"screen.zip", "/png"}, {{"screen.png", "A.RIP"}}},
    };
    for (const auto& c : cases) {
        const Result run = run_program({.args = c.args, .dir = dir.path()});
        EXPECT_EQ(run.code, 0) << c.args[0] << "\n" << run.err;
        std::string wrote;
        for (const auto& [picture, screen] : c.pictures) {
            wrote += "wrote " + picture + "\n";
            EXPECT_EQ(read_file(dir / picture), reference.at(screen))
                << c.args[0] << " " << picture;
            fs::remove(dir / picture);
        }
        EXPECT_EQ(run.out, wrote) << c.args[0];
    }
}

TEST(Archives, EveryModeReadsMembers)
{
    TempFolder dir;
    write_file(dir / "pack.zip", support::zip_file({{.name = "x/A.RIP", .data = small_screen()}}));

    const Result listing = run_program({.args = {"pack.zip", "/of"}, .dir = dir.path()});
    EXPECT_EQ(listing.code, 0) << listing.err;
    EXPECT_TRUE(contains(listing.out, "RIP_LINE"));
    EXPECT_TRUE(contains(read_file(dir / "pack.txt"), "RIP_LINE"));   // named after the argument

    const Result gif = run_program({.args = {"pack.zip", "/gif", "/out", "o"}, .dir = dir.path()});
    EXPECT_EQ(gif.code, 0) << gif.err;
    EXPECT_EQ(gif.out, "wrote o/pack/x/A.gif\n");
    EXPECT_EQ(read_file(dir / "o/pack/x/A.gif").substr(0, 6), "GIF89a");
}

// Members are read in name order, whatever order the archive stores them in: a listing of
// an archive that stores them the other way round is that of one that stores them in order.
TEST(Archives, MembersAreReadInAnyOrderTheyAreStoredIn)
{
    TempFolder dir;
    std::vector<ZipMember> members = {{.name = "A.RIP", .data = kScreens.at("A.RIP")},
                                      {.name = "B.rip", .data = kScreens.at("B.rip")},
                                      {.name = "C.ans", .data = kScreens.at("C.ans")}};
    write_file(dir / "in/pack.zip", support::zip_file(members));
    std::reverse(members.begin(), members.end());
    write_file(dir / "back/pack.zip", support::zip_file(members));

    const Result in_order = run_program({.args = {"pack.zip", "/o"}, .dir = dir / "in"});
    const Result reversed = run_program({.args = {"pack.zip", "/o"}, .dir = dir / "back"});
    EXPECT_EQ(reversed.code, 0) << reversed.err;
    EXPECT_TRUE(contains(in_order.out, "RIP_LINE"));
    EXPECT_EQ(reversed.out, in_order.out);
    EXPECT_EQ(reversed.err, in_order.err);
}

// An 8 x 8 icon in colour `color`.
std::string icon(char color)
{
    std::string block = {7, 0, 7, 0};
    for (int plane = 0; plane < 4; ++plane) {
        block.append(8, (color >> plane & 1) != 0 ? '\xff' : '\0');
    }
    return block + std::string(2, '\0');
}

// A screen in an archive finds its icons among the members of its own folder there (in any
// case), then beside the archive: the picture is that of the same files laid out in a folder.
TEST(Archives, IconsComeFromTheArchiveFirst)
{
    TempFolder dir;
    const std::string screen = "|1I0A0A00000IN|1I1E1E00000OUT\r\n";
    write_file(dir / "pack.zip", support::zip_file({{.name = "art/S.rip", .data = screen},
                                                    {.name = "art/in.icn", .data = icon(12)},
                                                    {.name = "other/OUT.ICN", .data = icon(9)}}));
    write_file(dir / "OUT.ICN", icon(14));
    write_file(dir / "ref/S.rip", screen);
    write_file(dir / "ref/IN.ICN", icon(12));
    write_file(dir / "ref/OUT.ICN", icon(14));
    ASSERT_EQ(run_program({.args = {"ref/S.rip", "/png"}, .dir = dir.path()}).code, 0);
    const Result run = run_program({.args = {"pack.zip", "/png"}, .dir = dir.path()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(read_file(dir / "pack/art/S.png"), read_file(dir / "ref/S.png"));
}

// Names that lead out of the archive, links, a member that unpacks to far more than it
// declares, an encrypted member, two of one name, sizes over the limits, a cut archive: each is
// reported by its name and skipped, the good members are drawn, and nothing is written outside
// /out's folder. The memory stays that of a small run.
TEST(Archives, HostileArchivesAreReportedAndWriteNothingOutsideOut)
{
    TempFolder dir;
    const std::string good = small_screen();
    ZipMember bomb{.name = "bomb.rip", .data = std::string(1024, '\0')};
    bomb.packed = support::zeros_deflated(uint64_t(1) << 30);
    bomb.declared = 1024;
    write_file(dir / "work/hostile.zip",
               support::zip_file({{.name = "../x.rip", .data = good},
                                  {.name = "/tmp/x.rip", .data = good},
                                  {.name = "a/../../x.rip", .data = good},
                                  {.name = "link.rip", .data = "../../x.rip", .link = true},
                                  bomb,
                                  {.name = "secret.rip", .data = good, .encrypted = true},
                                  {.name = "big.rip", .data = good, .declared = 65 << 20},
                                  {.name = "dup.rip", .data = good},
                                  {.name = "dup.rip", .data = small_screen('9')},
                                  {.name = "good.rip", .data = good}}));
    std::vector<ZipMember> heavy;
    for (int i = 0; i < 17; ++i) {
        heavy.push_back(
            {.name = "h" + std::to_string(i) + ".rip", .data = good, .declared = 63 << 20});
    }
    write_file(dir / "work/heavy.zip", support::zip_file(heavy));
    // Two stored members without the directory at the end, cut in the second one's bytes.
    const std::string whole = support::zip_file(
        {{.name = "one.rip", .data = good, .deflate = false},
         {.name = "two.rip", .data = good + std::string(200, ' '), .deflate = false}});
    write_file(dir / "work/cut.zip", whole.substr(0, whole.find("two.rip") + 7 + 100));
    write_file(dir / "work/plain.rip", good);
    const Result baseline =
        run_program({.args = {"plain.rip", "/png", "/out", "base"}, .dir = dir / "work"});
    ASSERT_EQ(baseline.code, 0) << baseline.err;
    const std::set<std::string> before = tree_of(dir.path());
    const Result run = run_program({.args = {"*.zip", "/png", "/out", "o", "/j", "1"},
                                    .dir = dir / "work",
                                    .timeout_ms = 60000});
    EXPECT_EQ(run.code, 98);
    for (const char* line : {
             "'hostile.zip/../x.rip': its name leads out of the archive's folder",
             "'hostile.zip//tmp/x.rip': its name leads out of the archive's folder",
             "'hostile.zip/a/../../x.rip': its name leads out of the archive's folder",
             "'hostile.zip/link.rip': it is a link",
             "'hostile.zip/bomb.rip': it unpacks to more than the 1024 bytes it declares",
             "'hostile.zip/secret.rip': it is encrypted",
             "'hostile.zip/big.rip': it unpacks to 68157440 bytes, more than the limit of 64 MB",
             "'hostile.zip/dup.rip': the archive holds a member of this name before it",
             "'heavy.zip': its screen files unpack to more than the limit of 1 GB together",
             "'cut.zip/two.rip': ",
         }) {
        EXPECT_TRUE(contains(run.err, std::string("klarven: cannot read ") + line)) << line << "\n"
                                                                                    << run.err;
    }
    EXPECT_EQ(run.out, "wrote o/cut/one.png\nwrote o/hostile/dup.png\nwrote o/hostile/good.png\n");
    std::set<std::string> after = tree_of(dir.path());
    for (auto it = after.begin(); it != after.end();) {
        it = it->rfind("work/o", 0) == 0 ? after.erase(it) : std::next(it);
    }
    EXPECT_EQ(after, before);
    EXPECT_LT(run.max_rss_kb - baseline.max_rss_kb, 8 * 1024)
        << baseline.max_rss_kb << " KB for plain files, " << run.max_rss_kb << " KB here";
    if (!sanitized()) {
        EXPECT_LT(run.max_rss_kb, 20 * 1024);
    }
}

// "**" walks the tree (not into hidden folders, not through links to folders), and /out gets
// the same tree, so that pictures of files of one name in two folders no longer collide.
TEST(Trees, FoldersAreWalkedAndMirroredUnderOut)
{
    TempFolder dir;
    for (const char* name : {"art/S.RIP", "art/a/S.RIP", "art/a/b/T.rip", "art/.hidden/H.rip"}) {
        write_file(dir / name, small_screen());
    }
    write_file(dir / "art/p.zip", support::zip_file({{.name = "x/S.RIP", .data = small_screen()}}));
    fs::create_symlink("..", dir / "art/a/up");

    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"art/**/*.rip", "/png", "/out", "o"},
         "wrote o/a/b/T.png\nwrote o/a/S.png\nwrote o/S.png\n"},
        {{"art/**/b/*.rip", "/png", "/out", "o"}, "wrote o/a/b/T.png\n"},
        {{"art/**/*.zip", "/png", "/out", "o"}, "wrote o/p/x/S.png\n"},
        {{"art/**", "/png", "/out", "o"}, "wrote o/a/b/T.png\nwrote o/a/S.png\nwrote o/S.png\n"},
        {{"art/*/S.rip", "/png", "/out", "o"}, "wrote o/a/S.png\n"},
        {{"art/**/*.rip", "/png"}, "wrote art/a/b/T.png\nwrote art/a/S.png\nwrote art/S.png\n"},
    };
    for (const auto& c : cases) {
        const Result run = run_program({.args = c.args, .dir = dir.path()});
        EXPECT_EQ(run.code, 0) << c.args[0] << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[0];
        fs::remove_all(dir / "o");
    }
}

}   // namespace
}   // namespace klarven::test
