// Where the page keeps a program that a toolchain built: a WASI build is one
// .wasm file; emscripten's is an ES module that loads its .wasm beside it.
// `built` names them in the toolchain's build folder, `shipped` in the
// page's, and `entry` is the one the page starts.
export function programFiles(toolchain, program) {
    const built = toolchain === 'wasm32-wasi' ? [`${program}.wasm`] : [`${program}.js`, `${program}.wasm`];
    const shipped = built.map((file) => `programs/${toolchain}/${file}`);
    return { built, shipped, entry: shipped[0] };
}
