// Splitting the input into commands: one command per call of get_command().
#pragma once

#include <cstdint>

namespace klarven {

// 0: no command (a NUL byte, an empty RIP command, or the end of the input). Otherwise
// cmd.command, cmd.index and cmd.COMMAND_TYPE hold the next command read from `ripfile`.
int16_t get_command();

// The four readers; each clears the buffer first.
int16_t get_rip_command();   // 1 when the command's first character is not NUL; sets end_command
int16_t get_ans_command();   // 1: an ANSI command; 0: the bytes are to be taken as text
int16_t get_bbs_command();   // 1: a complete WildCat! code; 0: text
int16_t get_txt_command();   // always 1

}   // namespace klarven
