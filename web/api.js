// KLARVEN in JavaScript: the API of klarven.mjs (an ES module) and klarven.js (a classic script
// that defines the global `Klarven`). Both are this file after the module's loader, put
// together by web/bundle.mjs.
//
//   const k = await Klarven.load();
//   const pic = k.render(bytes, { extended: true });  // { width, height, rgba, pixels, palette, sauce }
//   const listing = k.list(bytes, { name: 'CITY.RIP' });  // listing.text, listing.lineText(i) ...
//   const player = k.play(bytes, { bps: 14400 });  // player.run(performance.now()) each frame
//   <rip-screen src="CITY.RIP" bps="14400"></rip-screen>
//
// An instance holds one file at a time: render(), list() and play() each start afresh, and a
// player ends when its instance starts anything else. Instances are cheap (the module is
// compiled once), so a page takes one for each thing it shows at the same time.

const kDone = 2;
const kWaiting = 0;
const kScreenWidth = 640;
const kScreenHeight = 350;
const kAspectHeight = 480;
const kListingLimit = 8 * 1024 * 1024;   // bytes of listing text kept, at most
const kIconFolder = '/icons';

// Where the wasm bytes come from: set by the bundle's tail (the module's URL, or the bytes
// inside the classic script).
const origin = { moduleUrl: null, inlineWasm: null };

let compiled = null;   // Promise of the compiled WebAssembly.Module

async function readWasm(options) {
    if (options.wasmBinary) {
        return options.wasmBinary;
    }
    if (!options.wasmUrl && origin.inlineWasm) {
        const text = atob(origin.inlineWasm);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i) {
            bytes[i] = text.charCodeAt(i);
        }
        return bytes;
    }
    const url = new URL(options.wasmUrl || 'klarven.wasm', origin.moduleUrl || globalThis.location?.href);
    if (url.protocol === 'file:' && typeof process === 'object' && process.versions?.node) {
        const { readFile } = await import('node:fs/promises');
        return readFile(url);
    }
    const response = await fetch(url);
    if (!response.ok) {
        throw new Error(`cannot load ${url}: ${response.status} ${response.statusText}`);
    }
    return response.arrayBuffer();
}

function utf8(text) {
    return new TextEncoder().encode(`${text}\0`);
}

// A file's name as a plain file name: no folders, nothing that is not a name.
function plainName(name) {
    const base = String(name).split(/[\\/]/).pop();
    if (!base || base === '.' || base === '..' || base.includes('\0')) {
        throw new Error(`not a file name: ${JSON.stringify(String(name))}`);
    }
    return base;
}

// ---- the listing as a terminal shows it, read into lines ----

// Colour attributes of listing text: fg 0..15 (16: the terminal's own), bg 0..7, blink.
const kAnsiToPc = [0, 4, 2, 6, 1, 5, 3, 7];
const kDefaultAttr = 16;

function sgr(params, attr) {
    let fg = attr & 31;
    let bg = (attr >> 5) & 7;
    let blink = (attr >> 8) & 1;
    for (const p of params.length ? params : [0]) {
        if (p === 0) {
            fg = kDefaultAttr;
            bg = 0;
            blink = 0;
        } else if (p === 5) {
            blink = 1;
        } else if (p >= 30 && p <= 37) {
            fg = kAnsiToPc[p - 30];
        } else if (p >= 90 && p <= 97) {
            fg = kAnsiToPc[p - 90] + 8;
        } else if (p >= 40 && p <= 47) {
            bg = kAnsiToPc[p - 40];
        }
    }
    return fg | (bg << 5) | (blink << 8);
}

// A list of integers that grows, kept in one typed array.
class Ints {
    constructor() {
        this.a = new Int32Array(1024);
        this.n = 0;
    }

    push(value) {
        if (this.n === this.a.length) {
            const grown = new Int32Array(2 * this.n);
            grown.set(this.a);
            this.a = grown;
        }
        this.a[this.n++] = value;
    }
}

