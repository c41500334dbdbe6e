// The mode "Your program" in this browser, with the page served as plain
// files and no tools/playground: the compiler loads in its Worker; each
// program of the table, written at test time, is compiled, run and traced
// in the page, and its trace agrees line by line with tools/trace --json of
// the same files built natively by clang++ 19 with libc++ (-g -O0); a compile
// error is marked at its line, a program that never ends or writes more
// than 64 KiB is stopped and said so, and one that throws or starts a thread is refused with its
// reason and the way to run it on this machine.
// A screenshot of a traced run is saved for the README.
// Usage: node browser_test.mjs WEB_DIR NODE_MODULES SCREENSHOT_DIR
// (environment: LIFETIMES_SOURCE_DIR, LIFETIMES_CHROMIUM, LIFETIMES_CLANG_19).
// Exits 77, skipped, where Chromium, clang++ 19 with libc++, or gdb is missing.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { BROKEN, NEVER_ENDS, PROGRAMS, THREAD, THROWS, WRITES_ON } from './browser/programs.mjs';
import { serveStatically } from './browser/static_server.mjs';
import { skipWithout } from './browser/needs.mjs';

const [webDir, nodeModules, screenshots] = process.argv.slice(2).map((path) => resolve(path));
const { LIFETIMES_SOURCE_DIR: sourceDir, LIFETIMES_CHROMIUM: chromiumPath, LIFETIMES_CLANG_19: clang } = process.env;
skipWithout([['chromium', chromiumPath, 'chromium'], ['clang++-19', clang, 'clang-19 libc++-19-dev'],
                                  ['gdb', 'gdb', 'gdb']]);
const { chromium } = createRequire(join(nodeModules, '/'))('playwright-core');
const deadline = 60_000;  // for every step of the browser's, in milliseconds: the compiler is 104 MB

// tools/trace --json of the files built natively, as the page's reference.
const work = mkdtempSync(join(tmpdir(), 'browser-test-'));
function nativeTrace(program) {
    const dir = mkdtempSync(join(work, 'program-'));
    for (const file of program.files) {
        writeFileSync(join(dir, file.name), file.text);
    }
    const sources = program.files.filter((f) => f.name.endsWith('.cpp')).map((f) => f.name);
    const built = spawnSync(clang, ['-stdlib=libc++', `-std=${program.standard ?? 'c++17'}`, '-g', '-O0', '-I', join(sourceDir, 'src'),
        ...sources, '-o', 'program'], { cwd: dir, encoding: 'utf8', timeout: 60_000 });
    if (built.status !== 0) {
        throw new Error(`${program.id}: clang++ 19 failed: ${built.stderr}`);
    }
    const traced = spawnSync(join(sourceDir, 'tools', 'trace'), ['--json', join(dir, 'program')],
        { cwd: dir, encoding: 'utf8', timeout: 60_000 });
    if (traced.status !== 0) {
        throw new Error(`${program.id}: tools/trace failed: ${traced.error ?? traced.stderr}`);
    }
    return JSON.parse(traced.stdout);
}

