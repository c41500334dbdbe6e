// The page in headless Chromium, run by run: it shows the bytes that the
// READMEs show for the same run, lights at each step the declaration that the
// trace names, draws one bar per object in the order of construction, and
// says nothing on the console. A screenshot of each run is saved.
// Usage: node page_test.mjs WEB_DIR NODE_MODULES SCREENSHOT_DIR
// (environment: LIFETIMES_SOURCE_DIR, LIFETIMES_CHROMIUM). Exits 77, skipped,
// where Chromium is missing, or node is older than playwright-core's 20.
import { createServer } from 'node:http';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { extname, join, normalize, resolve } from 'node:path';

const [webDir, nodeModules, screenshots] = process.argv.slice(2).map((path) => resolve(path));
const sourceDir = process.env.LIFETIMES_SOURCE_DIR;
const chromiumPath = process.env.LIFETIMES_CHROMIUM;
if (!chromiumPath || !existsSync(chromiumPath)) {
    console.log(`skipped: Chromium was not found${chromiumPath ? ` at ${chromiumPath}` : ''} (Debian package chromium)`);
    process.exit(77);
}
if (Number(process.versions.node.split('.')[0]) < 20) {
    console.log(`skipped: playwright-core needs node 20 or later, and this is node ${process.versions.node} (Debian 13's nodejs, NodeSource's packages or https://nodejs.org)`);
    process.exit(77);
}
const { chromium } = createRequire(join(nodeModules, '/'))('playwright-core');
const deadline = 20_000;  // for every step of the browser's, in milliseconds

// The block a README shows after a line: up to its closing fence.
function shownText(shown) {
    const lines = readFileSync(join(sourceDir, shown.file), 'utf8').split('\n');
    let at = lines.indexOf(shown.after);
    if (at < 0) {
        throw new Error(`${shown.file} has no line "${shown.after}"`);
    }
    at += lines[at + 1]?.startsWith('```') ? 2 : 1;
    const end = lines.indexOf('```', at);
    return lines.slice(at, end).map((line) => `${line}\n`).join('') + (shown.then ?? '');
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
                '.css': 'text/css', '.json': 'application/json', '.wasm': 'application/wasm' };
const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(webDir, path.endsWith('/') ? `${path}index.html` : path);
    try {
        const body = readFileSync(file);
        response.writeHead(200, { 'content-type': types[extname(file)] ?? 'text/plain' }).end(body);
    } catch {
        response.writeHead(404).end();
    }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
    executablePath: chromiumPath, timeout: deadline,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run', '--disable-quic'],
});
mkdirSync(screenshots, { recursive: true });
const runs = JSON.parse(readFileSync(join(webDir, 'runs.json'), 'utf8'));
const failures = [];

for (const run of runs) {
    const fail = (what) => failures.push(`${run.id}: ${what}`);
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    page.setDefaultTimeout(deadline);
    page.on('console', (message) => message.type() === 'error' && fail(`console: ${message.text()}`));
    page.on('pageerror', (error) => fail(`page error: ${error.message}`));
    try {
        await page.goto(`${base}#${run.id}`);
        await page.waitForSelector('body[data-state=ready]');
    } catch (error) {
        fail(`the page did not get ready: ${error.message.split('\n')[0]}`);
        await page.close();
        continue;
    }

    const writes = await page.$$eval('#writes li', (items) => items.map((item) => item.textContent));
    const expected = shownText(run.shown);
    if (writes.join('') !== expected) {
        fail(`shows ${JSON.stringify(writes.join(''))}, not ${JSON.stringify(expected)}`);
    }
    const shownLines = writes.join('').split('\n').slice(0, -1);
    const trace = run.traced ? JSON.parse(readFileSync(join(webDir, 'traces', `${run.id}.json`), 'utf8')) : null;
    if (!trace) {
        fail('has no trace');
    } else {
        // The traced native run writes the same lines, or where its ending
        // is left to the implementation, the first of them.
        const tracedLines = trace.lines.map((line) => line.text);
        const same = run.traceDiffers
            ? tracedLines.every((text, index) => text === shownLines[index])
            : tracedLines.join('\n') === shownLines.join('\n');
        if (!same) {
            fail(`its trace has other lines than its WebAssembly run: ${JSON.stringify(tracedLines)}`);
        }
    }

    // The ending: a normal exit where the traced run exited, none where it
    // was ended by a signal.
    const ending = await page.$eval('#ending', (node) => ({ ...node.dataset }));
    if (trace && (trace.exit === null) !== (ending.kind !== 'exit')) {
        fail(`ends by ${ending.kind}, where the traced run ${trace.exit === null ? `got ${trace.signal}` : 'exited'}`);
    }
    if (trace && trace.exit !== null && String(trace.exit) !== ending.status) {
        fail(`exits with status ${ending.status}, not ${trace.exit}`);
    }

    // wasi-libc buffers a file as glibc buffers the traced run's pipe, so each
    // line leaves in the write call the trace names; emscripten's runtime
    // writes line by line.
    if (run.toolchain === 'wasm32-emscripten' && !writes.every((text) => /^[^\n]*\n$/.test(text))) {
        fail(`writes more than a line in a call: ${JSON.stringify(writes)}`);
    }
    if (trace && run.toolchain === 'wasm32-wasi') {
        const calls = writes.flatMap((text, index) => text.split('\n').slice(0, -1).map(() => index + 1));
        const tracedCalls = trace.lines.map((line) => line.write);
        if (JSON.stringify(calls) !== JSON.stringify(tracedCalls)) {
            fail(`writes its lines in the calls ${JSON.stringify(calls)}, not ${JSON.stringify(tracedCalls)}`);
        }
    }

    // Each step lights the declaration the trace names for its line, as long
    // as the trace's lines are this run's.
    let agreeing = true;
    for (const [index, text] of shownLines.entries()) {
        await page.keyboard.press('ArrowRight');
        await page.waitForSelector(`body[data-step="${index + 1}"]`);
        const traced = trace?.lines[index];
        agreeing &&= traced?.text === text;
        const lit = await page.$$eval('.source-line.lit', (nodes) => nodes.map((node) => node.dataset.line));
        const wanted = agreeing && traced.declared ? [traced.declared] : [];
        if (JSON.stringify(lit) !== JSON.stringify(wanted)) {
            fail(`line ${index + 1} lights ${JSON.stringify(lit)}, not ${JSON.stringify(wanted)}`);
        }
    }

    // At the end, one bar per object, in the order the trace constructs them.
    const bars = await page.$$eval('#timeline .bar', (nodes) => nodes.map((node) => node.dataset.object));
    const known = trace ? trace.lines.slice(0, shownLines.length)
        .filter((line, index) => shownLines.slice(0, index + 1).every((text, i) => trace.lines[i]?.text === text)) : [];
    const constructed = known.filter((line) => line.event === 'construct').map((line) => line.object);
    if (JSON.stringify(bars) !== JSON.stringify(constructed)) {
        fail(`draws the bars ${JSON.stringify(bars)}, not ${JSON.stringify(constructed)}`);
    }
    await page.screenshot({ path: join(screenshots, `${run.id}.png`), fullPage: true });
    await page.close();
    console.log(`${run.id}: ${writes.length} write calls, ${shownLines.length} lines stepped`);
}

await browser.close();
server.close();
for (const failure of failures) {
    console.log(`FAILED ${failure}`);
}
console.log(`${runs.length} runs, ${failures.length} failures`);
process.exit(failures.length === 0 ? 0 : 1);
