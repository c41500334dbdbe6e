// The Worker that holds the page's compiler, @yowasp/clang, from the page's
// own folder: it loads once, posting the bytes fetched as it goes, then
// compiles and links each program the page sends it. The page never waits
// on it, so it stays usable while the compiler loads and works.
import { runClang } from '../clang/bundle.js';
import { DEFAULT_STANDARD, HEADER, LINK_FLAGS, compileFlags } from './flags.js';
import { MODULE } from './frames.js';
import { usesHeaderFirst } from './first_include.js';
import { instrument } from './instrument.js';
import { leavingLines } from './leaving.js';

const decoder = new TextDecoder();
let loaded = null;
let header = null;
let pch = null;
let hook = null;

function load() {
    loaded ??= (async () => {
        const fetchProgress = ({ doneLength, totalLength }) => postMessage({ type: 'progress', done: doneLength, total: totalLength });
        await runClang(null, {}, { fetchProgress });
        [header, pch, hook] = await Promise.all([
            fetch('../source/src/lifetimes.hpp').then((r) => r.text()),
            fetch(`../clang/${HEADER}.pch`).then((r) => (r.ok ? r.arrayBuffer() : null)).then((b) => b && new Uint8Array(b)),
            fetch('./hook.c').then((r) => r.text()),
        ]);
        const made = await clang(['-x', 'c', '-O0', '-c', 'hook.c', '-o', 'hook.o'], { 'hook.c': hook });
        hook = made.tree['hook.o'];
        postMessage({ type: 'loaded' });
    })();
    return loaded;
}

// One run of clang++: what it wrote, and the files it left, or null where it
// failed.
async function clang(args, files) {
    let report = '';
    const stderr = (bytes) => { report += bytes ? decoder.decode(bytes, { stream: true }) : ''; };
    try {
        const tree = await runClang(['clang++', ...args], files, { stdout: stderr, stderr });
        return { report, tree };
    } catch (error) {
        if (error?.code === undefined) {
            throw error;
        }
        return { report, tree: null };
    }
}

// Each .cpp file compiled in the order given, then linked in that order; the
// other files are there to be included. The project's header lies beside
// them, where `#include "lifetimes.hpp"` finds it, unless the learner wrote
// one of that name. The link reports where the program refers to
// pthread_create, which this library has only as a failing stub.
async function compile({ files, standard }) {
    await load();
    const tree = Object.fromEntries(files.map((file) => [file.name, file.text]));
    const ownHeader = HEADER in tree;
    if (!ownHeader) {
        tree[HEADER] = header;
    }
    const flags = compileFlags(standard);
    const started = performance.now();
    const reports = [];
    const objects = {};
    let precompiled = 0;
    for (const file of files.filter((f) => f.name.endsWith('.cpp'))) {
        const withHeader = !ownHeader && pch && standard === DEFAULT_STANDARD && usesHeaderFirst(file.text);
        precompiled += withHeader ? 1 : 0;
        const inputs = withHeader ? { ...tree, [`${HEADER}.pch`]: pch } : tree;
        const object = `${file.name}.o`;
        const { report, tree: out } = await clang(
            [...flags, ...(withHeader ? ['-include', HEADER] : []), '-c', file.name, '-o', object], inputs);
        reports.push(report);
        if (out) {
            objects[object] = out[object];
        }
    }
    const compiled = performance.now();
    const sources = files.filter((f) => f.name.endsWith('.cpp')).map((f) => `${f.name}.o`);
    let wasm = null;
    let traced = null;
    let leaving = null;
    if (sources.length && sources.every((name) => name in objects)) {
        const { report, tree: out } = await clang(
            [...sources, 'hook.o', ...LINK_FLAGS, '-Wl,--trace-symbol=pthread_create', '-o', MODULE],
            { ...objects, 'hook.o': hook });
        reports.push(report);
        wasm = out?.[MODULE] ?? null;
        leaving = leavingLines(tree);
        traced = wasm && instrument(wasm, leaving.leaving);
    }
    const seconds = { compile: (compiled - started) / 1000, link: (performance.now() - compiled) / 1000 };
    return { report: reports.join(''), wasm: traced?.wasm ?? null, original: wasm, addresses: traced?.addresses,
             moved: traced?.moved, sites: traced?.sites ?? false,
             leaving: leaving && { statements: leaving.leaving, closing: leaving.closing }, hooked: traced?.hooked,
             exact: traced?.exact ?? false, seconds, precompiled };
}

onmessage = async ({ data }) => {
    try {
        if (data.type === 'load') {
            await load();
        } else if (data.type === 'compile') {
            const answer = await compile(data);
            postMessage({ type: 'compiled', id: data.id, ...answer },
                answer.wasm ? [answer.wasm.buffer, answer.original.buffer] : []);
        }
    } catch (error) {
        postMessage({ type: 'failed', id: data.id, message: String(error?.message ?? error) });
    }
};
