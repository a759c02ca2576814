// The browser-test harness: one headless Chromium for the whole run, pages whose console is
// watched, and a static web server on the loopback address.
//
// Chromium is the one on the PATH (`chromium`, as Debian installs it), or the program named
// by KLARVEN_CHROMIUM. Playwright starts it headless with a fresh profile in a temporary
// folder of its own; the flags below keep it from reaching out to the network by itself.
// Chromium's sandbox cannot run as root, so it is switched off only then.
import { chromium } from 'playwright-core';
import { accessSync, constants, createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { delimiter, extname, join, normalize, resolve, sep } from 'node:path';

const kFlags = [
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
];

// The Chromium program to start, or null when there is none.
export function chromiumPath() {
    const named = process.env.KLARVEN_CHROMIUM;
    if (named) {
        return named;
    }
    for (const dir of (process.env.PATH || '').split(delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const path = join(dir || '.', name);
            try {
                accessSync(path, constants.X_OK);
                return path;
            } catch {
                // not here
            }
        }
    }
    return null;
}

let shared = null;

// The run's browser, started on first use.
export function browser() {
    if (!shared) {
        const executablePath = chromiumPath();
        if (!executablePath) {
            throw new Error('no Chromium: install it (tools/install-deps) or set KLARVEN_CHROMIUM');
        }
        const root = typeof process.getuid === 'function' && process.getuid() === 0;
        shared = chromium.launch({
            executablePath,
            headless: true,
            chromiumSandbox: !root,
            args: kFlags,
        });
    }
    return shared;
}

// Ends the run's browser, if one was started.
export async function closeBrowser() {
    if (shared) {
        const b = await shared;
        shared = null;
        await b.close();
    }
}

// A page in a context of its own (its own storage), with every console message and page error
// kept in page.problems ({type, text}) when it is an error or a warning.
export async function newPage(options = {}) {
    const context = await (await browser()).newContext(options);
    const page = await context.newPage();
    page.problems = [];
    page.on('console', (msg) => {
        if (msg.type() === 'error' || msg.type() === 'warning') {
            page.problems.push({ type: msg.type(), text: msg.text() });
        }
    });
    page.on('pageerror', (error) => page.problems.push({ type: 'pageerror', text: String(error) }));
    page.closeAll = () => context.close();
    return page;
}

// The problems a page's console showed, one a line, for an assertion message.
export function describeProblems(page) {
    return page.problems.map((p) => `${p.type}: ${p.text}`).join('\n');
}

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.json': 'application/json',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.gif': 'image/gif',
    '.txt': 'text/plain; charset=utf-8',
};

// Serves the files of the folders `roots` (the first that has a path wins) on 127.0.0.1 at a
// free port: { url, close() }. GET and HEAD only, nothing outside the folders, no listings.
export async function serve(...roots) {
    const bases = roots.map((r) => resolve(r));
    const server = createServer((req, res) => {
        let path;
        try {
            path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
        } catch {
            res.writeHead(400).end();
            return;
        }
        if (req.method !== 'GET' && req.method !== 'HEAD') {
            res.writeHead(405).end();
            return;
        }
        if (path.endsWith('/')) {
            path += 'index.html';
        }
        for (const base of bases) {
            const file = normalize(join(base, path));
            if (file !== base && !file.startsWith(base + sep)) {
                continue;
            }
            let st;
            try {
                st = statSync(file);
            } catch {
                continue;
            }
            if (!st.isFile()) {
                continue;
            }
            res.writeHead(200, {
                'Content-Type': kTypes[extname(file).toLowerCase()] || 'application/octet-stream',
                'Content-Length': st.size,
                'Cache-Control': 'no-store',
            });
            if (req.method === 'HEAD') {
                res.end();
            } else {
                createReadStream(file).pipe(res);
            }
            return;
        }
        res.writeHead(404).end();
    });
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    const { port } = server.address();
    return {
        url: `http://127.0.0.1:${port}/`,
        close: () => new Promise((done) => server.close(done)),
    };
}
