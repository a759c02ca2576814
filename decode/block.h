// Output of one listing block: every piece goes to the console in its colour and, when the
// echo file is on, into the block's echo text. The block is gathered and written when it ends
// (the console copy also before a cursor move or a pause); finish() writes the echo text after
// the console block. Pieces that differ between the two copies go through console() or echo()
// alone; as long as there are none, both copies are written from one buffer.
#pragma once

#include <cstdint>
#include <string_view>

#include "stream/command_table.h"

namespace klarven::block {

constexpr int kLabel = 7;   // labels
constexpr int kName = 14;   // symbol name and command text
constexpr int kValue = 2;   // values and value texts
constexpr int kRule = 15;   // separator after a block

void begin();   // a new block: nothing gathered yet
void both(int color, std::string_view text);
void console(int color, std::string_view text);   // console only
void console_column(int column);                  // console only: to that column of this row
void echo(std::string_view text);                 // echo file only
void show();                                      // the console text so far, written now

// Writes the decimal digits of `value` at `to` (a '-' first when negative); the end of them.
char* put_decimal(char* to, int value);

// The label of the field at `index`: its name from the command table and `after` (normally
// ":"), colour 7.
void label(const RipCommandInfo& info, int index, std::string_view after = ":");
void label(std::string_view text);
// A number in colour 2, followed by `after` ("%d" then `after`).
void number(int value, std::string_view after);
// label() and number() of the field at `index`, its value followed by `after`.
void field(const RipCommandInfo& info, int index, std::string_view after);
// field() of the fields `first` up to `end`: each value followed by " ", the last by
// `last_after`.
void fields(const RipCommandInfo& info, int first, int end, std::string_view last_after);
// A colour value: on the console in the colour it names; `text` then follows in both copies.
void colored(int value, std::string_view text);

// The symbol and command lines of a known command.
void heading_lines(const RipCommandInfo& info);
// The separator (an empty console line before it when asked), then the echo text to the file.
void finish(bool console_empty_line = false);

// The field at `index` of the command's layout; a placeholder if the layout is shorter.
const RipParam& param(const RipCommandInfo& info, int index);
// mega() of that field.
int16_t value(const RipCommandInfo& info, int index);
// The text field at `position`: the command's bytes from there to the next NUL, however many
// NULs come before it; "" when the command's stored bytes end before it.
const char* text_from(int position);

}   // namespace klarven::block

namespace klarven {

// The blocks of each group of commands; each prints the parameter lines only.
void list_simple_fields(const RipCommandInfo& info, const char* last_after);
void list_polygon(const RipCommandInfo& info);
void list_text_window(const RipCommandInfo& info);
void list_font_style(const RipCommandInfo& info);
void list_text_xy(const RipCommandInfo& info);
void list_text(const RipCommandInfo& info);
void list_text_field(const RipCommandInfo& info, int index);   // "name:" and the text
void list_color(const RipCommandInfo& info);
void list_fill_style(const RipCommandInfo& info);
void list_line_style(const RipCommandInfo& info);
void list_write_mode(const RipCommandInfo& info);
void list_set_palette(const RipCommandInfo& info);
void list_fill_pattern(const RipCommandInfo& info);
void list_button_style(const RipCommandInfo& info);   // prints its own symbol lines
void list_button(const RipCommandInfo& info);
void list_load_icon(const RipCommandInfo& info);
void list_image(const RipCommandInfo& info);   // RIP_GET_IMAGE and RIP_PUT_IMAGE
void list_mouse(const RipCommandInfo& info);
void list_extended(const RipCommandInfo& info);   // the extended command set's own

}   // namespace klarven
