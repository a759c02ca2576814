// The web gallery (/html) and /update through the built program: what is written where, what
// comes from files reaching the pages only as text, and a second run writing only what changed.
#include <cstring>

#include "tests/cli/run_program.h"
#include "tests/support/archives.h"

namespace klarven::test {
namespace {

// A screen file with a SAUCE record of these fields.
std::string with_sauce(const std::string& screen, const std::string& title,
                       const std::string& author, const std::string& group, const std::string& date)
{
    std::string record(128, ' ');
    record.replace(0, 7, "SAUCE00");
    record.replace(7, title.size(), title);
    record.replace(42, author.size(), author);
    record.replace(62, group.size(), group);
    record.replace(82, date.size(), date);
    record[104] = 0;
    return screen + "\x1A" + record;
}

// Width and height of a PNG file, from its header.
std::pair<int, int> png_size(const std::string& png)
{
    auto at = [&](size_t i) {
        return int(uint8_t(png[i])) << 24 | int(uint8_t(png[i + 1])) << 16 |
               int(uint8_t(png[i + 2])) << 8 | int(uint8_t(png[i + 3]));
    };
    return png.size() < 24 ? std::pair{0, 0} : std::pair{at(16), at(20)};
}

// The text of a PNG's "Software" chunk, or of a GIF's first comment.
std::string mark_of(const std::string& file)
{
    size_t at = file.find("tEXtSoftware");
    if (at != std::string::npos && at >= 4) {
        const size_t size = size_t(uint8_t(file[at - 1])) | size_t(uint8_t(file[at - 2])) << 8;
        return file.substr(at + 4 + 9, size - 9);
    }
    at = file.find("\x21\xfe");
    return at == std::string::npos ? "" : file.substr(at + 3, uint8_t(file[at + 2]));
}

struct Art {
    TempFolder dir;
    Art()
    {
        write_file(dir / "art/a.rip", with_sauce(small_screen('E'), "<script>alert(1)</script>",
                                                 "Q & A \"R\"", "<b>group</b>", "19940704"));
        write_file(dir / "art/sub/b.rip", small_screen('9'));
        write_file(dir / "art/sub/q\"<&>'.rip", small_screen('C'));
        write_file(dir / "art/pack.zip",
                   support::zip_file({{.name = "x/c.rip", .data = small_screen('A')}}));
    }
    Result run(std::vector<std::string> options) const
    {
        std::vector<std::string> args = {"art/**/*.*", "/out", "site"};
        args.insert(args.end(), options.begin(), options.end());
        return run_program({.args = args, .dir = dir.path()});
    }
    std::string file(const std::string& name) const { return read_file(dir / "site" / name); }
};

TEST(Gallery, PagesThumbnailsAndIndexesOfEveryFolder)
{
    const Art art;
    const Result run = art.run({"/png", "/gif", "/html"});
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* name : {"index.html", "a.png", "a.gif", "a.thumb.png", "a.html",
                             "sub/index.html", "sub/b.html", "sub/q\"<&>'.html", "pack/index.html",
                             "pack/x/index.html", "pack/x/c.html", "pack/x/c.thumb.png"}) {
        EXPECT_TRUE(contains(run.out, std::string("wrote site/") + name + "\n")) << name;
    }
    EXPECT_EQ(png_size(art.file("a.thumb.png")), (std::pair{320, 240}));

