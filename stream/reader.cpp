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
// 799 characters are stored (2,051 for a RIP command of the extended command set). Ending
// bytes that belong to the next command are given back to the stream (at most two, by moving
// the read position back); the end of the input is not a byte and is never given back. A
// command cut at its limit does not continue: the next call classifies the following byte
// afresh.
//
// The whole buffer is cleared before every read, so the stored characters are always followed
// by zeros, even where a renderer wrote into the buffer after the previous read. get_command()
// clears it once and then runs the reader without a second clear; the public readers clear it
// themselves.
#include "stream/reader.h"

#include <array>
#include <cstring>
#include <initializer_list>

#include "state/file_usage.h"
#include "stream/command_state.h"
#include "stream/command_table.h"
#include "stream/input.h"

namespace klarven {

namespace {

constexpr int kEsc = 0x1B;

// Clears the part of the buffer the profile's commands use: its longest command and the NUL
// after it, in whole 16-byte blocks. Renderers and the driver may have written anywhere in it
// since the last read.
//
// The clear runs once per command, so it is written as 16-byte vector stores: a memset of this
// size becomes a string instruction whose start-up costs more than the whole clear. The empty
// asm keeps the loop from being folded back into a memset.
void clear_command()
{
    typedef long long Block __attribute__((vector_size(16)));
    static_assert(sizeof cmd.command % sizeof(Block) == 0);
    const size_t size = static_cast<size_t>(rules().command_max + 1 + 15) / 16 * 16;
    const Block zero = {};
    for (size_t i = 0; i < size; i += sizeof zero) {
        std::memcpy(cmd.command + i, &zero, sizeof zero);
        __asm__("" : : : "memory");
    }
    cmd.index = 0;
}

// Bytes that end a run of plain characters in a reader's loop.
using ByteSet = std::array<bool, 256>;

constexpr ByteSet byte_set(std::initializer_list<int> bytes)
{
    ByteSet set{};
    for (int b : bytes) {
        set[static_cast<size_t>(b)] = true;
    }
    return set;
}

constexpr ByteSet kRipStop = byte_set({'\n', '\r', '!', '\\', '|'});
constexpr ByteSet kTxtStop = byte_set({'\n', '\r', kEsc, '@', '!'});

// The stream's window as a reader holds it.
struct Window {
    const uint8_t* data;
    size_t pos;
    size_t end;
};

// Hands the position back to the stream, lets it read more, and gives its window. Taken and
// returned by value, so that no reader's locals have their address taken.
__attribute__((noinline)) Window refill(size_t pos)
{
    ripfile.seek(pos);
    ripfile.fill();
    return {ripfile.window(), ripfile.position(), ripfile.window_end()};
}

// One read in progress: the stream's window and position, and the count of stored characters,
// held in locals while the loop runs (stores into the char buffer would otherwise force the
// compiler to reload the globals after every byte; for the same reason nothing may take the
// address of a Reader). finish() hands both back.
struct Reader {
    const uint8_t* data = ripfile.window();
    size_t pos = ripfile.position();
    size_t end = ripfile.window_end();
    char* out = cmd.command;
    int n = 0;
    int max = kCommandMax;   // characters this read may store

    int get()
    {
        if (pos < end) [[likely]] {
            return data[pos++];
        }
        // At the window's end the stream reads more, and the locals follow its window.
        const Window w = refill(pos);
        data = w.data;
        pos = w.pos;
        end = w.end;
        return pos < end ? data[pos++] : kEof;
    }
    // Gives back the last one or two bytes read; the end of the input is never given back.
    void unget(size_t count) { pos = count > pos ? 0 : pos - count; }
    void store(int c) { out[n++] = static_cast<char>(c); }
    bool room() const { return n < max; }

    // Reads the byte after a '!' and tells whether the pair is "!|". A '|' is left read (the
    // caller gives back as many bytes as it wants to); any other byte is given back here, so
    // the '!' alone has been consumed.
    bool bang_pipe()
    {
        int d = get();
        if (d == '|') {
            return true;
        }
        if (d != kEof) {
            unget(1);
        }
        return false;
    }

    // Stores the bytes up to the next one marked in `stop`, the end of the window or the size
    // limit, whichever comes first; tells whether it stored any. The readers run this over
    // the plain characters between the bytes that need a decision; get() reads on past the
    // window's end.
    bool copy_until(const ByteSet& stop)
    {
        const size_t left = end - pos;
        const size_t space = static_cast<size_t>(max - n);
        const size_t limit = left < space ? left : space;
        const uint8_t* src = data + pos;
        char* dst = out + n;
        size_t i = 0;
        while (i < limit && !stop[src[i]]) {
            dst[i] = static_cast<char>(src[i]);
            ++i;
        }
        pos += i;
        n += static_cast<int>(i);
        return i != 0;
    }

