// A screen file played command by command: the graphics screen opened for it, each command
// carried out by its kind, and the records a file changes put back for the next one.
#include "play/play.h"

#include <string>
#include <vector>

#include "bbs/bbs.h"
#include "console/console.h"
#include "console/exit.h"
#include "console/keyboard.h"
#include "console/waits.h"
#include "decode/listing.h"
#include "device/graphics.h"
#include "render/draw_state.h"
#include "render/render.h"
#include "state/profile.h"
#include "state/text_window.h"
#include "stream/command_state.h"
#include "stream/input.h"
#include "stream/reader.h"

namespace klarven {

namespace {

// Detected on the first start-up and handed back by the device, so later files open the same
// adapter without detecting again.
int gdriver = DETECT;
int gmode = 0;
int errorcode = grOk;

// Reports a failed start-up call on standard output, with the way out; the caller then waits
// (for a key, or two seconds) and ends the program. The reason may name folders: its line is
// written whole, however long, not cut where the screen's 80 columns end, so that a path in it
// reads and copies as one.
void graphics_error(int code)
{
    console_pass_on(std::string("Graphics error: ") + grapherrormsg(code));
    stdout_printf("\n");
    stdout_printf("Press any key to halt:");
}

}   // namespace

void GET_GRAPHIC()
{
    // The extended profile has the later edition's fonts 5 to 10 too.
    const ProfileRules& profile = rules();
    std::vector<int> results = {
        registerfarbgidriver(BgiDriverId::EgaVga), registerbgifont(BgiFontId::SansSerif),
        registerfarbgifont(BgiFontId::Gothic),     registerbgifont(BgiFontId::Small),
        registerbgifont(BgiFontId::Triplex),
    };
    for (int font = int(BgiFontId::Script); profile.later_fonts && font <= kLastFont; ++font) {
        results.push_back(registerbgifont(BgiFontId(font)));
    }
    for (int result : results) {
        errorcode = result;
        if (errorcode < 0) {
            graphics_error(errorcode);
            getch();
            exit_program(1);
        }
    }

    initgraph(&gdriver, &gmode, "");
    errorcode = graphresult();
    if (errorcode != grOk) {
        graphics_error(errorcode);
        sleep_seconds(2);
        exit_program(97);
    }
    setgraphmode(EGAHI);

    tw.TEXT_X = 8;
    tw.TEXT_Y = 8;
    tw.TX1 = 1;
    tw.TY1 = 1;
    tw.TX2 = 639;
    tw.TY2 = 349;
    tw.CPX = 0;
    tw.CPY = 0;
}

void list_command()
{
    textcolor(15);
    // The heading the run's first listed command brings clears the screen, and the type line
    // with it: that line is left out, so that a listing in a file or a pipe reads as the
    // terminal shows it.
    const bool shown = listing.FIRST_TIME == OFF;
    const auto type_line = [shown](const char* line) {
        if (shown) {
            stdout_write(line);
        }
    };
    switch (cmd.COMMAND_TYPE) {
    case kTypeRip:
        note_rip_usage();
        type_line("COMMAND TYPE:  RIP\n");
        PLAIN_RIP_ENGLISH();
        break;
    case kTypeAnsi:
        type_line("COMMAND TYPE:  ANSI\n");
        PLAIN_ANS_ENGLISH();
        break;
    case kTypeText:
        if (cmd.command[0] == '\r') {
            put_command("=========Carrage Return\n\r");
        } else if (cmd.command[0] == '\n') {
            put_command("=========Line Feed\n\r");
        } else {
            type_line("PLAIN TEXT\n");
        }
        PLAIN_TXT_ENGLISH();
        break;
    case kTypeWildcat:
        type_line("COMMAND TYPE:  WildCat! @ Codes\n");
        PLAIN_WC_ENGLISH();
        break;
    default: break;
    }
}

void draw_command()
{
    switch (cmd.COMMAND_TYPE) {
    case kTypeRip:
        note_rip_usage();
        process_rip_command();
        break;
    case kTypeAnsi: process_ans_command(); break;
    case kTypeText: process_txt_command(); break;
    case kTypeWildcat: process_wc_command(); break;
    default: break;
    }
}

void reset_file_state()
{
    cmd.reset();
    ripfile.close();
    draw.reset();
    button.reset();
    buffers.reset();
    text_block.reset();
    clipboard.reset();
    tw.reset();
    listing.reset();
}

}   // namespace klarven
