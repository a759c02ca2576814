// Plain text, ANSI sequences and WildCat! codes: drawing them and listing them.
#pragma once

namespace klarven {

void process_txt_command();   // draws the text run in cmd.command into the text window
// The characters of that run: cmd.index, at most a command's length.
int text_run_length();
// Draws characters [from, to) of the run, 0 <= from <= to <= text_run_length(): a run drawn
// in pieces, one after the other, gives the picture the whole run gives (the browser draws a
// run as its characters come in over the line, a frame at a time).
void process_txt_range(int from, int to);
void process_ans_command();   // the ANSI sequence in cmd.command: cursor and colours
void process_wc_command();    // the WildCat! code in cmd.command: colours or a macro

// Command-only listings (console and, with /of, the echo file).
void PLAIN_ANS_ENGLISH();
void PLAIN_WC_ENGLISH();
void PLAIN_TXT_ENGLISH();

}   // namespace klarven
