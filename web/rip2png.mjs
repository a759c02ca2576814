#!/usr/bin/env node
// Converts a screen file to a PNG picture with the KLARVEN module, in Node.js:
//
//   node rip2png.mjs FILE.RIP [OUT.png] [--default]
//
// The picture is 640 x 350 with the file's 16 colours, drawn by the extended profile (as /x
// draws) unless --default is given; OUT.png is FILE with .png for its extension by default.
import { readFileSync, statSync, writeFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';

const kUsage = 'usage: node rip2png.mjs FILE.RIP [OUT.png] [--default]';

// Ends the run with one line on the standard error: no stack trace for what the user can mend.
function fail(text, code = 1) {
    console.error(text);
    process.exit(code);
}

// What went wrong with a file, as the C library words it ("No such file or directory").
function reason(error) {
    if (error.code === 'EISDIR') {
        return 'Is a directory';
    }
    const text = String(error.message).replace(/^E[A-Z]+: /, '').replace(/, \w+ '.*'$|, \w+$/, '');
    return text.charAt(0).toUpperCase() + text.slice(1);
}

const args = process.argv.slice(2);
if (args.includes('--help') || args.includes('-h')) {
    console.log(kUsage);
    process.exit(0);
}
const unknown = args.find((a) => a.startsWith('-') && a !== '--default');
if (unknown !== undefined) {
    fail(`rip2png: unknown option '${unknown}'; ${kUsage}`, 2);
}
const names = args.filter((a) => a !== '--default');
if (names.length < 1 || names.length > 2) {
    fail(kUsage, 2);
}
const extended = !args.includes('--default');
const [input, output = input.replace(/(\.[^./\\]*)?$/, '.png')] = names;

let bytes;
try {
    bytes = readFileSync(input);
} catch (error) {
    fail(`rip2png: cannot read '${input}': ${reason(error)}`);
}
// A screen file named X.png would otherwise be replaced by its own picture.
function sameFile(a, b) {
    try {
        const [x, y] = [statSync(a), statSync(b)];
        return x.dev === y.dev && x.ino === y.ino;
    } catch {
        return false;   // OUT.png is not there yet
    }
}
if (sameFile(input, output)) {
    fail(`rip2png: will not write '${output}' over the screen file it is drawn from: name another OUT.png`);
}

// The module beside this file: klarven.mjs and its code, klarven.wasm.
let k;
try {
    const { default: Klarven } = await import('./klarven.mjs');
    k = await Klarven.load();
} catch (error) {
    fail(`rip2png: cannot load the KLARVEN module beside rip2png.mjs (klarven.mjs, klarven.wasm): ${error.message}`);
}
let picture;
try {
    picture = k.render(bytes, { extended });
} catch (error) {
    fail(`rip2png: cannot draw '${input}': ${error.message}`);
}

// A PNG of 8-bit colour indexes: each row a filter byte (0) and its pixels.
const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    return c >>> 0;
});
function chunk(type, data) {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    let crc = 0xffffffff;
    for (const byte of body) {
        crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
    }
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE((crc ^ 0xffffffff) >>> 0, body.length + 4);
    return out;
}
const { width, height, pixels, palette } = picture;
const header = Buffer.alloc(13);
header.writeUInt32BE(width, 0);
header.writeUInt32BE(height, 4);
header[8] = 8;   // bits per index
header[9] = 3;   // colour type: indexed
const rows = Buffer.alloc((width + 1) * height);
for (let y = 0; y < height; ++y) {
    rows.set(pixels.subarray(y * width, (y + 1) * width), y * (width + 1) + 1);
}
const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('PLTE', Buffer.from(palette.flat())),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
]);
try {
    writeFileSync(output, png);
} catch (error) {
    fail(`rip2png: cannot write '${output}': ${reason(error)}`);
}
const title = picture.sauce?.title ? ` (${picture.sauce.title})` : '';
console.log(`wrote ${output}${title}`);