    int16_t finish(int16_t result)
    {
        ripfile.seek(pos);
        cmd.index = static_cast<int16_t>(n);
        return result;
    }
};

// RIP framing. The loop remembers the previous byte it read (none at the start); the byte read
// after a backslash is not counted as read by the loop, so after any backslash pair the
// previous byte is the backslash. That memory is what joins lines: a line end right after a
// backslash, or the second half of a CR LF or LF CR pair that follows it, is dropped instead
// of ending the command.
//
// In the extended command set a '!' that comes first is the command's letter: that command
// keeps its '!' bytes and ends only at a '|' or a line end.
template <bool bang_letter>
int16_t read_rip_in_set(int command_max)
{
    Reader r;
    r.max = command_max;
    bool bang_command = false;
    int prev = kEof;
    int next = cmd.next;
    while (r.room()) {
        if (r.copy_until(kRipStop)) {
            // A plain byte is never a backslash or a line end, which is all `prev` is asked.
            prev = r.data[r.pos - 1];
            if (!r.room()) {
                break;
            }
        }
        int c = r.get();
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
            if (prev == '\\') {
                break;
            }
            if (bang_command || (bang_letter && r.n == 0)) {
                bang_command = true;
                r.store(c);
                break;
            }
            if (r.n == 0) {
                usage.note_extended("!");   // the letter of a command only the extended set reads
            }
            goto done;
        case '\\':
            next = r.get();
            if (next == '\\' || next == '!' || next == '|') {
                r.store(next);
            }
            break;
        case '|':
            // Repeated '|' before the command count as one; a later '|' starts the next one.
            if (r.n != 0) {
                r.unget(1);
                goto done;
            }
            break;
        default: r.store(c); break;
        }
        prev = c;
    }
done:
    r.out[r.n] = '\0';
    cmd.next = static_cast<int16_t>(next);
    cmd.end_command = static_cast<int16_t>(r.n);
    return r.finish(r.out[0] != '\0' ? 1 : 0);
}

int16_t read_rip()
{
    const ProfileRules& profile = rules();
    return profile.bang_letter ? read_rip_in_set<true>(profile.command_max)
                               : read_rip_in_set<false>(profile.command_max);
}

int16_t read_ans()
{
    Reader r;
    r.store(kEsc);
    while (r.room()) {
        int c = r.get();
        if (c == kEof) {
            break;
        }
        if (c == kEsc || c == '@') {
            r.unget(1);
            return r.finish(1);
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            r.store(c);
            return r.finish(1);
        }
        if (c == '!') {
            if (r.bang_pipe()) {
                r.unget(2);
                return r.finish(0);
            }
            r.store('!');
            continue;
        }
        if (c == '|') {
            r.unget(1);
            return r.finish(0);
        }
        r.store(c);
    }
    return r.finish(0);
}

int16_t read_bbs()
{
    Reader r;
    r.store('@');
    while (r.room()) {
        int c = r.get();
        if (c == kEof) {
            break;
        }
        switch (c) {
        case '@': r.store(c); return r.finish(1);
        case '\n':
        case '\r':
        case kEsc:
        case '!':
        case '|': r.unget(1); return r.finish(0);
        default: r.store(c); break;
        }
    }
    return r.finish(0);
}

// The first byte of a run is the one already read by the caller (the byte get_command decided
// on, or a '!' that no '|' followed), so it is given back and read again, and stored whatever
// it is.
int16_t read_txt()
{
    Reader r;
    r.unget(1);
    int first = r.get();
    if (first == kEof) {
        return r.finish(1);
    }
    r.store(first);
    while (r.room()) {
        if (r.copy_until(kTxtStop) && !r.room()) {
            break;
        }
        int c = r.get();
        if (c == kEof) {
            break;
        }
        if (c == '\n' || c == '\r' || c == kEsc || c == '@') {
            r.unget(1);
            break;
        }
        if (c == '!') {
            if (r.bang_pipe()) {
                r.unget(2);
                break;
            }
            r.store('!');
            continue;
        }
        r.store(c);
    }
    return r.finish(1);
}

}   // namespace

int16_t get_command()
{
    clear_command();
    int c = ripfile.getc();
    switch (c) {
    case kEof:
    case 0x00: return 0;
    case 0x01:
    case '|': cmd.COMMAND_TYPE = kTypeRip; return read_rip();
    case '!': {
        int d = ripfile.getc();
        if (d != kEof) {
            // A '|' is left for the RIP reader, which drops it as a leading '|'; any other
            // byte is read again by the text run that begins with the '!'.
            ripfile.unget(1);
        }
        if (d == '|') {
            cmd.COMMAND_TYPE = kTypeRip;
            return read_rip();
        }
        cmd.COMMAND_TYPE = kTypeText;
        return read_txt();
    }
    case '\n':
    case '\r':
        cmd.COMMAND_TYPE = kTypeText;
        cmd.command[0] = static_cast<char>(c);
        cmd.index = 1;
        return 1;
    case kEsc: cmd.COMMAND_TYPE = read_ans() != 0 ? kTypeAnsi : kTypeText; return 1;
    case '@': cmd.COMMAND_TYPE = read_bbs() != 0 ? kTypeWildcat : kTypeText; return 1;
    default: cmd.COMMAND_TYPE = kTypeText; return read_txt();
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

}   // namespace klarven
