// Runs a learner's program in this browser: compiled by the compiler's
// Worker, which stays loaded, then run in a Worker of its own, ended at the
// limits. Answers with tools/playground's fields where both have them, so
// that the page shows both alike (schemas/browser-answer.schema.json;
// HACKING.md, "Your program in the browser").
import { COMPILER, LIBRARY } from './flags.js';
import { diagnosticsOf, unsupported } from './diagnostics.js';
import { MODULE } from './frames.js';
import { traceOf } from './tracer.js';

export const LIMITS = { seconds: 5, output: 64 * 1024 };
export const TOOLCHAIN = `${COMPILER}, with ${LIBRARY}`;

const decoder = new TextDecoder();
let compiler = null;
let pending = new Map();
let asked = 0;

// Starts loading the compiler, once; `progress(done, total)` hears the bytes.
export function loadCompiler(progress) {
    if (!compiler) {
        compiler = new Worker(new URL('./compiler_worker.js', import.meta.url), { type: 'module' });
        compiler.loaded = new Promise((resolve, reject) => {
            compiler.onmessage = ({ data }) => {
                if (data.type === 'progress') {
                    compiler.progress?.(data.done, data.total);
                } else if (data.type === 'loaded') {
                    resolve();
                } else {
                    pending.get(data.id)?.(data);
                    pending.delete(data.id);
                }
            };
            compiler.onerror = (event) => reject(new Error(event.message ?? 'the compiler did not load'));
        });
        compiler.postMessage({ type: 'load' });
    }
    compiler.progress = progress;
    return compiler.loaded;
}

function compile(files, standard) {
    asked += 1;
    const id = asked;
    return new Promise((resolve) => {
        pending.set(id, resolve);
        compiler.postMessage({ type: 'compile', id, files, standard });
    });
}

// Runs the module in a fresh Worker; past either limit the Worker is ended,
// and what the program wrote until then is kept. `sources`: the program's
// files, whose lines the tracer reads where a statement may name a pointer.
function execute({ wasm, original, addresses, moved, sites, leaving, hooked, exact }, sources) {
    return new Promise((resolve) => {
        const worker = new Worker(new URL('./run_worker.js', import.meta.url), { type: 'module' });
        const writes = [];
        let stderr = '';
        let written = 0;
        let ended = false;
        const end = (ending) => {
            ended = true;
            clearTimeout(timer);
            worker.terminate();
            resolve({ writes, stderr, ending });
        };
        const timer = setTimeout(() => end({ limit: 'run time' }), LIMITS.seconds * 1000);
        // Each write as the program made it, in batches (run_worker.js).
        const take = ({ fd, bytes, ...facts }) => {
            if (fd !== 1) {
                stderr += decoder.decode(bytes);
                return true;
            }
            written += bytes.byteLength;
            if (written > LIMITS.output) {
                end({ limit: 'output' });
                return false;
            }
            writes.push({ text: decoder.decode(bytes), ...facts });
            return true;
        };
        worker.onmessage = ({ data }) => {
            if (ended) {
                return;
            }
            if (data.type === 'writes') {
                data.writes.every(take);
            } else if (data.type === 'exit') {
                end({ exit: data.status, exited: data.exited });
            } else if (data.type === 'trap') {
                stderr += `The program stopped: ${data.message}\n`;
                end({ trap: data.message });
            }
        };
        worker.onerror = (event) => end({ trap: event.message });
        worker.postMessage({ wasm, original, addresses, moved, sites, leaving, hooked, exact, name: MODULE, sources },
                           [wasm.buffer, original.buffer]);
    });
}

export async function runInBrowser({ files, standard }) {
    await loadCompiler();
    const started = performance.now();
    const built = await compile(files, standard);
    if (built.type === 'failed') {
        throw new Error(built.message);
    }
    const answer = {
        diagnostics: diagnosticsOf(built.report), unsupported: unsupported(built.report),
        trace: null, stdout: '', stderr: '', stdout_dropped: 0, limit: null, place: 'browser', exact: built.exact,
        precompiled_files: built.precompiled, seconds: { ...built.seconds },
    };
    if (!built.wasm || answer.unsupported.length) {
        return answer;
    }
    const ran = performance.now();
    const { writes, stderr, ending } = await execute(built, files);
    answer.seconds.run = (performance.now() - ran) / 1000;
    answer.seconds.total = (performance.now() - started) / 1000;
    answer.limit = ending.limit ?? null;
    answer.stdout = writes.map((w) => w.text).join('');
    answer.stderr = stderr;
    answer.trace = traceOf({ program: MODULE, writes, ending });
    return answer;
}
