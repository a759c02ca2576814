// The harness itself: the browser starts, a served page and a file:// page load, and what a
// page writes to its console as an error or a warning is caught.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { get } from 'node:http';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { newPage, serve } from './harness.mjs';

test('harness: served and file:// pages load, console problems are caught', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'klarven-harness-'));
    const server = await serve(dir);
    const page = await newPage();
    try {
        writeFileSync(join(dir, 'index.html'),
            '<!doctype html><title>t</title><link rel=icon href="data:,"><p id=p>quiet</p>' +
            '<script>if (location.hash === "#loud") { console.warn("w"); console.error("e"); }</script>');
        await page.goto(server.url);
        assert.equal(await page.textContent('#p'), 'quiet');
        assert.deepEqual(page.problems, []);

        await page.goto(pathToFileURL(join(dir, 'index.html')).href + '#loud');
        assert.deepEqual(page.problems.map((p) => p.type), ['warning', 'error']);

        // A path that climbs out of the folder, its slashes encoded so that no URL parser resolves it.
        const status = await new Promise((done, fail) => {
            const options = { host: '127.0.0.1', port: new URL(server.url).port, path: '/..%2f..%2f..%2fetc%2fpasswd' };
            get(options, (res) => {
                res.resume();
                done(res.statusCode);
            }).on('error', fail);
        });
        assert.equal(status, 404);
    } finally {
        await page.closeAll();
        await server.close();
        rmSync(dir, { recursive: true, force: true });
    }
});
