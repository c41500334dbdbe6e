// The mode "Your program": where tools/playground serves the page, a learner
// writes a program on A in the editor, and the server compiles, runs and
// traces it; the run is then shown as the page shows its own. Where the page
// is served as plain files, the mode stays hidden. See HACKING.md, "The
// playground".
import { validate } from './documents.js';
import { createEditor, lightLine, markDiagnostics } from './editor.js';
import { view } from './page.js';
import { resultOfTrace } from './steps.js';
import { BROWSER, browserSentence, loadInPage, offerDownload, placeOf, runInBrowser, TOOLCHAIN } from './browser/mode.js';

const $ = (id) => document.getElementById(id);
const TOKEN_KEY = 'lifetimes-playground-token';
const TEMPLATE = `#include "lifetimes.hpp"

// The counter that every A prints. A constant initializes it, before any
// constructor runs.
std::int32_t A::count = 0;

A global;

int main() {
    A local;
}
`;

// The token arrives in the address that tools/playground printed, and is
// kept for this address in session storage: a link a learner copies from
// here, or hands out, carries the program and never the token.
function token() {
    const address = new URL(location.href);
    const given = address.searchParams.get('token');
    if (given) {
        sessionStorage.setItem(TOKEN_KEY, given);
        address.searchParams.delete('token');
        history.replaceState(null, '', address);
    }
    return sessionStorage.getItem(TOKEN_KEY);
}

async function ask(path, options = {}) {
    const response = await fetch(path, {
        ...options, headers: { ...options.headers, 'X-Lifetimes-Token': token() ?? '' },
    });
    const body = await response.json().catch(() => ({}));
    return { status: response.status, body };
}

