// The module (klarven.mjs) in Node.js: the same pictures and listings as the native program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { readPng } from './png.mjs';
import {
    binary, corpus, corpusFiles, nativePictures, nativeTerminalListings, noCorpus, pixelHash,
    requireBuilds, site,
} from './setup.mjs';

requireBuilds();
const { default: Klarven } = await import(pathToFileURL(join(site, 'klarven.mjs')).href);

test('module: every corpus file in both profiles gives the pictures of /png and the listing of /o on a terminal', { skip: noCorpus },
    async () => {
        const k = await Klarven.load();
        const native = nativePictures();
        const terminal = [false, true].map((extended) => nativeTerminalListings(corpus, corpusFiles(), extended));
        const wrong = [];
        for (const file of corpusFiles()) {
            const bytes = readFileSync(join(corpus, file));
            for (const extended of [false, true]) {
                const profile = extended ? 'extended' : 'default';
                for (const aspect of [false, true]) {
                    const pic = k.render(bytes, { extended, aspect });
                    if (pixelHash(pic.rgba) !== native[aspect ? `${profile}Aspect` : profile][file]) {
                        wrong.push(`${file} ${profile}${aspect ? ' /aspect' : ''}: picture`);
                    }
                }
                // Its text, as the page's pane shows it, is compared in the page's test.
                const listing = k.list(bytes, { extended, name: file });
                if (!terminal[extended ? 1 : 0].get(file).startsWith(listing.terminal)) {
                    wrong.push(`${file} ${profile}: listing as a terminal receives it`);
                }
            }
        }
        assert.deepEqual(wrong, []);
    });

test('module: the picture, palette, SAUCE record and listing of a small file of our own', async () => {
    const k = await Klarven.load();
    // A bar in colour 1, whose palette entry then becomes bright red (EGA 60), a line of text,
    // and a SAUCE record.
    const sauce = Buffer.alloc(128, 0);
    sauce.fill(0x20, 7, 90);
    sauce.write('SAUCE00', 0, 'latin1');
    sauce.write('A small caf\x82 test', 7, 'latin1');   // 82h: code page 437's "é"
    sauce.write('Ren\x82', 42, 'latin1');
    sauce.write('The Group', 62, 'latin1');
    const screen = Buffer.concat([Buffer.from(`|S0101|B0A0A1414|Q001O${'00'.repeat(14)}\r\nHi!`),
        Buffer.from([0x1a]), sauce]);
    const pic = k.render(screen, { extended: true });
    assert.equal(pic.width, 640);
    assert.equal(pic.height, 350);
    assert.deepEqual(pic.sauce, { title: 'A small café test', author: 'René', group: 'The Group' });
    assert.equal(pic.pixels[20 * 640 + 20], 1);
    assert.deepEqual(pic.palette[1], [255, 85, 85]);
    assert.deepEqual([...pic.rgba.subarray((20 * 640 + 20) * 4, (20 * 640 + 20) * 4 + 4)], [255, 85, 85, 255]);

    const listing = k.list(screen, { extended: true, name: 'small.rip' });
    const lines = listing.text.split('\n');
    assert.equal(lines.length, listing.lineCount + 1);
    assert.ok(lines.some((l) => l.includes('decoding filename: SMALL.RIP')));
    assert.equal(listing.commands.length, 5);   // fill style, bar, palette (with the CR), LF, text
    assert.equal(listing.lineText(listing.commands[1]), 'COMMAND TYPE:  RIP');
    assert.equal(listing.lineText(listing.commands[1] + 1), 'Symbol : RIP_BAR');
    // The separator after the heading is red (PC colour 4), as on a terminal.
    const separator = lines.findIndex((l) => l.startsWith('====='));
    assert.equal(listing.spansOf(separator)[0].fg, 4);
    assert.equal(listing.cut, false);
    assert.equal(k.list(screen, { name: 'small.rip', limit: 10 }).cut, true);
    assert.throws(() => k.list(screen, { name: '../' }), /not a file name/);
});

