// The device's settings, their start-up values and the checks that reject a setting while
// keeping the state; start and end of the device; the framebuffer and the presenter registry.
#include <cstring>

#include "device/graphics.h"
#include "device/presenter.h"
#include "device/private/fonts.h"
#include "device/private/gfx.h"

namespace klarven {

// Shared by the whole device: the setters below write it, and drawing code such as fill_rows() and
// floodfill() reads it at the moment of each call. A setter that rejects its arguments writes only
// gfx.error, which stays until graphresult() collects it.
GfxState gfx;
DrawObserver draw_observer;

// Entry 6 is 20 rather than 6: through ega_to_rgb, 20 gives (0xAA, 0x55, 0), a brown, where 6
// would give (0xAA, 0xAA, 0). Entries 8 to 15 are 56 to 63, the first eight values with all three
// low-intensity bits added.
const uint8_t kDefaultPalette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

namespace {

Framebuffer g_framebuffer = {};
Presenter* g_presenter = nullptr;

void reset_device()
{
    gfx.reset();
    std::memset(g_framebuffer.pixels, 0, sizeof g_framebuffer.pixels);
    std::memcpy(g_framebuffer.palette, kDefaultPalette, sizeof kDefaultPalette);
    g_framebuffer.dirty = true;
}

bool on_screen(int x, int y)
{
    return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

}   // namespace

Framebuffer& framebuffer()
{
    return g_framebuffer;
}

void set_draw_observer(const DrawObserver& observer)
{
    draw_observer = observer;
}

void set_presenter(Presenter* p)
{
    g_presenter = p;
}

Presenter* presenter()
{
    return g_presenter;
}

Rgb ega_to_rgb(int v)
{
    // Each channel has two bits, worth 0xAA and 0x55, so its levels are 0, 0x55, 0xAA and 0xFF.
    // For v = 20 (bits 4 and 2 set), red gets 0xAA from bit 2, green 0x55 from bit 4, and blue 0.
    auto channel = [v](int high_bit, int low_bit) {
        return uint8_t(((v >> high_bit) & 1) * 0xAA + ((v >> low_bit) & 1) * 0x55);
    };
    return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

// ---- start and end ----

int registerfarbgidriver(BgiDriverId driver)
{
    return driver == BgiDriverId::EgaVga ? EGA : grInvalidDriver;
}

void initgraph(int* gdriver, int* gmode, const char* /*path*/)
{
    // Tested before anything is touched, so an unknown driver number leaves the screen and
    // settings as they were.
    if (gdriver != nullptr && *gdriver != DETECT && *gdriver != EGA) {
        gfx.error = grInvalidDriver;
        return;
    }
    if (gdriver != nullptr) {
        *gdriver = EGA;
    }
    if (gmode != nullptr) {
        *gmode = EGAHI;
    }
    // Runs before the presenter opens, so that it starts on a cleared screen with the default
    // palette. If opening then fails, the reset stands and *gdriver and *gmode already hold EGA
    // and EGAHI.
    reset_device();
    if (g_presenter != nullptr) {
        std::string reason;
        if (!g_presenter->open(reason)) {
            gfx.open = false;
            gfx.error = grNotDetected;
            gfx.open_failure = reason.empty() ? "Graphics hardware not detected" : reason;
            return;
        }
    }
    gfx.open = true;
    gfx.error = grOk;
}

void setgraphmode(int mode)
{
    if (!gfx.open) {
        gfx.error = grNoInitGraph;
        return;
    }
    if (mode != EGAHI) {
        gfx.error = grInvalidMode;
        return;
    }
    // A mode change starts the settings and the screen afresh, as initgraph does.
    const std::string failure = gfx.open_failure;
    // The failure text is copied out first and put back afterwards, so
    // grapherrormsg(grNotDetected) reads the same after a mode change.
    reset_device();
    gfx.open = true;
    gfx.open_failure = failure;
}

int graphresult()
{
    // Reading clears the error, so a second call returns grOk. Successful setters do not clear it:
    // an earlier rejection stays readable until then, unless a newer error replaces it.
    const int e = gfx.error;
    gfx.error = grOk;
    return e;
}

const char* grapherrormsg(int code)
{
    switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "(BGI) graphics not installed";
    case grNotDetected:
        // This pointer leads into gfx.open_failure, so it holds only until that string next
        // changes; the other results are literals.
        return gfx.open_failure.empty() ? "Graphics hardware not detected"
                                        : gfx.open_failure.c_str();
    case grFileNotFound: return "Device driver file not found";
    case grInvalidDriver: return "Invalid device driver file";
    case grNoLoadMem: return "Not enough memory to load driver";
    case grInvalidMode: return "Invalid graphics mode for selected driver";
    case grInvalidFont: return "Invalid font file";
    case grInvalidFontNum: return "Invalid font number";
    default: return "Unknown graphics error";
    }
}

void closegraph()
{
    // Done before the open test, so fonts registered ahead of a failed initgraph are dropped too.
    forget_registered_fonts();
    if (!gfx.open) {
        return;
    }
    gfx.open = false;
    if (g_presenter != nullptr) {
        g_presenter->close();
    }
}

bool graphics_open()
{
    return gfx.open;
}

// ---- state ----

void setcolor(int color)
{
    gfx.color = color & 15;
}

int getcolor()
{
    return gfx.color;
}

void setbkcolor(int color)
{
    // The background is palette entry 0: it takes the colour of the entry named.
    gfx.bkcolor = color & 15;
    // Copies the value, not a link: after setbkcolor(4), a later setpalette(4, ...) leaves the
    // background alone, and setbkcolor(0) copies entry 0 onto itself. No pixel changes.
    g_framebuffer.palette[0] = g_framebuffer.palette[gfx.bkcolor];
    g_framebuffer.dirty = true;
}

void setfillstyle(int pattern, int color)
{
    // fill_rows() indexes its twelve built-in patterns with this number, so the range must hold
    // here. USER_FILL is refused too; only setfillpattern selects it.
    if (pattern < 0 || pattern > 11) {
        gfx.error = grError;
        return;
    }
    gfx.fill_style = pattern;
    gfx.fill_color = color & 15;
}

void setfillpattern(const char* rows, int color)
{
    if (rows == nullptr || color < 0 || color > 15) {
        gfx.error = grError;
        return;
    }
    // The rows are copied, so the caller's buffer may go away afterwards.
    for (int i = 0; i < 8; ++i) {
        gfx.user_pattern[i] = static_cast<uint8_t>(rows[i]);
    }
    gfx.fill_style = USER_FILL;
    gfx.fill_color = color;
}

void getfillpattern(char* rows)
{
    for (int i = 0; i < 8; ++i) {
        rows[i] = static_cast<char>(gfx.user_pattern[i]);
    }
}

void getfillsettings(fillsettingstype* fill)
{
    fill->pattern = gfx.fill_style;
    fill->color = gfx.fill_color;
}

void setlinestyle(int style, unsigned pattern, int thickness)
{
    if (style < 0 || style > 4 || thickness < 0 || thickness > 3) {
        gfx.error = grError;
        return;
    }
    gfx.line_style = style;
    // Other styles ignore `pattern` and keep the user pattern stored earlier.
    if (style == 4) {
        gfx.upattern = pattern & 0xFFFF;
    }
    // Only thickness 3 draws thick; 0 to 2 draw thin.
    gfx.thickness = thickness;
}

void getlinesettings(linesettingstype* line)
{
    line->linestyle = gfx.line_style;
    line->upattern = line_pattern();
    line->thickness = gfx.thickness;
}

void setwritemode(int mode)
{
    gfx.write_mode = mode & 1;
}

void settextstyle(int font, int direction, int size)
{
    if (!font_available(font)) {
        gfx.error = grInvalidFontNum;
        return;
    }
    gfx.font = font;
    gfx.direction = direction != 0 ? 1 : 0;
    // Sizes are clamped, not rejected: -3 becomes 1, 15 becomes 10, and 0 is stored as it is.
    gfx.charsize = size < 0 ? 1 : (size > 10 ? 10 : size);
}

void setusercharsize(int multx, int divx, int multy, int divy)
{
    // A zero or negative factor would give no glyph or divide by zero: such a scale is ignored.
    if (multx <= 0 || divx <= 0 || multy <= 0 || divy <= 0) {
        return;
    }
    gfx.mult_x = multx;
    gfx.div_x = divx;
    gfx.mult_y = multy;
    gfx.div_y = divy;
}

void settextjustify(int horiz, int vert)
{
    if (horiz < 0 || horiz > 2 || vert < 0 || vert > 2) {
        gfx.error = grError;
        return;
    }
    gfx.horiz = horiz;
    gfx.vert = vert;
}

void gettextsettings(textsettingstype* text)
{
    text->font = gfx.font;
    text->direction = gfx.direction;
    text->charsize = gfx.charsize;
    text->horiz = gfx.horiz;
    text->vert = gfx.vert;
}

void setpalette(int index, int value)
{
    if (index < 0 || index > 15 || value < 0) {
        gfx.error = grError;
        return;
    }
    // Only six bits are kept, so 200 is stored as 8.
    g_framebuffer.palette[index] = static_cast<uint8_t>(value & 63);
    g_framebuffer.dirty = true;
}

int getpalette_entry(int index)
{
    return index >= 0 && index <= 15 ? g_framebuffer.palette[index] : -1;
}

void moveto(int x, int y)
{
    gfx.cpx = x;
    gfx.cpy = y;
}

void moverel(int dx, int dy)
{
    gfx.cpx += dx;
    gfx.cpy += dy;
}

int getx()
{
    return gfx.cpx;
}

int gety()
{
    return gfx.cpy;
}

void setviewport(int left, int top, int right, int bottom, int clip)
{
    // Both corners must lie on the screen because floodfill() checks its seed and bounds its runs
    // by the viewport alone before indexing pixels.
    if (!on_screen(left, top) || !on_screen(right, bottom) || left > right || top > bottom) {
        gfx.error = grError;
        return;
    }
    gfx.view = {left, top, right, bottom, clip != 0 ? 1 : 0};
    gfx.cpx = 0;
    gfx.cpy = 0;
}

void getviewsettings(viewporttype* view)
{
    *view = gfx.view;
}

int getmaxx()
{
    return kScreenWidth - 1;
}

int getmaxy()
{
    return kScreenHeight - 1;
}

// ---- pixels ----

void putpixel(int x, int y, int color)
{
    plot(x, y, color & 15);
}

int getpixel(int x, int y)
{
    const auto [sx, sy] = to_screen(x, y);
    // The test is against the screen, not the viewport, so pixels outside the viewport can be
    // read. The 0 returned off screen looks the same as a pixel of colour 0.
    if (sx < 0 || sx >= kScreenWidth || sy < 0 || sy >= kScreenHeight) {
        return 0;
    }
    return g_framebuffer.pixels[sy][sx];
}

void cleardevice()
{
    // Clears the whole screen whatever the viewport is; palette, viewport and drawing settings
    // stay.
    std::memset(g_framebuffer.pixels, 0, sizeof g_framebuffer.pixels);
    g_framebuffer.dirty = true;
    gfx.cpx = 0;
    gfx.cpy = 0;
}

}   // namespace klarven