// The text a terminal receives from the listing, as the lines of a log: what a file or a pipe
// receives (a move back or up starts a new line, a move along the row pads with spaces, a
// cleared screen ends the line begun), each stretch of text in its colours. It is read a piece
// at a time, as the listing is made; `commands` holds the line each command's entry starts on.
class Listing {
    constructor(keepTerminal) {
        this.keepTerminal = keepTerminal;
        this.commands = [];          // the line each command's entry starts on
        this.cut = false;            // the listing stopped at its limit
        this.complete = false;
        // The lines are kept a block of text each piece, each line followed by a line end.
        this.blocks = [];            // the blocks' text
        this.blockFirst = [];        // the first line of each block
        this.lineStart = new Ints(); // where each line starts in its block
        this.pending = [];           // lines ended in the piece being read
        this.lineCount = 0;          // lines in the blocks and pending
        this.spans = new Ints();     // [from, to, attr] of every line, one after the other
        this.spanStart = new Ints(); // where each line's spans start in `spans`
        this.spanStart.push(0);
        this.pieces = [];            // the terminal's text, when kept
        this.line = '';              // the line being written
        this.col = 1;                // the cursor's column, 1-based
        this.fresh = false;          // a new line is due before the next text
        this.attr = kDefaultAttr;
        this.attrs = new Map();      // colour codes already read
        this.waiting = 0;            // entries begun whose first text is still to come
    }

    #endLine() {
        this.pending.push(this.line);
        ++this.lineCount;
        this.spanStart.push(this.spans.n);
        this.line = '';
    }

    // The lines ended so far become a block of text of their own.
    #keepLines() {
        if (this.pending.length === 0) {
            return;
        }
        this.blockFirst.push(this.lineCount - this.pending.length);
        let at = 0;
        for (const line of this.pending) {
            this.lineStart.push(at);
            at += line.length + 1;
        }
        this.blocks.push(`${this.pending.join('\n')}\n`);
        this.pending = [];
    }

    // Line `i` (0 <= i < lineCount).
    lineText(i) {
        let lo = 0;
        let hi = this.blockFirst.length - 1;
        while (lo < hi) {
            const mid = (lo + hi + 1) >> 1;
            if (this.blockFirst[mid] <= i) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        const block = this.blocks[lo];
        const last = lo + 1 < this.blockFirst.length ? this.blockFirst[lo + 1] - 1 : this.lineCount - 1;
        const end = i < last ? this.lineStart.a[i + 1] - 1 : block.length - 1;
        return block.slice(this.lineStart.a[i], end);
    }

    // The next piece of the terminal's bytes, each command's entry starting at its offset in
    // `starts`.
    add(bytes, starts) {
        const s = new TextDecoder().decode(bytes);
        if (this.keepTerminal) {
            this.pieces.push(s);
        }
        // The starts as places in the text: UTF-16 units where they are bytes.
        const at = new Int32Array(starts.length);
        for (let k = 0, unit = 0, byte = 0; k < starts.length; ++k) {
            for (; byte < starts[k]; ++byte) {
                const b = bytes[byte];
                unit += (b & 0xc0) === 0x80 ? 0 : b >= 0xf0 ? 2 : 1;
            }
            at[k] = unit;
        }
        const spans = this.spans;
        const n = s.length;
        let command = 0;
        let i = 0;
        while (i < n) {
            // An entry starts with its first text: a line end before it belongs to the one before.
            for (; command < at.length && at[command] <= i; ++command) {
                ++this.waiting;
            }
            const c = s.charCodeAt(i);
            if (c === 10) {
                this.#endLine();
                this.col = 1;
                this.fresh = false;
                ++i;
                continue;
            }
            if (c === 13) {
                this.col = 1;
                ++i;
                continue;
            }
            if (c === 27 && s.charCodeAt(i + 1) === 91) {
                let j = i + 2;
                while (j < n && (s.charCodeAt(j) < 0x40 || s.charCodeAt(j) > 0x7e)) {
                    ++j;
                }
                const params = s.slice(i + 2, j);
                switch (s.charCodeAt(j)) {
                case 0x6d: {   // m: colours
                    // A code that starts with a reset does not depend on the colours before it.
                    const reset = params.startsWith('0');
                    let next = reset ? this.attrs.get(params) : undefined;
                    if (next === undefined) {
                        next = sgr(params.split(';').filter((p) => p !== '').map(Number), this.attr);
                        if (reset) {
                            this.attrs.set(params, next);
                        }
                    }
                    this.attr = next;
                    break;
                }
                case 0x47: this.col = Number(params) || 1; break;   // G: to a column
                case 0x41: this.fresh = true; break;                 // A: rows up
                case 0x4a:                                           // J: the screen cleared
                    // What follows starts on a line of its own.
                    this.fresh = this.fresh || this.line.length > 0;
                    this.col = 1;
                    break;
                default: break;   // H (home, with J), K (the rest of the row cleared)
                }
                i = j + 1;
                continue;
            }
            let j = i + 1;
            for (; j < n; ++j) {
                const d = s.charCodeAt(j);
                if (d === 10 || d === 13 || d === 27) {
                    break;
                }
            }
            // Text at the cursor: a place before the end of the line starts a new one.
            if (this.fresh || this.col - 1 < this.line.length) {
                this.#endLine();
                this.fresh = false;
            }
            if (this.line.length < this.col - 1) {
                this.line += ' '.repeat(this.col - 1 - this.line.length);
            }
            for (; this.waiting > 0; --this.waiting) {
                this.commands.push(this.lineCount);
            }
            const from = this.line.length;
            this.line += s.slice(i, j);
            this.col = this.line.length + 1;
            const k = spans.n;
            if (k > this.spanStart.a[this.spanStart.n - 1] && spans.a[k - 2] === from && spans.a[k - 1] === this.attr) {
                spans.a[k - 2] = this.line.length;
            } else {
                spans.push(from);
                spans.push(this.line.length);
                spans.push(this.attr);
            }
            i = j;
        }
        this.waiting += at.length - command;
        this.#keepLines();
    }

    // The listing is complete (`cut`: it stopped at its limit).
    finish(cut) {
        if (this.line.length > 0) {
            this.#endLine();
        }
        for (; this.waiting > 0; --this.waiting) {
            this.commands.push(this.lineCount);
        }
        this.#keepLines();
        this.cut = cut;
        this.complete = true;
    }

    // The listing as a terminal received it (kept unless the lister was told not to).
    get terminal() {
        return this.keepTerminal ? this.pieces.join('') : null;
    }

    // The whole listing as plain text, a line end after every line.
    get text() {
        return this.blocks.join('');
    }

    // The coloured stretches of line `i`: [{ from, to, fg, bg, blink }]; fg 16 is the
    // terminal's own colour.
    spansOf(i) {
        const out = [];
        const spans = this.spans.a;
        for (let k = this.spanStart.a[i]; k < this.spanStart.a[i + 1]; k += 3) {
            const a = spans[k + 2];
            out.push({ from: spans[k], to: spans[k + 1], fg: a & 31, bg: (a >> 5) & 7, blink: (a >> 8) & 1 });
        }
        return out;
    }
}

