// The page (index.html) and the <rip-screen> element in Chromium: the same pictures and listing
// as the native program, playback at the line's speed, keys, saving, and files that are damaged
// or huge.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { describeProblems, newPage, serve } from './harness.mjs';
import { readPng } from './png.mjs';
import {
    binary, corpus, corpusFiles, nativeListing, nativePictures, noCorpus, pixelHash, requireBuilds, root, site,
} from './setup.mjs';

requireBuilds();
const pageUrl = pathToFileURL(join(site, 'index.html')).href;
const example = join(root, 'examples/demo.rip');
const screenshots = join(site, '..', 'screenshots');

// The hash of setup.mjs, in the page: of a canvas's pixels, read from a copy so that the
// canvas itself is never read back.
const kCanvasHash = `(canvas) => {
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext('2d', { willReadFrequently: true });
    context.drawImage(canvas, 0, 0);
    const bytes = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const words = new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength >> 2);
    let h = 0x811c9dc5;
    for (let i = 0; i < words.length; ++i) {
        h = Math.imul(h ^ words[i], 0x01000193) >>> 0;
    }
    return h.toString(16) + ':' + bytes.byteLength;
}`;

// Waits in the page until the file shown is drawn and listed.
const kDrawnAndListed = () => document.getElementById('screen').dataset.state === 'done' && klarvenPage.listing?.complete;

// The native /png picture of one file, as a hash of its pixels.
function nativePicture(file, ...options) {
    const dir = mkdtempSync(join(tmpdir(), 'klarven-native-'));
    try {
        execFileSync(binary, [file, '/png', '/out', dir, ...options], { stdio: 'ignore' });
        const name = file.split('/').pop().replace(/\.[^.]*$/, '.png');
        return pixelHash(readPng(readFileSync(join(dir, name))).rgba);
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
}

function assertQuiet(page) {
    assert.deepEqual(page.problems, [], describeProblems(page));
}

test('page: every corpus file in both profiles shows the pictures of /png and the listing of /o', { skip: noCorpus },
    async () => {
        const native = nativePictures();
        const files = corpusFiles();
        const page = await newPage({ viewport: { width: 1600, height: 900 } });
        try {
            await page.goto(`${pageUrl}?speed=instant&x=0`);
            await page.waitForFunction(kDrawnAndListed);
            await page.setInputFiles('#open', files.map((f) => join(corpus, f)));
            await page.waitForFunction((n) => klarvenPage.files.length === n, files.length + 1);
            assert.deepEqual(await page.evaluate(() => klarvenPage.files.slice(1)), files);
            const wrong = [];
            for (const extended of [false, true]) {
                if (extended) {
                    await page.click('#extended');
                }
                const profile = extended ? 'extended' : 'default';
                for (let i = 0; i < files.length; ++i) {
                    await page.evaluate((index) => klarvenPage.open(index), i + 1);
                    await page.waitForFunction(kDrawnAndListed);
                    const got = await page.evaluate(`(() => {
                        const hash = ${kCanvasHash};
                        return { shown: hash(document.getElementById('canvas')), saved: hash(klarvenPage.exportCanvas()),
                            text: klarvenPage.listing.text };
                    })()`);
                    const file = files[i];
                    if (got.shown !== native[`${profile}Aspect`][file]) {
                        wrong.push(`${file} ${profile}: the picture shown (/png /aspect)`);
                    }
                    if (got.saved !== native[profile][file]) {
                        wrong.push(`${file} ${profile}: the picture saved (/png)`);
                    }
                    if (got.text !== nativeListing(corpus, file, extended)) {
                        wrong.push(`${file} ${profile}: the listing`);
                    }
                }
            }
            assert.deepEqual(wrong, []);
            assertQuiet(page);
        } finally {
            await page.closeAll();
        }
    });

test('page from file://: the example, the keys, the remembered profile, and a screenshot', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'klarven-page-'));
    const page = await newPage({ viewport: { width: 1400, height: 860 } });
    try {
        await page.goto(`${pageUrl}?speed=instant`);
        await page.waitForFunction(kDrawnAndListed);
        const hash = await page.evaluate(`(${kCanvasHash})(document.getElementById('canvas'))`);
        assert.equal(hash, nativePicture(example, '/x', '/aspect'));
        assert.match(await page.textContent('#listing-lines'), /decoding filename: DEMO\.RIP/);
        assert.match(await page.textContent('#status'), /demo\.rip: 1,617 bytes/);
        // The listing's sixteen text colours are sixteen colours: none of their rules was lost.
        const colours = await page.evaluate(() => Array.from({ length: 16 }, (_, i) => {
            const span = document.createElement('span');
            span.className = `f${i}`;
            document.getElementById('listing-lines').append(span);
            const colour = getComputedStyle(span).color;
            span.remove();
            return colour;
        }));
        assert.equal(new Set(colours).size, 16, colours.join(' '));

        // Two more files; keys go from one to the next and back.
        writeFileSync(join(dir, 'B.RIP'), '|c0E|C1E1E0A\r\n');
        writeFileSync(join(dir, 'A.RIP'), '|c0C|R0A0A1E1E\r\n');
        await page.setInputFiles('#open', [join(dir, 'B.RIP'), join(dir, 'A.RIP')]);
        await page.waitForFunction(() => klarvenPage.files.length === 3);
        assert.deepEqual(await page.evaluate(() => klarvenPage.files), ['demo.rip', 'A.RIP', 'B.RIP']);
        assert.equal(await page.evaluate(() => klarvenPage.current), 1);
        const current = () => page.evaluate(() => klarvenPage.current);
        await page.keyboard.press('Space');
        assert.equal(await current(), 2);
        await page.keyboard.press('ArrowUp');
        await page.keyboard.press('ArrowUp');
        assert.equal(await current(), 0);
        await page.click('#file-list li:nth-child(3)');
        assert.equal(await current(), 2);
        await page.keyboard.press('?');
        assert.equal(await page.isVisible('#help'), true);
        await page.keyboard.press('Escape');
        assert.equal(await page.isVisible('#help'), false);

        // The profile switch is remembered; the address can still choose for one visit.
        await page.click('#extended');
        await page.reload();
        assert.equal(await page.isChecked('#extended'), false);
        await page.goto(`${pageUrl}?speed=instant&x=1`);
        assert.equal(await page.isChecked('#extended'), true);

        // What a person sees: a corpus file (or the example) drawn, its listing beside it.
        if (corpus) {
            await page.setInputFiles('#open', join(corpus, 'CITY.RIP'));
            await page.waitForFunction(() => klarvenPage.files.includes('CITY.RIP'));
        }
        await page.waitForFunction(kDrawnAndListed);
        mkdirSync(screenshots, { recursive: true });
        await page.screenshot({ path: join(screenshots, 'page.png') });
        assertQuiet(page);
    } finally {
        await page.closeAll();
        rmSync(dir, { recursive: true, force: true });
    }
});

