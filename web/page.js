// The KLARVEN page: screen files opened with the picker, dropped on the page or named in the
// address, drawn into the canvas at the chosen line speed, their listing beside them.
//
// Two instances of the module: one draws the file being shown, a piece each frame; the other
// lists it, also a piece each frame, and renders the finished picture for "Save PNG".
(() => {
    'use strict';

    const kMaxFileBytes = 64 * 1024 * 1024;   // bytes of a file read at most
    const kListingBudgetMs = 4;               // listing work per frame
    const kStore = 'klarven.';                // prefix of the settings kept in localStorage

    const $ = (id) => document.getElementById(id);
    const canvas = $('canvas');
    const screen = $('screen');
    const status = $('status');
    const speed = $('speed');
    const extended = $('extended');
    const listingBox = $('listing');
    const listingLines = $('listing-lines');
    const listingSizer = $('listing-sizer');

    const files = [];            // { name, bytes, size (the file's own, bytes may hold less), note }
    const icons = new Map();     // name in upper case -> { name, bytes }
    let current = -1;
    let drawer = null;           // the instance that draws
    let helper = null;           // the instance that lists and exports
    let view = null;             // the ScreenView of the file shown
    let listing = null;          // its Listing, as far as it is made
    let lister = null;
    let listingFrame = 0;
    let lineHeight = 16;
    let shownLines = '';         // the range of listing lines in the DOM, "first:last:current"
    let follow = true;           // the listing scrolls to the command being drawn

    // ---- settings ----

    function stored(name, fallback) {
        try {
            const value = localStorage.getItem(kStore + name);
            return value === null ? fallback : value;
        } catch {
            return fallback;
        }
    }

    function store(name, value) {
        try {
            localStorage.setItem(kStore + name, value);
        } catch {
            // storage refused (a private window): the setting lasts for this page only
        }
    }

    function bps() {
        return Number(speed.value);
    }

    // ---- messages ----

    function say(text, error = false) {
        status.textContent = text;
        status.classList.toggle('error', error);
    }

    // A time of the line in the unit that reads best: tenths of a second under a minute, then
    // minutes and seconds, then hours and minutes (64 MB at 1200 bps take 155 hours). Cut, not
    // rounded, as a clock counts: the time drawn never reads past the whole.
    function duration(ms) {
        if (ms < 60000) {
            return `${(Math.floor(ms / 100) / 10).toFixed(1)} s`;
        }
        const seconds = Math.floor(ms / 1000);
        const minutes = Math.floor(seconds / 60);
        const two = (n) => String(n).padStart(2, '0');
        if (minutes < 60) {
            return `${minutes} min ${two(seconds % 60)} s`;
        }
        return `${Math.floor(minutes / 60).toLocaleString('en')} h ${two(minutes % 60)} min`;
    }

    function describe() {
        if (!view) {
            return;
        }
        const file = files[current];
        const parts = [`${file.name}: ${file.size.toLocaleString('en')} bytes`];
        if (file.note) {
            parts.push(file.note);
        }
        const total = view.player.totalTime;
        const time = view.player.done ? total : view.player.lineTime;
        if (bps() > 0 && total > 0) {
            parts.push(`${duration(time)} of ${duration(total)} at ${bps()} bps`);
        }
        const state = screen.dataset.state;
        if (state !== 'drawing') {
            parts.push({ done: 'drawn', paused: 'paused', stopped: 'stopped' }[state] || state);
        }
        const messages = drawer.messages.splice(0);
        say([...parts, ...messages].join(' · '), messages.length > 0);
    }

    function setState(state) {
        screen.dataset.state = state;
        $('play').textContent = state === 'drawing' ? 'Pause' : state === 'paused' ? 'Go on' : 'Play';
        setControls();
        describe();
    }

    // The buttons that act on the file shown are off while there is none (nothing opened yet, or
    // the file named in the address could not be had); Save PNG also while the module has failed
    // on the file, whose picture it would have to draw again.
    function setControls() {
        for (const id of ['play', 'step', 'restart']) {
            $(id).disabled = !view;
        }
        $('save').disabled = !view || screen.dataset.state === 'error';
    }

    // ---- the picture's size: 4:3, whole multiples of 640 x 480 where they fit ----

    function fit() {
        const frame = $('frame');
        const w = frame.clientWidth;
        const h = frame.clientHeight || w * 0.75;
        const whole = Math.floor(Math.min(w / 640, h / 480));
        const scale = whole >= 1 ? whole : Math.min(w / 640, h / 480);
        canvas.style.width = `${Math.floor(640 * scale)}px`;
        canvas.style.height = `${Math.floor(480 * scale)}px`;
    }

    // ---- the file list ----

    function showFiles() {
        const list = $('file-list');
        list.replaceChildren(...files.map((file, i) => {
            const item = document.createElement('li');
            item.textContent = file.name;
            item.title = file.name;
            item.classList.toggle('current', i === current);
            item.addEventListener('click', () => open(i));
            return item;
        }));
        list.children[current]?.scrollIntoView({ block: 'nearest' });
    }

    // Adds the files given (File objects): icon files to the icons, the others to the list in
    // name order; the first new screen file is opened.
    async function addFiles(given) {
        const screens = [];
        for (const file of given) {
            let bytes;
            let note = '';
            try {
                if (file.size > kMaxFileBytes) {
                    bytes = new Uint8Array(await file.slice(0, kMaxFileBytes).arrayBuffer());
                    note = `only its first ${kMaxFileBytes >> 20} MB drawn`;
                } else {
                    bytes = new Uint8Array(await file.arrayBuffer());
                }
            } catch (error) {
                say(`Cannot read ${file.name}: ${error.message}`, true);
                continue;
            }
            if (/\.icn$/i.test(file.name)) {
                icons.set(file.name.toUpperCase(), { name: file.name, bytes });
            } else {
                screens.push({ name: file.name, bytes, size: file.size, note });
            }
        }
        giveIcons();
        screens.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
        if (screens.length > 0) {
            const first = files.length;
            files.push(...screens);
            open(first);
        } else if (current >= 0) {
            open(current);   // new icons: the file again, with them
        }
    }

    // Every icon file opened so far, to both instances.
    function giveIcons() {
        for (const icon of icons.values()) {
            drawer.addIcon(icon.name, icon.bytes);
            helper.addIcon(icon.name, icon.bytes);
        }
    }

    // ---- showing a file ----

    function open(index) {
        if (index < 0 || index >= files.length) {
            return;
        }
        current = index;
        view?.stop();
        cancelAnimationFrame(listingFrame);
        showFiles();
        try {
            show(files[index]);
        } catch (error) {
            fail(files[index], error);
        }
    }

    function show(file) {
        const profile = extended.checked;
        view = new Klarven.ScreenView(drawer, canvas, file.bytes, {
            extended: profile,
            bps: bps(),
            scaleDown: true,   // below 1x (a phone) smoothly, every thin line kept
            onFrame: frame,
            onDone: () => setState('done'),
            onError: (_, error) => fail(file, error),
        });
        showSauce(view.sauce);
        document.title = `${file.name} - KLARVEN`;
        listing = null;
        shownLines = '';
        follow = true;
        listingSizer.style.height = '0px';
        listingLines.replaceChildren();
        listingBox.scrollTop = 0;
        lister = helper.lister(file.bytes, { extended: profile, name: file.name, terminal: false });
        listingFrame = requestAnimationFrame(listSome);
        setState(view.player.done ? 'done' : 'drawing');
    }

    // The module stopped (it ran out of memory): the message, and fresh instances for the
    // next file.
    async function fail(file, error) {
        view?.stop();
        lister = null;
        screen.dataset.state = 'error';
        setControls();
        say(`Cannot draw ${file.name}: ${error.message}`, true);
        [drawer, helper] = await Promise.all([Klarven.load(), Klarven.load()]);
        giveIcons();
    }

    function showSauce(sauce) {
        const box = $('sauce');
        box.replaceChildren();
        if (!sauce) {
            return;
        }
        const title = document.createElement('strong');
        title.textContent = sauce.title;
        box.append(title);
        const by = [sauce.author && `by ${sauce.author}`, sauce.group && `(${sauce.group})`].filter(Boolean).join(' ');
        if (by) {
            const span = document.createElement('span');
            span.className = 'by';
            span.textContent = ` ${by}`;
            box.append(span);
        }
    }

    let described = 0;

    function frame() {
        if (performance.now() - described > 250 || view.player.done) {
            described = performance.now();
            describe();
        }
        showListing();
    }

    // ---- the listing pane: only the lines in sight are in the page ----

    function listSome() {
        listingFrame = 0;
        if (!lister) {
            return;
        }
        let complete;
        try {
            complete = lister.run(kListingBudgetMs);
        } catch (error) {
            fail(files[current], error);
            return;
        }
        listing = lister.listing;
        listingSizer.style.height = `${(listing.lineCount + (complete && listing.cut ? 1 : 0)) * lineHeight}px`;
        showListing();
        if (!complete) {
            listingFrame = requestAnimationFrame(listSome);
        } else {
            lister = null;
        }
    }

    function lineElement(i) {
        const line = document.createElement('div');
        const text = listing.lineText(i);
        let at = 0;
        for (const span of listing.spansOf(i)) {
            if (span.from > at) {
                line.append(text.slice(at, span.from));
            }
            const part = document.createElement('span');
            part.textContent = text.slice(span.from, span.to);
            part.className = [span.fg < 16 ? `f${span.fg}` : '', span.bg ? `b${span.bg}` : '', span.blink ? 'k' : '']
                .filter(Boolean).join(' ');
            line.append(part);
            at = span.to;
        }
        if (at < text.length) {
            line.append(text.slice(at));
        }
        if (!text) {
            line.textContent = '\u200b';
        }
        return line;
    }

    // The entry of the command being drawn: its first and last line.
    function currentEntry() {
        if (!listing || !view || listing.commands.length === 0) {
            return null;
        }
        const k = Math.min(view.player.commands, listing.commands.length - 1);
        if (view.player.commands >= listing.commands.length && !listing.complete) {
            return null;
        }
        const first = listing.commands[k];
        const last = k + 1 < listing.commands.length ? listing.commands[k + 1] - 1 : listing.lineCount - 1;
        return { first, last };
    }

    function showListing() {
        if (!listing) {
            return;
        }
        const entry = currentEntry();
        const height = listingBox.clientHeight;
        if (entry && follow && screen.dataset.state === 'drawing') {
            // The whole entry in sight (its start, when it is taller than the pane).
            const top = entry.first * lineHeight;
            const bottom = Math.min(entry.last + 1, entry.first + Math.floor((2 * height) / 3 / lineHeight)) * lineHeight;
            if (top < listingBox.scrollTop || bottom > listingBox.scrollTop + height) {
                listingBox.scrollTop = Math.max(0, top - height / 3);
            }
        }
        const total = listing.lineCount;
        const first = Math.max(0, Math.floor(listingBox.scrollTop / lineHeight) - 5);
        const last = Math.min(total, Math.ceil((listingBox.scrollTop + height) / lineHeight) + 5);
        const key = `${first}:${last}:${entry ? entry.first : -1}:${total}`;
        if (key === shownLines) {
            return;
        }
        shownLines = key;
        const lines = [];
        for (let i = first; i < last; ++i) {
            const line = lineElement(i);
            if (entry && i >= entry.first && i <= entry.last) {
                line.className = 'current';
            }
            lines.push(line);
        }
        if (listing.complete && listing.cut && last === total) {
            const note = document.createElement('div');
            note.textContent = '(the listing stops here: the file is too large to list whole)';
            lines.push(note);
        }
        listingLines.style.top = `${first * lineHeight}px`;
        listingLines.replaceChildren(...lines);
    }

    // ---- the controls ----

    function togglePause() {
        if (!view) {
            return;
        }
        const state = screen.dataset.state;
        if (state === 'drawing') {
            view.pause();
            setState('paused');
        } else if (state === 'paused') {
            view.resume();
            setState('drawing');
        } else {
            open(current);
        }
    }

    function step() {
        if (!view || view.player.done) {
            return;
        }
        if (screen.dataset.state === 'stopped') {
            view.stopped = false;
        }
        view.step();
        setState(view.player.done ? 'done' : 'paused');
    }

    function stop() {
        if (view && !view.player.done) {
            view.stop();
            setState('stopped');
        }
    }

    function saveImage() {
        if (current < 0) {
            return;
        }
        const file = files[current];
        exportCanvas().toBlob((blob) => {
            const link = document.createElement('a');
            link.href = URL.createObjectURL(blob);
            link.download = `${file.name.replace(/\.[^.]*$/, '')}.png`;
            document.body.append(link);
            link.click();
            link.remove();
            setTimeout(() => URL.revokeObjectURL(link.href), 10000);
        }, 'image/png');
    }

    // The finished picture of the file shown, 640 x 350, as /png writes it.
    function exportCanvas() {
        const file = files[current];
        const picture = helper.render(file.bytes, { extended: extended.checked });
        if (lister) {
            // The render took the helper from the listing: the listing starts again.
            lister = helper.lister(file.bytes, { extended: extended.checked, name: file.name, terminal: false });
            listingFrame = listingFrame || requestAnimationFrame(listSome);
        }
        const out = document.createElement('canvas');
        out.width = picture.width;
        out.height = picture.height;
        out.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(picture.rgba.buffer), picture.width, picture.height), 0, 0);
        return out;
    }

    function toggleHelp(show = $('help').hidden) {
        $('help').hidden = !show;
    }

    function onKey(event) {
        if (event.ctrlKey || event.altKey || event.metaKey || /^(INPUT|SELECT|TEXTAREA)$/.test(event.target.tagName)) {
            return;
        }
        const key = event.key;
        let handled = true;
        if (key === '?') {
            toggleHelp();
        } else if (key === 'Escape') {
            if (!$('help').hidden) {
                toggleHelp(false);
            } else {
                stop();
            }
        } else if (key === ' ' || key === 'ArrowRight' || key === 'ArrowDown') {
            open(current + 1);
        } else if (key === 'ArrowLeft' || key === 'ArrowUp') {
            open(current - 1);
        } else if (key === 'p' || key === 'P') {
            togglePause();
        } else if (key === 's' || key === 'S') {
            step();
        } else {
            handled = false;
        }
        if (handled) {
            event.preventDefault();
        }
    }

    function button(id, action) {
        $(id).addEventListener('click', (event) => {
            action();
            event.currentTarget.blur();
        });
    }

    // ---- start ----

    async function start() {
        // The module compiles while the page is set up.
        const loading = Promise.all([Klarven.load(), Klarven.load()]);
        const params = new URLSearchParams(location.search);
        extended.checked = (params.get('x') ?? stored('extended', '1')) !== '0';
        const wanted = params.get('speed') ?? stored('speed', '14400');
        const choice = wanted === 'instant' ? '0' : wanted;
        if ([...speed.options].some((o) => o.value === choice)) {
            speed.value = choice;
        }
        fit();
        addEventListener('resize', fit);
        new ResizeObserver(fit).observe($('frame'));
        new ResizeObserver(() => {
            shownLines = '';
            showListing();
        }).observe(listingBox);
        listingBox.addEventListener('scroll', () => showListing());
        listingBox.addEventListener('wheel', () => {
            follow = false;
        }, { passive: true });
        const probe = document.createElement('div');
        probe.textContent = 'X';
        listingLines.append(probe);
        lineHeight = probe.getBoundingClientRect().height || 16;
        probe.remove();

        [drawer, helper] = await loading;

        document.addEventListener('keydown', onKey);
        button('play', togglePause);
        button('step', step);
        button('restart', () => open(current));
        button('save', saveImage);
        button('help-button', () => toggleHelp());
        $('open').addEventListener('change', (event) => {
            addFiles([...event.target.files]);
            event.target.value = '';
        });
        speed.addEventListener('change', () => {
            store('speed', speed.value);
            view?.setSpeed(bps());
            speed.blur();
            describe();
        });
        extended.addEventListener('change', () => {
            store('extended', extended.checked ? '1' : '0');
            extended.blur();
            open(current);
        });
        const cover = $('drop-cover');
        addEventListener('dragover', (event) => {
            event.preventDefault();
            cover.hidden = false;
        });
        addEventListener('dragleave', (event) => {
            if (!event.relatedTarget) {
                cover.hidden = true;
            }
        });
        addEventListener('drop', (event) => {
            event.preventDefault();
            cover.hidden = true;
            addFiles([...event.dataTransfer.files]);
        });

        const named = params.get('file');
        if (named !== null) {
            await openNamed(named);
        } else if (globalThis.klarvenExample) {
            const example = globalThis.klarvenExample;
            const bytes = Uint8Array.from(atob(example.base64), (c) => c.charCodeAt(0));
            files.push({ name: example.name, bytes, size: bytes.length, note: '' });
            open(0);
        }
    }

    // A file beside the page, named by the address: only a plain file name.
    async function openNamed(name) {
        if (!/^[^/\\:?#]+$/.test(name) || name === '.' || name === '..') {
            say(`Not a file beside the page: ${name}`, true);
            return;
        }
        if (location.protocol === 'file:') {
            say(`A page opened from a file cannot read ${name} by itself: open it with Open… or drop it here`, true);
            return;
        }
        try {
            const response = await fetch(encodeURIComponent(name));
            if (!response.ok) {
                throw new Error(`${response.status} ${response.statusText}`);
            }
            const blob = await response.blob();
            await addFiles([new File([blob], name)]);
        } catch (error) {
            say(`Cannot open ${name}: ${error.message}`, true);
        }
    }

    // What the tests and a console user may look at.
    globalThis.klarvenPage = {
        get files() {
            return files.map((f) => f.name);
        },
        get current() {
            return current;
        },
        get view() {
            return view;
        },
        get listing() {
            return listing;
        },
        exportCanvas,
        open,
        // Bytes the module's two instances hold.
        memory: () => drawer.memoryBytes + helper.memoryBytes,
    };

    start().catch((error) => say(`The page could not start: ${error.message}`, true));
})();