// ---- one instance of the module ----

class Klarven {
    // A new instance, the module compiled on the first call. Options: wasmBinary (the bytes),
    // wasmUrl (where to fetch them); by default klarven.wasm beside the module.
    static async load(options = {}) {
        if (options.wasmBinary || options.wasmUrl) {
            return Klarven.#instantiate(await WebAssembly.compile(await readWasm(options)));
        }
        if (!compiled) {
            compiled = readWasm(options).then((bytes) => WebAssembly.compile(bytes));
            compiled.catch(() => {
                compiled = null;
            });
        }
        return Klarven.#instantiate(await compiled);
    }

    static async #instantiate(module) {
        const messages = [];
        const core = await KlarvenCore({
            instantiateWasm(imports, receive) {
                WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
                return {};
            },
            print: (text) => messages.push(text),
            printErr: (text) => messages.push(text),
        });
        return new Klarven(core, messages);
    }

    #core;
    #generation = 0;   // counts what the instance started: a player of an older one has ended

    constructor(core, messages) {
        this.#core = core;
        // Lines the program wrote on its standard output or error ("klarven: ..."), kept here
        // rather than on the console.
        this.messages = messages;
    }

    // The picture of a whole screen file, drawn at once. Options: extended (the extended
    // profile of /x), aspect (640 x 480 at 4:3 as the window shows it, instead of 640 x 350).
    render(bytes, { extended = false, aspect = false } = {}) {
        const player = this.play(bytes, { extended, bps: 0 });
        while (player.run(0, Infinity) !== 'done') {
            // the budget is unlimited: one call draws everything
        }
        return player.picture({ aspect });
    }

    // The listing of a screen file as /o shows it, made at once. Options: extended, name (the
    // file's name, shown in the heading), limit (bytes of listing text at most; cut there).
    list(bytes, options = {}) {
        const lister = this.lister(bytes, options);
        while (!lister.run(Infinity)) {
            // the budget is unlimited: one call lists everything
        }
        return lister.listing;
    }

    // A listing made a piece at a time: lister.run(budgetMs) lists for about that long and
    // tells whether the listing is complete; lister.listing grows as it goes. With terminal
    // false the listing does not keep the terminal's text, only its lines.
    lister(bytes, { extended = false, name = 'SCREEN.RIP', limit = kListingLimit, terminal = true } = {}) {
        const generation = ++this.#generation;
        const current = () => generation === this.#generation;
        const core = this.#core;
        const data = this.#copyIn(bytes);
        const nameBytes = utf8(plainName(name));
        const namePtr = core._malloc(nameBytes.length);
        core.HEAPU8.set(nameBytes, namePtr);
        try {
            core._list_open(data, bytes.length, extended ? 1 : 0, namePtr, limit);
        } finally {
            core._free(namePtr);
            core._free(data);
        }
        const listing = new Listing(terminal);
        const take = () => {
            const ptr = core._listing_bytes();
            const starts = core._listing_starts() >> 2;
            listing.add(core.HEAPU8.subarray(ptr, ptr + core._listing_size()),
                core.HEAPU32.subarray(starts, starts + core._listing_count()));
            core._list_take();
        };
        return {
            listing,
            run(budgetMs = 8) {
                if (listing.complete) {
                    return true;
                }
                if (!current()) {
                    listing.finish(true);
                    return true;
                }
                const until = performance.now() + budgetMs;
                let done;
                do {
                    done = core._list_more(budgetMs === Infinity ? 0x7fffffff : 200) !== 0;
                } while (!done && performance.now() < until);
                take();
                if (done) {
                    listing.finish(core._listing_was_cut() !== 0);
                }
                return done;
            },
        };
    }

    // A player of a screen file: drawn as it would arrive at `bps` bits per second (0 or
    // absent: at once), by the extended profile when `extended`.
    play(bytes, { extended = false, bps = 0, now = 0 } = {}) {
        const generation = ++this.#generation;
        const data = this.#copyIn(bytes);
        try {
            this.#core._play_open(data, bytes.length, extended ? 1 : 0, bps >>> 0, now * 1000);
        } finally {
            this.#core._free(data);
        }
        return new Player(this.#core, () => generation === this.#generation);
    }

    // Bytes of memory the instance holds.
    get memoryBytes() {
        return this.#core.HEAPU8.length;
    }

    // Puts an icon file where screens look for the icons they load (`name` as a plain file name;
    // found without regard to case, as on the classic machine).
    addIcon(name, bytes) {
        const FS = this.#core.FS;
        if (!FS.analyzePath(kIconFolder).exists) {
            FS.mkdir(kIconFolder);
        }
        FS.writeFile(`${kIconFolder}/${plainName(name)}`, bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));
    }

    // Removes every icon file put there.
    clearIcons() {
        const FS = this.#core.FS;
        if (FS.analyzePath(kIconFolder).exists) {
            for (const name of FS.readdir(kIconFolder)) {
                if (name !== '.' && name !== '..') {
                    FS.unlink(`${kIconFolder}/${name}`);
                }
            }
        }
    }

    #copyIn(bytes) {
        const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
        const ptr = this.#core._malloc(Math.max(1, view.length));
        if (!ptr) {
            throw new Error('out of memory');
        }
        this.#core.HEAPU8.set(view, ptr);
        return ptr;
    }
}

