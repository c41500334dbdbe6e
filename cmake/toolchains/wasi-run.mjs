// Runs a WebAssembly program built for WASI under node, as a process would
// run it: node wasi-run.mjs PROGRAM.wasm [ARGUMENT...]. The program gets this
// process's standard streams, its arguments after its own name, and the
// environment; its exit status becomes this process's.
import { readFile } from 'node:fs/promises';
import { basename } from 'node:path';

// node:wasi announces on standard error that it is experimental, which would
// be mistaken for the program's own output.
process.removeAllListeners('warning');
const { WASI } = await import('node:wasi');

const [program, ...args] = process.argv.slice(2);
const wasi = new WASI({
    version: 'preview1',
    args: [basename(program), ...args],
    env: process.env,
    returnOnExit: true,
});
const module = await WebAssembly.compile(await readFile(program));
// wasiImport rather than getImportObject(), which node 18 lacks.
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
process.exitCode = wasi.start(instance);
