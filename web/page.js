// The page: choose a run, run its WebAssembly build, and step through what it
// wrote beside the source and the timeline.
import { run } from './run.js';

const $ = (id) => document.getElementById(id);
const runs = await (await fetch('runs.json')).json();
const sources = new Map();
let current = null;

async function sourceText(path) {
    if (!sources.has(path)) {
        sources.set(path, await (await fetch(`source/${path}`)).text());
    }
    return sources.get(path);
}

async function trace(entry) {
    return entry.traced ? (await fetch(`traces/${entry.id}.json`)).json() : null;
}

async function drawing(entry) {
    return entry.traced ? (await fetch(`traces/${entry.id}.svg`)).text() : null;
}

// The tracer's drawing of the timeline, made ready to be uncovered step by
// step: each bar knows its object and its first line, and a veil covers the
// columns of the lines not yet written.
function showTimeline(svgText) {
    const panel = $('timeline');
    if (svgText === null) {
        panel.innerHTML = '<p>There is no trace of this run, so no timeline.</p>';
        return null;
    }
    panel.innerHTML = svgText;
    const svg = panel.querySelector('svg');
    const numbers = [...svg.querySelectorAll('text[text-anchor="middle"]')]
        .filter((node) => /^\d+$/.test(node.textContent));
    const centres = numbers.map((node) => Number(node.getAttribute('x')));
    const column = centres.length > 1 ? centres[1] - centres[0] : 44;
    const bars = [...svg.querySelectorAll('g')].filter((group) => group.querySelector('rect'));
    for (const bar of bars) {
        bar.classList.add('bar');
        bar.dataset.object = bar.querySelector('text').textContent;
        bar.dataset.first = /constructed at output line (\d+)/.exec(bar.querySelector('title').textContent)[1];
    }
    const width = Number(svg.getAttribute('viewBox').split(' ')[2]);
    const height = Number(svg.getAttribute('viewBox').split(' ')[3]);
    const top = Number(numbers[0]?.getAttribute('y') ?? 0) + 8;
    const veil = document.createElementNS('http://www.w3.org/2000/svg', 'rect');
    veil.setAttribute('fill', '#ffffff');
    veil.setAttribute('fill-opacity', '0.88');
    veil.setAttribute('y', top);
    veil.setAttribute('height', height - top);
    svg.append(veil);
    return { bars, veil, centres, column, width };
}

function uncover(timeline, shown) {
    if (!timeline) {
        return;
    }
    const { bars, veil, centres, column, width } = timeline;
    const from = shown < centres.length ? centres[shown] - column / 2 : width;
    veil.setAttribute('x', from);
    veil.setAttribute('width', width - from);
    for (const bar of bars) {
        bar.style.visibility = Number(bar.dataset.first) <= shown ? 'visible' : 'hidden';
    }
}

// What the count is after a line: a constructor prints the new count, a
// destructor the count before it takes its object off.
function countAfter(text, before) {
    const [, event, number] = /^(ctor|dtor) of (\d+)$/.exec(text) ?? [];
    if (event === 'ctor') {
        return Number(number);
    }
    return event === 'dtor' ? Number(number) - 1 : before;
}

function describeEnding(ending) {
    switch (ending.kind) {
    case 'exit':
        return `Exited with status ${ending.status}.`;
    case 'trap':
        return `Ended by a trap (${ending.message}): wasi-libc's abort executes WebAssembly's ` +
            'unreachable instruction, which stops the program at once, as SIGABRT does a process.';
    case 'abort':
        return `Ended by abort: emscripten's runtime stopped the program (${ending.message || 'Aborted()'}).`;
    default:
        return 'Ended by an exception that nobody caught: emscripten\'s runtime stopped the program ' +
            'without calling std::terminate.';
    }
}

async function showSource(path) {
    const text = await sourceText(path);
    const pre = $('source');
    pre.replaceChildren(...text.replace(/\n$/, '').split('\n').map((line, index) => {
        const span = document.createElement('span');
        span.className = 'source-line';
        span.dataset.number = index + 1;
        span.dataset.line = `${path}:${index + 1}`;
        span.textContent = line;
        return span;
    }));
    pre.dataset.file = path;
    for (const button of $('source-files').children) {
        button.setAttribute('aria-pressed', String(button.dataset.file === path));
    }
}

// Steps are shown one after another, however fast the keys come: `to` is a
// step, or a function of the step shown before.
let showing = Promise.resolve();
function show(to) {
    showing = showing.then(() => showStep(typeof to === 'function' ? to(current.step) : to));
    return showing;
}