// A screen file being drawn. Each call to run() draws what the line has brought in by then, so
// a page calls it once a frame; times are milliseconds on the caller's clock
// (performance.now()).
class Player {
    #core;
    #current;

    constructor(core, current) {
        this.#core = core;
        this.#current = current;
        this.done = false;
    }

    #status(code) {
        this.done = code === kDone;
        return code === kDone ? 'done' : code === kWaiting ? 'waiting' : 'more';
    }

    // Draws what has come in by `now`, for at most `budgetMs` milliseconds of work: 'waiting'
    // (for the line), 'more' (the budget ran out) or 'done'.
    run(now, budgetMs = 8) {
        if (!this.#current()) {
            return this.#status(kDone);
        }
        const until = budgetMs === Infinity ? Infinity : performance.now() + budgetMs;
        let code;
        do {
            code = this.#core._play_run(now * 1000, budgetMs === Infinity ? 0x7fffffff : 256);
        } while (code !== kDone && code !== kWaiting && performance.now() < until);
        return this.#status(code);
    }

    // Draws the next command at once; the line goes on from there at `now`.
    step(now) {
        return this.#status(this.#current() ? this.#core._play_step(now * 1000) : kDone);
    }

    // From `now` on, the line runs at `bps` (0: the rest at once).
    speed(bps, now) {
        if (this.#current()) {
            this.#core._play_speed(bps >>> 0, now * 1000);
        }
    }

    // Commands drawn so far.
    get commands() {
        return this.#current() ? this.#core._play_commands() : 0;
    }

    // Milliseconds of the line so far, and for the whole screen.
    get lineTime() {
        return this.#current() ? this.#core._play_line_time() / 1000 : 0;
    }

    get totalTime() {
        return this.#current() ? this.#core._play_total_time() / 1000 : 0;
    }

    // Whether the picture changed since picture() or rgba() last took it.
    get changed() {
        return this.#current() && this.#core._picture_changed() !== 0;
    }

    // The SAUCE record: { title, author, group }, or null; its fields are text made by the core
    // (code page 437 where they are not UTF-8, controls shown as the PC's glyphs).
    get sauce() {
        const core = this.#core;
        if (!this.#current() || !core._sauce_field(0)) {
            return null;
        }
        return { title: core.UTF8ToString(core._sauce_field(0)), author: core.UTF8ToString(core._sauce_field(1)),
            group: core.UTF8ToString(core._sauce_field(2)) };
    }

    // The picture's RGBA bytes as they stand (640 x 350, or 640 x 480 with aspect), a view into
    // the module's memory valid until it next draws.
    rgba(aspect = false) {
        const core = this.#core;
        const size = kScreenWidth * (aspect ? kAspectHeight : kScreenHeight) * 4;
        const ptr = core._picture_rgba_of(aspect ? 1 : 0);
        return new Uint8ClampedArray(core.HEAPU8.buffer, ptr, size);
    }

    // The picture as it stands: { width, height, rgba, pixels (640 x 350 colour indexes),
    // palette (16 [r, g, b]), sauce }, copies of their own.
    picture({ aspect = false } = {}) {
        const core = this.#core;
        const palettePtr = core._picture_palette();
        const palette = [];
        for (let i = 0; i < 16; ++i) {
            palette.push(Array.from(core.HEAPU8.subarray(palettePtr + 3 * i, palettePtr + 3 * i + 3)));
        }
        const pixelsPtr = core._picture_indexes_of();
        return {
            width: kScreenWidth,
            height: aspect ? kAspectHeight : kScreenHeight,
            rgba: this.rgba(aspect).slice(),
            pixels: core.HEAPU8.slice(pixelsPtr, pixelsPtr + kScreenWidth * kScreenHeight),
            palette,
            sauce: this.sauce,
        };
    }
}

