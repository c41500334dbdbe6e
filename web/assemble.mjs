// Puts the page together in the build's web/ folder: its own files, the WASI
// shim, the sources it shows, the programs each toolchain built, and a trace
// of each run from the tracer, checked against the run of the WASI build
// under node, and the tracer's drawing of its timeline.
// Usage: node assemble.mjs --source DIR --out DIR --shim DIR
//        --wasm32-wasi DIR --wasm32-emscripten DIR --traced DIR
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const here = dirname(fileURLToPath(import.meta.url));
const names = ['source', 'out', 'shim', 'wasm32-wasi', 'wasm32-emscripten', 'traced'];
const { values: dirs } = parseArgs({
    options: Object.fromEntries(names.map((name) => [name, { type: 'string' }])),
});
for (const name of names) {
    if (!dirs[name]) {
        throw new Error(`assemble.mjs: --${name} is missing`);
    }
}

const runs = JSON.parse(readFileSync(join(here, 'runs.json'), 'utf8'));
rmSync(dirs.out, { recursive: true, force: true });
mkdirSync(dirs.out, { recursive: true });
for (const file of ['index.html', 'style.css', 'page.js', 'run.js', 'playground.js']) {
    cpSync(join(here, file), join(dirs.out, file));
}
cpSync(dirs.shim, join(dirs.out, 'shim'), { recursive: true });

const copy = (from, to) => {
    mkdirSync(dirname(to), { recursive: true });
    cpSync(from, to);
};
for (const run of runs) {
    for (const source of run.sources) {
        copy(join(dirs.source, source), join(dirs.out, 'source', source));
    }
    const built = join(dirs[run.toolchain], run.program);
    const shipped = join(dirs.out, 'programs', run.toolchain, run.program);
    const suffixes = run.toolchain === 'wasm32-wasi' ? ['.wasm'] : ['.js', '.wasm'];
    for (const suffix of suffixes) {
        copy(built + suffix, shipped + suffix);
    }
}

// The tracer runs the native debug build; a run it cannot trace gets no trace,
// and the page says so.
const tracer = join(dirs.source, 'tools', 'trace');
mkdirSync(join(dirs.out, 'traces'));
for (const run of runs) {
    if (!existsSync(tracer)) {
        console.log(`assemble.mjs: ${tracer} not found, so the page has no traces`);
        break;
    }
    const json = execFileSync(tracer, ['--json', join(dirs.traced, run.program), ...run.args], {
        cwd: dirs.source, encoding: 'utf8', timeout: 120_000,
    });
    // The WASI builds run under node here too, and must write the traced
    // lines; the browser test checks the emscripten builds in the page.
    if (run.toolchain === 'wasm32-wasi' && !run.traceDiffers) {
        const runner = join(dirs.source, 'cmake', 'toolchains', 'wasi-run.mjs');
        const wasm = `${join(dirs['wasm32-wasi'], run.program)}.wasm`;
        const output = execFileSync(process.execPath, [runner, wasm, ...run.args], {
            encoding: 'utf8', timeout: 60_000,
        });
        const traced = JSON.parse(json).lines.map((line) => `${line.text}\n`).join('');
        if (output !== traced) {
            throw new Error(`assemble.mjs: ${run.id} writes ${JSON.stringify(output)}, its trace ${JSON.stringify(traced)}`);
        }
    }
    const trace = join(dirs.out, 'traces', `${run.id}.json`);
    writeFileSync(trace, json);
    // The tracer's own drawing of it, which the page uncovers step by step.
    writeFileSync(join(dirs.out, 'traces', `${run.id}.svg`),
                  execFileSync(join(dirs.source, 'tools', 'timeline'), ['--svg', trace], { encoding: 'utf8' }));
    run.traced = true;
}
writeFileSync(join(dirs.out, 'runs.json'), JSON.stringify(runs, null, 1));
