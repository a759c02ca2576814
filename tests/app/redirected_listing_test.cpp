// A listing written into a file or a pipe reads as the terminal showed it: the rows of plain
// output are the rows a terminal holds after the same listing in terminal mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "tests/app/app_test_util.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// The rows of a terminal of kRows x kColumns after `bytes`: UTF-8 text, "\n" (the first column
// of the next row; the screen scrolls at the bottom), "\r", and the sequences the console
// writes: CSI n A, CSI n G, CSI H, CSI 2 J, CSI K and colours (CSI ... m). Rows that scrolled
// off stay above the screen, as in a terminal's scrollback; trailing blanks are left out.
std::vector<std::string> terminal_rows(const std::string& bytes)
{
    std::vector<std::vector<std::string>> rows;   // each cell one UTF-8 character
    size_t top = 0;                               // the screen's first row in `rows`
    int row = 0, col = 0;
    auto cell = [&](int r, int c) -> std::string& {
        while (rows.size() <= top + size_t(r)) {
            rows.emplace_back(kColumns, " ");
        }
        return rows[top + size_t(r)][size_t(c)];
    };
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = bytes[i];
        if (c == '\n') {
            if (row == kRows - 1) {
                ++top;
            } else {
                ++row;
            }
            col = 0;
            ++i;
        } else if (c == '\r') {
            col = 0;
            ++i;
        } else if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            size_t end = i + 2;
            while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) {
                ++end;
            }
            const std::string arg = bytes.substr(i + 2, end - i - 2);
            const int n = arg.empty() || !std::isdigit(static_cast<unsigned char>(arg[0]))
                              ? 1
                              : std::stoi(arg);
            switch (bytes[end]) {
            case 'A': row = std::max(0, row - n); break;
            case 'G': col = std::min(kColumns - 1, n - 1); break;
            case 'H': row = col = 0; break;
            case 'J':
                for (int r = 0; r < kRows; ++r) {
                    for (int k = 0; k < kColumns; ++k) {
                        cell(r, k) = " ";
                    }
                }
                break;
            case 'K':
                for (int k = col; k < kColumns; ++k) {
                    cell(row, k) = " ";
                }
                break;
            default: break;   // colours
            }
            i = end + 1;
        } else {
            size_t length = 1;
            while (i + length < bytes.size() && (bytes[i + length] & 0xC0) == 0x80) {
                ++length;
            }
            if (col < kColumns) {
                cell(row, col) = bytes.substr(i, length);
                ++col;
            }
            i += length;
        }
    }
    std::vector<std::string> out;
    for (const auto& cells : rows) {
        std::string line;
        for (const std::string& ch : cells) {
            line += ch;
        }
        out.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    while (!out.empty() && out.back().empty()) {
        out.pop_back();
    }
    return out;
}

std::vector<std::string> plain_rows(const std::string& bytes)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t nl; (nl = bytes.find('\n', from)) != std::string::npos; from = nl + 1) {
        out.push_back(bytes.substr(from, nl - from));
    }
    out.push_back(bytes.substr(from));
    for (std::string& line : out) {
        line = line.substr(0, line.find_last_not_of(' ') + 1);
    }
    while (!out.empty() && out.back().empty()) {
        out.pop_back();
    }
    return out;
}

// The listing of `screen` in `mode`, up to the end of its prompt: what the terminal shows
// while it waits for Esc.
std::string listing_in(ConsoleMode mode, const std::string& screen)
{
    ScratchDir dir;
    write_file("s.rip", screen);
    reset_all_state();
    std::string written;
    console_init(mode);
    console_set_output(&written);
    keyboard_clear();   // no key: the prompt's wait on a terminal ends as at the end of input
    EXPECT_EQ(run_klarven({"s.rip", "/o"}), 0);
    console_flush();
    console_init(ConsoleMode::Memory);
    const std::string prompt = "PRESS <ESC> TO EXIT...";
    const size_t end = written.find(prompt);
    EXPECT_NE(end, std::string::npos);
    return written.substr(0, end + prompt.size());
}

class RedirectedListing : public KlarvenTest {};

// Short files, each starting with another kind of command: the first command's type line,
// which the heading clears on a terminal, is in neither.
TEST_F(RedirectedListing, ReadsAsTheTerminalShowedIt)
{
    const char* screens[] = {
        "|c0F|L00001010\r\n", "hello|c0F\r\n", "\x1b[1;31m|c0F", "@X1Fhi|c0E", "\r\n|c0F|1K",
    };
    for (const char* screen : screens) {
        SCOPED_TRACE(testing::PrintToString(std::string(screen)));
        const std::vector<std::string> shown =
            terminal_rows(listing_in(ConsoleMode::Terminal, screen));
        const std::vector<std::string> redirected =
            plain_rows(listing_in(ConsoleMode::Plain, screen));
        ASSERT_LT(shown.size(), size_t(kRows)) << "the listing fits on the screen";
        EXPECT_EQ(redirected, shown);
        EXPECT_NE(redirected.front().find("COMMAND ONLY option"), std::string::npos);
    }
}

}   // namespace
}   // namespace klarven::test
