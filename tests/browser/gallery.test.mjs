// The web gallery that `klarven ... /html` writes, opened in the browser: from file:// and from a
// static server every link resolves and every image loads, the console stays quiet, the pages
// are valid HTML, a hostile SAUCE title is text, and a phone-sized screen needs no sideways
// scrolling. Screenshots of an index and of a picture page are kept for a look, in
// build/gallery-screenshots/ (KLARVEN_SCREENSHOTS names another folder); the folder is printed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { HtmlValidate } from 'html-validate';

import { describeProblems, newPage, serve } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const klarven = process.env.KLARVEN_BINARY || join(here, '..', '..', 'build', 'klarven');

// A small screen of our own: a line, a bar and a circle in colour `c` (a hex digit), some text.
function screen(c, words) {
    return `!|c0${c}|L0A0B1C1D|S010${c}|B1E1E3K3K|C2A2A0K\r\n${words}\r\n`;
}

// A SAUCE record of these fields after the screen.
function withSauce(bytes, { title = '', author = '', group = '', date = '' }) {
    const record = Buffer.alloc(128, ' ');
    record.write('SAUCE00', 0, 'latin1');
    record.write(title, 7, 'latin1');
    record.write(author, 42, 'latin1');
    record.write(group, 62, 'latin1');
    record.write(date, 82, 'latin1');
    record[104] = 0;
    return Buffer.concat([Buffer.from(bytes, 'latin1'), Buffer.from([0x1a]), record]);
}

function crc32(bytes) {
    let crc = ~0;
    for (const b of bytes) {
        crc ^= b;
        for (let k = 0; k < 8; k++) {
            crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
        }
    }
    return ~crc >>> 0;
}

// A ZIP file of stored members: [[name, bytes]...].
function zip(members) {
    const parts = [];
    const directory = [];
    let offset = 0;
    for (const [name, data] of members) {
        const body = Buffer.from(data, 'latin1');
        const fileName = Buffer.from(name, 'utf8');
        const common = Buffer.alloc(26);
        common.writeUInt16LE(20, 0);
        common.writeUInt16LE(0x21, 8);   // 1980-01-01
        common.writeUInt32LE(crc32(body), 10);
        common.writeUInt32LE(body.length, 14);
        common.writeUInt32LE(body.length, 18);
        common.writeUInt16LE(fileName.length, 22);
        const local = Buffer.concat([Buffer.from([0x50, 0x4b, 3, 4]), common, fileName, body]);
        const entry = Buffer.alloc(46);
        entry.writeUInt32LE(0x02014b50, 0);
        entry.writeUInt16LE(20, 4);
        common.copy(entry, 6);
        entry.writeUInt32LE(offset, 42);
        directory.push(Buffer.concat([entry, fileName]));
        parts.push(local);
        offset += local.length;
    }
    const dir = Buffer.concat(directory);
    const end = Buffer.alloc(22);
    end.writeUInt32LE(0x06054b50, 0);
    end.writeUInt16LE(members.length, 8);
    end.writeUInt16LE(members.length, 10);
    end.writeUInt32LE(dir.length, 12);
    end.writeUInt32LE(offset, 16);
    return Buffer.concat([...parts, dir, end]);
}

function put(path, bytes) {
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, bytes);
}

function htmlFiles(dir) {
    const out = [];
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
        const path = join(dir, entry.name);
        if (entry.isDirectory()) {
            out.push(...htmlFiles(path));
        } else if (entry.name.endsWith('.html')) {
            out.push(path);
        }
    }
    return out.sort();
}

// Every page of the gallery reached by its links from the index at `start` (a URL), with what
// each page links to and shows.
async function crawl(page, start) {
    const seen = new Map();
    const queue = [start];
    while (queue.length > 0) {
        const url = queue.shift();
        if (seen.has(url)) {
            continue;
        }
        const response = await page.goto(url);
        assert.ok(!response || response.ok(), `${url} answers ${response && response.status()}`);
        const found = await page.evaluate(() => ({
            links: [...document.querySelectorAll('a[href]')].map((a) => a.href),
            images: [...document.querySelectorAll('img')].map((i) => i.src),
            scripts: document.querySelectorAll('script').length,
        }));
        // Every image loads and decodes, lazy ones included.
        for (const src of found.images) {
            const width = await page.evaluate(async (s) => {
                const img = new Image();
                img.src = s;
                await img.decode();
                return img.naturalWidth;
            }, src);
            assert.ok(width > 0, `${src} on ${url} shows nothing`);
        }
        seen.set(url, found);
        for (const link of found.links) {
            const target = link.split('#')[0];
            if (!seen.has(target)) {
                queue.push(target);
            }
        }
    }
    return seen;
}

