// The game's page (build/web) as a player and the bot meet it: first frame, the bot's level against the
// native headless run, touch on the board and in flight, saves across reloads, tabs, damaged and refused
// storage, sound from the first touch, and a board on screen. Written against the page's contract
// (docs/browser.md): window.skycrowd.{firstFrame, report, state(), point(name)}.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { check, evaluateQuietly, Finger, openPage, waitFor, waitQuietly } from './helpers.mjs';

// A save that can buy at once: level 3 (no tutorial left to wait for), plenty of coins, one unit on plate 0.
const kRichSave = JSON.stringify({
    Game: { Level: { Value: 2 }, Coins: { Value: 100000 }, StickmansBought: { Value: 1 }, TutorialShown: { Value: true },
            SecondStickmanBought: { Value: true } },
    Settings: { SoundEnabled: { Value: true }, VibrationEnabled: { Value: true } },
    TutorialData: { Passed: { Value: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9] } },
    MergeData: { SkinsIndexes: [0, -1, -1, -1, -1, -1, -1, -1, -1].map((v) => ({ Value: v })) },
});

// Puts `text` under "Data" before the page's first load in this tab (not again on a reload).
const plant = (text) => `(() => {
    if (sessionStorage.getItem('planted')) return;
    sessionStorage.setItem('planted', '1');
    localStorage.setItem('Data', ${JSON.stringify(text)});
})();`;

// Every write to the page's storage throws as a full one does while globalThis.storageFull is set.
const kFullStorage = `(() => {
    const real = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
        if (globalThis.storageFull && k.startsWith('Data')) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return real.call(this, k, v);
    };
})();`;

async function openGame(env, query = '', init) {
    const page = await openPage(env, `${env.base}/game/index.html${query}`, { init });
    // A script error stops the page for good: no use waiting out the limit.
    let stopped;
    const failed = new Promise((_, reject) => {
        stopped = (e) => reject(new Error(`the page stopped on a script error before its first frame: ${e.message}`));
        page.once('pageerror', stopped);
    });
    const r = await Promise.race([failed, waitFor(page, 'the first frame', () => window.skycrowd &&
        (window.skycrowd.firstFrame || window.skycrowd.error) && { error: window.skycrowd.error }, undefined, 300000)]);
    page.off('pageerror', stopped);
    failed.catch(() => {});
    check(!r.error, `the page failed before its first frame: ${r.error}`);
    return page;
}

const state = (page) => page.evaluate(() => window.skycrowd.state());
const point = (page, name) => page.evaluate((n) => window.skycrowd.point(n), name);
const units = (board) => board.filter((v) => v >= 0).length;
const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

async function waitForState(page, what, test, arg, timeoutMs = 120000) {
    return waitFor(page, what, new Function('arg', `const s = window.skycrowd.state(); return (${test})(s, arg) ? s : null;`),
                   arg, timeoutMs);
}

// Taps `name` until the state passes `test` (the board takes taps only once its level has loaded and the
// menu's overlay has faded, which state() does not tell): a tap, then up to 30 frames for its effect. A test
// of sound passes its DevTools session as `cdp`: puppeteer's own evaluate counts as the player's gesture.
async function tapUntil(page, finger, name, what, test, arg, timeoutMs = 120000, cdp = null) {
    const evaluate = cdp ? (e) => evaluateQuietly(cdp, e) : (e) => page.evaluate(e);
    const where = `window.skycrowd.point(${JSON.stringify(name)})`;
    const given = arg === undefined ? 'undefined' : JSON.stringify(arg);
    const done = `(() => { const s = window.skycrowd.state(); return (${test})(s, ${given}) ? s : null; })()`;
    const deadline = Date.now() + timeoutMs;
    for (;;) {
        const p = await evaluate(where);
        if (p) await finger.tap(p);
        for (let i = 0; i < 30; ++i) {
            const s = await evaluate(done);
            if (s) return s;
            await finger.frames(1);
        }
        if (Date.now() > deadline) throw new Error(`tapped "${name}" for ${timeoutMs / 1000} s, still waiting for ${what}`);
    }
}

function nativeRun(env, format) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'skycrowd-web-'));
    try {
        return execFileSync(env.options.native, ['--headless', '--bot', '--levels', '1', '--seed', '1', '--report', format,
                                                  '--save-dir', dir, '--content', env.options.content],
                            { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], timeout: 300000 });
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