async function showStep(to) {
    const { lines, known, entry } = current;
    current.step = Math.max(0, Math.min(to, lines.length));
    const shown = current.step;
    let count = 0;
    for (const line of lines.slice(0, shown)) {
        count = countAfter(line.text, count);
    }
    for (const node of document.querySelectorAll('.output-line')) {
        const index = Number(node.dataset.index);
        node.classList.toggle('later', index >= shown);
        node.classList.toggle('current', index === shown - 1);
    }
    const info = known[shown - 1];
    const panel = $('step');
    if (shown === 0) {
        panel.innerHTML = `<p>Nothing written yet. <code>A::count</code> is 0. Press Next or →.</p>`;
    } else {
        const line = lines[shown - 1];
        const what = info?.object
            ? `${info.event === 'construct' ? 'Constructed' : 'Destroyed'}: <code>${info.object}</code> ` +
              `(${info.storage}), declared at <code>${info.declared}</code>`
            : info ? 'Another line of the program' : 'Not in the trace of this run';
        // A line that shares its write call with the next has not left yet.
        const waiting = lines[shown]?.write === line.write
            ? `<p>It waits in standard output's buffer: nothing flushed it, so it leaves with the ` +
              `next line, in write call ${line.write}.</p>` : '';
        panel.innerHTML = `<p>Line ${shown} of ${lines.length}, in write call ${line.write}: ` +
            `<span class="text"></span></p><p>${what}. <code>A::count</code> is now ${count}.</p>${waiting}`;
        panel.querySelector('.text').textContent = line.text;
    }
    // Light the declaration of the object behind this line.
    const declared = info?.declared ?? null;
    if (declared) {
        const path = declared.replace(/:\d+$/, '');
        if ($('source').dataset.file !== path && entry.sources.includes(path)) {
            await showSource(path);
        }
    }
    for (const node of document.querySelectorAll('.source-line.lit')) {
        node.classList.remove('lit');
        node.removeAttribute('aria-current');
    }
    const lit = declared && document.querySelector(`.source-line[data-line="${declared}"]`);
    if (lit) {
        lit.classList.add('lit');
        lit.setAttribute('aria-current', 'true');
        // Scroll the source alone, never the page under the reader.
        const pre = $('source');
        if (lit.offsetTop < pre.scrollTop || lit.offsetTop + lit.offsetHeight > pre.scrollTop + pre.clientHeight) {
            pre.scrollTop = lit.offsetTop - pre.clientHeight / 3;
        }
    }
    uncover(current.timeline, Math.min(shown, known.filter(Boolean).length));
    $('first').disabled = $('previous').disabled = shown === 0;
    $('next').disabled = $('last').disabled = shown === lines.length;
    document.body.dataset.step = shown;
}

async function choose(id) {
    const entry = runs.find((r) => r.id === id) ?? runs[0];
    document.body.dataset.state = 'running';
    const [result, traced, svgText] = await Promise.all([run(entry), trace(entry), drawing(entry)]);
    // Every line, with the write call that carried it.
    const lines = [];
    result.writes.forEach((text, index) => {
        for (const line of text.split(/(?<=\n)/)) {
            lines.push({ text: line.replace(/\n$/, ''), write: index + 1 });
        }
    });
    // What the trace says of each line, as far as its lines are this run's.
    const known = [];
    for (const [index, line] of lines.entries()) {
        const tracedLine = traced?.lines[index];
        if (!tracedLine || tracedLine.text !== line.text) {
            break;
        }
        known.push(tracedLine);
    }
    current = { entry, lines, known: lines.map((_, i) => known[i] ?? null), step: 0, traced, result,
                timeline: showTimeline(svgText) };

    $('writes').replaceChildren(...result.writes.map((text, index) => {
        const item = document.createElement('li');
        item.dataset.write = index + 1;
        item.append(...text.split(/(?<=\n)/).map((line) => {
            const span = document.createElement('span');
            span.className = 'output-line';
            span.textContent = line;
            return span;
        }));
        return item;
    }));
    document.querySelectorAll('.output-line').forEach((node, index) => { node.dataset.index = index; });
    $('ending').textContent = describeEnding(result.ending);
    $('ending').dataset.kind = result.ending.kind;
    $('ending').dataset.status = result.ending.status ?? '';
    $('stderr').textContent = result.stderr;
    const files = $('source-files');
    files.replaceChildren(...entry.sources.map((path) => {
        const button = document.createElement('button');
        button.type = 'button';
        button.dataset.file = path;
        button.textContent = path;
        button.addEventListener('click', () => showSource(path));
        return button;
    }));
    await showSource(entry.sources[0]);
    const toolchain = {
        'wasm32-wasi': 'This program is built by clang 19 for WebAssembly with WASI (wasi-libc and libc++), and runs here through a WASI shim.',
        'wasm32-emscripten': 'This program throws, so it is built by emscripten with -fexceptions and -sEXIT_RUNTIME=1, and runs on emscripten\'s runtime.',
        native: 'This program starts threads, which neither WebAssembly build here has: what it shows is the traced native run on Linux, built by clang 19 with libc++.',
    }[entry.toolchain];
    const agrees = known.length === lines.length && traced?.lines.length === lines.length;
    $('toolchain').textContent = toolchain + (traced === null
        ? ' There is no trace of this run.'
        : agrees ? ' Its output is the traced native run\'s, line for line.'
            : ` Its output differs from the traced native run's after line ${known.length}: ` +
              'how this ending flushes and unwinds is left to the implementation.');
    $('timeline-note').textContent = traced === null || agrees ? ''
        : 'This is the timeline of the traced native run, which ends differently: it is drawn only as far ' +
          'as its lines are this run\'s.';
    await show(0);
    document.body.dataset.state = 'ready';
}

const select = $('run');
select.replaceChildren(...runs.map((entry) => new Option(entry.title, entry.id)));
select.addEventListener('change', () => {
    history.replaceState(null, '', `#${select.value}`);
    choose(select.value);
});
$('first').addEventListener('click', () => show(0));
$('previous').addEventListener('click', () => show((step) => step - 1));
$('next').addEventListener('click', () => show((step) => step + 1));
$('last').addEventListener('click', () => show(Infinity));
document.addEventListener('keydown', (event) => {
    if (event.target === select || event.altKey || event.ctrlKey || event.metaKey || !current) {
        return;
    }
    const to = { ArrowRight: (step) => step + 1, ArrowLeft: (step) => step - 1, Home: 0, End: Infinity }[event.key];
    if (to !== undefined) {
        event.preventDefault();
        show(to);
    }
});
// The run the address names, or the first where it names none.
const runOfHash = () => (runs.some((r) => r.id === location.hash.slice(1)) ? location.hash.slice(1) : runs[0].id);
window.addEventListener('hashchange', () => {
    select.value = runOfHash();
    choose(select.value);
});
select.value = runOfHash();
await choose(select.value);