// The vertical lines of a picture of 1-pixel lines every 7 columns (see the phone test) that
// cannot be seen in `png`, a picture of it shown `png.width` pixels wide: none lit within a
// pixel of where it falls.
function linesMissing(png, sharp) {
    const missing = [];
    const row = Math.floor(png.height / 2);
    for (let x = 3; x < 640; x += 7) {
        const at = Math.floor(((x + 0.5) * png.width) / 640);
        let brightest = 0;
        for (let c = Math.max(0, at - 1); c <= Math.min(png.width - 1, at + 1); ++c) {
            brightest = Math.max(brightest, png.rgba[(row * png.width + c) * 4]);
        }
        if (brightest < (sharp ? 255 : 16)) {
            missing.push(`x ${x}: ${brightest}`);
        }
    }
    return missing;
}

test('page and <rip-screen> on a phone: a picture shown smaller than it is keeps its thin lines', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'klarven-phone-'));
    const at = (x) => x.toString(36).toUpperCase().padStart(2, '0');
    let lines = '|c0F';
    for (let x = 3; x < 640; x += 7) {
        lines += `|L${at(x)}00${at(x)}9Q`;
    }
    writeFileSync(join(dir, 'LINES.RIP'), `${lines}\r\n`);
    const server = await serve(dir, site);
    try {
        // 370 CSS pixels for the picture's 640: on a screen of 1 device pixel per CSS pixel it
        // is scaled smoothly; on one of 3 there are pixels enough and it stays sharp.
        for (const density of [1, 3]) {
            const page = await newPage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: density });
            try {
                await page.goto(`${server.url}index.html?file=LINES.RIP&speed=instant`);
                await page.waitForSelector('#screen[data-state=done]');
                const shown = readPng(await page.locator('#canvas').screenshot());
                assert.deepEqual(linesMissing(shown, density > 1), [], `the page at ${density}x: ${shown.width} px wide`);
                await page.evaluate(() => {
                    const element = document.createElement('rip-screen');
                    element.style.width = '300px';
                    element.setAttribute('src', 'LINES.RIP');
                    document.body.prepend(element);
                    return element.ready.then(() => true);
                });
                const element = readPng(await page.locator('rip-screen').screenshot());
                assert.deepEqual(linesMissing(element, density > 1), [], `<rip-screen> at ${density}x: ${element.width} px wide`);
                // The window made wide: the picture at 640 x 480 again, every pixel as /png's.
                await page.setViewportSize({ width: 1400, height: 860 });
                await page.waitForFunction(() => document.getElementById('canvas').width === 640);
                assert.equal(await page.evaluate(`(${kCanvasHash})(document.getElementById('canvas'))`),
                    nativePicture(join(dir, 'LINES.RIP'), '/x', '/aspect'));
                assertQuiet(page);
            } finally {
                await page.closeAll();
            }
        }
    } finally {
        await server.close();
        rmSync(dir, { recursive: true, force: true });
    }
});