    // Text from the file is text on the page: no markup of its own, no script.
    const std::string page = art.file("a.html");
    EXPECT_TRUE(contains(page, "<h1>&lt;script&gt;alert(1)&lt;/script&gt;</h1>")) << page;
    EXPECT_TRUE(contains(page, "<dd>Q &amp; A &quot;R&quot;</dd>"));
    EXPECT_TRUE(contains(page, "<dd>&lt;b&gt;group&lt;/b&gt;</dd>"));
    EXPECT_TRUE(contains(page, "<dd>1994-07-04</dd>"));
    EXPECT_FALSE(contains(page, "<script"));
    EXPECT_FALSE(contains(page, "<b>"));
    // The name with markup characters: escaped as text, percent-encoded as a link.
    const std::string sub = art.file("sub/index.html");
    EXPECT_TRUE(contains(sub, "href=\"q%22%3C%26%3E%27.html\"")) << sub;
    EXPECT_TRUE(contains(sub, "q&quot;&lt;&amp;&gt;&#39;.rip"));
    // The root index links its folders, with counts and a thumbnail from below.
    const std::string root = art.file("index.html");
    EXPECT_TRUE(contains(root, "href=\"sub/index.html\"")) << root;
    EXPECT_TRUE(contains(root, "src=\"pack/x/c.thumb.png\""));
    EXPECT_TRUE(contains(root, ">pack.zip<"));
    EXPECT_TRUE(contains(root, "2 pictures"));
}

// Each picture written is shown once at 4:3, a PNG also pixel for pixel; the GIF, an
// animation, once whichever else is there. The listing is the echo file's, less its note on line
// ends, which is no truth on a page.
TEST(Gallery, APageShowsEachPictureOnceAndTheListing)
{
    const auto times = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) {
            ++n;
        }
        return n;
    };
    const struct {
        std::vector<std::string> options;
        size_t pngs, gifs;
    } cases[] = {{{"/png"}, 2, 0}, {{"/gif"}, 0, 1}, {{"/png", "/gif"}, 2, 1}};
    for (const auto& c : cases) {
        const Art art;
        std::vector<std::string> options = c.options;
        options.push_back("/html");
        ASSERT_EQ(art.run(options).code, 0) << c.options.back();
        const std::string page = art.file("a.html");
        EXPECT_EQ(times(page, "src=\"a.png\""), c.pngs) << page;
        EXPECT_EQ(times(page, "src=\"a.gif\""), c.gifs) << page;
        EXPECT_TRUE(contains(page, "<h2>Listing</h2>\n<pre>=====")) << page;
        EXPECT_TRUE(contains(page, "decoding filename: A.RIP\n"));
        EXPECT_FALSE(contains(page, "lines end in"));
    }
}

TEST(Gallery, NeedsAFolderAndPictures)
{
    TempFolder dir;
    write_file(dir / "a.rip", small_screen());
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"a.rip", "/png", "/html"}, "klarven: /html needs /out DIR, the gallery's folder\n"},
        {{"a.rip", "/html", "/out", "o"},
         "klarven: /out applies only with /png or /gif: ignored\n"
         "klarven: /html needs /png or /gif\n"},
        {{"a.rip", "/png", "/html", "/out", "-"},
         "klarven: /html writes a gallery into a folder, not to /out -\n"},
    };
    for (const auto& c : cases) {
        const Result run = run_program({.args = c.args, .dir = dir.path()});
        EXPECT_EQ(run.code, 98) << c.message;
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.rip"});
    }
}

