// The functions on the stack, innermost first, at a call into the page from
// WebAssembly: each wasm frame's function index and name. The engine's
// call sites give each frame's byte offset in the module, which the code
// section's bodies turn into the function; the name is the module's name
// section's ("A::A()", "main", "__wasm_call_ctors"). Formatting the stack
// as text would cost far more than the lookup.
import { Reader, customSections, parseModule } from './wasm_module.js';
import { lastAtOrBefore } from './sorted.js';

// The link gives the module its output file's name.
export const MODULE = 'program.wasm';

export function functionNames(bytes) {
    const names = new Map();
    const section = customSections(bytes).name;
    if (!section) {
        return names;
    }
    const reader = new Reader(section);
    while (reader.at < section.length) {
        const id = reader.byte();
        const size = reader.u32();
        const end = reader.at + size;
        if (id === 1) {
            for (let count = reader.u32(); count > 0; count -= 1) {
                const index = reader.u32();
                names.set(index, reader.name());
            }
        }
        reader.at = end;
    }
    return names;
}

// Where each function's body lies in `bytes`, and its name.
export function functionTable(bytes) {
    const module = parseModule(bytes);
    const first = module.importedFunctions.length;
    const starts = module.bodies.map((body) => body.start);
    const names = functionNames(bytes);
    return {
        names,
        indexAt(offset) {
            return first + Math.max(0, lastAtOrBefore(starts.length, offset, (at) => starts[at]));
        },
    };
}

const sites = (_, callSites) => callSites;

// Each wasm frame with its function's index and name and the offset in the
// module where it stands: the instruction it runs, for a caller its call.
export function captureFrames(table) {
    const saved = Error.prepareStackTrace;
    Error.prepareStackTrace = sites;
    const callSites = new Error().stack;
    Error.prepareStackTrace = saved;
    const frames = [];
    for (const site of callSites) {
        if (site.getFileName()?.startsWith('wasm://')) {
            const offset = site.getColumnNumber() - 1;
            const index = table.indexAt(offset);
            frames.push({ index, name: table.names.get(index) ?? '', offset });
        }
    }
    return frames;
}