// ---- drawing into a canvas, a piece per frame ----

// The view drawing into each canvas: a new view of a canvas ends the one before.
const canvasViews = new WeakMap();

// Plays `bytes` into `canvas` (made 640 x 480: the picture at 4:3, as the window shows it),
// a piece each animation frame so the page never stalls. Options: extended, bps (0: at once),
// onFrame(view) after every frame that drew, onDone(view) when the whole file is drawn,
// onError(view, error) when the module failed (it is then of no more use: load another),
// scaleDown (see below).
//
// Shown on fewer screen pixels than 640 x 480 (a phone, a thumbnail), the canvas would lose
// whole rows and columns of the picture, and thin lines with them: the browser's display
// scaling drops them when kept sharp, and its smooth scaling too below half size. With
// scaleDown the view gives the canvas as many pixels as it is shown on and scales the picture
// into them itself, with the browser's best filter; shown at 640 x 480 or more, the canvas stays
// 640 x 480. The canvas' size on the page must then come from CSS, not from the canvas.
class ScreenView {
    constructor(klarven, canvas, bytes,
        { extended = false, bps = 0, onFrame = null, onDone = null, onError = null, scaleDown = false } = {}) {
        const before = canvasViews.get(canvas);
        if (before) {
            before.stop();
            before.#observer?.disconnect();
        }
        canvasViews.set(canvas, this);
        this.canvas = canvas;
        canvas.width = kScreenWidth;
        canvas.height = kAspectHeight;
        this.context = canvas.getContext('2d');
        if (scaleDown && typeof ResizeObserver === 'function') {
            this.#watchSize();
        }
        this.onFrame = onFrame;
        this.onDone = onDone;
        this.onError = onError;
        this.paused = false;
        this.player = klarven.play(bytes, { extended, bps, now: performance.now() });
        this.sauce = this.player.sauce;
        this.started = performance.now();
        this.finished = null;   // performance.now() when the whole file was drawn
        // The first piece right after the caller's code, not a frame later: a file drawn at once
        // may be finished before the next frame.
        queueMicrotask(() => this.#tick());
    }

    #frame = 0;

    #request() {
        if (!this.#frame && !this.player.done) {
            this.#frame = requestAnimationFrame(() => {
                this.#frame = 0;
                this.#tick();
            });
        }
    }

    #tick() {
        if (this.paused || this.stopped) {
            return;
        }
        try {
            this.player.run(performance.now());
            this.#show();
        } catch (error) {
            this.stop();
            if (!this.onError) {
                throw error;
            }
            this.onError(this, error);
            return;
        }
        if (!this.player.done) {
            this.#request();
        }
    }

    #observer = null;
    #full = null;   // while the canvas is smaller than 640 x 480: the picture at 640 x 480

    #watchSize() {
        // Told of changes in device pixels, so also when the window moves to a screen of another
        // density; measured in CSS pixels times the density, which an emulated density (as in
        // the browser's device mode) changes too.
        this.#observer = new ResizeObserver(([entry]) => {
            const ratio = globalThis.devicePixelRatio || 1;
            this.#resize(Math.round(entry.contentRect.width * ratio), Math.round(entry.contentRect.height * ratio));
        });
        try {
            this.#observer.observe(this.canvas, { box: 'device-pixel-content-box' });
        } catch {
            this.#observer.observe(this.canvas);   // a browser that does not count device pixels
        }
    }

    #resize(shownWidth, shownHeight) {
        const small = shownWidth > 0 && shownHeight > 0 && (shownWidth < kScreenWidth || shownHeight < kAspectHeight);
        const width = small ? shownWidth : kScreenWidth;
        const height = small ? shownHeight : kAspectHeight;
        if (width === this.canvas.width && height === this.canvas.height) {
            return;
        }
        if (!this.#full) {
            // The canvas holds the picture so far at 640 x 480.
            this.#full = document.createElement('canvas');
            this.#full.width = kScreenWidth;
            this.#full.height = kAspectHeight;
            this.#full.getContext('2d').drawImage(this.canvas, 0, 0);
        }
        this.canvas.width = width;
        this.canvas.height = height;
        if (small) {
            this.#scaleDown();
        } else {
            this.context.drawImage(this.#full, 0, 0);
            this.#full = null;
        }
    }

    #scaleDown() {
        this.context.imageSmoothingEnabled = true;
        this.context.imageSmoothingQuality = 'high';
        this.context.drawImage(this.#full, 0, 0, this.canvas.width, this.canvas.height);
    }

    #show() {
        if (this.player.changed) {
            const image = new ImageData(this.player.rgba(true), kScreenWidth, kAspectHeight);
            if (this.#full) {
                this.#full.getContext('2d').putImageData(image, 0, 0);
                this.#scaleDown();
            } else {
                this.context.putImageData(image, 0, 0);
            }
        }
        this.onFrame?.(this);
        if (this.player.done && this.finished === null) {
            this.finished = performance.now();
            this.onDone?.(this);
        }
    }

    pause() {
        this.paused = true;
    }

    resume() {
        this.paused = false;
        this.#request();
    }

    // Draws the next command and holds there.
    step() {
        this.paused = true;
        this.player.step(performance.now());
        this.#show();
    }

    setSpeed(bps) {
        this.player.speed(bps, performance.now());
    }

    // Ends the drawing where it stands.
    stop() {
        this.stopped = true;
        if (this.#frame) {
            cancelAnimationFrame(this.#frame);
            this.#frame = 0;
        }
    }
}

