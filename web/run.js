// Runs a program of the page's and records what it wrote: standard output
// write call by write call, standard error as one text, and how it ended.
// For WASI, standard output is a file here, so wasi-libc buffers it as it
// would `> out.txt`. Emscripten's runtime buffers it by lines whatever it is,
// as a terminal.
import { WASI, Fd, File, OpenFile, wasi } from './shim/index.js';
import { programFiles } from './program_files.js';

const decoder = new TextDecoder();

// The endings, as the page shows them.
const exited = (status) => ({ kind: 'exit', status });
const trapped = (error) => ({ kind: 'trap', message: String(error.message ?? error) });
const aborted = (message) => ({ kind: 'abort', message });
const uncaught = (message) => ({ kind: 'uncaught', message });

// A file-like standard stream that keeps each write call apart.
class Recorder extends Fd {
    constructor() {
        super();
        this.writes = [];
    }
    fd_fdstat_get() {
        const fdstat = new wasi.Fdstat(wasi.FILETYPE_REGULAR_FILE, 0);
        fdstat.fs_rights_base = BigInt(wasi.RIGHTS_FD_WRITE);
        return { ret: 0, fdstat };
    }
    fd_write(data) {
        this.writes.at(-1).push(data);
        return { ret: 0, nwritten: data.byteLength };
    }
}

function joined(chunks) {
    return chunks.map((chunk) => decoder.decode(chunk)).join('');
}

// A program built for WASI, run through the shim: each fd_write call of the
// program's, whatever its number of buffers, is one write call.
async function runWasi(url, args) {
    const stdout = new Recorder();
    const stderr = new Recorder();
    const stdin = new OpenFile(new File([]));
    const shim = new WASI([url.split('/').pop(), ...args], [], [stdin, stdout, stderr]);
    const imports = { ...shim.wasiImport };
    imports.fd_write = (fd, ...rest) => {
        shim.fds[fd]?.writes?.push([]);
        return shim.wasiImport.fd_write(fd, ...rest);
    };
    const { instance } = await WebAssembly.instantiateStreaming(fetch(url), {
        wasi_snapshot_preview1: imports,
    });
    let ending;
    try {
        ending = exited(shim.start(instance));
    } catch (error) {
        if (!(error instanceof WebAssembly.RuntimeError)) {
            throw error;
        }
        ending = trapped(error);
    }
    return {
        writes: stdout.writes.map(joined).filter((text) => text !== ''),
        stderr: joined(stderr.writes.flat()),
        ending,
    };
}

// A program built by emscripten as an ES module. Its runtime hands every byte
// to the page; each call from the program into the runtime that writes bytes
// is one write call.
async function runEmscripten(url, args) {
    const { default: start } = await import(url);
    const writes = [];
    const stderr = [];
    let call = 0;
    let lastCall = -1;
    return new Promise((resolve) => {
        let ending;
        const finish = (how) => {
            ending ??= how;
            resolve({ writes: writes.map((bytes) => decoder.decode(new Uint8Array(bytes))),
                      stderr: decoder.decode(new Uint8Array(stderr)), ending });
        };
        start({
            arguments: args,
            stdin: () => null,
            stdout: (byte) => {
                if (call !== lastCall) {
                    writes.push([]);
                    lastCall = call;
                }
                writes.at(-1).push(byte);
            },
            stderr: (byte) => stderr.push(byte),
            // The runtime's own messages, such as "Aborted()".
            print: () => {},
            printErr: () => {},
            instantiateWasm(imports, receive) {
                const counted = {};
                for (const [module, functions] of Object.entries(imports)) {
                    counted[module] = {};
                    for (const [name, value] of Object.entries(functions)) {
                        counted[module][name] = typeof value === 'function'
                            ? (...a) => { call += 1; return value(...a); }
                            : value;
                    }
                }
                const wasmUrl = url.replace(/\.js$/, '.wasm');
                // Receiving the instance runs the program: an exception
                // thrown before main, with no handler, comes back here.
                WebAssembly.instantiateStreaming(fetch(wasmUrl), counted)
                    .then(({ instance }) => receive(instance))
                    .catch((error) => finish(uncaught(String(error?.message ?? error))));
                return {};
            },
            onAbort: (what) => { ending ??= aborted(String(what ?? '')); },
            // Called with an ExitStatus after exit, which the runtime catches
            // itself; with anything else when the program did not end by
            // exit: an abort, or an exception that left main.
            quit: (status, toThrow) => {
                if (toThrow?.name === 'ExitStatus') {
                    finish(exited(toThrow.status));
                    throw toThrow;
                }
                finish(uncaught(String(toThrow?.message ?? toThrow)));
            },
        }).catch((error) => finish(uncaught(String(error?.message ?? error))));
    });
}

export function run(entry) {
    const { entry: url } = programFiles(entry.toolchain, entry.program);
    return entry.toolchain === 'wasm32-wasi' ? runWasi(url, entry.args) : runEmscripten(`./${url}`, entry.args);
}
