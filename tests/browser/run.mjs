// Runs the browser tests: every *.test.mjs file of this folder (or those whose name holds one
// of the words given), in one process, so that they share one browser.
//
//   node tests/browser/run.mjs [WORD...]
import { after } from 'node:test';
import { readdirSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { closeBrowser } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const words = process.argv.slice(2);
const files = readdirSync(here)
    .filter((f) => f.endsWith('.test.mjs'))
    .filter((f) => words.length === 0 || words.some((w) => f.includes(w)))
    .sort();
if (files.length === 0) {
    console.error(`run.mjs: no test file matches ${words.join(' ')}`);
    process.exit(1);
}

after(closeBrowser);
for (const file of files) {
    await import(pathToFileURL(`${here}/${file}`).href);
}