// ---- <rip-screen src="X.RIP" bps="14400" profile="default"> ----

// A screen file drawn into the page, at 4:3 and as wide as the element: src names the file
// (fetched), bps the line speed (absent or "instant": at once), profile "default" switches the
// extended profile, on by default, off. Fires "rip-done" when drawn and "rip-error" when the
// file cannot be had or drawn, whose message then stands in the element's box; `ready` is a
// promise of the finished ScreenView.
//
// A page opened from a file (file://) cannot fetch other files: browsers refuse, and log the
// refusal as an error. The element does not ask for a file:// source, and says so in its box.
const RipScreenBase = typeof HTMLElement === 'function' ? HTMLElement : class {};

class RipScreen extends RipScreenBase {
    static observedAttributes = ['src', 'bps', 'profile'];

    constructor() {
        super();
        const root = this.attachShadow({ mode: 'open' });
        root.innerHTML = '<style>:host{display:inline-block;position:relative;width:640px;max-width:100%;' +
            'aspect-ratio:4/3;background:#000}' +
            'canvas{width:100%;height:100%;image-rendering:pixelated;display:block}' +
            'p{position:absolute;inset:0;margin:0;padding:1em;display:flex;align-items:center;justify-content:center;' +
            'text-align:center;background:#000;color:#ddd;font:14px/1.4 system-ui,sans-serif;overflow-wrap:anywhere}' +
            'p[hidden]{display:none}</style><canvas></canvas><p part="message" role="alert" hidden></p>';
        this.canvas = root.querySelector('canvas');
        this.message = root.querySelector('p');
        this.view = null;
        this.ready = new Promise((resolve, reject) => {
            this.#settle = { resolve, reject };
        });
        this.ready.catch(() => {});
    }

