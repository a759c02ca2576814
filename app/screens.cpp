// The usage screen and the per-file teardown with its banner.
#include "app/screens.h"

#include "console/console.h"
#include "decode/listing.h"
#include "device/graphics.h"
#include "state/options.h"
#include "state/version.h"
#include "stream/input.h"

namespace klarven {

namespace {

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

void usage_screen(bool with_error_line)
{
    clrscr();
    textcolor(15);
    cprintf("KLARVEN v%s\n\r", ver);
    gotoxy(1, 3);
    if (with_error_line) {
        textcolor(12);
        cputs("NO FILENAME SPECIFIED or FILE NOT FOUND\n\r");
    }
    for (const UsageLine& line : kUsage) {
        textcolor(line.color);
        cputs(line.text);
    }
    textcolor(7);
}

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
        {3, "       /limit n   Stop each file after n seconds (n commands: /limit nc)\n\r"},
        {3, "       /q         No wrote lines, summary or progress line\n\r"},
        {3, "       /icons DIR Look for icon files in DIR too\n\r"},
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

void ERROR_MESSAGE()
{
    usage_screen(true);
}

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

}   // namespace klarven
