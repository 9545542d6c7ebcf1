// The browser's platform services on a page of their own (tests/web/harness): the page's store, one tab
// per save, leaving the page, vibration, tilt and the first touch. What reached the page's storage is
// read back with localStorage itself.
import { check, evaluateQuietly, Finger, openPage, waitFor, waitQuietly } from './helpers.mjs';

async function openHarness(env, query = '', init) {
    const page = await openPage(env, `${env.base}/harness/harness.html${query}`, { init });
    await waitFor(page, 'the harness to start', () => window.harnessReady && globalThis.skycrowdHost &&
        globalThis.skycrowdHost.harnessFrames > 0);
    return page;
}

const call = (page, name, ret, types, args) =>
    page.evaluate((n, r, t, a) => Module.ccall(n, r, t, a), name, ret, types, args);
const setString = (page, key, value) => call(page, 'harness_set', 'number', ['string', 'string'], [key, value]);
const lastError = (page) => call(page, 'harness_last_error', 'string', [], []);
const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

// Any write to the page's storage throws as a full one does, once the page says so.
const kFullStorage = () => {
    const real = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
        if (globalThis.storageFull) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return real.call(this, k, v);
    };
};

const kNoWebLocks = () => {
    Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined, configurable: true });
};

const kRecordVibration = () => {
    globalThis.vibrations = [];
    Navigator.prototype.vibrate = function (ms) {
        globalThis.vibrations.push(ms);
        return true;
    };
};

const kTabStates = ['not asked', 'waiting', 'held', 'in use'];

