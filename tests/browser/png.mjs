// A PNG reader for the tests: the pictures KLARVEN writes (4 or 8 bits of colour index) and
// those a browser's canvas encodes (8-bit RGB or RGBA), to RGBA bytes. Non-interlaced only.
import { inflateSync } from 'node:zlib';

function paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a);
    const pb = Math.abs(p - b);
    const pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// { width, height, rgba } of the PNG file `bytes` (a Buffer or Uint8Array).
export function readPng(bytes) {
    const buf = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (buf.readUInt32BE(0) !== 0x89504e47) {
        throw new Error('not a PNG file');
    }
    let width = 0;
    let height = 0;
    let depth = 0;
    let type = 0;
    let palette = null;
    let alpha = null;
    const data = [];
    for (let at = 8; at < buf.length;) {
        const length = buf.readUInt32BE(at);
        const name = buf.toString('latin1', at + 4, at + 8);
        const body = buf.subarray(at + 8, at + 8 + length);
        if (name === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            depth = body[8];
            type = body[9];
            if (body[12] !== 0) {
                throw new Error('interlaced PNG');
            }
        } else if (name === 'PLTE') {
            palette = body;
        } else if (name === 'tRNS') {
            alpha = body;
        } else if (name === 'IDAT') {
            data.push(body);
        }
        at += 12 + length;
    }
    const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
    const bitsPerPixel = channels * depth;
    const stride = Math.ceil((width * bitsPerPixel) / 8);
    const step = Math.max(1, bitsPerPixel >> 3);
    const raw = inflateSync(Buffer.concat(data));
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const row = rows.subarray(y * stride, (y + 1) * stride);
        const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
        for (let x = 0; x < stride; ++x) {
            const a = x >= step ? row[x - step] : 0;
            let predictor = 0;
            switch (filter) {
            case 1: predictor = a; break;
            case 2: predictor = up[x]; break;
            case 3: predictor = (a + up[x]) >> 1; break;
            case 4: predictor = paeth(a, up[x], x >= step ? up[x - step] : 0); break;
            default: break;
            }
            row[x] = (src[x] + predictor) & 0xff;
        }
    }
    const rgba = new Uint8Array(width * height * 4);
    const colours = [];
    for (let i = 0; palette && i < palette.length / 3; ++i) {
        colours.push([palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], alpha && i < alpha.length ? alpha[i] : 255]);
    }
    for (let y = 0; y < height; ++y) {
        const row = rows.subarray(y * stride, (y + 1) * stride);
        let o = 4 * y * width;
        for (let x = 0; x < width; ++x, o += 4) {
            if (type === 3) {
                const index = depth === 8 ? row[x] : (row[(x * depth) >> 3] >> (8 - depth - ((x * depth) & 7))) & ((1 << depth) - 1);
                const c = colours[index];
                rgba[o] = c[0];
                rgba[o + 1] = c[1];
                rgba[o + 2] = c[2];
                rgba[o + 3] = c[3];
            } else if ((type === 2 || type === 6) && depth === 8) {
                rgba[o] = row[x * channels];
                rgba[o + 1] = row[x * channels + 1];
                rgba[o + 2] = row[x * channels + 2];
                rgba[o + 3] = type === 6 ? row[x * 4 + 3] : 255;
            } else {
                throw new Error(`PNG colour type ${type} of depth ${depth}`);
            }
        }
    }
    return { width, height, rgba };
}
