// What the tests of the browser module share: where the builds and the corpus are, the native
// program's pictures and listings to compare with, and a hash of pixels that the page and Node
// compute alike.
//
// KLARVEN_WEB_SITE names the built site (default build-web/site, made by tools/web),
// KLARVEN_BINARY the native program (default build/klarven), KLARVEN_CORPUS the corpus.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { readPng } from './png.mjs';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const site = resolve(process.env.KLARVEN_WEB_SITE || join(root, 'build-web/site'));
export const binary = resolve(process.env.KLARVEN_BINARY || join(root, 'build/klarven'));

// The corpus folder, or null; `noCorpus` is the one line a skipped test gives.
const corpusSetting = process.env.KLARVEN_CORPUS;
const corpusPath = resolve(corpusSetting || join(root, '../shared/corpus'));
export const corpus = existsSync(corpusPath) ? corpusPath : null;
export const noCorpus = corpus ? false : corpusSetting
    ? `no corpus: KLARVEN_CORPUS=${corpusSetting} is not a folder`
    : 'no corpus: set KLARVEN_CORPUS to a folder of real screen files (default ../shared/corpus)';

export function corpusFiles() {
    return corpus ? readdirSync(corpus).filter((f) => /\.rip$/i.test(f)).sort() : [];
}

export function requireBuilds() {
    for (const [what, path] of [['the browser build (tools/web)', join(site, 'klarven.mjs')], ['the native program', binary]]) {
        if (!existsSync(path)) {
            throw new Error(`${what} is missing: ${path}`);
        }
    }
}

// A hash of RGBA bytes: FNV-1a over 32-bit words, in hex. The page runs the same function.
export function pixelHash(bytes) {
    const words = new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength >> 2);
    let h = 0x811c9dc5;
    for (let i = 0; i < words.length; ++i) {
        h = Math.imul(h ^ words[i], 0x01000193) >>> 0;
    }
    return `${h.toString(16)}:${bytes.byteLength}`;
}

// The pictures the native program's /png writes for every corpus file, as hashes of their
// pixels by file name: { default, extended, defaultAspect, extendedAspect }.
let pictures = null;
export function nativePictures() {
    if (!pictures) {
        pictures = {};
        const work = mkdtempSync(join(tmpdir(), 'klarven-native-'));
        try {
            for (const [key, options] of [['default', []], ['extended', ['/x']], ['defaultAspect', ['/aspect']],
                ['extendedAspect', ['/x', '/aspect']]]) {
                const out = join(work, key);
                execFileSync(binary, [join(corpus, '*.RIP'), '/png', '/out', out, ...options], { stdio: 'ignore' });
                pictures[key] = {};
                for (const file of corpusFiles()) {
                    const png = readPng(readFileSync(join(out, file.replace(/\.[^.]*$/, '.png'))));
                    pictures[key][file] = pixelHash(png.rgba);
                }
            }
        } finally {
            rmSync(work, { recursive: true, force: true });
        }
    }
    return pictures;
}

// The listing /o prints for `file` of `folder` into a pipe, up to its end-of-file prompt.
export function nativeListing(folder, file, extended) {
    const out = execFileSync(binary, [file, '/o', ...(extended ? ['/x'] : [])],
        { cwd: folder, stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 1 << 28 }).toString('utf8');
    return out.slice(0, out.lastIndexOf('PRESS <ESC> TO EXIT...'));
}

// The listings /o prints for `files` of `folder` on a terminal, up to each one's end-of-file
// prompt: a map by file name. `script` gives the runs a terminal, one for all of them.
export function nativeTerminalListings(folder, files, extended) {
    const quote = (text) => `'${text.replace(/'/g, "'\\''")}'`;
    const marker = '@@@ end of listing @@@';
    const command = files.map((f) => `${quote(binary)} ${quote(f)} /o ${extended ? '/x' : ''} </dev/null; ` +
        `echo; echo ${quote(marker)}`).join('; ');
    const out = execFileSync('script', ['-qec', command, '/dev/null'], { cwd: folder, stdio: ['ignore', 'pipe', 'ignore'],
        maxBuffer: 1 << 28 }).toString('utf8').replace(/\r\n/g, '\n');
    const listings = new Map();
    out.split(`${marker}\n`).slice(0, files.length).forEach((text, i) => {
        listings.set(files[i], text.slice(0, text.lastIndexOf('PRESS <ESC> TO EXIT...')));
    });
    return listings;
}