// The program in the address's fragment: deflated JSON, in base64url.
async function encode(program) {
    const stream = new Blob([JSON.stringify(program)]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
    return btoa(String.fromCharCode(...bytes)).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
}

async function decode(text) {
    const binary = atob(text.replaceAll('-', '+').replaceAll('_', '/'));
    const bytes = Uint8Array.from(binary, (character) => character.charCodeAt(0));
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return JSON.parse(await new Response(stream).text());
}

const state = { files: [], editors: [], active: 0, compilers: [], limits: {} };

function text(element, words) {
    element.textContent = words;
    return element;
}

// A file as the compiler names it: clang names a header that main.cpp
// includes from its own folder ./box.hpp.
const fileOf = (diagnostic) => diagnostic.file?.replace(/^(?:\.\/)+/, '') ?? null;

// Each tab says how many errors its file has, in its text and to a screen
// reader.
function showTabs() {
    $('tabs').replaceChildren(...state.files.map((file, index) => {
        const errors = (state.diagnostics ?? []).filter((d) => fileOf(d) === file.name && /error/.test(d.severity)).length;
        const tab = text(document.createElement('button'), file.name);
        if (errors > 0) {
            const mark = text(document.createElement('span'), ` ⚠ ${errors}`);
            mark.className = 'errors';
            mark.setAttribute('aria-hidden', 'true');
            const said = text(document.createElement('span'), `, ${errors} error${errors > 1 ? 's' : ''}`);
            said.className = 'visually-hidden';
            tab.append(mark, said);
        }
        tab.type = 'button';
        tab.setAttribute('role', 'tab');
        tab.setAttribute('aria-selected', String(index === state.active));
        tab.tabIndex = index === state.active ? 0 : -1;
        tab.addEventListener('click', () => activate(index));
        return tab;
    }));
    state.editors.forEach((view, index) => { view.dom.hidden = index !== state.active; });
    $('remove-file').disabled = state.files.length === 1;
}

function activate(index) {
    state.active = index;
    showTabs();
    state.editors[index].focus();
}

function keep() {
    state.files.forEach((file, index) => { file.text = state.editors[index].state.doc.toString(); });
    const program = { files: state.files, compiler: $('compiler').value, standard: $('standard').value };
    encode(program).then((fragment) => history.replaceState(null, '', `#program=${fragment}`));
}

function load(files) {
    state.files = files.map(({ name, text: body }) => ({ name, text: body }));
    for (const view of state.editors) {
        view.destroy();
    }
    state.editors = state.files.map((file) => createEditor($('editors'), file.text, {
        run: runProgram, changed: keep, label: `Source of ${file.name}`,
    }));
    state.active = 0;
    showTabs();
}

function addFile() {
    const name = $('new-file').value.trim();
    if (!name || state.files.some((file) => file.name === name)) {
        return;
    }
    state.files.push({ name, text: '' });
    state.editors.push(createEditor($('editors'), '', { run: runProgram, changed: keep, label: `Source of ${name}` }));
    $('new-file').value = '';
    activate(state.files.length - 1);
    keep();
}

function removeFile() {
    state.files.splice(state.active, 1);
    state.editors.splice(state.active, 1)[0].destroy();
    activate(Math.max(0, state.active - 1));
    keep();
}

function chooseCompiler(compilerId, standard) {
    const compiler = state.compilers.find((c) => c.id === compilerId) ?? state.compilers[0];
    $('compiler').value = compiler.id;
    $('standard').replaceChildren(...compiler.standards.map((s) => new Option(s, s)));
    $('standard').value = compiler.standards.includes(standard) ? standard : compiler.standards.includes('c++17') ? 'c++17' : compiler.standards[0];
}

// The page's runs a learner can start from: each program once, its files by
// their names, less the project's header, which every run finds on its
// include path.
async function startFrom(choice) {
    if (choice === 'template') {
        load([{ name: 'main.cpp', text: TEMPLATE }]);
    } else {
        const runs = await (await fetch('runs.json')).json();
        const entry = runs.find((r) => r.program === choice);
        const paths = entry.sources.filter((path) => path !== 'src/lifetimes.hpp');
        load(await Promise.all(paths.map(async (path) => ({
            name: path.split('/').pop(), text: await (await fetch(`source/${path}`)).text(),
        }))));
    }
    keep();
}

// A size as the server's limits are given, in bytes.
function size(bytes) {
    const [unit, scale] = [['GiB', 2 ** 30], ['MiB', 2 ** 20], ['KiB', 2 ** 10]]
        .find(([, each]) => bytes >= each && bytes % each === 0) ?? ['bytes', 1];
    return `${bytes / scale} ${unit}`;
}

// What a run answered, as a sentence for the learner, in the limits that
// the server gave (GET /api/compilers) and the bounds that held for the run.
function sentence(answer) {
    const errors = answer.diagnostics.filter((d) => d.severity === 'error' || d.severity === 'fatal error');
    if (answer.place === 'browser') {
        return browserSentence(answer, errors, state.served);
    }
    const limits = state.limits;
    const { bounds } = answer;
    switch (answer.limit) {
    case 'compile time':
        return `The compiler took longer than ${limits.compile_seconds} s, so it was stopped.`;
    case 'run time':
        return `The program ran longer than ${limits.run_seconds} s, so it was stopped, with every process it started: ` +
            'its lines up to then are shown.';
    case 'output':
        return `The program wrote more than is shown (${size(limits.stdout_bytes)}, or ${limits.trace_lines} lines): ` +
            `the first are shown, ${answer.stdout_dropped} bytes were dropped.`;
    case 'processes':
        return `The program had more than ${bounds.processes} processes and threads at once, counted together for ` +
            'the whole run, so it was stopped, with every process it started.';
    case 'memory':
        return `The program and every process it started held more than ${size(bounds.memory_bytes)} of memory ` +
            'together, so the run was stopped.';
    case 'disk':
        return `The program wrote more than ${size(bounds.write_bytes)} into its folder, /tmp and /dev/shm together, ` +
            'so it was stopped.';
    default:
        break;
    }
    if (errors.length) {
        return `It did not compile: ${errors.length} error${errors.length > 1 ? 's' : ''}, marked at their lines.`;
    }
    if (answer.trace) {
        return 'Compiled, run and traced: step through it with Next or →.';
    }
    const why = answer.stderr.split('\n').find((line) => line.startsWith('tools/trace: '))?.slice(13)
        .replace(/^\S*\/program\b/, 'the program') ?? '';
    return `Compiled and run, but nothing was traced, so there are no steps to show${why ? `: ${why}` : '.'}`
        + ' The page traces the objects of the class A of lifetimes.hpp. What the program wrote is under Standard output.';
}

// Where the compiler lacks a feature that changes what a program on A
// shows, the page says so. C++23 keeps a temporary made in a range-based
// for's initializer alive as long as the loop's range ([class.temporary],
// [stmt.ranged], P2718R0); g++ before 15 and clang++ before 19 destroy it
// before the loop's body, as C++20 did (__cpp_range_based_for is 202211L
// where the rule holds).
function caveats(compiler, standard, files) {
    const [, family, major] = /^(g\+\+|clang\+\+)-(\d+)/.exec(compiler) ?? [];
    const newest = { 'g++': 15, 'clang++': 19 }[family];
    const ranged = files.some((file) => /\bfor\s*\((?:[^;:()]|::|\([^()]*\))*:(?!:)/.test(file.text));
    if (!newest || Number(major) >= newest || !['c++23', 'c++26'].includes(standard) || !ranged) {
        return '';
    }
    return `${compiler} does not implement C++23's rule for a range-based for (P2718R0, [class.temporary]): `
        + 'a temporary made in the for-range-initializer, which the range is not bound to, is destroyed at the end '
        + `of that full-expression, before the loop's body runs, as in C++20; ${standard} keeps it alive as long `
        + 'as the loop\'s range.';
}

function showDiagnostics(diagnostics) {
    state.diagnostics = diagnostics;
    showTabs();
    state.files.forEach((file, index) => {
        markDiagnostics(state.editors[index], diagnostics.filter((d) => fileOf(d) === file.name));
    });
    $('diagnostics').replaceChildren(...diagnostics.map((d) => text(document.createElement('li'),
        `${d.file ? `${d.file}:${d.line ?? ''}${d.column ? `:${d.column}` : ''}: ` : ''}${d.severity}: ${d.message}`)));
    const first = diagnostics.find((d) => d.line !== null && state.files.some((f) => f.name === fileOf(d)));
    if (first) {
        activate(state.files.findIndex((f) => f.name === fileOf(first)));
    }
}

// Lights, in the editor, the learner's line that the trace names; the
// editor scrolls it into view itself.
function light(declared) {
    const [, file, line] = /^(.*):(\d+)$/.exec(declared ?? '') ?? [];
    state.editors.forEach((view, index) => {
        const here = state.files[index].name === file;
        if (here && index !== state.active) {
            state.active = index;
            showTabs();
        }
        lightLine(view, here ? Number(line) : null);
    });
    return null;
}

// In this mode the page's run view lights declarations in the editor, not in
// its source pane.
const pageSource = view.source;
const editorSource = { load: async () => {}, light, reveal: () => {} };

// A traced run, shown as the page shows its own.
async function showRun(answer) {
    await view.show({ result: { ...resultOfTrace(answer.trace), stderr: answer.stderr }, trace: answer.trace,
                      sources: state.files.map((file) => file.name),
                      texts: state.files.map((file) => [file.name, file.text]) });
    text($('toolchain'), answer.place === 'browser'
        ? `Your program, compiled by ${TOOLCHAIN} in ${answer.standard}, run and traced in this browser.`
        : `Your program, compiled by ${answer.compiler} in ${answer.standard}, run and traced on this machine by tools/playground.`);
    offerDownload(answer.trace);
    text($('difference'), answer.place === 'browser' ? '' : caveats(answer.compiler, answer.standard, state.files));
}

let running = false;
let shown = null;
async function runProgram() {
    if (running) {
        return;
    }
    running = true;
    keep();
    $('run-yours').disabled = true;
    document.body.dataset.state = 'running';
    view.clear();
    text($('difference'), '');
    text($('yours-status'), 'Compiling and tracing…');
    try {
        const request = { files: state.files, compiler: $('compiler').value, standard: $('standard').value };
        const inBrowser = placeOf() === 'browser';
        const { status, body } = inBrowser ? { status: 200, body: await runInBrowser(request) }
            : await ask('api/run', {
                method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(request),
            });
        if (status !== 200) {
            // The server words each refusal, the busy one too; the page adds what to do.
            text($('yours-status'), status === 429 ? `${body.error ?? status} Press Run again when it has ended.`
                : `The playground refused the run: ${body.error ?? status}`);
            showDiagnostics([]);
            return;
        }
        // The run in this browser answers in a shape of its own, without the
        // playground's sandbox and bounds; each is held to its schema.
        validate(inBrowser ? 'browser-answer' : 'playground-answer', body,
            inBrowser ? 'the browser\'s answer' : 'the playground\'s answer');
        Object.assign(body, { compiler: $('compiler').value, standard: $('standard').value });
        text($('yours-status'), sentence(body));
        showDiagnostics(body.diagnostics);
        shown = body.trace ? body : null;
        if (body.trace) {
            await showRun(body);
        } else {
            view.showOutput(body.stdout);
            text($('stderr'), body.stderr);
        }
        const caveat = caveats(body.compiler, body.standard, state.files);
        $('yours-status').append(caveat ? ` ${caveat}` : '');
        $('yours-status').scrollIntoView({ block: 'nearest', behavior: 'instant' });
    } finally {
        running = false;
        $('run-yours').disabled = false;
        document.body.dataset.state = 'ready';
    }
}

// Switches between the project's programs and the learner's: back to the
// project's, the program chosen there is shown again; to the learner's, the
// last run of theirs.
async function setMode(yours) {
    document.body.dataset.program = yours ? 'yours' : 'project';
    $('mode-runs').setAttribute('aria-pressed', String(!yours));
    $('mode-yours').setAttribute('aria-pressed', String(yours));
    $('yours').hidden = !yours;
    $('source-panel').hidden = yours;
    $('about-runs').hidden = yours;
    $('about-yours').hidden = !yours;
    $('run').disabled = yours;
    view.source = yours ? editorSource : pageSource;
    if (!yours) {
        $('run').dispatchEvent(new Event('change'));
    } else {
        keep();
        if (shown) {
            await showRun(shown);
        }
    }
}

// Offered only where the page was opened with tools/playground's token (in
// the address it printed, or kept by this tab): a page served as plain
// files asks nothing, so its console stays clean.
async function start() {
    const { status, body: served } = token() ? await ask('api/compilers') : { status: 0, body: {} };
    document.body.dataset.playground = status === 200 || status === 403 ? 'here' : 'absent';
    state.served = status === 200;
    // Served as plain files, the page compiles and runs in the browser alone.
    const body = status === 200 || status === 403 ? served : { compilers: [], default: BROWSER.id, sandboxed: true };
    $('modes').hidden = false;
    $('mode-runs').addEventListener('click', () => setMode(false));
    $('mode-yours').addEventListener('click', () => setMode(true));
    const shared = location.hash.startsWith('#program=') ? await decode(location.hash.slice(9)).catch(() => null) : null;
    if (shared && !(Array.isArray(shared.files) && shared.files.length
                    && shared.files.every((f) => typeof f?.name === 'string' && typeof f?.text === 'string'))) {
        shared.files = [{ name: 'main.cpp', text: TEMPLATE }];
    }
    if (status === 403) {
        setMode(true);
        $('yours-controls').hidden = true;
        text($('yours-notice'), 'This page is served by tools/playground, but the token this tab holds is not the one ' +
            'it printed as it last started (it makes one afresh each time). Open the address that tools/playground ' +
            'printed in this tab, then this link again.');
        return;
    }
    if (state.served) {
        validate('playground-compilers', body, 'the playground\'s list of compilers');
        state.limits = body.limits;
    }
    state.compilers = [...body.compilers, BROWSER];
    loadInPage({ served: state.served, choose: (id) => { chooseCompiler(id, $('standard').value); keep(); } });
    text($('yours-notice'), body.sandboxed ? '' : 'Runs are NOT sandboxed: bubblewrap is missing or cannot make its ' +
        'namespaces here, so a program runs with all your rights. Install bubblewrap and start tools/playground again.');
    $('compiler').replaceChildren(...state.compilers.map((c) => new Option(c.id, c.id)));
    $('compiler').addEventListener('change', () => { chooseCompiler($('compiler').value, $('standard').value); keep(); });
    $('standard').addEventListener('change', keep);
    const runs = await (await fetch('runs.json')).json();
    const programs = [...new Map(runs.map((r) => [r.program, r])).values()];
    $('start-from').replaceChildren(new Option('A short template on A', 'template'),
        ...programs.map((r) => new Option(r.program.split('/').pop(), r.program)));
    $('start-from').addEventListener('change', () => startFrom($('start-from').value));
    $('run-yours').addEventListener('click', runProgram);
    $('add-file').addEventListener('click', addFile);
    $('remove-file').addEventListener('click', removeFile);
    $('tabs').addEventListener('keydown', (event) => {
        const step = { ArrowLeft: -1, ArrowRight: 1 }[event.key];
        if (step) {
            event.preventDefault();
            event.stopPropagation();
            activate((state.active + step + state.files.length) % state.files.length);
            $('tabs').children[state.active].focus();
        }
    });
    chooseCompiler(shared?.compiler ?? body.default, shared?.standard);
    if (shared) {
        load(shared.files);
        setMode(true);
    } else {
        load([{ name: 'main.cpp', text: TEMPLATE }]);
    }
}

await start();
