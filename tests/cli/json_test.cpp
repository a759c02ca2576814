// "/json" through the built program: one JSON object per file on standard output, one a line,
// in the order of the matches, each read back by Python's json module (a reader of its own,
// strict about UTF-8 and control characters) and its fields checked.
#include <sys/stat.h>

#include <map>

#include "tests/cli/run_program.h"
#include "tests/support/archives.h"

namespace klarven::test {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Reads every line of `out` with json.loads and prints each field of each object, nested ones
// too, as "LINE <tab> PATH <tab> VALUE": the path as keys joined by '.' and [index], the value
// as compact JSON with sorted keys and every character outside ASCII escaped. Exits with a
// message when a line is no JSON object or the output does not end with a line end.
constexpr const char* kFlatten = R"(
import json, sys
data = open(sys.argv[1], 'rb').read()
if data and not data.endswith(b'\n'):
    sys.exit('the output does not end with a line end')
for number, line in enumerate(data.split(b'\n')[:-1]):
    value = json.loads(line.decode('utf-8'))
    if not isinstance(value, dict):
        sys.exit('line %d is not an object' % number)
    def walk(path, value):
        print('%d\t%s\t%s' % (number, path,
              json.dumps(value, sort_keys=True, separators=(',', ':'))))
        if isinstance(value, dict):
            for key, item in value.items():
                walk(path + '.' + key if path else key, item)
        elif isinstance(value, list):
            for index, item in enumerate(value):
                walk('%s[%d]' % (path, index), item)
    walk('', value)
)";

using Object = std::map<std::string, std::string>;   // path -> value as JSON

// The objects of a run's standard output, as Python read them; a failure when it could not.
std::vector<Object> read_json_lines(const std::string& out)
{
    TempFolder dir;
    write_file(dir / "out.jsonl", out);
    write_file(dir / "flatten.py", kFlatten);
    const Result r =
        run_program({.args = {(dir / "flatten.py").string(), (dir / "out.jsonl").string()},
                     .program = kPython});
    EXPECT_EQ(r.code, 0) << r.err << "\n" << out;
    std::vector<Object> objects;
    size_t at = 0;
    while (at < r.out.size()) {
        const size_t end = r.out.find('\n', at);
        const std::string line = r.out.substr(at, end - at);
        at = end + 1;
        const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        const size_t number = std::stoul(line.substr(0, tab1));
        objects.resize(std::max(objects.size(), number + 1));
        objects[number][line.substr(tab1 + 1, tab2 - tab1 - 1)] = line.substr(tab2 + 1);
    }
    return objects;
}

// A SAUCE record of our own after the screen: fields that are hard to carry (quotes, a
// backslash, control bytes, bytes that are no UTF-8) and two comment lines.
std::string with_hostile_sauce(const std::string& screen)
{
    const auto field = [](std::string text, size_t width) {
        text.resize(width, ' ');
        return text;
    };
    std::string out =
        screen + '\x1a' + "COMNT" + field("first \xb0\xb1", 64) + field("second \xff\xc3(", 64);
    std::string record = "SAUCE00";
    record += field("Say \"hi\" \\ there", 35);
    record += field("\x1b[2J\x07", 20);
    record += field(std::string("Gr\x82up") + std::string(15, '\0'), 20);
    record += "19950315";
    record += std::string(4, '\0');   // file size
    record += '\x01';                 // data type: characters
    record += '\x00';                 // file type
    record += std::string(8, '\0');   // tinfo1-4
    record += '\x02';                 // comment lines
    record += std::string(128 - record.size(), '\0');
    return out + record;
}

bool have_python()
{
    return ::access(kPython, X_OK) == 0;
}

#define SKIP_WITHOUT_PYTHON()                                                                      \
    if (!have_python()) {                                                                          \
        GTEST_SKIP() << kPython << " is missing (tools/install-deps installs it)";                 \
    }