    #settle;
    #klarven = null;
    #loading = 0;

    connectedCallback() {
        this.#start();
    }

    disconnectedCallback() {
        this.view?.stop();
    }

    attributeChangedCallback() {
        if (this.isConnected) {
            this.#start();
        }
    }

    #fail(error) {
        this.view?.stop();
        this.#klarven = null;   // after a failure of its own the module is of no more use; a new one is cheap
        this.message.textContent = error.message;
        this.message.hidden = false;
        this.dispatchEvent(new CustomEvent('rip-error', { detail: { error } }));
        this.#settle.reject(error);
    }

    async #start() {
        const src = this.getAttribute('src');
        if (!src) {
            return;
        }
        const attempt = ++this.#loading;
        this.view?.stop();
        this.message.hidden = true;
        try {
            const url = new URL(src, document.baseURI);
            if (url.protocol === 'file:') {
                throw new Error(`${src}: browsers do not let a page read files from the disk (file://); ` +
                    'open the page from a web server to show it');
            }
            this.#klarven ??= await Klarven.load();
            let response;
            try {
                response = await fetch(url);
            } catch (error) {
                throw new Error(`${src}: ${error.message}`);
            }
            if (!response.ok) {
                throw new Error(`${src}: ${response.status} ${response.statusText}`);
            }
            const bytes = new Uint8Array(await response.arrayBuffer());
            if (attempt !== this.#loading) {
                return;
            }
            const bps = Number.parseInt(this.getAttribute('bps') ?? '', 10);
            this.view = new ScreenView(this.#klarven, this.canvas, bytes, {
                extended: this.getAttribute('profile') !== 'default',
                bps: Number.isFinite(bps) && bps > 0 ? bps : 0,
                scaleDown: true,
                onDone: (view) => {
                    this.dispatchEvent(new CustomEvent('rip-done', { detail: { sauce: view.sauce } }));
                    this.#settle.resolve(view);
                },
                onError: (_, error) => this.#fail(new Error(`${src}: ${error.message}`)),
            });
        } catch (error) {
            if (attempt === this.#loading) {
                this.#fail(error);
            }
        }
    }
}

if (typeof customElements === 'object' && !customElements.get('rip-screen')) {
    customElements.define('rip-screen', RipScreen);
}