test('page: the status line gives the line time in seconds, minutes or hours as the file needs', async () => {
    const page = await newPage();
    try {
        await page.goto(`${pageUrl}?speed=1200`);
        await page.waitForFunction(() => klarvenPage.files.length === 1);
        // At 1200 bps a byte takes 1/120 s.
        const rows = [[1500, '12.5 s'], [7199, '59.9 s'], [60000, '8 min 20 s'], [4000000, '9 h 15 min']];
        await page.setInputFiles('#open', rows.map(([size], i) => ({
            name: `${'ABCD'[i]}.RIP`, mimeType: 'application/octet-stream', buffer: Buffer.alloc(size, 0x20),
        })));
        await page.waitForFunction((n) => klarvenPage.files.length === n, rows.length + 1);
        for (const [i, [size, total]] of rows.entries()) {
            await page.evaluate((index) => klarvenPage.open(index), i + 1);
            const line = await page.textContent('#status');
            const name = `${'ABCD'[i]}.RIP: ${size.toLocaleString('en')} bytes`;
            assert.match(line, new RegExp(`^${name.replace('.', '\\.')} · \\d+\\.\\d s of ${total} at 1200 bps`), line);
        }
        assertQuiet(page);
    } finally {
        await page.closeAll();
    }
});

test('page: playback ends after the line time of the speed chosen; P holds it, S steps', async () => {
    // 1,200 bytes of lines and text of our own: 1.25 s at 9600 bps.
    const dir = mkdtempSync(join(tmpdir(), 'klarven-play-'));
    const lines = [];
    for (let i = 0; lines.join('').length < 1200 - 20; ++i) {
        lines.push(`|c0${(i % 15 + 1).toString(16).toUpperCase()}|L00${String(i % 36).padStart(2, '0')}HZ1F\r\n`);
    }
    const screen = `${lines.join('')}A line of text.`.padEnd(1200, '.');
    writeFileSync(join(dir, 'PLAY.RIP'), screen);
    const server = await serve(dir, site);
    const page = await newPage();
    try {
        await page.goto(`${server.url}index.html?file=PLAY.RIP&speed=9600`);
        await page.waitForFunction(() => klarvenPage.view?.player.commands > 0);
        // Every frame of the drawing, the listing shows the whole entry of the command drawn.
        const hidden = page.evaluate(() => new Promise((done) => {
            const box = document.getElementById('listing').getBoundingClientRect();
            const cut = [];
            const look = () => {
                const current = [...document.querySelectorAll('#listing-lines .current')];
                if (current.some((line) => line.getBoundingClientRect().top < box.top - 0.5 ||
                    line.getBoundingClientRect().bottom > box.bottom + 0.5)) {
                    cut.push(`${klarvenPage.view.player.commands}: ${current[0].textContent}`);
                }
                if (document.getElementById('screen').dataset.state === 'drawing') {
                    requestAnimationFrame(look);
                } else {
                    done(cut);
                }
            };
            requestAnimationFrame(look);
        }));
        const total = await page.evaluate(() => klarvenPage.view.player.totalTime);
        assert.equal(total, 1200 * 10 / 9600 * 1000);
        // Half way through, about half of it is drawn.
        await page.waitForTimeout(total / 2 - 50);
        const half = await page.evaluate(() => klarvenPage.view.player.lineTime / klarvenPage.view.player.totalTime);
        assert.ok(half > 0.25 && half < 0.75, `drawn after half the time: ${half}`);
        await page.waitForSelector('#screen[data-state=done]');
        const took = await page.evaluate(() => klarvenPage.view.finished - klarvenPage.view.started);
        assert.ok(took >= total - 20 && took <= total + 250, `played ${took} ms for a line time of ${total} ms`);
        assert.deepEqual(await hidden, []);

        // Again: P holds the drawing, S draws one command more, P goes on.
        await page.click('#restart');
        await page.waitForTimeout(300);
        await page.keyboard.press('p');
        const held = await page.evaluate(() => klarvenPage.view.player.commands);
        await page.waitForTimeout(300);
        assert.equal(await page.evaluate(() => klarvenPage.view.player.commands), held);
        assert.equal(await page.getAttribute('#screen', 'data-state'), 'paused');
        await page.keyboard.press('s');
        assert.equal(await page.evaluate(() => klarvenPage.view.player.commands), held + 1);
        await page.keyboard.press('p');
        await page.waitForSelector('#screen[data-state=done]');
        assertQuiet(page);
    } finally {
        await page.closeAll();
        await server.close();
        rmSync(dir, { recursive: true, force: true });
    }
});