// Where two JSON values first differ, as a path and the two sides; null when they are equal.
function firstDifference(a, b, where = 'levels') {
    if (typeof a !== typeof b || Array.isArray(a) !== Array.isArray(b) || (a === null) !== (b === null))
        return `${where}: page ${JSON.stringify(a)}, native ${JSON.stringify(b)}`;
    if (a && typeof a === 'object') {
        const keys = Array.isArray(a) ? [...Array(Math.max(a.length, b.length)).keys()]
                                      : [...new Set([...Object.keys(a), ...Object.keys(b)])];
        for (const k of keys) {
            const d = firstDifference(a[k], b[k], Array.isArray(a) ? `${where}[${k}]` : `${where}.${k}`);
            if (d) return d;
        }
        return null;
    }
    return a === b ? null : `${where}: page ${JSON.stringify(a)}, native ${JSON.stringify(b)}`;
}

async function colours(page, file) {
    const png = await page.screenshot({ path: file, type: 'png' });
    return page.evaluate(async (b64) => {
        const img = new Image();
        img.src = `data:image/png;base64,${b64}`;
        await img.decode();
        const c = new OffscreenCanvas(img.width, img.height);
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        const d = g.getImageData(0, 0, img.width, img.height).data;
        const seen = new Set();
        for (let i = 0; i < d.length; i += 4) seen.add(((d[i] >> 3) << 10) | ((d[i + 1] >> 3) << 5) | (d[i + 2] >> 3));
        return seen.size;
    }, Buffer.from(png).toString('base64'));
}

