// Command-only listings of ANSI sequences, WildCat! codes and text: console and echo bytes.
#include <string>

#include "bbs/bbs.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

// Runs the three PLAIN decoders on single commands and compares the console bytes, their colours
// and the echo file with the expected entry. The fixture sets the shared listing and option state
// and opens the echo file in memory; a test then loads a command with put_command and calls a
// decoder. FIRST_TIME has to be off beforehand, or a heading precedes the entry.
class BbsListingTest : public KlarvenTest {
protected:
    void SetUp() override
    {
        KlarvenTest::SetUp();
        listing.FIRST_TIME = OFF;
        listing.outfile.open_memory();
        opt.COMMAND_ONLY = ON;
        opt.OUT_TO_FILE = ON;
        separator = std::string(77, '=');
    }
    std::string separator;
};

// The listing's line end "\n\r" as the echo file stores it.
const std::string kFileLineEnd = "\r\n\r";

TEST_F(BbsListingTest, QuotedOrBareTextOnTheConsoleAndInTheEchoFile)
{
    // In the last case the marker stands in mid-text, yet the quotes and their line end are still
    // dropped, so the separator follows directly.
    struct {
        void (*decoder)();
        const char* text;
        bool quoted;
    } const cases[] = {
        {PLAIN_ANS_ENGLISH, "\x1b[0;1;33m", true},
        {PLAIN_WC_ENGLISH, "@USER@", true},
        {PLAIN_TXT_ENGLISH, "Hello, 100% sure", true},
        {PLAIN_TXT_ENGLISH, "=========Line Feed\n\r", false},
        {PLAIN_TXT_ENGLISH, "=========Carrage Return\n\r", false},
        {PLAIN_TXT_ENGLISH, "say ==Line Feed here", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        console_capture().clear();
        listing.outfile.open_memory();
        // Set again on each pass because the decoder leaves it OFF.
        opt.DISPLAY_COMMAND = ON;
        put_command(c.text);
        c.decoder();

        const std::string text = c.text;
        const std::string open = c.quoted ? "\"" : "";
        const std::string close = c.quoted ? "\"\n\r" : "";
        const std::string console = open + text + close + separator + "\n\r";
        EXPECT_EQ(console_capture().bytes, console);

        // Quotes light gray, text yellow, separator white.
        std::vector<int16_t> colors;
        colors.insert(colors.end(), open.size(), 7);
        colors.insert(colors.end(), text.size(), 14);
        colors.insert(colors.end(), close.size(), 7);
        // One colour per byte: 77 for the separator and 2 for its line end.
        colors.insert(colors.end(), separator.size() + 2, 15);
        EXPECT_EQ(console_capture().colors, colors);

        std::string file = console;
        // The replacement itself contains "\n\r" one byte in, so the search must skip all three
        // bytes: a match at 5 resumes at 8. A step of 1 would match forever.
        for (size_t at = 0; (at = file.find("\n\r", at)) != std::string::npos; at += 3) {
            file.replace(at, 2, kFileLineEnd);
        }
        EXPECT_EQ(listing.outfile.memory(), file);
        EXPECT_EQ(opt.DISPLAY_COMMAND, OFF);
    }
}

TEST_F(BbsListingTest, WithoutEchoFileOptionNothingIsWrittenToTheFile)
{
    opt.OUT_TO_FILE = OFF;
    put_command("@CLS@");
    PLAIN_WC_ENGLISH();
    EXPECT_EQ(listing.outfile.memory(), "");
    EXPECT_NE(console_capture().bytes.find("\"@CLS@\""), std::string::npos);
}

TEST_F(BbsListingTest, FirstListingOfTheRunComesAfterTheHeadingAndOnlyOnce)
{
    listing.FIRST_TIME = ON;
    drv.file = "mixed.rip";
    put_command("\x1b[2J");
    PLAIN_ANS_ENGLISH();
    EXPECT_EQ(listing.FIRST_TIME, OFF);
    const std::string entry = "\"\x1b[2J\"\n\r" + separator + "\n\r";
    const std::string& out = console_capture().bytes;
    // Also keeps the subtraction in the next line from wrapping below zero.
    ASSERT_GT(out.size(), entry.size());
    EXPECT_EQ(out.substr(out.size() - entry.size()), entry);
    EXPECT_NE(out.find("MIXED.RIP"), std::string::npos);
    EXPECT_EQ(listing.outfile.memory().rfind("KLARVEN v", 0), 0u);

    // FIRST_TIME is left as the first call set it, so this output must be the entry alone.
    console_capture().clear();
    PLAIN_ANS_ENGLISH();
    EXPECT_EQ(console_capture().bytes, entry);
}

}   // namespace
}   // namespace klarven::test