// What the two traces must agree on, line by line: the text, the event, the
// stream and the object's id always; the object's name, its storage, its
// declaration (by file name and line), the part it is, its whole and the
// scope of its declaration and the reference that keeps it (`kept_by`)
// wherever the page's tracer names it, since it never guesses; whether a
// reference is left dangling by it, what brought it about (`by`) and where
// the program's own code stood (`at`, by file name and line, as
// `declared`). Each trace the page makes is
// checked against the trace's schema.
function disagreements(id, page, native) {
    const found = [];
    const declared = (at) => at && at.replace(/^.*\//, '');
    const byFile = new Set(['declared', 'at']);
    if (page.lines.length !== native.lines.length) {
        found.push(`${id}: ${page.lines.length} lines in the page, ${native.lines.length} natively`);
    }
    page.lines.forEach((line, index) => {
        const other = native.lines[index] ?? {};
        const fields = ['text', 'event', 'stream', 'id', 'by', 'at', 'dangling',
            ...(line.object === null ? [] : ['object', 'storage', 'declared', 'part', 'whole', 'scope', 'kept_by'])];
        for (const field of fields) {
            const [mine, theirs] = byFile.has(field) ? [declared(line[field]), declared(other[field])]
                : [line[field], other[field]];
            if (mine !== theirs) {
                found.push(`${id}: line ${index + 1}: ${field} is ${JSON.stringify(mine)} in the page, ${JSON.stringify(theirs)} natively`);
            }
        }
    });
    if (JSON.stringify(page.main) !== JSON.stringify(native.main) || page.exit !== native.exit) {
        found.push(`${id}: main ${JSON.stringify(page.main)} and exit ${page.exit} in the page, ${JSON.stringify(native.main)} and ${native.exit} natively`);
    }
    return found;
}

// The trace's schema, schemas/trace.schema.json, checked by the page's own
// loader, documents.js, with the validators assembled beside it.
const { validate, Invalid } = await import(pathToFileURL(join(webDir, 'documents.js')).href);
function schemaErrors(id, trace) {
    try {
        validate('trace', trace, `${id}: the page's trace`);
        return [];
    } catch (error) {
        if (error instanceof Invalid) {
            return [error.message];
        }
        throw error;
    }
}

const failures = [];
const fail = (what) => failures.push(what);
const server = await serveStatically(webDir);
const browser = await chromium.launch({
    executablePath: chromiumPath, timeout: deadline,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run', '--disable-quic', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
});
try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 1000 }, reducedMotion: 'reduce' });
    page.setDefaultTimeout(deadline);
    // The page asks for tools/playground once, and takes the 404 as its
    // answer: the mode then runs in the browser alone.
    const asksPlayground = (message) => message.location().url.endsWith('/api/compilers');
    page.on('console', (message) => message.type() === 'error' && !asksPlayground(message)
        && fail(`console: ${message.text()}`));
    page.on('pageerror', (error) => fail(`page error: ${error.message}`));
    const outside = [];
    page.on('request', (request) => !request.url().startsWith(server.base) && !request.url().startsWith('blob:')
        && !request.url().startsWith('data:') && outside.push(request.url()));
    await page.goto(server.base);
    await page.waitForSelector('#modes:not([hidden])');
    await page.click('#mode-yours');
    await page.waitForFunction(() => document.getElementById('compiler-loading').textContent.startsWith('The compiler in this browser is'));

    // A program's files put into the editor's tabs, then run by Ctrl+Enter;
    // the answer is the page's own record of the run.
    const run = (files, standard = 'c++17') => page.evaluate(async ([given, chosen]) => {
        const { runInBrowser } = await import('./browser/in_browser.js');
        return runInBrowser({ files: given, standard: chosen });
    }, [files, standard]);
    const named = [];
    for (const program of PROGRAMS) {
        const answer = await run(program.files, program.standard);
        if (!answer.trace) {
            fail(`${program.id}: not traced: ${JSON.stringify(answer.diagnostics)} ${answer.stderr}`);
            continue;
        }
        failures.push(...disagreements(program.id, answer.trace, nativeTrace(program)), ...schemaErrors(program.id, answer.trace));
        if (!answer.exact) {
            fail(`${program.id}: traced from the engine's stack, not from every call's report: the instrumentation met an instruction it does not know`);
        }
        const events = answer.trace.lines.filter((line) => line.event !== 'other');
        if (program.namesAll && events.some((line) => line.object === null)) {
            fail(`${program.id}: the page names no object on ${events.filter((line) => line.object === null).length} of its lines`);
        }
        named.push(`${program.id} ${events.filter((line) => line.object !== null).length}/${events.length}`);
    }
    console.log(`lines named in the page, of the constructions and destructions: ${named.join(', ')}`);

    // Stopped at the time limit, a program keeps the line it wrote before it
    // went on writing nothing, though the Worker posts its writes in batches.
    const stopped = await run([{ name: 'main.cpp', text: NEVER_ENDS }]);
    const kept = stopped.trace?.lines.map((line) => line.text) ?? [];
    if (stopped.limit !== 'run time' || kept.join('\n') !== 'ctor of 1') {
        fail(`a program that never ends: limit ${stopped.limit}, kept ${JSON.stringify(kept)}`);
    }

    // Through the page as a learner uses it: typed, run, stopped or refused.
    const type = async (text) => {
        await page.click('#editors .cm-editor:not([hidden]) .cm-content');
        await page.keyboard.press('Control+A');
        await page.keyboard.press('Delete');
        await page.keyboard.insertText(text);
    };
    const press = async () => {
        await page.keyboard.press('Control+Enter');
        await page.waitForSelector('body[data-state=running]', { state: 'detached' }).catch(() => {});
        await page.waitForSelector('body[data-state=ready]');
        return page.textContent('#yours-status');
    };
    // A program of the table as a learner runs it, stepped to its third line.
    await type(PROGRAMS[0].files[0].text);
    const traced = await press();
    if (!traced.startsWith('Compiled, run and traced in this browser')) {
        fail(`a traced run says "${traced}"`);
    }
    for (let step = 1; step <= 3; step += 1) {
        await page.click('#next');
        await page.waitForSelector(`#stage[data-step="${step}"]`);
    }
    mkdirSync(screenshots, { recursive: true });
    await page.screenshot({ path: join(screenshots, 'in-the-browser.png') });
    if (!await page.isVisible('#download-trace')) {
        fail('no link downloads the trace');
    }
    const cases = [
        { id: 'a compile error', text: BROKEN, says: 'It did not compile: 1 error' },
        { id: 'a program that never ends', text: NEVER_ENDS, says: 'The program ran longer than 5 s, so it was stopped' },
        { id: 'a program that writes too much', text: WRITES_ON, says: 'The program wrote more than 64 KiB, so it was stopped' },
        { id: 'a program that starts a thread', text: THREAD, says: 'This browser cannot run it. It starts a thread', offers: true },
        { id: 'a program that throws', text: THROWS, says: 'This browser cannot run it. It throws', offers: true },
    ];
    // A refusal says how to run the program on this machine instead.
    for (const { id, text, says, offers } of cases) {
        await type(text);
        const status = await press();
        if (!status.startsWith(says) || (offers && !status.includes('tools/playground runs it on your own machine'))) {
            fail(`${id}: the page says "${status}"`);
        }
    }
    const marked = await page.$$eval('#editors .cm-editor:not([hidden]) .cm-line',
        (nodes) => nodes.filter((node) => node.querySelector('.cm-lintRange-error')).map((node) => node.textContent));
    if (JSON.stringify(marked) !== JSON.stringify(['    throw 1;'])) {
        fail(`the refused throw is marked on ${JSON.stringify(marked)}`);
    }
    if (outside.length) {
        fail(`the page fetched from outside its folder: ${outside.join(', ')}`);
    }
} finally {
    await browser.close();
    server.close();
    rmSync(work, { recursive: true, force: true });
}
for (const failure of failures) {
    console.log(`FAILED ${failure}`);
}
console.log(`the mode "Your program" in this browser: ${failures.length} failures`);
process.exit(failures.length === 0 ? 0 : 1);
