// The browser module's figures, measured in headless Chromium on the user's path (tools/web-bench):
//
//   node bench/browser.mjs [--runs N]
//
//   - page load to the first finished picture: index.html opened from file:// with the example
//     drawn at once, from the start of the navigation to the moment the picture is finished
//     (a fresh browser context each time, so nothing is cached), median of N;
//   - render per corpus file: Klarven.render() of each file in a page, without playback, the
//     median over the files of each file's median of N;
//   - the whole corpus in one page: every file rendered once, one after another, the first
//     time in a fresh page;
//   - memory of the page while every corpus file is opened in it one after another (drawn and
//     listed): the most the JavaScript heap and the module's memory held together, and the
//     renderer process's private memory at its most beside a blank page's, sampled after each
//     file;
//   - the size of klarven.wasm + klarven.mjs compressed with gzip -9, and of klarven.js.
import { readdirSync, readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { browser, closeBrowser, newPage } from '../tests/browser/harness.mjs';
import { corpus, corpusFiles, site } from '../tests/browser/setup.mjs';

const runsAt = process.argv.indexOf('--runs');
const runs = runsAt > 0 ? Number(process.argv[runsAt + 1]) : 10;
if (!corpus) {
    console.error('bench/browser.mjs: the corpus is needed (KLARVEN_CORPUS, default ../shared/corpus)');
    process.exit(1);
}
const pageUrl = pathToFileURL(join(site, 'index.html')).href;
const files = corpusFiles();
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const mb = (bytes) => (bytes / (1 << 20)).toFixed(1);
const rows = [];

// Page load to the first finished picture.
const loads = [];
for (let i = 0; i < runs; ++i) {
    const page = await newPage();
    await page.goto(`${pageUrl}?speed=instant`);
    await page.waitForFunction(() => klarvenPage.view?.finished != null);
    loads.push(await page.evaluate(() => klarvenPage.view.finished));
    await page.closeAll();
}
rows.push(['page load to the first finished picture (example, file://)', `${median(loads).toFixed(1)} ms`, '150 ms']);

// Renders in one page, bytes handed in once.
{
    const page = await newPage();
    await page.goto(`${pageUrl}?speed=instant`);
    await page.waitForFunction(() => klarvenPage.view?.finished != null);
    const corpusBytes = files.map((f) => [...readFileSync(join(corpus, f))]);
    const result = await page.evaluate(async ({ list, repeat }) => {
        const k = await Klarven.load();
        const screens = list.map((bytes) => new Uint8Array(bytes));
        const start = performance.now();
        for (const bytes of screens) {
            k.render(bytes, { extended: true });
        }
        const whole = performance.now() - start;
        const perFile = { extended: [], default: [] };
        for (const [profile, extended] of [['extended', true], ['default', false]]) {
            for (const bytes of screens) {
                const times = [];
                for (let r = 0; r < repeat; ++r) {
                    const t = performance.now();
                    k.render(bytes, { extended });
                    times.push(performance.now() - t);
                }
                perFile[profile].push(times.sort((a, b) => a - b)[times.length >> 1]);
            }
        }
        return { whole, perFile };
    }, { list: corpusBytes, repeat: runs });
    rows.push(['render per corpus file, median (/x)', `${median(result.perFile.extended).toFixed(2)} ms`, '3 ms']);
    rows.push(['render per corpus file, median (default profile)', `${median(result.perFile.default).toFixed(2)} ms`, '']);
    rows.push([`whole corpus rendered in one page (${files.length} files, first time)`, `${result.whole.toFixed(0)} ms`, '500 ms']);
    await page.closeAll();
}

// Memory while the corpus is opened in the page.
{
    const cdp = await (await browser()).newBrowserCDPSession();
    const privateBytes = (pid) => {
        const s = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
        const field = (name) => Number(s.match(new RegExp(`${name}:\\s+(\\d+)`))[1]) * 1024;
        return field('Private_Clean') + field('Private_Dirty');
    };
    const renderers = async () => (await cdp.send('SystemInfo.getProcessInfo')).processInfo
        .filter((p) => p.type === 'renderer').map((p) => p.id);
    const page = await newPage();
    await page.goto('about:blank');
    const blanks = new Map((await renderers()).map((id) => [id, privateBytes(id)]));
    const session = await page.context().newCDPSession(page);
    await page.goto(`${pageUrl}?speed=instant`);
    await page.waitForFunction(() => klarvenPage.view?.finished != null);
    // The page's renderer: the one that grew the most.
    const grown = (await renderers()).filter((id) => blanks.has(id))
        .map((id) => [id, privateBytes(id) - blanks.get(id)]).sort((a, b) => b[1] - a[1]);
    const pid = grown[0]?.[0];
    const blank = blanks.get(pid);
    await page.setInputFiles('#open', files.map((f) => join(corpus, f)));
    await page.waitForFunction((n) => klarvenPage.files.length === n, files.length + 1);
    let heapPeak = 0;
    let privatePeak = 0;
    for (let i = 1; i <= files.length; ++i) {
        await page.evaluate((index) => klarvenPage.open(index), i);
        await page.waitForFunction(() => document.getElementById('screen').dataset.state === 'done' &&
            klarvenPage.listing?.complete);
        const heap = (await session.send('Runtime.getHeapUsage')).usedSize;
        heapPeak = Math.max(heapPeak, heap + await page.evaluate(() => klarvenPage.memory()));
        privatePeak = Math.max(privatePeak, pid ? privateBytes(pid) : 0);
    }
    rows.push(['page memory at most: JavaScript heap + module memory', `${mb(heapPeak)} MB`, '40 MB']);
    if (pid) {
        rows.push(['renderer private memory at most, over a blank page', `${mb(privatePeak - blank)} MB`,
            `(blank: ${mb(blank)} MB)`]);
    }
    await page.closeAll();
}
await closeBrowser();

// Sizes.
const gz = (name) => gzipSync(readFileSync(join(site, name)), { level: 9 }).length;
rows.push(['klarven.wasm + klarven.mjs, gzip -9', `${((gz('klarven.wasm') + gz('klarven.mjs')) / 1024).toFixed(0)} KB`, '300 KB']);
rows.push(['klarven.js (the code inside, for file://), gzip -9', `${(gz('klarven.js') / 1024).toFixed(0)} KB`, '']);

const width = Math.max(...rows.map((r) => r[0].length));
console.log(`${'figure'.padEnd(width)}  ${'measured'.padStart(10)}  target`);
for (const [what, value, target] of rows) {
    console.log(`${what.padEnd(width)}  ${value.padStart(10)}  ${target}`);
}
