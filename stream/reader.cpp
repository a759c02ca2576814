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

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

#include "stream/command_state.h"
#include "stream/command_table.h"
#include "stream/input.h"

namespace klarven {

namespace {

constexpr int kEsc = 0x1B;

// The buffer is handled in 16-byte blocks. Plain vector stores and loads are used instead of
// memset: the compiler turns a memset of this size into a string instruction whose start-up
// cost is larger than the whole clear. The empty asm keeps the loops from being folded back
// into a memset.
typedef long long Block __attribute__((vector_size(16)));
constexpr size_t kBlock = sizeof(Block);
static_assert(sizeof cmd.command % kBlock == 0);

// Characters stored by the last read. That read left every byte from here on zero, so unless
// something has written into the buffer since, only the blocks before it need clearing.
size_t stored_last = sizeof cmd.command;

void zero_blocks(size_t from, size_t to)
{
    const Block zero = {};
    for (size_t i = from; i < to; i += kBlock) {
        std::memcpy(cmd.command + i, &zero, kBlock);
        __asm__("" : : : "memory");
    }
}

// True when the bytes [from, to) of the buffer are all zero; `from` and `to` are multiples of
// the block size. Built for wide vectors too where the machine has them, since this check runs
// once per command.
typedef long long Wide __attribute__((vector_size(32)));

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
bool blocks_zero(size_t from, size_t to)
{
    // Four wide words per step in four accumulators: the loop's own count, add and branch are
    // paid once per 128 bytes, and the ORs of one step do not wait on each other.
    constexpr size_t kWide = sizeof(Wide);
    Wide acc[4] = {};
    size_t i = from;
    for (; i + 4 * kWide <= to; i += 4 * kWide) {
        for (int k = 0; k < 4; ++k) {
            Wide w;
            std::memcpy(&w, cmd.command + i + k * kWide, sizeof w);
            acc[k] |= w;
        }
    }
    for (; i + kWide <= to; i += kWide) {
        Wide w;
        std::memcpy(&w, cmd.command + i, sizeof w);
        acc[0] |= w;
    }
    Block tail = {};
    if (i < to) {   // at most one block is left: `from` and `to` are multiples of it
        std::memcpy(&tail, cmd.command + i, kBlock);
    }
    Wide all = (acc[0] | acc[1]) | (acc[2] | acc[3]);
    return (all[0] | all[1] | all[2] | all[3] | tail[0] | tail[1]) == 0;
}

// Clears the buffer up to `extent`, the part the command set can fill (its longest command and
// the NUL after it, in whole blocks); nothing writes past it, so the rest stays zero.
// Renderers and the driver may have written anywhere in that part since the last read, so the
// part past the last command's characters is checked rather than trusted; a check costs about
// half a clear, and the common case is that it is still zero.
template <size_t extent>
void clear_up_to()
{
    const size_t head = std::min((stored_last + kBlock - 1) / kBlock * kBlock, extent);
    zero_blocks(0, head);
    if (!blocks_zero(head, extent)) {
        zero_blocks(head, extent);
    }
    stored_last = 0;
    cmd.index   = 0;
}

constexpr size_t extent_of(int command_max)
{
    return (static_cast<size_t>(command_max) + 1 + kBlock - 1) / kBlock * kBlock;
}

void clear_command()
{
    if (rip_extended_set()) {
        clear_up_to<extent_of(kLongCommandMax)>();
    } else {
        clear_up_to<extent_of(kCommandMax)>();
    }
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
    size_t pos          = ripfile.position();
    size_t end          = ripfile.window_end();
    char* out           = cmd.command;
    int n               = 0;
    int max             = kCommandMax;   // characters this read may store

    int get()
    {
        if (pos < end) [[likely]] {
            return data[pos++];
        }
        // At the window's end the stream reads more, and the locals follow its window.
        const Window w = refill(pos);
        data = w.data;
        pos  = w.pos;
        end  = w.end;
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
        const size_t left  = end - pos;
        const size_t space = static_cast<size_t>(max - n);
        const size_t limit = left < space ? left : space;
        const uint8_t* src = data + pos;
        char* dst          = out + n;
        size_t i           = 0;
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
        cmd.index   = static_cast<int16_t>(n);
        stored_last = static_cast<size_t>(n);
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
template <int command_max, bool bang_letter>
int16_t read_rip_in_set()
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
        default:
            r.store(c);
            break;
        }
        prev = c;
    }
done:
    r.out[r.n]      = '\0';
    cmd.next        = static_cast<int16_t>(next);
    cmd.end_command = static_cast<int16_t>(r.n);
    return r.finish(r.out[0] != '\0' ? 1 : 0);
}

int16_t read_rip()
{
    return rip_extended_set() ? read_rip_in_set<kLongCommandMax, true>()
                              : read_rip_in_set<kCommandMax, false>();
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
        case '@':
            r.store(c);
            return r.finish(1);
        case '\n':
        case '\r':
        case kEsc:
        case '!':
        case '|':
            r.unget(1);
            return r.finish(0);
        default:
            r.store(c);
            break;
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
        cmd.index      = 1;
        stored_last    = 1;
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