test('gallery: every link and image works, text from files is text, HTML is valid', async (t) => {
    if (!existsSync(klarven)) {
        t.skip(`no program at ${klarven}: build it first (or set KLARVEN_BINARY)`);
        return;
    }
    const dir = mkdtempSync(join(tmpdir(), 'klarven-gallery-'));
    const shots = process.env.KLARVEN_SCREENSHOTS || join(dirname(klarven), 'gallery-screenshots');
    mkdirSync(shots, { recursive: true });
    const dialogs = [];
    const page = await newPage({ viewport: { width: 1280, height: 900 } });
    page.on('dialog', (d) => {
        dialogs.push(d.message());
        d.dismiss();
    });
    let server = null;
    try {
        const hostile = '<script>alert(1)</script>';
        put(join(dir, 'art', 'first.rip'),
            withSauce(screen('E', 'first'), { title: hostile, author: 'A & "B"', group: 'Group', date: '19940704' }));
        put(join(dir, 'art', 'second.rip'), screen('9', 'second'));
        put(join(dir, 'art', 'odd <name> & "q".rip'), screen('C', 'odd'));
        put(join(dir, 'art', 'sub', 'third.rip'), screen('A', 'third'));
        put(join(dir, 'art', 'pack.zip'), zip([['x/fourth.rip', screen('B', 'fourth')], ['x/fifth.rip', screen('D', 'fifth')]]));
        execFileSync(klarven, ['art/**/*.*', '/png', '/gif', '/html', '/out', 'site', '/x'], { cwd: dir, stdio: 'pipe' });
        const site = join(dir, 'site');

        // Valid HTML, every page.
        const validator = new HtmlValidate({ extends: ['html-validate:recommended'] });
        for (const file of htmlFiles(site)) {
            const report = await validator.validateFile(file);
            const errors = report.results.flatMap((r) => r.messages.filter((m) => m.severity === 2));
            assert.deepEqual(errors.map((m) => `${m.line}:${m.column} ${m.ruleId} ${m.message}`), [],
                relative(site, file));
        }

        // From a static server and from file://, every page reached, every link resolving.
        server = await serve(site);
        const served = await crawl(page, `${server.url}index.html`);
        assert.equal(served.size, htmlFiles(site).length, 'every page is reached from the index');
        assert.deepEqual(page.problems, [], describeProblems(page));
        const local = await crawl(page, pathToFileURL(join(site, 'index.html')).href);
        assert.equal(local.size, served.size);
        for (const url of local.keys()) {
            assert.ok(statSync(fileURLToPath(url)).isFile(), url);
        }
        assert.deepEqual(page.problems, [], describeProblems(page));
        for (const found of served.values()) {
            assert.equal(found.scripts, 0);
        }

        // The hostile title is text, shown as it is, and nothing ran.
        await page.goto(`${server.url}first.html`);
        assert.equal(await page.textContent('h1'), hostile);
        assert.deepEqual(dialogs, []);
        await page.screenshot({ path: join(shots, 'picture-page.png'), fullPage: false });
        await page.goto(`${server.url}index.html`);
        await page.screenshot({ path: join(shots, 'index.png'), fullPage: true });

        // On a phone: nothing wider than the screen but the picture shown pixel for pixel,
        // which scrolls in its own box.
        const phone = await newPage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2 });
        try {
            for (const path of ['index.html', 'first.html', 'pack/x/index.html']) {
                await phone.goto(`${server.url}${path}`);
                const wide = await phone.evaluate(() => document.documentElement.scrollWidth - innerWidth);
                assert.ok(wide <= 0, `${path} is ${wide} pixels wider than a phone`);
            }
            await phone.goto(`${server.url}index.html`);
            await phone.screenshot({ path: join(shots, 'index-phone.png'), fullPage: true });
            assert.deepEqual(phone.problems, [], describeProblems(phone));
        } finally {
            await phone.closeAll();
        }
        console.log(`# gallery screenshots: ${shots}`);
    } finally {
        await page.closeAll();
        if (server) {
            await server.close();
        }
        rmSync(dir, { recursive: true, force: true });
    }
});
