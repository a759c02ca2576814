// Splitting the input into commands.
//
// A screen file is one byte stream that mixes four kinds of content. get_command() reads one
// byte and decides by it which reader collects the rest:
//
//   '|', 01h, or '!' followed by '|'   a RIP command (the introducer is not stored)
//   ESC                                an ANSI sequence (ESC stored first)
//   '@'                                a WildCat! code ('@' stored first)
//   CR or LF                           a text command holding only that byte
//   NUL                                no command; the byte is dropped
//   anything else                      a run of text
//
// Each reader stores bytes into cmd.command until a byte ends its command, the input ends or
// 799 characters are stored. Ending bytes that belong to the next command are given back to the
// stream (at most two, by moving the read position back); the end of the input is not a byte
// and is never given back. A command cut at 799 characters does not continue: the next call
// classifies the following byte afresh.
//
// The whole buffer is cleared before every read, so the stored characters are always followed
// by zeros, even where a renderer wrote into the buffer after the previous read. get_command()
// clears it once and then runs the reader without a second clear; the public readers clear it
// themselves.
#include "stream/reader.h"

#include <cstring>

#include "stream/command_state.h"
#include "stream/input.h"

namespace klarven {

namespace {

constexpr int kEsc = 0x1B;

void clear_command()
{
    std::memset(cmd.command, 0, sizeof cmd.command);
    cmd.index = 0;
}

void store(int c)
{
    cmd.command[cmd.index] = static_cast<char>(c);
    ++cmd.index;
}

bool room()
{
    return cmd.index < kCommandMax;
}

// Reads the byte after a '!' and tells whether the pair is "!|". A '|' is left read (the
// caller gives back as many bytes as it wants to); any other byte is given back here, so the
// '!' alone has been consumed.
bool bang_pipe()
{
    int d = ripfile.getc();
    if (d == '|') {
        return true;
    }
    if (d != kEof) {
        ripfile.unget(1);
    }
    return false;
}

// RIP framing. The loop remembers the previous byte it read (none at the start); the byte read
// after a backslash is not counted as read by the loop, so after any backslash pair the
// previous byte is the backslash. That memory is what joins lines: a line end right after a
// backslash, or the second half of a CR LF or LF CR pair that follows it, is dropped instead
// of ending the command.
int16_t read_rip()
{
    int prev = kEof;
    while (room()) {
        int c = ripfile.getc();
        if (c == kEof) {
            break;
        }
        switch (c) {
        case '\n':
            if (prev != '\\' && prev != '\r') {
                goto done;
            }
            break;
        case '\r':
            if (prev != '\\' && prev != '\n') {
                goto done;
            }
            break;
        case '!':
            if (prev != '\\') {
                goto done;
            }
            break;
        case '\\': {
            int next = ripfile.getc();
            cmd.next = static_cast<int16_t>(next);
            if (next == '\\' || next == '!' || next == '|') {
                store(next);
            }
            break;
        }
        case '|':
            // Repeated '|' before the command count as one; a later '|' starts the next one.
            if (cmd.index != 0) {
                ripfile.unget(1);
                goto done;
            }
            break;
        default:
            store(c);
            break;
        }
        prev = c;
    }
done:
    cmd.command[cmd.index] = '\0';
    cmd.end_command = cmd.index;
    return cmd.command[0] != '\0' ? 1 : 0;
}

int16_t read_ans()
{
    store(kEsc);
    while (room()) {
        int c = ripfile.getc();
        if (c == kEof) {
            break;
        }
        if (c == kEsc || c == '@') {
            ripfile.unget(1);
            return 1;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            store(c);
            return 1;
        }
        if (c == '!') {
            if (bang_pipe()) {
                ripfile.unget(2);
                return 0;
            }
            store('!');
            continue;
        }
        if (c == '|') {
            ripfile.unget(1);
            return 0;
        }
        store(c);
    }
    return 0;
}

int16_t read_bbs()
{
    store('@');
    while (room()) {
        int c = ripfile.getc();
        if (c == kEof) {
            break;
        }
        switch (c) {
        case '@':
            store(c);
            return 1;
        case '\n':
        case '\r':
        case kEsc:
        case '!':
        case '|':
            ripfile.unget(1);
            return 0;
        default:
            store(c);
            break;
        }
    }
    return 0;
}

// The first byte of a run is the one already read by the caller (the byte get_command decided
// on, or a '!' that no '|' followed), so it is given back and read again, and stored whatever
// it is.
int16_t read_txt()
{
    ripfile.unget(1);
    int first = ripfile.getc();
    if (first == kEof) {
        return 1;
    }
    store(first);
    while (room()) {
        int c = ripfile.getc();
        if (c == kEof) {
            break;
        }
        if (c == '\n' || c == '\r' || c == kEsc || c == '@') {
            ripfile.unget(1);
            break;
        }
        if (c == '!') {
            if (bang_pipe()) {
                ripfile.unget(2);
                break;
            }
            store('!');
            continue;
        }
        store(c);
    }
    return 1;
}

} // namespace

int16_t get_command()
{
    clear_command();
    int c = ripfile.getc();
    switch (c) {
    case kEof:
    case 0x00:
        return 0;
    case 0x01:
    case '|':
        cmd.COMMAND_TYPE = kTypeRip;
        return read_rip();
    case '!':
        if (bang_pipe()) {
            // Leave the '|' for the RIP reader, which drops it as a leading '|'.
            ripfile.unget(1);
            cmd.COMMAND_TYPE = kTypeRip;
            return read_rip();
        }
        cmd.COMMAND_TYPE = kTypeText;
        return read_txt();
    case '\n':
    case '\r':
        cmd.COMMAND_TYPE = kTypeText;
        store(c);
        return 1;
    case kEsc:
        cmd.COMMAND_TYPE = read_ans() != 0 ? kTypeAnsi : kTypeText;
        return 1;
    case '@':
        cmd.COMMAND_TYPE = read_bbs() != 0 ? kTypeWildcat : kTypeText;
        return 1;
    default:
        cmd.COMMAND_TYPE = kTypeText;
        return read_txt();
    }
}

int16_t get_rip_command()
{
    clear_command();
    return read_rip();
}

int16_t get_ans_command()
{
    clear_command();
    return read_ans();
}

int16_t get_bbs_command()
{
    clear_command();
    return read_bbs();
}

int16_t get_txt_command()
{
    clear_command();
    return read_txt();
}

} // namespace klarven