TEST(Json, DescribesEveryFileWhateverItHolds)
{
    SKIP_WITHOUT_PYTHON();
    // Four RIP commands, two font styles, a palette entry; a line feed, text, an @-code, an
    // ANSI sequence and a NUL byte.
    const std::string white_icon = std::string{7, 0, 7, 0} + std::string(32, '\xff') + "\0\0";
    const std::string mixed =
        "|c0F|L00001010|Y02000400|Y01010200|a0102\r\nHi @NAME@\x1b[1m" + std::string(1, '\0');
    struct Case {
        const char* what;
        std::string file;
        std::string screen;
        std::vector<std::string> args;
        Object fields;   // each must be there with this value
    } cases[] = {
        {"icons asked for, one of them there (in another case)",
         "ICONS.RIP",
         "|1I0A0A00000HOME|1I1E1E00000HERE.ICN\r\n",
         {"ICONS.RIP", "/json"},
         {{"icons", R"([{"found":false,"name":"HOME.icn"},{"found":true,"name":"HERE.ICN"}])"},
          {"commands", R"({"RIP_LOAD_ICON":2})"}}},
        {"plain file",
         "MIXED.RIP",
         mixed,
         {"mixed", "/json"},
         {{"klarven", R"("3.01")"},
          {"name", R"("mixed")"},
          {"path", R"("MIXED.RIP")"},
          {"size", std::to_string(mixed.size())},
          {"sauce", "null"},
          {"commands", R"({"RIP_COLOR":1,"RIP_FONT_STYLE":2,"RIP_LINE":1,"RIP_ONE_PALETTE":1})"},
          {"unsupported", "{}"},
          {"fonts", "[1,2]"},
          {"font_sizes", "[2,4]"},
          {"directions", "[0,1]"},
          {"palette", "[0,2,2,3,4,5,20,7,56,57,58,59,60,61,62,63]"},
          {"bytes", R"({"ansi":4,"other":1,"rip":41,"text":4,"wildcat":6})"},
          {"icons", "[]"},
          {"extended", "[]"},
          {"written", "[]"},
          {"limited", "false"}}},
        {"hostile SAUCE record and name",
         "n\"\xff.rip",
         with_hostile_sauce("|c0E"),
         {"n*", "/json"},
         {{"name", R"("n*")"},
          {"path", R"("n\"\u00a0.rip")"},
          {"sauce.title", R"("Say \"hi\" \\ there")"},
          {"sauce.author", R"("\u001b[2J\u0007")"},
          {"sauce.group", R"("Gr\u00e9up")"},
          {"sauce.date", R"("19950315")"},
          {"sauce.data_type", "1"},
          {"sauce.file_type", "0"},
          {"sauce.comments", R"(["first \u2591\u2592","second \u00a0\u251c("])"},
          {"bytes", R"({"ansi":0,"other":0,"rip":4,"text":0,"wildcat":0})"}}},
        {"a command of the extended set, without and with /x",
         "POLY.RIP",
         "|l0200001010",
         {"POLY.RIP", "/json"},
         {{"commands", "{}"}, {"unsupported", R"({"l":1})"}, {"extended", R"(["l"])"}}},
        {"",
         "POLY.RIP",
         "|l0200001010",
         {"POLY.RIP", "/json", "/x"},
         {{"commands", R"({"RIP_POLYLINE":1})"}, {"unsupported", "{}"}, {"extended", R"(["l"])"}}},
        {"pictures written, and no line but the description",
         "P.rip",
         small_screen('E'),
         {"P.rip", "/json", "/png", "/gif", "/out", "pics"},
         {{"written", R"(["pics/P.png","pics/P.gif"])"}}},
        {"listing options give way to /json",
         "L.rip",
         small_screen('E'),
         {"L.rip", "/json", "/of"},
         {{"commands", R"({"RIP_CIRCLE":1,"RIP_COLOR":1,"RIP_FILL_STYLE":1,"RIP_LINE":1})"}}},
        {"stopped at its limit",
         "M.rip",
         "|c01|c02|c03|c04",
         {"M.rip", "/json", "/limit", "2c"},
         {{"commands", R"({"RIP_COLOR":2})"}, {"limited", "true"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        write_file(dir / c.file, c.screen);
        write_file(dir / "here.icn", white_icon);
        const Result r = run_program({.args = c.args, .dir = dir.path()});
        EXPECT_EQ(r.code,
                  c.fields.count("limited") != 0 && c.fields.at("limited") == "true" ? 98 : 0)
            << r.err;
        const std::vector<Object> objects = read_json_lines(r.out);
        ASSERT_EQ(objects.size(), 1u) << r.out;
        for (const auto& [path, value] : c.fields) {
            const auto found = objects[0].find(path);
            ASSERT_NE(found, objects[0].end()) << path << " missing in " << r.out;
            EXPECT_EQ(found->second, value) << path;
        }
        EXPECT_FALSE(fs::exists(dir / "L.txt"));   // no echo file
    }
}

// Standard input and a member of an archive, whose records are found at their ends.
TEST(Json, DescribesStandardInputAndArchiveMembers)
{
    SKIP_WITHOUT_PYTHON();
    const std::string screen = with_hostile_sauce("|c0E|L00001010");
    TempFolder dir;
    write_file(dir / "pack.zip", support::zip_file({{.name = "x/A.RIP", .data = screen}}));
    Result r = run_program({.args = {"pack.zip", "/json"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<Object> objects = read_json_lines(r.out);
    ASSERT_EQ(objects.size(), 1u) << r.out;
    EXPECT_EQ(objects[0]["name"], R"("pack.zip")");
    EXPECT_EQ(objects[0]["path"], R"("pack.zip/x/A.RIP")");
    EXPECT_EQ(objects[0]["size"], std::to_string(screen.size()));
    EXPECT_EQ(objects[0]["sauce.group"], R"("Gr\u00e9up")");
    EXPECT_EQ(objects[0]["commands"], R"({"RIP_COLOR":1,"RIP_LINE":1})");

    r = run_program({.args = {"-", "/json"}, .dir = dir.path(), .input = screen});
    EXPECT_EQ(r.code, 0) << r.err;
    objects = read_json_lines(r.out);
    ASSERT_EQ(objects.size(), 1u) << r.out;
    EXPECT_EQ(objects[0]["name"], R"("-")");
    EXPECT_EQ(objects[0]["path"], R"("-")");
    EXPECT_EQ(objects[0]["size"], std::to_string(screen.size()));
    EXPECT_EQ(objects[0]["sauce.title"], R"("Say \"hi\" \\ there")");
}

// A batch gives the lines in the order of the matches whatever the number of workers, and a
// file that cannot be read has its line too, with the reason.
TEST(Json, ALineForEveryMatchInOrder)
{
    SKIP_WITHOUT_PYTHON();
    KLARVEN_SKIP_UNLESS_NOBODY_RUNS();
    TempFolder dir(TempFolder::kShared);
    for (int i = 0; i < 12; ++i) {
        // The screen's closing line feed, then as many letters as the file's number.
        write_file(dir / ("F" + std::to_string(100 + i) + ".rip"),
                   small_screen('C') + std::string(static_cast<size_t>(i), 'x'));
    }
    write_file(dir / "F105.rip", "|c0E");
    fs::permissions(dir / "F105.rip", fs::perms::none);
    const Result one = run_program(
        {.args = {"F*.rip", "/json", "/png", "/j", "1"}, .dir = dir.path(), .as_nobody = true});
    const Result many = run_program(
        {.args = {"F*.rip", "/json", "/png", "/j", "5"}, .dir = dir.path(), .as_nobody = true});
    EXPECT_EQ(one.code, 98);
    EXPECT_EQ(many.code, 98);
    EXPECT_EQ(one.out, many.out);
    EXPECT_EQ(one.err, "klarven: cannot read 'F105.rip': Permission denied\n"
                       "klarven: 11 pictures written, 1 skipped\n");
    const std::vector<Object> objects = read_json_lines(many.out);
    ASSERT_EQ(objects.size(), 12u) << many.out;
    for (size_t i = 0; i < objects.size(); ++i) {
        const std::string name = "F" + std::to_string(100 + i);
        EXPECT_EQ(objects[i].at("path"), "\"" + name + ".rip\"");
        if (i == 5) {
            EXPECT_EQ(objects[i].at("error"), R"("Permission denied")");
            EXPECT_EQ(objects[i].count("commands"), 0u);
            continue;
        }
        EXPECT_EQ(objects[i].at("bytes.text"), std::to_string(i + 1));
        EXPECT_EQ(objects[i].at("commands.RIP_CIRCLE"), "1");
        EXPECT_EQ(objects[i].at("written"), "[\"" + name + ".png\"]");
    }
}

TEST(Json, RefusedWithPicturesToStandardOutput)
{
    TempFolder dir;
    write_file(dir / "A.rip", small_screen('E'));
    const Result r =
        run_program({.args = {"A.rip", "/json", "/png", "/out", "-"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 98);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "klarven: /json and /out - would both write to standard output; with "
                     "/json, /out DIR writes the pictures into a folder\n");
}

}   // namespace
}   // namespace klarven::test