// A thumbnail or a page whose usual name another file's picture or page has gets a name of its
// own: nothing is refused, every card of the index links its own page and thumbnail, and a
// second run finds every file up to date under the same names.
TEST(Gallery, EveryFileGetsNamesOfItsOwn)
{
    const struct {
        const char* first;
        const char* second;
        std::vector<std::string> written;
        std::vector<std::string> cards;   // page and thumbnail of each file, in name order
    } cases[] = {
        {"IRIS.RIP",
         "IRIS.thumb.rip",
         {"IRIS.png", "IRIS-2.thumb.png", "IRIS.html", "IRIS.thumb.png", "IRIS.thumb.thumb.png",
          "IRIS.thumb.html", "index.html"},
         {"IRIS.html", "IRIS-2.thumb.png", "IRIS.thumb.html", "IRIS.thumb.thumb.png"}},
        {"index.rip",
         "index.page.rip",
         {"index.page.png", "index.page.thumb.png", "index.page.html", "index.png",
          "index.thumb.png", "index-2.html", "index.html"},
         {"index.page.html", "index.page.thumb.png", "index-2.html", "index.thumb.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        TempFolder dir;
        write_file(dir / "art" / c.first, small_screen('E'));
        write_file(dir / "art" / c.second, small_screen('9'));
        const Result run =
            run_program({.args = {"art/*", "/png", "/html", "/out", "s"}, .dir = dir.path()});
        EXPECT_EQ(run.code, 0) << run.err;
        std::string wrote;
        for (const std::string& name : c.written) {
            wrote += "wrote s/" + name + "\n";
        }
        EXPECT_EQ(run.out, wrote);
        EXPECT_EQ(run.err, "klarven: 7 files written, 0 skipped\n");
        const std::string index = read_file(dir / "s/index.html");
        size_t at = 0;
        for (size_t k = 0; k < c.cards.size(); k += 2) {
            at = index.find("<a href=\"" + c.cards[k] + "\"><img src=\"" + c.cards[k + 1] + "\"",
                            at);
            EXPECT_NE(at, std::string::npos) << c.cards[k] << "\n" << index;
        }
        const Result again = run_program(
            {.args = {"art/*", "/png", "/html", "/out", "s", "/update"}, .dir = dir.path()});
        EXPECT_EQ(again.err, "klarven: 0 files written, 0 skipped, 7 up to date\n");
    }
}

// Every file records the options it was written with; /update writes a file only when it is
// missing, older than its input or written with other options, and says what it did.
TEST(Update, WritesOnlyWhatIsMissingOrOutOfDate)
{
    const Art art;
    ASSERT_EQ(art.run({"/png", "/gif", "/html", "/x", "/b", "2400"}).code, 0);
    EXPECT_EQ(mark_of(art.file("a.png")), "KLARVEN 3.01 /x");
    EXPECT_EQ(mark_of(art.file("a.gif")), "KLARVEN 3.01 /x /b 2400");
    EXPECT_EQ(mark_of(art.file("a.thumb.png")), "KLARVEN 3.01 /x");
    EXPECT_TRUE(contains(art.file("a.html"), "content=\"KLARVEN 3.01 /x /png /gif\""));

    // 4 files: a picture, a GIF, a thumbnail and a page each; 4 folders with an index.
    const Result again = art.run({"/png", "/gif", "/html", "/x", "/b", "2400", "/update"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "klarven: 0 files written, 0 skipped, 20 up to date\n");
    // An option at the value that draws as its absence does is no other option.
    const Result same =
        art.run({"/png", "/gif", "/html", "/x", "/b", "2400", "/update", "/d", "0", "/scale", "1"});
    EXPECT_EQ(same.out, "");
    EXPECT_EQ(same.err, again.err);

    // Another speed changes the GIFs alone; a changed input all of its own files.
    fs::last_write_time(art.dir / "art/sub/b.rip",
                        fs::last_write_time(art.dir / "site/sub/b.png") + std::chrono::seconds(5));
    const Result changed = art.run({"/png", "/gif", "/html", "/x", "/b", "9600", "/update"});
    EXPECT_EQ(changed.code, 0) << changed.err;
    EXPECT_EQ(changed.out,
              "wrote site/a.gif\n"
              "wrote site/pack/x/c.gif\n"
              "wrote site/sub/b.png\nwrote site/sub/b.gif\nwrote site/sub/b.thumb.png\n"
              "wrote site/sub/b.html\n"
              "wrote site/sub/q\"<&>'.gif\n");
    EXPECT_EQ(changed.err, "klarven: 7 files written, 0 skipped, 13 up to date\n");
    EXPECT_EQ(mark_of(art.file("a.gif")), "KLARVEN 3.01 /x /b 9600");
}

}   // namespace
}   // namespace klarven::test
