// Plain text, ANSI sequences and WildCat! codes: drawing them and listing them.
#pragma once

namespace klarven {

void process_txt_command();   // draws cmd.command[0 .. index) into the text window
void process_ans_command();   // the ANSI sequence in cmd.command: cursor and colours
void process_wc_command();    // the WildCat! code in cmd.command: colours or a macro

// Command-only listings (console and, with /of, the echo file).
void PLAIN_ANS_ENGLISH();
void PLAIN_WC_ENGLISH();
void PLAIN_TXT_ENGLISH();

}   // namespace klarven
