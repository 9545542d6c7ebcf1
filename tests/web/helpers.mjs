// What the browser tests share: opening a page the way a phone shows it, waiting on a condition with a
// message that says what was awaited, and touch input through the DevTools protocol.

export const kViewport = { width: 540, height: 960, deviceScaleFactor: 1, hasTouch: true, isMobile: true };

export function check(ok, message) {
    if (!ok) throw new Error(message);
}

/// Opens `url` in a new tab of `context`. `init` (a function or source text) runs in the page before its
/// own scripts, on every load of that tab. Console lines go to `log`.
export async function openPage(env, url, { init, viewport = kViewport } = {}) {
    const page = await env.context.newPage();
    await page.setViewport(viewport);
    if (init) await page.evaluateOnNewDocument(init);
    page.on('console', (m) => env.log.push(`[${m.type()}] ${m.text()}`));
    page.on('pageerror', (e) => env.log.push(`[pageerror] ${e.message}`));
    await page.goto(url, { waitUntil: 'load', timeout: 120000 });
    return page;
}

/// Waits until `fn(arg)` is truthy in the page and returns its value; on a timeout the error says `what`.
export async function waitFor(page, what, fn, arg, timeoutMs = 120000) {
    try {
        const handle = await page.waitForFunction(fn, { timeout: timeoutMs, polling: 100 }, arg);
        return await handle.jsonValue();
    } catch (e) {
        throw new Error(`waited ${timeoutMs / 1000} s for ${what}: ${e.message.split('\n')[0]}`);
    }
}

/// Evaluates `expression` in the page as a script of its own would, not as a user's action: puppeteer's
/// evaluate counts as a user gesture, which lets a page sound without a touch.
export async function evaluateQuietly(cdp, expression) {
    const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true, userGesture: false });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
}

/// waitFor without a user gesture: polls `expression` every 100 ms.
export async function waitQuietly(cdp, what, expression, timeoutMs = 120000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
        const v = await evaluateQuietly(cdp, expression);
        if (v) return v;
        if (Date.now() > deadline) throw new Error(`waited ${timeoutMs / 1000} s for ${what}`);
        await new Promise((r) => setTimeout(r, 100));
    }
}

/// Touch input as a phone gives it: Input.dispatchTouchEvent with one finger.
export class Finger {
    constructor(page, cdp) {
        this.page = page;
        this.cdp = cdp;
    }
    static async of(page) {
        return new Finger(page, await page.createCDPSession());
    }
    /// Waits for `n` of the page's animation frames (the game's frames).
    async frames(n) {
        await this.cdp.send('Runtime.evaluate', {
            expression: `new Promise((r) => { let k = 0; const f = () => (++k >= ${n} ? r() : requestAnimationFrame(f)); requestAnimationFrame(f); })`,
            awaitPromise: true, userGesture: false,
        });
    }
    async down(p) {
        await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
    }
    async move(p) {
        await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
    }
    async up() {
        await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    }
    /// A finger's tap lasts a few frames, never none: down, three frames, up.
    async tap(p) {
        await this.down(p);
        await this.frames(3);
        await this.up();
    }
    /// Down at `from`, `steps` moves to `to` one animation frame apart, up.
    async drag(from, to, steps = 12) {
        await this.down(from);
        await this.frames(3);
        for (let i = 1; i <= steps; ++i) {
            const t = i / steps;
            await this.move({ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t });
            await this.frames(1);
        }
        await this.frames(3);
        await this.up();
    }
}
