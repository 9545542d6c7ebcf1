// Runs the browser tests in Debian's Chromium (headless, SwiftShader) through puppeteer-core: one browser
// for every test, a fresh browser context (its own storage and locks) for each, the pages served from
// 127.0.0.1 on a free port.
//
//   node tests/web/run.mjs --modules DIR [--game build/web] [--harness build/web-harness]
//                          [--native build/ci/app/skycrowd --content content] [--only NAME] [--out DIR]
//
// --modules is the folder holding node_modules (npm ci of this folder's lock file). Tests of the game's
// page need --game; tests of the platform services alone need --harness. Exit status 0 when every test
// that ran passed, 1 otherwise; each failure names its test and what it waited for.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

import { serviceTests } from './services.mjs';
import { pageTests } from './page.mjs';

function parseArgs(argv) {
    const o = { only: [], out: 'build/web-tests' };
    for (let i = 0; i < argv.length; ++i) {
        const a = argv[i];
        const value = () => {
            if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
            return argv[++i];
        };
        if (a === '--modules') o.modules = value();
        else if (a === '--game') o.game = value();
        else if (a === '--harness') o.harness = value();
        else if (a === '--native') o.native = value();
        else if (a === '--content') o.content = value();
        else if (a === '--only') o.only.push(value());
        else if (a === '--out') o.out = value();
        else if (a === '--chromium') o.chromium = value();
        else throw new Error(`unknown argument ${a}`);
    }
    if (!o.modules) throw new Error('--modules DIR (the folder holding node_modules) is required');
    return o;
}

const kTypes = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
    '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
    '.png': 'image/png', '.css': 'text/css', '.txt': 'text/plain; charset=utf-8',
};

// A plain static host: /game/ serves the game's page, /harness/ the services' page. One origin, so each
// test's browser context is what keeps their storage apart.
function serve(roots) {
    const server = http.createServer((req, res) => {
        const url = new URL(req.url, 'http://127.0.0.1');
        if (url.pathname === '/favicon.ico') {
            res.writeHead(204);
            res.end();
            return;
        }
        const [, mount, ...rest] = url.pathname.split('/');
        const root = roots[mount];
        const rel = decodeURIComponent(rest.join('/') || 'index.html');
        const file = root && path.resolve(root, rel);
        if (!file || !file.startsWith(path.resolve(root) + path.sep) || !fs.existsSync(file) ||
            !fs.statSync(file).isFile()) {
            res.writeHead(404, { 'Content-Type': 'text/plain' });
            res.end(`not found: ${url.pathname}`);
            return;
        }
        res.writeHead(200, {
            'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
            'Cache-Control': 'no-store',
        });
        fs.createReadStream(file).pipe(res);
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function withTimeout(promise, ms, what) {
    let timer;
    const timeout = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`timed out after ${ms / 1000} s ${what}`)), ms);
    });
    return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

async function main() {
    const o = parseArgs(process.argv.slice(2));
    const require = createRequire(path.join(path.resolve(o.modules), 'package.json'));
    const puppeteer = require('puppeteer-core');
    fs.mkdirSync(o.out, { recursive: true });

    const roots = {};
    if (o.game) roots.game = o.game;
    if (o.harness) roots.harness = o.harness;
    const tests = [...(o.harness ? serviceTests : []), ...(o.game ? pageTests : [])].filter(
        (t) => o.only.length === 0 || o.only.some((n) => t.name.includes(n)));
    if (tests.length === 0) throw new Error('no test to run (give --game and/or --harness; check --only)');

    const server = await serve(roots);
    const base = `http://127.0.0.1:${server.address().port}`;
    const browser = await puppeteer.launch({
        executablePath: o.chromium || '/usr/bin/chromium',
        headless: true,
        // A loaded machine draws slowly on the CPU: the protocol waits as long as a test may.
        protocolTimeout: 600000,
        args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
               // Sound waits for a touch, as on a phone.
               '--autoplay-policy=document-user-activation-required',
               '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
               '--disable-backgrounding-occluded-windows'],
    });
    const env = { base, browser, options: o, out: o.out };
    const results = [];
    try {
        for (const t of tests) {
            const started = Date.now();
            const context = await browser.createBrowserContext();
            const log = [];
            let error = null;
            try {
                await withTimeout(t.run({ ...env, context, log }), (t.timeoutS || 180) * 1000, `in ${t.name}`);
            } catch (e) {
                error = e;
            } finally {
                await context.close().catch(() => {});
            }
            const s = ((Date.now() - started) / 1000).toFixed(1);
            if (error) {
                console.log(`FAIL ${t.name} (${s} s): ${error.message}`);
                for (const line of log.slice(-20)) console.log(`    | ${line}`);
            } else {
                console.log(`ok   ${t.name} (${s} s)`);
            }
            results.push({ name: t.name, ok: !error, seconds: Number(s), error: error && error.message });
        }
    } finally {
        await browser.close().catch(() => {});
        server.close();
    }
    fs.writeFileSync(path.join(o.out, 'results.json'), JSON.stringify(results, null, 2) + '\n');
    const failed = results.filter((r) => !r.ok);
    console.log(`${results.length - failed.length} of ${results.length} browser tests passed` +
                (failed.length ? `; failed: ${failed.map((r) => r.name).join(', ')}` : ''));
    process.exitCode = failed.length ? 1 : 0;
}

main().catch((e) => {
    console.error(`web tests: ${e.message}`);
    process.exitCode = 1;
});
