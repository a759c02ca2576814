// Puts the browser module and the page together (run by the build, cmake/web.cmake):
//
//   node web/bundle.mjs BUILD/klarven-core.js EXAMPLE.rip SITE
//
// From emscripten's loader (klarven-core.js, klarven-core.wasm beside it) and web/api.js it
// writes into SITE:
//   klarven.mjs, klarven.wasm  the ES module and its code, for pages served over HTTP and Node.js
//   klarven.js                 a classic script with the code inside, defining `Klarven`: what a
//                              page opened from file:// can load (browsers load neither modules
//                              nor .wasm files from there)
//   example.js                 the example screen file, for the page
// and copies the page (index.html, page.js, page.css), the embedding example (element.html) and
// the Node.js example (rip2png.mjs) beside them.
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [coreJs, example, site] = process.argv.slice(2);
if (!site) {
    console.error('usage: node bundle.mjs CORE.js EXAMPLE.rip SITE');
    process.exit(2);
}
const web = dirname(fileURLToPath(import.meta.url));
mkdirSync(site, { recursive: true });

// emscripten ends its loader with lines that hand the factory to CommonJS or AMD loaders; in a
// page with an AMD loader the anonymous define() would be an error, and the bundles export
// the API their own way.
let loader = readFileSync(coreJs, 'utf8');
const umd = loader.lastIndexOf('if(typeof exports==="object"&&typeof module==="object")');
const umdSpaced = loader.lastIndexOf('if (typeof exports === \'object\' && typeof module === \'object\')');
const cut = Math.max(umd, umdSpaced);
if (cut > 0) {
    loader = loader.slice(0, cut);
}
const api = readFileSync(join(web, 'api.js'), 'utf8');
const wasm = readFileSync(coreJs.replace(/\.js$/, '.wasm'));
const classes = 'Klarven.Player = Player;\nKlarven.ScreenView = ScreenView;\nKlarven.RipScreen = RipScreen;\n';

writeFileSync(join(site, 'klarven.mjs'),
    `${loader}\n${api}\n${classes}origin.moduleUrl = import.meta.url;\n` +
    'export { Klarven, Player, ScreenView, RipScreen };\nexport default Klarven;\n');
writeFileSync(join(site, 'klarven.wasm'), wasm);
writeFileSync(join(site, 'klarven.js'),
    `(() => {\n${loader}\n${api}\n${classes}` +
    `origin.inlineWasm = '${wasm.toString('base64')}';\n` +
    'origin.moduleUrl = document.currentScript ? document.currentScript.src : null;\n' +
    'globalThis.Klarven = Klarven;\n})();\n');
writeFileSync(join(site, 'example.js'),
    `globalThis.klarvenExample = { name: ${JSON.stringify(basename(example))}, ` +
    `base64: '${readFileSync(example).toString('base64')}' };\n`);
copyFileSync(example, join(site, basename(example)));
for (const file of ['index.html', 'page.js', 'page.css', 'element.html', 'rip2png.mjs']) {
    copyFileSync(join(web, file), join(site, file));
}
