// The graphics device: a BGI-style drawing library on a 640 x 350, 16-colour framebuffer of
// colour indexes. No window system here: a presenter (device/presenter.h) and the PNG writer
// only read the framebuffer and its palette.
//
// Coordinates are relative to the current viewport. Clipping is to the viewport when its clip
// flag is on, and always to the screen; no argument, however large or negative, writes outside
// the framebuffer. A setting that the device rejects leaves its state unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace klarven {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 350;

// ---- start and end ----

constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grFileNotFound = -3;
constexpr int grInvalidDriver = -4;
constexpr int grNoLoadMem = -5;
constexpr int grInvalidMode = -10;
constexpr int grError = -12;   // a setting rejected
constexpr int grInvalidFont = -11;
constexpr int grInvalidFontNum = -13;

constexpr int DETECT = 0;
constexpr int EGA = 3;
constexpr int EGAHI = 1;   // mode 1: 640 x 350, 16 colours

// Identifies the linked-in driver and the stroked fonts. Fonts 1 to 4 are always available;
// fonts 5 to 10 only once registered, and only until closegraph.
enum class BgiDriverId { EgaVga };
// clang-format off
enum class BgiFontId {
    Triplex = 1, Small = 2, SansSerif = 3, Gothic = 4,
    Script = 5, Simplex = 6, TriplexScript = 7, Complex = 8, European = 9, Bold = 10,
};
// clang-format on
constexpr int kLastFont = 10;

int registerfarbgidriver(BgiDriverId driver);   // >= 0 on success, a negative error otherwise
// The font number, or a negative error.
int registerbgifont(BgiFontId font);
int registerfarbgifont(BgiFontId font);

// Resets every device setting to its start-up value, clears the screen and opens the
// presenter, if one is installed (device/presenter.h). DETECT in *gdriver picks the EGA/VGA
// driver and writes the driver and mode back. The result is left for graphresult().
void initgraph(int* gdriver, int* gmode, const char* path);
void setgraphmode(int mode);
int graphresult();                     // the last error, then grOk again
const char* grapherrormsg(int code);   // message text; for a presenter failure, its reason
void closegraph();                     // forgets registered fonts; otherwise nothing when closed
bool graphics_open();

// ---- state ----

struct viewporttype {
    int left, top, right, bottom;
    int clip;
};
struct fillsettingstype {
    int pattern;   // 0..11, or 12 for the user pattern
    int color;
};
struct linesettingstype {
    int linestyle;
    unsigned upattern;
    int thickness;
};
struct textsettingstype {
    int font, direction, charsize, horiz, vert;
};

constexpr int USER_FILL = 12;

// A colour keeps its low four bits (16 to 35 from out-of-range digits wrap to 0..15).
void setcolor(int color);
int getcolor();
void setbkcolor(int color);
void setfillstyle(int pattern, int color);   // rejected when pattern > 11
void setfillpattern(const char* rows,
                    int color);   // 8 rows, bit 7 leftmost; rejected when color > 15
void getfillpattern(char* rows);
void getfillsettings(fillsettingstype* fill);
void setlinestyle(int style, unsigned pattern,
                  int thickness);   // rejected: style > 4, thickness > 3
void getlinesettings(linesettingstype* line);
void setwritemode(int mode);                            // 0 copy, 1 xor; lines only
void settextstyle(int font, int direction, int size);   // rejected for a font not available
void setusercharsize(int multx, int divx, int multy, int divy);
void settextjustify(int horiz,
                    int vert);   // horiz 0 left 1 centre 2 right; vert 0 bottom 1 centre 2 top
void gettextsettings(textsettingstype* text);
void setpalette(int index, int value);   // rejected: index > 15, value < 0
int getpalette_entry(int index);         // the 6-bit EGA value of an entry
void moveto(int x, int y);
void moverel(int dx, int dy);
int getx();
int gety();
void setviewport(int left, int top, int right, int bottom, int clip);   // moves to (0, 0)
void getviewsettings(viewporttype* view);
int textheight(const char* text);
int textwidth(const char* text);
// The rows a capital of the current text style takes: for a stroked font those above its
// baseline row, trunc(capital height x scale); for the bitmap font 7 of the cell's 8.
int capital_height();
int getmaxx();
int getmaxy();

// ---- drawing ----

void line(int x0, int y0, int x1, int y1);
void lineto(int x, int y);
void linerel(int dx, int dy);
void rectangle(int left, int top, int right, int bottom);
void drawpoly(int npoints, const int16_t* points);   // x, y pairs
void circle(int x, int y, int radius);
void arc(int x, int y, int start_angle, int end_angle, int radius);
void ellipse(int x, int y, int start_angle, int end_angle, int x_radius, int y_radius);

void bar(int left, int top, int right, int bottom);
void fillpoly(int npoints, const int16_t* points);
void fillellipse(int x, int y, int x_radius, int y_radius);
void pieslice(int x, int y, int start_angle, int end_angle, int radius);
void sector(int x, int y, int start_angle, int end_angle, int x_radius, int y_radius);
void floodfill(int x, int y, int border);

void putpixel(int x, int y, int color);
int getpixel(int x, int y);
void outtext(const char* text);
void outtextxy(int x, int y, const char* text);
void cleardevice();

// ---- image blocks ----
// Layout: w-1 and h-1 as 16-bit little-endian words, then per row four plane rows of (w+7)/8
// bytes for planes 3, 2, 1, 0, then two spare bytes.

constexpr int COPY_PUT = 0;
constexpr int XOR_PUT = 1;
constexpr int OR_PUT = 2;
constexpr int AND_PUT = 3;
constexpr int NOT_PUT = 4;

// 6 + 4 * ((w + 7) / 8) * h, or 0xFFFF when that would reach 65536 bytes.
unsigned imagesize(int left, int top, int right, int bottom);
// Saves the rectangle (both corners included) into `block`, which holds `size` bytes.
void getimage(int left, int top, int right, int bottom, uint8_t* block, size_t size);
// Draws a block with its top-left pixel at (x, y); never reads past `size` bytes. A block that
// would reach past the right edge of the screen, or start left of or above it, is not drawn;
// one that reaches past the bottom is cut off there.
void putimage(int x, int y, const uint8_t* block, size_t size, int op);

// ---- the picture, for presenters, PNG and tests ----

struct Framebuffer {
    uint8_t pixels[kScreenHeight][kScreenWidth];   // colour indexes 0..15
    uint8_t palette[16];                           // 6-bit EGA values
    bool dirty;                                    // set by every change; cleared by presenters
};
Framebuffer& framebuffer();

// The RGB colour of a 6-bit EGA value.
struct Rgb {
    uint8_t r, g, b;
};
Rgb ega_to_rgb(int ega_value);

// ---- for measuring tools ----

// Told of every text and every flood fill before it is drawn, with the arguments of the call
// (outtext's are the current position); the device's settings are those it is drawn with.
// tools/glyphs measures the glyphs against screenshots this way. None is installed at start.
struct DrawObserver {
    void (*text)(int x, int y, const char* text) = nullptr;
    void (*fill)(int x, int y, int border) = nullptr;
};
void set_draw_observer(const DrawObserver& observer);

}   // namespace klarven
