#!/usr/bin/env node
// Converts a screen file to a PNG picture with the KLARVEN module, in Node.js:
//
//   node rip2png.mjs FILE.RIP [OUT.png] [--default]
//
// The picture is 640 x 350 with the file's 16 colours, drawn by the extended profile (as /x
// draws) unless --default is given; OUT.png is FILE with .png for its extension by default.
import { readFileSync, writeFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';

import Klarven from './klarven.mjs';

const args = process.argv.slice(2);
const extended = !args.includes('--default');
const [input, output = input?.replace(/(\.[^./\\]*)?$/, '.png')] = args.filter((a) => a !== '--default');
if (!input) {
    console.error('usage: node rip2png.mjs FILE.RIP [OUT.png] [--default]');
    process.exit(2);
}

const k = await Klarven.load();
const picture = k.render(readFileSync(input), { extended });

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
writeFileSync(output, Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('PLTE', Buffer.from(palette.flat())),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
]));
const title = picture.sauce?.title ? ` (${picture.sauce.title})` : '';
console.log(`wrote ${output}${title}`);