export const serviceTests = [
    {
        name: 'store: strings and integers under their own keys, kept across a reload',
        async run(env) {
            const page = await openHarness(env);
            const doc = '{"Game":{"Level":{"Value":3}},"note":"ünïcødé ✓"}';
            check(await setString(page, 'Data', doc) === 1, `SetString "Data" failed: ${await lastError(page)}`);
            check(await call(page, 'harness_set_int', 'number', ['string', 'number'], ['Data', 7]) === 1,
                  `SetInt "Data" failed: ${await lastError(page)}`);
            check(await call(page, 'harness_set_int', 'number', ['string', 'number'], ['AH_GA_Level', -2147483648]) === 1,
                  'SetInt "AH_GA_Level" failed');
            check(await stored(page, 'Data') === doc, `localStorage "Data" holds ${await stored(page, 'Data')}`);
            check(await stored(page, 'int:Data') === '7', 'the integer under "Data" did not go to "int:Data"');
            await page.reload({ waitUntil: 'load' });
            await waitFor(page, 'the harness after the reload', () => window.harnessReady);
            check(await call(page, 'harness_get', 'string', ['string'], ['Data']) === doc,
                  'GetString "Data" after a reload is not the text written');
            check(await call(page, 'harness_get_int', 'number', ['string', 'number'], ['Data', 0]) === 7,
                  'GetInt "Data" after a reload is not 7 (the string overwrote it?)');
            check(await call(page, 'harness_get_int', 'number', ['string', 'number'], ['AH_GA_Level', 0]) === -2147483648,
                  'GetInt "AH_GA_Level" lost its value');
            check(await call(page, 'harness_delete', 'number', ['string'], ['Data']) === 1, 'DeleteKey failed');
            check(await call(page, 'harness_has', 'number', ['string'], ['Data']) === 0, 'HasKey after DeleteKey');
            check(await stored(page, 'int:Data') === null, 'DeleteKey left the integer behind');
            // An integer edited by hand into something else reads as the fallback, and stays as it was.
            await page.evaluate(() => localStorage.setItem('int:AH_GA_Level', 'many'));
            check(await call(page, 'harness_get_int', 'number', ['string', 'number'], ['AH_GA_Level', 11]) === 11,
                  'a malformed integer did not read as the fallback');
            check(await stored(page, 'int:AH_GA_Level') === 'many', 'reading a malformed integer changed it');
        },
    },
    {
        name: 'store: a write the full storage refuses fails with the reason and keeps the old value',
        async run(env) {
            const page = await openHarness(env, '', kFullStorage);
            check(await setString(page, 'Data', 'before') === 1, 'the first write failed');
            await page.evaluate(() => { globalThis.storageFull = true; });
            check(await setString(page, 'Data', 'after') === 0, 'a write refused by the browser reported success');
            const why = await lastError(page);
            check(/"Data"/.test(why) && /full/.test(why) && /QuotaExceededError/.test(why) && !/after/.test(why),
                  `the reason should name the key, say the storage is full and not show the value: ${why}`);
            check(await stored(page, 'Data') === 'before', 'the refused write changed what was stored');
            await page.evaluate(() => { globalThis.storageFull = false; });
            check(await setString(page, 'Data', 'after') === 1, 'a write once room is back failed');
            check(await stored(page, 'Data') === 'after', 'the write once room is back did not land');
        },
    },
    {
        name: 'store: a page whose storage is blocked plays on without saving and says so',
        async run(env) {
            const page = await openHarness(env, '', () => {
                Object.defineProperty(window, 'localStorage', {
                    get() { throw new DOMException('Access is denied for this document.', 'SecurityError'); },
                });
            });
            const notice = await waitFor(page, 'the notice', () => {
                const el = document.getElementById('skycrowd-notice');
                return el && !el.hidden && el.textContent;
            });
            check(/not be saved/.test(notice) && /SecurityError/.test(notice), `the notice says: ${notice}`);
            check(await setString(page, 'Data', 'x') === 0, 'a write without a store reported success');
        },
    },
    ...['locks', 'heartbeat'].map((mechanism) => ({
        name: `one tab (${mechanism}): a second tab is refused, says so, writes nothing, and plays once the first goes`,
        timeoutS: 240,
        async run(env) {
            const init = mechanism === 'heartbeat' ? kNoWebLocks : undefined;
            const first = await openHarness(env, '?lock', init);
            await waitFor(first, 'the first tab to hold the lock', () => globalThis.skycrowdHost.tab === 'held');
            check(await first.evaluate(() => globalThis.skycrowdHost.tabBy) === mechanism,
                  `the lock is kept by ${await first.evaluate(() => globalThis.skycrowdHost.tabBy)}`);
            check(await setString(first, 'Data', 'first') === 1, `the first tab cannot write: ${await lastError(first)}`);

            const second = await openHarness(env, '?lock', init);
            await waitFor(second, 'the second tab to be refused', () => globalThis.skycrowdHost.tab === 'in-use');
            const notice = await waitFor(second, 'the refusal on the page', () => {
                const el = document.getElementById('skycrowd-notice');
                return el && !el.hidden && el.textContent;
            });
            check(/another tab/.test(notice), `the second tab's notice says: ${notice}`);
            check(await setString(second, 'Data', 'second') === 0, 'the refused tab wrote');
            check(/another tab/.test(await lastError(second)), `refused with: ${await lastError(second)}`);
            check(await stored(second, 'Data') === 'first', 'the refused tab changed "Data"');
            check(await call(first, 'harness_tab_state', 'number', [], []) === 2,
                  `the first tab's lock reads ${kTabStates[await call(first, 'harness_tab_state', 'number', [], [])]}`);

            await first.close({ runBeforeUnload: false });
            await waitFor(second, 'the lock to pass to the second tab', () => globalThis.skycrowdHost.tab === 'held',
                          undefined, 150000);
            await waitFor(second, 'the refusal to go from the page', () => {
                const el = document.getElementById('skycrowd-notice');
                return !el || el.hidden;
            });
            check(await setString(second, 'Data', 'second') === 1, `the second tab cannot write: ${await lastError(second)}`);
        },
    })),
    ...[
        {
            how: 'reloaded',
            async leave(env, page) {
                await page.reload({ waitUntil: 'load' });
                return page;
            },
        },
        {
            how: 'closed',
            async leave(env, page) {
                await page.close({ runBeforeUnload: false });
                return openHarness(env);
            },
        },
        {
            how: 'hidden',
            async leave(env, page) {
                // What the browser does when the tab goes to the background.
                await page.evaluate(() => {
                    Object.defineProperty(document, 'visibilityState', { get: () => 'hidden', configurable: true });
                    document.dispatchEvent(new Event('visibilitychange'));
                });
                return page;
            },
        },
    ].map(({ how, leave }) => ({
        name: `leaving the page (${how}) writes the pending save at once`,
        async run(env) {
            const page = await openHarness(env);
            check(await setString(page, 'Data', 'old') === 1, 'the first write failed');
            await call(page, 'harness_set_pending', null, ['string'], ['pending']);
            const after = await leave(env, page);
            await waitFor(after, 'the page after leaving', () => window.harnessReady);
            check(await stored(after, 'Data') === 'pending', `"Data" holds ${await stored(after, 'Data')} after the page was ${how}`);
        },
    })),
    {
        name: 'not saved: the player is told why, and the notice goes once progress is saved again',
        async run(env) {
            const page = await openHarness(env);
            await call(page, 'harness_set_not_saved', null, ['string'], ["the browser's storage for this page is full"]);
            const notice = await waitFor(page, 'the notice', () => {
                const el = document.getElementById('skycrowd-notice');
                return el && !el.hidden && el.textContent;
            });
            check(/not saved/.test(notice) && /storage for this page is full/.test(notice), `the notice says: ${notice}`);
            await call(page, 'harness_set_not_saved', null, ['string'], ['']);
            await waitFor(page, 'the notice to go', () => document.getElementById('skycrowd-notice').hidden);
        },
    },
    {
        name: 'vibration: light, medium and heavy impacts are 20, 35 and 60 ms pulses',
        async run(env) {
            const page = await openHarness(env, '', kRecordVibration);
            for (const impact of [0, 1, 2])
                check(await call(page, 'harness_vibrate', 'number', ['number'], [impact]) === 1,
                      'the harness has no haptics device though the page has navigator.vibrate');
            const got = await page.evaluate(() => globalThis.vibrations);
            check(JSON.stringify(got) === '[20,35,60]', `navigator.vibrate got ${JSON.stringify(got)}`);
        },
    },
    {
        name: 'tilt: device orientation becomes a rotation rate, and a still sensor reads zero',
        async run(env) {
            const page = await openHarness(env);
            await call(page, 'harness_enable_tilt', null, [], []);
            await waitFor(page, 'the tilt listener', () => globalThis.skycrowdHost.tilt);
            // beta (about x) +6 degrees, gamma (about y) -3, alpha (about z) across 360 -> 0 by +2, in one step.
            const seconds = await page.evaluate(async () => {
                const fire = (alpha, beta, gamma) => {
                    const e = new DeviceOrientationEvent('deviceorientation', { alpha, beta, gamma });
                    window.dispatchEvent(e);
                    return e.timeStamp;
                };
                const t0 = fire(359, 10, 20);
                await new Promise((r) => setTimeout(r, 100));
                const t1 = fire(1, 16, 17);
                return (t1 - t0) / 1000;
            });
            const rate = await waitFor(page, 'a rotation rate in Tilt', () => {
                const r = Module.ccall('harness_tilt', 'string', [], []).split(' ').map(Number);
                return r[0] !== 0 ? r : null;
            });
            const rad = Math.PI / 180;
            const want = [6 * rad / seconds, -3 * rad / seconds, 2 * rad / seconds];
            for (let i = 0; i < 3; ++i)
                check(Math.abs(rate[i] - want[i]) < 0.02 * Math.abs(want[i]) + 1e-3,
                      `rate ${JSON.stringify(rate)} rad/s, wanted ${JSON.stringify(want)}`);
            await waitFor(page, 'the rate to fall to zero once the sensor is still', () =>
                Module.ccall('harness_tilt', 'string', [], []).split(' ').every((v) => Number(v) === 0));
        },
    },
    {
        name: 'sound: Web Audio runs from the first touch; before it a one-shot is dropped and a loop waits',
        async run(env) {
            // Nothing here may count as the player's gesture but the touch: no puppeteer evaluate before it.
            const page = await openPage(env, `${env.base}/harness/harness.html?audio`);
            const cdp = await page.createCDPSession();
            const q = (e) => evaluateQuietly(cdp, e);
            await waitQuietly(cdp, 'the harness to start', 'window.harnessReady && globalThis.skycrowdHost.harnessFrames > 0');
            const state = 'globalThis.skycrowdHost.audio && globalThis.skycrowdHost.audio.ctx.state';
            check(await q(state) === 'suspended', `before any touch the audio context is ${await q(state)}`);
            const play = (clip, loop) => `Module.ccall('harness_audio_play', 'number', ['string', 'number'], ['${clip}', ${loop}])`;
            const playing = (h) => `Module.ccall('harness_audio_playing', 'number', ['number'], [${h}])`;
            check(await q(play('blip', 0)) === 0, 'a one-shot before the first touch was started (it would sound late)');
            const hum = await q(play('hum', 1));
            check(hum > 0 && await q(playing(hum)) === 1, 'a loop asked for before the first touch was dropped');
            await (await Finger.of(page)).tap({ x: 100, y: 100 });
            // The touch's own sound: asked for while the context may still be resuming.
            const blip = await q(play('blip', 0));
            check(blip > 0, 'a one-shot right after the first touch did not start');
            await waitQuietly(cdp, 'the audio context to run after the touch', `${state} === 'running'`);
            await waitQuietly(cdp, 'the 50 ms one-shot to end', `${playing(blip)} === 0`);
            check(await q(playing(hum)) === 1, 'the loop ended by itself');
            const paused = '[...globalThis.skycrowdHost.audio.voices.values()].map((v) => v.paused)';
            await q("Module.ccall('harness_audio_mute', null, ['number'], [1])");
            check(JSON.stringify(await q(paused)) === '[true]', `muted, the voices are paused ${JSON.stringify(await q(paused))}`);
            await q("Module.ccall('harness_audio_mute', null, ['number'], [0])");
            check(JSON.stringify(await q(paused)) === '[false]', `unmuted, the loop sounds again ${JSON.stringify(await q(paused))}`);
            const show = (st) => `Object.defineProperty(document, 'visibilityState', { get: () => '${st}', configurable: true });
                                  document.dispatchEvent(new Event('visibilitychange'));`;
            await q(show('hidden'));
            await waitQuietly(cdp, 'a hidden page to go silent', `${state} === 'suspended'`);
            await q(show('visible'));
            await waitQuietly(cdp, 'the sound back when the page shows', `${state} === 'running'`);
        },
    },
    {
        name: 'first touch: a touch on the page is seen (sound may start from it)',
        async run(env) {
            const page = await openHarness(env);
            check(await call(page, 'harness_touched', 'number', [], []) === 0, 'touched before any touch');
            await (await Finger.of(page)).tap({ x: 270, y: 480 });
            await waitFor(page, 'the touch to be seen', () => Module.ccall('harness_touched', 'number', [], []) === 1);
        },
    },
];
