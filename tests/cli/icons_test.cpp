// Icon files named by a screen file, through the built program.
#include "tests/cli/run_program.h"

namespace klarven::test {
namespace {

// An 8 x 8 icon in colour 15.
std::string white_icon()
{
    std::string block = {7, 0, 7, 0};
    block.append(8 * 4, '\xff');
    return block + std::string(2, '\0');
}

// A link in the screen file's folder that leads out of it is not followed: the picture is the
// one a missing icon gives (its placeholder). A link that stays inside is followed.
TEST(Icons, LinksOutOfTheScreensFolderAreNotFollowed)
{
    TempFolder dir;
    write_file(dir / "secret/OUT.ICN", white_icon());
    write_file(dir / "art/sub/IN.ICN", white_icon());
    write_file(dir / "art/S.rip", "|1I0A0A00000OUT|1I1E1E00000IN\r\n");
    fs::create_symlink("../secret/OUT.ICN", dir / "art/OUT.ICN");
    fs::create_symlink("sub/IN.ICN", dir / "art/IN.ICN");
    ASSERT_EQ(run_program({.args = {"art/S.rip", "/png"}, .dir = dir.path()}).code, 0);
    const std::string with_links = read_file(dir / "art/S.png");

    fs::remove(dir / "art/OUT.ICN");
    fs::remove(dir / "art/IN.ICN");
    fs::copy_file(dir / "art/sub/IN.ICN", dir / "art/IN.ICN");
    ASSERT_EQ(run_program({.args = {"art/S.rip", "/png"}, .dir = dir.path()}).code, 0);
    EXPECT_EQ(with_links, read_file(dir / "art/S.png"));
}

}   // namespace
}   // namespace klarven::test
