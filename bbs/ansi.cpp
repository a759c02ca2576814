// ANSI escape sequences: cursor movement and colours for the text that follows.
//
// Nothing is drawn here. A sequence moves the text cursor of the text window or picks the
// colours of later text runs (and, through the device's drawing colour, of later RIP drawing).
// Only the final letter is looked at to choose the action; the character after ESC is never
// examined. Every sequence, handled or not, ends with the same step that lifts the cursor back
// onto the screen and wraps it 80 cells back when it reaches the window's right edge.
//
// All cursor arithmetic is 16-bit, wrapping as the stored values do: it is done in int and
// cut to int16_t when stored.
#include <cstdint>
#include <cstring>

#include "bbs/bbs.h"
#include "device/graphics.h"
#include "render/draw_state.h"
#include "state/options.h"
#include "state/text_window.h"
#include "stream/command_state.h"
#include "stream/meganum.h"

namespace klarven {

namespace {

constexpr int kLastRow = kScreenHeight - 1;
constexpr int kWrapCells = 80;
constexpr int kBoldOffset = 8;
constexpr int kDefaultColor = 7;   // Light Gray

int16_t to16(int value)
{
    return static_cast<int16_t>(value);
}

// The SGR colour codes 30..37 / 40..47 in palette order.
constexpr int16_t kAnsiPalette[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Foreground codes tried in this order; 37 is not among them, it is the default anyway.
constexpr const char* kForeground[] = {";30;", ";31;", ";32;", ";33;", ";34;", ";35;", ";36;"};
constexpr const char* kBackground[] = {";40;", ";41;", ";42;", ";43;",
                                       ";44;", ";45;", ";46;", ";47;"};

// The text between the character after ESC and the final letter, terminated.
void parameter_text(char* out, int length)
{
    int n = length - 3;   // ESC, the character after it, and the final letter
    if (n < 0) {
        n = 0;
    }
    std::memcpy(out, cmd.command + 2, static_cast<size_t>(n));
    out[n] = '\0';
}

// The count of A to D: 1 for a bare three-character sequence, else the leading number.
int16_t move_count(int length)
{
    if (length == 3) {
        return 1;
    }
    char text[kCommandSize];
    parameter_text(text, length);
    return decimal16(text);
}

// Row and column of H and f: the first two fields between semicolons; empty fields are
// skipped, missing ones count as 0.
void row_column(int length, int16_t& row, int16_t& column)
{
    char text[kCommandSize];
    parameter_text(text, length);
    int16_t fields[2] = {0, 0};
    int found = 0;
    char* p = text;
    while (found < 2 && *p != '\0') {
        while (*p == ';') {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        char* start = p;
        while (*p != '\0' && *p != ';') {
            ++p;
        }
        const bool more = *p == ';';
        *p = '\0';
        fields[found++] = decimal16(start);
        if (more) {
            ++p;
        }
    }
    row = fields[0];
    column = fields[1];
}

void select_colors(int length)
{
    draw.color = to16(getcolor());

    // Every parameter between two semicolons: ESC ; p1 ; p2 ... ;
    char text[kCommandSize + 1];
    std::memcpy(text, cmd.command, static_cast<size_t>(length));
    text[length] = '\0';
    text[1] = ';';
    text[length - 1] = ';';

    int foreground = kDefaultColor;
    for (int i = 0; i < 7; ++i) {
        if (std::strstr(text, kForeground[i]) != nullptr) {
            foreground = kAnsiPalette[i];
            break;
        }
    }
    setcolor(foreground);

    if (std::strstr(text, ";0;") != nullptr) {
        tw.BOLD = OFF;
        tw.bkcolor = 0;
    }
    if (std::strstr(text, ";1;") != nullptr) {
        tw.BOLD = ON;
    }
    for (int i = 0; i < 8; ++i) {
        if (std::strstr(text, kBackground[i]) != nullptr) {
            tw.bkcolor = kAnsiPalette[i];
            break;
        }
    }
    if (tw.BOLD == ON && getcolor() < kBoldOffset) {
        setcolor(getcolor() + kBoldOffset);
    }
}

// Lifts the cursor back onto the screen, then wraps it 80 cells back and one row down when
// it reaches the right edge. CPX is relative to the window but compared with TX2, a screen
// coordinate, so a window that does not start at the left edge wraps TX1 pixels past its own
// right edge; screen files were written against this rule, so it stays. The wrapped position
// is not limited again.
void end_step()
{
    if (tw.CPY < 0) {
        tw.CPY = 0;
    }
    if (tw.CPX < 0) {
        tw.CPX = 0;
    }
    if (tw.CPY > kLastRow) {
        tw.CPY = kLastRow;
    }
    if (to16(tw.CPX + tw.TEXT_X) >= tw.TX2) {
        tw.CPX = to16(tw.CPX - kWrapCells * tw.TEXT_X);
        tw.CPY = to16(tw.CPY + tw.TEXT_Y);
        tw.save_CPX = tw.CPX;
        tw.save_CPY = tw.CPY;
    }
}

}   // namespace

void process_ans_command()
{
    int length = cmd.index;
    if (length > kCommandMax) {
        length = kCommandMax;
    }
    if (length >= 2) {
        int16_t row = 0, column = 0;
        switch (cmd.command[length - 1]) {
        case 'A': tw.CPY = to16(tw.CPY - move_count(length) * tw.TEXT_Y); break;
        case 'B': tw.CPY = to16(tw.CPY + move_count(length) * tw.TEXT_Y); break;
        case 'C': tw.CPX = to16(tw.CPX + move_count(length) * tw.TEXT_X); break;
        case 'D': tw.CPX = to16(tw.CPX - move_count(length) * tw.TEXT_X); break;
        case 'H':
            row_column(length, row, column);
            tw.CPY = to16((row - 1) * tw.TEXT_Y);
            tw.CPX = to16((column - 1) * tw.TEXT_X);
            break;
        case 'f':
            row_column(length, row, column);
            tw.CPY = to16(row * tw.TEXT_Y);
            tw.CPX = to16(column * tw.TEXT_X);
            tw.bkcolor = 0;
            break;
        case 'J':
            tw.CPX = 0;
            tw.CPY = 0;
            break;
        case 'm': select_colors(length); break;
        case 's':
            tw.save_CPX = tw.CPX;
            tw.save_CPY = tw.CPY;
            break;
        case 'u':
            tw.CPX = tw.save_CPX;
            tw.CPY = tw.save_CPY;
            break;
        default: break;
        }
    }
    end_step();
}

}   // namespace klarven