export const pageTests = [
    {
        name: 'page: reaches its first frame',
        timeoutS: 360,
        async run(env) {
            const page = await openGame(env);
            const ms = await page.evaluate(() => window.skycrowd.firstFrameMs);
            env.log.push(`first frame after ${ms} ms`);
            fs.writeFileSync(path.join(env.out, 'first-frame.json'), JSON.stringify({ firstFrameMs: ms }) + '\n');
        },
    },
    {
        name: 'page: the bot wins level 1 with the same level results as the native headless run',
        timeoutS: 1500,
        async run(env) {
            const page = await openGame(env, '?bot&levels=1&seed=1');
            const report = await waitFor(page, "the bot's report", () => window.skycrowd.report, undefined, 1400000);
            const page_ = typeof report === 'string' ? JSON.parse(report) : report;
            const native = JSON.parse(nativeRun(env, 'json'));
            check(page_.levels && page_.levels.length === 1 && page_.levels[0].result === 'won',
                  `the page's bot did not win level 1: ${JSON.stringify(page_.levels)}`);
            const d = firstDifference(page_.levels, native.levels);
            check(!d, `the page's level results part from the native run's first at ${d}`);
            const firstLine = nativeRun(env, 'text').split('\n').find((l) => /^level \d+:/.test(l));
            const title = await page.title();
            check(title === firstLine, `the page's title is "${title}", the native summary's first level line "${firstLine}"`);
            const frames = await page.evaluate(() => window.skycrowd.frameMs || null);
            if (Array.isArray(frames) && frames.length) {
                const s = [...frames].sort((a, b) => a - b);
                const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
                env.log.push(`frames ${s.length}: median ${at(0.5).toFixed(2)} ms, p99 ${at(0.99).toFixed(2)} ms`);
                fs.writeFileSync(path.join(env.out, 'bot-frames.json'),
                                 JSON.stringify({ frames: s.length, medianMs: at(0.5), p99Ms: at(0.99) }) + '\n');
            }
        },
    },
    {
        name: 'page: touch buys a unit, drags one onto another to merge, taps START and slides into a gate',
        timeoutS: 600,
        async run(env) {
            const page = await openGame(env, '', plant(kRichSave));
            const finger = await Finger.of(page);
            const start = await waitForState(page, 'the board with one unit', (s) => s.board.filter((v) => v >= 0).length === 1);
            const bought = await tapUntil(page, finger, 'buy', 'a bought unit on the board',
                                          (s, n) => s.board.filter((v) => v >= 0).length === n + 1, units(start.board));
            check(bought.coins < start.coins, `coins ${start.coins} -> ${bought.coins} after a purchase`);
            // Two units of merge level 0: the new one onto the first.
            const from = bought.board.findIndex((v, i) => v === 0 && i !== 0);
            check(from > 0 && bought.board[0] === 0, `no two level-0 units to merge: board ${JSON.stringify(bought.board)}`);
            await finger.drag(await point(page, `plate:${from}`), await point(page, 'plate:0'));
            const merged = await waitForState(page, 'the two units merged into one of level 1',
                                              (s) => s.board.filter((v) => v >= 0).length === 1 && s.board.includes(1));
            env.log.push(`merged: board ${JSON.stringify(merged.board)}`);
            const running = await tapUntil(page, finger, 'start', 'the run to start', (s, p) => s.phase !== p, merged.phase);
            const crowd = (s) => s.crowd;
            check(crowd(running) !== undefined, `state() does not tell the crowd's size: ${JSON.stringify(running)}`);
            // Slide up, again and again: the saved level's first row has its better gate on top (x2 over x1),
            // and the group after it waits low, so a crowd kept high is multiplied and lives. (A slide moves
            // the crowd from where it is, and only once it flies: strokes keep it at the top of its band.)
            const before = crowd(running);
            const deadline = Date.now() + 300000;
            let now = running;
            while (crowd(now) <= before && Date.now() < deadline && !/won|lost/.test(String(now.phase))) {
                await finger.down({ x: 270, y: 760 });
                for (let y = 760; y >= 200; y -= 80) {
                    await finger.move({ x: 270, y });
                    await finger.frames(1);
                }
                await finger.up();
                now = await state(page);
            }
            check(crowd(now) > before, `no gate multiplied the crowd while steering: ${before} -> ${crowd(now)} (${JSON.stringify(now)})`);
        },
    },
    {
        name: 'page: a reload keeps coins, board and level, the change still waiting to be written included',
        timeoutS: 600,
        async run(env) {
            const page = await openGame(env, '', plant(kRichSave));
            const finger = await Finger.of(page);
            const start = await waitForState(page, 'the board with one unit', (s) => s.board.filter((v) => v >= 0).length === 1);
            await tapUntil(page, finger, 'buy', 'a bought unit', (s, n) => s.board.filter((v) => v >= 0).length === n + 1,
                           units(start.board));
            // A second purchase inside the save's cool-down waits to be written: leaving the page writes it.
            const bought = await tapUntil(page, finger, 'buy', 'a second bought unit',
                                          (s, n) => s.board.filter((v) => v >= 0).length === n + 2, units(start.board));
            const waiting = JSON.parse(await stored(page, 'Data')).MergeData.SkinsIndexes.filter((c) => c.Value >= 0).length <
                            units(bought.board);
            env.log.push(`the second purchase was ${waiting ? 'still waiting' : 'already written'} at the reload`);
            await page.reload({ waitUntil: 'load' });
            await waitFor(page, 'the first frame after the reload', () => window.skycrowd && window.skycrowd.firstFrame,
                          undefined, 300000);
            const again = await waitForState(page, 'the board after the reload', (s) => s.phase === 'board');
            for (const k of ['coins', 'level', 'board'])
                check(JSON.stringify(again[k]) === JSON.stringify(bought[k]),
                      `${k} before the reload ${JSON.stringify(bought[k])}, after ${JSON.stringify(again[k])}`);
        },
    },
    {
        name: 'page: a second tab is refused, says so and does not write',
        timeoutS: 600,
        async run(env) {
            const first = await openGame(env, '', plant(kRichSave));
            // The first tab hears every write another tab makes to the storage they share.
            await first.evaluate(() => {
                globalThis.othersWrote = [];
                window.addEventListener('storage', (e) => globalThis.othersWrote.push(e.key));
            });
            const second = await openPage(env, `${env.base}/game/index.html`);
            const notice = await waitFor(second, 'the refusal on the second tab', () => {
                const el = document.getElementById('skycrowd-notice');
                return el && !el.hidden && el.textContent;
            }, undefined, 300000);
            check(/another tab/.test(notice), `the second tab says: ${notice}`);
            // A second of the second tab's frames, then nothing of it may have reached the storage.
            await second.evaluate(() => new Promise((r) => {
                let n = 0;
                const f = () => (++n >= 60 ? r() : requestAnimationFrame(f));
                requestAnimationFrame(f);
            }));
            const wrote = await first.evaluate(() => globalThis.othersWrote);
            check(wrote.length === 0, `the refused tab wrote ${JSON.stringify(wrote)}`);
            check(await first.evaluate(() => window.skycrowd.state().coins) === 100000, 'the first tab lost its progress');
        },
    },
    {
        name: 'page: a corrupt "Data" is kept under "Data.corrupt" and the game starts afresh',
        timeoutS: 360,
        async run(env) {
            const bad = '{"Game":{"Level":{"Value":';
            const page = await openGame(env, '', plant(bad));
            // What a fresh install shows once its board is set up, in a context of its own.
            const fresh = await env.browser.createBrowserContext();
            let f;
            try {
                const other = await openGame({ ...env, context: fresh }, '');
                f = await waitForState(other, "a fresh install's board", (st) => st.phase === 'board' && st.board.some((v) => v >= 0));
            } finally {
                await fresh.close();
            }
            const pick = (st) => JSON.stringify({ coins: st.coins, level: st.level, board: st.board });
            try {
                await waitForState(page, 'the same on the page with the corrupt save', (st, want) =>
                    JSON.stringify({ coins: st.coins, level: st.level, board: st.board }) === want, pick(f), 60000);
            } catch (e) {
                throw new Error(`after a corrupt save the page shows ${pick(await state(page))}, a fresh install ${pick(f)}`);
            }
            check(await stored(page, 'Data.corrupt') === bad, `"Data.corrupt" holds ${await stored(page, 'Data.corrupt')}`);
        },
    },
    {
        name: 'page: a full storage is told to the player and loses nothing',
        timeoutS: 600,
        async run(env) {
            const page = await openGame(env, '', plant(kRichSave) + kFullStorage);
            const finger = await Finger.of(page);
            const start = await waitForState(page, 'the board with one unit', (s) => s.board.filter((v) => v >= 0).length === 1);
            await page.evaluate(() => { globalThis.storageFull = true; });
            await tapUntil(page, finger, 'buy', 'a bought unit', (s, n) => s.board.filter((v) => v >= 0).length === n + 1,
                           units(start.board));
            const notice = await waitFor(page, 'the player to be told the progress is not saved', () => {
                const el = document.getElementById('skycrowd-notice');
                return el && !el.hidden && /not saved/i.test(el.textContent) && el.textContent;
            });
            check(/full/.test(notice), `the notice does not say why: ${notice}`);
            check(await stored(page, 'Data') === kRichSave, 'the refused write changed "Data"');
            // Room again: the retry after the cool-down stores the purchase, and the notice goes.
            await page.evaluate(() => { globalThis.storageFull = false; });
            await waitFor(page, 'the purchase to reach the storage once there is room', (n) => {
                const d = JSON.parse(localStorage.getItem('Data'));
                return d.MergeData.SkinsIndexes.filter((c) => c.Value >= 0).length === n;
            }, units(start.board) + 1);
            await waitFor(page, 'the notice to go', () => {
                const el = document.getElementById('skycrowd-notice');
                return !el || el.hidden || !/not saved/i.test(el.textContent);
            });
        },
    },
    {
        name: 'page: sound starts with the first touch, the sound of that touch included',
        timeoutS: 360,
        async run(env) {
            // No puppeteer evaluate before the touch: it would count as the player's gesture.
            const page = await openPage(env, `${env.base}/game/index.html`, { init: plant(kRichSave) });
            const cdp = await page.createCDPSession();
            await waitQuietly(cdp, 'the first frame', 'window.skycrowd && window.skycrowd.firstFrame', 300000);
            const state = 'globalThis.skycrowdHost && globalThis.skycrowdHost.audio && globalThis.skycrowdHost.audio.ctx.state';
            const before = await waitQuietly(cdp, 'the Web Audio context', state);
            check(before !== 'running', 'sound ran before any touch (browsers on phones refuse that)');
            const voices = 'globalThis.skycrowdHost.audio.next - 1';
            const started = await evaluateQuietly(cdp, voices);
            // The first touch is a purchase, which has a sound of its own.
            const finger = await Finger.of(page);
            await tapUntil(page, finger, 'buy', 'a bought unit', (s) => s.board.filter((v) => v >= 0).length === 2,
                          undefined, 120000, cdp);
            await waitQuietly(cdp, 'the sound to start after the touch', `${state} === 'running'`);
            const now = await evaluateQuietly(cdp, voices);
            check(now > started, `no sound was started by the purchase (voices ${started} -> ${now})`);
        },
    },
    {
        name: 'page: a screenshot of the board is not blank',
        timeoutS: 360,
        async run(env) {
            const page = await openGame(env, '', plant(kRichSave));
            await waitFor(page, 'the board with its buttons', () => window.skycrowd.state().phase === 'board' &&
                window.skycrowd.point('buy') && window.skycrowd.point('plate:0'));
            const n = await colours(page, path.join(env.out, 'board.png'));
            check(n > 16, `the board's screenshot has only ${n} colours`);
        },
    },
];
