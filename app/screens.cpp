// The program's screens: the usage screen, the bottom line, the end-of-file status box, the
// window's title and the per-file teardown with its banner.
#include "app/screens.h"

#include "console/console.h"
#include "console/printable.h"
#include "console/waits.h"
#include "decode/listing.h"
#include "device/graphics.h"
#include "render/draw_state.h"
#include "render/render.h"
#include "state/driver_state.h"
#include "state/options.h"
#include "state/version.h"
#include "stream/command_state.h"
#include "stream/input.h"
#include "stream/meganum.h"

namespace klarven {

namespace {

// The built-in commands of the status box: a font, a button style and the button itself.
constexpr const char* kStatusFont = "Y02000600";
constexpr const char* kStatusStyle = "1B00000200MO030F0003010900000F07000000";
// The corners sit at positions 2, 4, 6 and 8 as two digits each, where draw_status_box reads them
// back. Moving the button here therefore moves the saved area with it, as long as that layout
// stays.
constexpr const char* kStatusButton = "1U3F41DY510000<>Hit [ESC] to Exit or [SPACE] for Next<>";

// The screen area the status box covers: the button's corners widened by 5 pixels on every side.
int status_left = 0, status_top = 0, status_right = 0, status_bottom = 0;

// Each text brings its own "\n\r", since in conio manner the line feed only moves down and the
// carriage return goes back to column 1.
struct UsageLine {
    int color;
    const char* text;
};

// Everything after the error line. The wildcard line starts with 19 spaces and a corner and
// two strokes in code page 437.
const UsageLine kUsage[] = {
    {14, "SYNTAX:\n\r"},
    {11, "       KLARVEN <filename> <options>\n\r"},
    {3, "                   \xC0\xC4\xC4 wildcards (*.RIP, D*, C????.RIP) are O.K.\n\r"},
    {14, "Command Line Options:\n\r"},
    {3, "       /d nnn   Delay for nnn milliseconds between commands\n\r"},
    {3, "       /s       Step mode / hit key to step thru commands\n\r"},
    {3, "       /c       Show commands at the bottom of the screen\n\r"},
    {3, "       /o       Show commands only\n\r"},
    {3, "       /ega     Set display to 43/50 line / use with /o\n\r"},
    {3, "       /of      Echos the screen output to filename.TXT\n\r"},
    {3, "       /png     Convert each file to a PNG picture, no window\n\r"},
    {14, "During program execution:\n\r"},
    {3, "       p        pauses execution until a key is pressed\n\r"},
    {3, "       <ESC>    aborts operation\n\r"},
    {3, "       c        toggles the show command option\n\r"},
    {3, "       <SPACE>  displays next file\n\r"},
    {3, "       Any other key displays file name.\n\r"},
    {14, "Example:\n\r"},
    {3, "       KLARVEN filename.rip /d 500 /c\n\r"},
    {3, "       KLARVEN filename /d 1000 /o\n\r"},
    {3, "       KLARVEN *.RIP\n\r"},
};

}   // namespace

// Starts from a cleared console and leaves the cursor below the last line, so extended_help can
// print on from there.
void usage_screen(bool with_error_line)
{
    clrscr();
    textcolor(15);
    cprintf("KLARVEN v%s\n\r", ver);
    // The version line ended on row 2, which stays blank. The usage text starts on row 3, or on
    // row 4 when the error line comes first.
    gotoxy(1, 3);
    if (with_error_line) {
        textcolor(12);
        cputs("NO FILENAME SPECIFIED or FILE NOT FOUND\n\r");
    }
    for (const UsageLine& line : kUsage) {
        textcolor(line.color);
        cputs(line.text);
    }
    // Back to light grey, or later console text would take the colour of the last usage line.
    textcolor(7);
}

// Neither clears the console nor moves the cursor first, so it has to be called after
// usage_screen, which would wipe it otherwise.
void extended_help()
{
    static const UsageLine kExtended[] = {
        {14, "Drawing real art as it was made to be seen:\n\r"},
        {3, "       /x       Draw and list files as terminals of the format's 1.54\n\r"},
        {3, "                edition did: polylines, oval arcs, erase and region-text\n\r"},
        {3, "                commands, commands of up to 2051 characters, that\n\r"},
        {3, "                edition's buttons, clipping viewports, and the drawing\n\r"},
        {3, "                position kept across text\n\r"},
        {14, "Watching it draw, and pictures of it:\n\r"},
        {3, "       /b nnnn    Draw at a modem's speed of nnnn bits per second\n\r"},
        {3, "       /gif       Write each file's drawing as an animated GIF, no window\n\r"},
        {3, "       /loop      With /gif: play the GIF again and again\n\r"},
        {3, "       /scale n   With /png or /gif: pictures n times as large (1-8)\n\r"},
        {3, "       /aspect    With /png or /gif: pictures at 4:3, as on a monitor\n\r"},
        {3, "       /out DIR   Write the pictures into the folder DIR\n\r"},
        {3, "       /out -     Write the picture of the one file to standard output\n\r"},
        {3, "       /force     Write over pictures KLARVEN did not write\n\r"},
        {3, "       /j n       Convert n files at once (default: one per processor)\n\r"},
        {3, "       /json      Describe each file as a line of JSON, no window\n\r"},
        {3, "       /limit n   Stop each file after n seconds (n commands: /limit nc)\n\r"},
        {3, "       /q         No wrote lines, summary or progress line\n\r"},
        {3, "       /icons DIR Look for icon files in DIR too\n\r"},
        {3, "       /html      With /out DIR: a web gallery of the pictures there\n\r"},
        {3, "       /update    Write only what is missing or out of date\n\r"},
        {14, "Environment:\n\r"},
        {3, "       KLARVEN_OPTIONS   options applied before the command line's,\n\r"},
        {3, "                         for example KLARVEN_OPTIONS=/x\n\r"},
        {3, "       KLARVEN_ICONS     folders of icon files, separated by ':'\n\r"},
    };
    for (const UsageLine& line : kExtended) {
        textcolor(line.color);
        cputs(line.text);
    }
    textcolor(7);
}

// Only shows the screen and returns; ending the run is left to the caller.
void ERROR_MESSAGE()
{
    usage_screen(true);
}

// Returns to its caller in spite of its name. The graphics device is closed before the console
// goes back to text mode, so that the banner is written on the text screen.
void BAIL_OUT()
{
    ripfile.close();
    if (opt.OUT_TO_FILE) {
        listing.outfile.close();
    }
    closegraph();
    // A batch conversion prints one line per picture instead of a banner per file, and
    // the picture's console text and cursor stay in the picture.
    if (opt.exporting()) {
        console_follow_output();
        return;
    }
    textcolor(7);
    textmode(C80);
    clrscr();
    cputs("\n\r KLARVEN v");
    cputs(ver);
    cputs("\n\r");
}

// Takes the name from drv.match_name, which must be set before the call. Each SAUCE field is added
// on its own: title T, author A and group G give "NAME - T by A (G)", and an author alone gives
// "NAME by A".
std::string window_title(const SauceRecord* sauce)
{
    std::string title = "KLARVEN v";
    title += ver;
    title += " - ";
    title += printable(drv.match_name);
    if (sauce != nullptr) {
        if (!sauce->title.empty()) {
            title += " - " + sauce_text(sauce->title);
        }
        if (!sauce->author.empty()) {
            title += " by " + sauce_text(sauce->author);
        }
        if (!sauce->group.empty()) {
            title += " (" + sauce_text(sauce->group) + ")";
        }
    }
    return title;
}

void show_bottom_line()
{
    // "RipCommand: " takes 12 columns, so 149 blanks wipe a command of up to 137 characters,
    // including the part that wrapped onto the next row of an 80-column screen.
    static const std::string kBlank(149, ' ');
    // Must be read before setcolor(15), or the picture would go on in white once the line is
    // shown.
    draw.color = static_cast<int16_t>(getcolor());
    setcolor(15);
    textcolor(15);
    const int column = wherex();
    const int row = wherey();
    gotoxy(1, 23);
    stdout_printf("%s", kBlank.c_str());
    gotoxy(1, 23);
    stdout_printf("RipCommand: %s", cmd.command);
    gotoxy(column, row);
    setcolor(draw.color);
}

// Sends the built-in commands through the same steps as a file's own, so the current command and
// the clipboard's image are overwritten. The font and style are applied even when it returns
// false.
bool draw_status_box()
{
    put_command(kStatusFont);
    process_rip_command();
    put_command(kStatusStyle);
    process_rip_command();

    put_command(kStatusButton);
    // mega reads base 36 digits: "3F" is 3 * 36 + 15 = 123, so left is 118. In the same way "41"
    // gives top 140, "DY" right 507 and "51" bottom 186.
    status_left = mega(2, 2) - 5;
    status_top = mega(4, 2) - 5;
    status_right = mega(6, 2) + 5;
    status_bottom = mega(8, 2) + 5;
    clipboard.image = {};
    const unsigned size = imagesize(status_left, status_top, status_right, status_bottom);
    // Without a block to save the screen into, the box is not drawn at all: it could not be
    // taken away again.
    if (size == 0 || size == 0xFFFF) {
        return false;
    }
    clipboard.image.resize(size);
    // The area is saved while the button is put in place but not yet processed; saved any later,
    // it would hold the button itself.
    getimage(status_left, status_top, status_right, status_bottom, clipboard.image.data(),
             clipboard.image.size());
    process_rip_command();

    const std::string text = "FILE: " + drv.match_name + "  " +
                             std::to_string(static_cast<unsigned>(drv.match_size)) + " bytes";
    // Grey first, then white one pixel up and to the left, which leaves the grey as a shadow. The
    // text lies below the saved area (bottom 186), so hide_status_box does not remove it.
    setcolor(8);
    outtextxy(60, 335, text.c_str());
    setcolor(15);
    outtextxy(59, 334, text.c_str());
    return true;
}

// Call it only after draw_status_box returned true, and before anything else changes the
// clipboard: the corners and the image must come from the same save.
void hide_status_box()
{
    putimage(status_left, status_top, clipboard.image.data(), clipboard.image.size(), COPY_PUT);
}

void show_status_box()
{
    if (draw_status_box()) {
        delay(1200);
        hide_status_box();
    }
    // Counted even when the box could not be drawn.
    ++drv.showings;
}

}   // namespace klarven