test('module: a player draws a command once its bytes are in, text a character at a time', async () => {
    const k = await Klarven.load();
    const text = 'Twenty characters!!!';
    const bytes = Buffer.from(`|c0F|L00000A0A\r\n${text}`);
    const player = k.play(bytes, { bps: 1000, now: 0 });   // 10 ms a byte
    assert.equal(player.totalTime, bytes.length * 10);
    assert.equal(player.run(0), 'waiting');
    assert.equal(player.commands, 0);
    // "|c0F" is in at 40 ms, the line with the CR that ends it at 150 ms; waits under 10 ms
    // are left to add up.
    player.run(35);
    assert.equal(player.commands, 1);
    player.run(145);
    assert.equal(player.commands, 2);
    // The LF is in at 160 ms, and the text run after it starts: half of it is in at 270 ms.
    player.run(170 + 100);
    const half = player.lineTime;
    assert.ok(half > 170 && half < 290, `line time ${half}`);
    assert.equal(player.commands, 3);   // the LF done, the text run under way
    assert.equal(player.run(bytes.length * 10), 'done');
    assert.equal(player.commands, 4);
    // A new start ends the player: it reports itself done and draws nothing.
    const other = k.play(bytes, { bps: 0 });
    assert.equal(player.run(1e9), 'done');
    assert.equal(other.run(0, Infinity), 'done');
});

test('module: icons put beside the screen are loaded, whatever their case', async () => {
    const k = await Klarven.load();
    // An icon file as RIP_LOAD_ICON reads it: an image block of 8 x 2 pixels, all colour 15.
    const icon = Buffer.from([7, 0, 1, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0]);
    k.addIcon('Star.Icn', icon);
    const pic = k.render(Buffer.from('|1I0A0A00000STAR.ICN'), {});
    assert.equal(pic.pixels[10 * 640 + 10], 15);
    assert.equal(pic.pixels[11 * 640 + 17], 15);
    k.clearIcons();
    assert.equal(k.render(Buffer.from('|1I0A0A00000STAR.ICN'), {}).pixels[10 * 640 + 10], 0);
});

test('module: rip2png.mjs converts a file as /png /x does', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'klarven-rip2png-'));
    try {
        const screen = join(dir, 'SHAPES.RIP');
        writeFileSync(screen, '|c0E|C3G3G1A|S0104|P0310101A1A2A10|o1B1B0A0F|Y03000300|@0A0AHello\r\n');
        execFileSync('node', [join(site, 'rip2png.mjs'), screen, join(dir, 'web.png')], { stdio: 'ignore' });
        execFileSync(binary, [screen, '/png', '/x', '/out', join(dir, 'native')], { stdio: 'ignore' });
        const web = readPng(readFileSync(join(dir, 'web.png')));
        const native = readPng(readFileSync(join(dir, 'native', 'SHAPES.png')));
        assert.equal(pixelHash(web.rgba), pixelHash(native.rgba));
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
});

test('module: rip2png.mjs refuses what it cannot do in one line, without a stack trace', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'klarven-rip2png-'));
    try {
        mkdirSync(join(dir, 'folder'));
        writeFileSync(join(dir, 'A.RIP'), '|c0E|L00000A0A\r\n');
        writeFileSync(join(dir, 'shot.png'), '|c0E|L00000A0A\r\n');   // a screen file named .png
        const usage = /^usage: node rip2png\.mjs FILE\.RIP \[OUT\.png\] \[--default\]$/;
        for (const [args, code, line] of [
            [[], 2, usage],
            [['A.RIP', 'B.png', 'C.png'], 2, usage],
            [['--bogus', 'A.RIP'], 2, /^rip2png: unknown option '--bogus'; usage: /],
            [['nosuch.rip'], 1, /^rip2png: cannot read 'nosuch\.rip': No such file or directory$/],
            [['folder'], 1, /^rip2png: cannot read 'folder': Is a directory$/],
            [['A.RIP', 'none/A.png'], 1, /^rip2png: cannot write 'none\/A\.png': No such file or directory$/],
            [['shot.png'], 1, /^rip2png: will not write 'shot\.png' over the screen file it is drawn from/],
        ]) {
            const run = spawnSync('node', [join(site, 'rip2png.mjs'), ...args], { cwd: dir, encoding: 'utf8' });
            const what = `rip2png.mjs ${args.join(' ')}: ${run.stderr}`;
            assert.equal(run.status, code, what);
            assert.equal(run.stdout, '', what);
            assert.match(run.stderr, /^[^\n]*\n$/, what);
            assert.match(run.stderr.trimEnd(), line, what);
        }
        assert.equal(readFileSync(join(dir, 'shot.png'), 'latin1'), '|c0E|L00000A0A\r\n');
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
});
