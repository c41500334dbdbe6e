// Puts the page together in the build's web/ folder: its own files, the WASI
// shim, the sources it shows, the programs each toolchain built, and a trace
// of each run from the tracer, checked against the run of the WASI build
// under node, and the tracer's drawing of its timeline.
// Usage: node assemble.mjs --source DIR --out DIR --shim DIR
//        --wasm32-wasi DIR --wasm32-emscripten DIR --traced DIR
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, posix } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { programFiles } from './program_files.js';
import { headingsOf, readmePage } from './readme.mjs';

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
// The page's own files: everything here but what assembles and tests it.
for (const file of readdirSync(here)) {
    if (/\.(html|css|js)$/.test(file)) {
        cpSync(join(here, file), join(dirs.out, file));
    }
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
    if (!run.nativeOnly) {
        const { built, shipped } = programFiles(run.toolchain, run.program);
        built.forEach((file, index) => copy(join(dirs[run.toolchain], file), join(dirs.out, shipped[index])));
    }
}

// The tracer runs the native debug build: the page names the objects of
// every run from its trace, and draws its timeline from it.
const tracer = join(dirs.source, 'tools', 'trace');
mkdirSync(join(dirs.out, 'traces'));
for (const run of runs) {
    const json = execFileSync(tracer, ['--json', join(dirs.traced, run.program), ...run.args], {
        cwd: dirs.source, encoding: 'utf8', timeout: 120_000,
    });
    // The WASI builds run under node here too, and must write the traced
    // lines; the browser test checks the emscripten builds in the page.
    if (run.toolchain === 'wasm32-wasi' && !run.traceDiffers && !run.nativeOnly) {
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
    writeFileSync(join(dirs.out, 'traces', `${run.id}.json`), json);
}
writeFileSync(join(dirs.out, 'runs.json'), JSON.stringify(runs, null, 1));

// The READMEs, each a page of its own in readme/, for the steps' links.
const readmes = ['README.md', 'experiments/README.md', 'HACKING.md'];
const pageOf = (path) => `readme/${path.replace(/\.md$/, '.html')}`;
for (const path of readmes) {
    const markdown = readFileSync(join(dirs.source, path), 'utf8');
    const from = posix.dirname(pageOf(path));
    const link = (href) => {
        if (href.startsWith('web:')) {
            return posix.relative(from, href.slice(4));
        }
        if (/^[a-z]+:/.test(href) || href.startsWith('#')) {
            return href;
        }
        const [file, anchor] = href.split('#');
        const target = posix.normalize(posix.join(posix.dirname(path), file));
        if (readmes.includes(target)) {
            return posix.relative(from, pageOf(target)) + (anchor ? `#${anchor}` : '');
        }
        if (existsSync(join(dirs.source, target)) && statSync(join(dirs.source, target)).isFile()) {
            copy(join(dirs.source, target), join(dirs.out, 'readme', target));
        }
        return href;
    };
    copy(join(here, 'readme.css'), join(dirs.out, 'readme.css'));
    mkdirSync(dirname(join(dirs.out, pageOf(path))), { recursive: true });
    writeFileSync(join(dirs.out, pageOf(path)), readmePage(markdown, path, link));
}

// The table of reasons, each with the page and the heading its link opens.
const table = JSON.parse(readFileSync(join(dirs.source, 'experiments', 'why.json'), 'utf8'));
for (const reason of table.reasons) {
    const [file, anchor] = reason.see.split('#');
    const heading = headingsOf(readFileSync(join(dirs.source, file), 'utf8')).find((each) => each.anchor === anchor);
    if (!heading) {
        throw new Error(`assemble.mjs: experiments/why.json links to ${reason.see}, which has no such heading`);
    }
    Object.assign(reason, { href: `${pageOf(file)}#${anchor}`, title: heading.text });
}
writeFileSync(join(dirs.out, 'why.json'), JSON.stringify(table, null, 1));