test('page: damaged and huge files show what can be drawn, the page never stalls', async () => {
    const page = await newPage();
    try {
        await page.goto(`${pageUrl}?speed=instant`);
        await page.waitForSelector('#screen[data-state=done]');
        // Dropped on the page: an empty file, bytes of no sense with a damaged icon they ask
        // for, and 80,000,000 bytes of drawing, more than the page reads of a file.
        await page.evaluate(() => {
            let seed = 1;
            const noise = new Uint8Array(64 * 1024).map(() => {
                seed = (seed * 1103515245 + 12345) >>> 0;
                return seed >>> 24;
            });
            const chunk = new TextEncoder().encode(`|1IA0A000000NOISE.ICN|c0E|P0810101A1A2A102010301A|o1B1B0A0F|S0104|F2020${'0E'}\r\n`);
            const block = new Uint8Array(1000 * chunk.length);
            for (let at = 0; at < block.length; at += chunk.length) {
                block.set(chunk, at);
            }
            const huge = Array(Math.floor(80e6 / block.length)).fill(block);
            huge.push(new Uint8Array(80e6 % block.length).fill(0x20));
            const files = [new File([], 'EMPTY.RIP'), new File([noise], 'NOISE.RIP'),
                new File([noise.subarray(0, 300)], 'NOISE.ICN'), new File(huge, 'HUGE.RIP')];
            const data = new DataTransfer();
            files.forEach((f) => data.items.add(f));
            document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
        });
        await page.waitForFunction(() => klarvenPage.files.length === 4);
        assert.deepEqual(await page.evaluate(() => klarvenPage.files), ['demo.rip', 'EMPTY.RIP', 'HUGE.RIP', 'NOISE.RIP']);
        for (const name of ['EMPTY.RIP', 'NOISE.RIP']) {
            await page.evaluate((n) => klarvenPage.open(klarvenPage.files.indexOf(n)), name);
            await page.waitForFunction(kDrawnAndListed);
        }
        // The huge file draws a piece a frame: the page answers and its frames go on.
        await page.evaluate(() => klarvenPage.open(klarvenPage.files.indexOf('HUGE.RIP')));
        const frames = await page.evaluate(() => new Promise((done) => {
            let count = 0;
            const start = performance.now();
            const tick = () => (performance.now() - start < 500 ? (++count, requestAnimationFrame(tick)) : done(count));
            requestAnimationFrame(tick);
        }));
        assert.ok(frames >= 10, `${frames} frames in 500 ms while drawing`);
        for (let i = 0; i < 5; ++i) {
            const asked = Date.now();
            await page.evaluate(() => 0);
            assert.ok(Date.now() - asked < 250, 'the page answers while a huge file draws');
        }
        assert.equal(await page.getAttribute('#screen', 'data-state'), 'drawing');
        assert.match(await page.textContent('#status'), /^HUGE\.RIP: 80,000,000 bytes · only its first 64 MB drawn/);
        await page.keyboard.press('Escape');
        assert.equal(await page.getAttribute('#screen', 'data-state'), 'stopped');
        assertQuiet(page);
    } finally {
        await page.closeAll();
    }
});

