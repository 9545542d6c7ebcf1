// Screenshots of the browser page in Debian's Chromium (headless, SwiftShader) at given game times of a
// bot's run, as the window's screenshots are taken (docs/screenshots/README.md). Needs the page
// (scripts/web.sh) served, and puppeteer-core (scripts/web-test.sh installs it in build/web-tests):
//
//   node scripts/web-shots.mjs URL FILE@SECONDS ...
//
// URL is the page with its options, e.g. 'http://127.0.0.1:8000/index.html?bot&levels=1&seed=1'.
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(path.resolve('build/web-tests/node_modules') + '/');
const puppeteer = require('puppeteer-core');

const [url, ...wanted] = process.argv.slice(2);
if (!url || wanted.length === 0) {
    console.error('usage: node scripts/web-shots.mjs URL FILE@SECONDS ...');
    process.exit(2);
}
const shots = wanted.map((s) => {
    const at = s.lastIndexOf('@');
    const seconds = Number(s.slice(at + 1));
    if (at <= 0 || !Number.isFinite(seconds)) {
        console.error(`web-shots: '${s}' is not FILE@SECONDS`);
        process.exit(2);
    }
    return { file: s.slice(0, at), seconds };
}).sort((a, b) => a.seconds - b.seconds);

const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: 'new',
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
let failed = false;
try {
    const page = await browser.newPage();
    await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.skycrowd && (window.skycrowd.firstFrame || window.skycrowd.error),
                               { timeout: 120000 });
    for (const shot of shots) {
        // The first frame at or after the time (the page keeps playing while the picture is taken).
        await page.waitForFunction((t) => window.skycrowd.over || window.skycrowd.state().seconds >= t,
                                   { timeout: 600000, polling: 'raf' }, shot.seconds);
        await page.screenshot({ path: shot.file });
        const s = await page.evaluate(() => window.skycrowd.state());
        console.log(`${shot.file}: ${s.seconds.toFixed(2)} s, ${s.phase}, crowd ${s.crowd}`);
    }
} catch (e) {
    console.error(`web-shots: ${e.message}`);
    failed = true;
} finally {
    await browser.close();
}
process.exit(failed ? 1 : 0);