test('page: Save PNG downloads the picture /png writes, and is off while there is none', async () => {
    const page = await newPage({ acceptDownloads: true });
    const server = await serve(site);
    try {
        // The file named in the address is not there: no picture, nothing to save or play.
        await page.goto(`${server.url}index.html?file=MISSING.RIP`);
        await page.waitForFunction(() => /Cannot open MISSING\.RIP: 404/.test(document.getElementById('status').textContent));
        for (const id of ['save', 'play', 'step', 'restart']) {
            assert.equal(await page.isDisabled(`#${id}`), true, id);
        }
        assert.deepEqual(page.problems.map((p) => p.text), ['Failed to load resource: the server responded with a status of 404 (Not Found)']);
        page.problems.length = 0;

        await page.goto(`${pageUrl}?speed=2400`);
        // Saved while still drawing: the picture saved is the finished one.
        const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
        assert.equal(download.suggestedFilename(), 'demo.png');
        const png = readPng(readFileSync(await download.path()));
        assert.equal(pixelHash(png.rgba), nativePicture(example, '/x'));
        assertQuiet(page);
    } finally {
        await page.closeAll();
        await server.close();
    }
});

test('<rip-screen>: the example at a line speed, and a file at once by the default profile', async () => {
    const server = await serve(site);
    const page = await newPage();
    try {
        await page.goto(`${server.url}element.html`);
        const done = await page.evaluate(() => new Promise((resolve, reject) => {
            const element = document.getElementById('example');
            element.ready.then((view) => resolve(view.finished - view.started), reject);
        }));
        assert.ok(done > 1000, `the example at 9600 bps took ${done} ms`);
        const hash = (selector) => page.evaluate(`(${kCanvasHash})(document.querySelector('${selector}').canvas)`);
        assert.equal(await hash('#example'), nativePicture(example, '/x', '/aspect'));

        await page.evaluate(() => {
            const element = document.createElement('rip-screen');
            element.id = 'plain';
            element.setAttribute('profile', 'default');
            element.setAttribute('src', 'demo.rip');
            document.body.append(element);
            return element.ready.then(() => true);
        });
        assert.equal(await hash('#plain'), nativePicture(example, '/aspect'));

        const error = await page.evaluate(() => new Promise((resolve) => {
            const element = document.createElement('rip-screen');
            element.addEventListener('rip-error', (event) => resolve(event.detail.error.message));
            element.setAttribute('src', 'missing.rip');
            document.body.append(element);
        }));
        assert.match(error, /missing\.rip: 404/);
        assert.equal(await page.evaluate(() => document.body.lastElementChild.message.textContent), error);
        // The failed fetch itself is the one line the browser logs.
        assert.deepEqual(page.problems.map((p) => p.text), ['Failed to load resource: the server responded with a status of 404 (Not Found)']);
    } finally {
        await page.closeAll();
        await server.close();
    }
});

test('<rip-screen> from file://: says in its box that it needs a web server, the console quiet', async () => {
    const page = await newPage();
    try {
        await page.goto(pathToFileURL(join(site, 'element.html')).href);
        const error = await page.evaluate(() => document.getElementById('example').ready.then(() => 'drawn', (e) => e.message));
        assert.match(error, /^demo\.rip: browsers do not let a page read files from the disk \(file:\/\/\); open the page from a web server/);
        assert.equal(await page.locator('#example [part=message]').textContent(), error);
        assert.equal(await page.locator('#example [part=message]').isVisible(), true);
        assertQuiet(page);
    } finally {
        await page.closeAll();
    }
});
