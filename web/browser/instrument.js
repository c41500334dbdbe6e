// Instruments a learner's linked module so that the tracer knows each live
// frame: after a function's prologue has moved the stack pointer down for
// its frame, a call to the import lifetimes.frame(function, base, size,
// first) reports the function's index, its frame's base (which is what the
// -O0 build's DWARF counts its variables from: DW_OP_WASM_location names the
// local that holds it), the frame's size, and its first parameter, which is
// `this` in a constructor or destructor. Nothing else in the module moves:
// the import exists already (hook.c, linked with the program), so no index
// changes, and the DWARF and names are those of the module as linked.
import { functionNames } from './frames.js';
import { walk } from './instructions.js';
import { Reader, parseModule } from './wasm_module.js';

// The prologue that clang writes, the stack pointer being global 0 in a
// module that wasm-ld links: global.get 0; i32.const SIZE; i32.sub; then
// local.set X; local.get X, or local.tee X; and global.set 0.
function prologue(bytes, at) {
    const reader = new Reader(bytes, at);
    const op = () => reader.byte();
    if (op() !== 0x23 || reader.u32() !== 0 || op() !== 0x41) {
        return null;
    }
    const size = reader.s32();
    if (op() !== 0x6b) {
        return null;
    }
    const store = op();
    reader.u32();
    if (store === 0x21) {
        if (op() !== 0x20) {
            return null;
        }
        reader.u32();
    } else if (store !== 0x22) {
        return null;
    }
    if (op() !== 0x24 || reader.u32() !== 0) {
        return null;
    }
    return { end: reader.at, size };
}

const leb = (value) => {
    const out = [];
    let rest = value >>> 0;
    do {
        const byte = rest & 0x7f;
        rest >>>= 7;
        out.push(rest ? byte | 0x80 : byte);
    } while (rest);
    return out;
};
const sleb = (value) => {
    const out = [];
    let rest = value | 0;
    for (;;) {
        const byte = rest & 0x7f;
        rest >>= 7;
        if ((rest === 0 && !(byte & 0x40)) || (rest === -1 && (byte & 0x40))) {
            out.push(byte);
            return out;
        }
        out.push(byte | 0x80);
    }
};

function joined(chunks) {
    const out = new Uint8Array(chunks.reduce((n, chunk) => n + chunk.length, 0));
    chunks.reduce((at, chunk) => { out.set(chunk, at); return at + chunk.length; }, 0);
    return out;
}

// The functions whose frames tell whether main, the static initialisation
// or std::exit runs (tracer.js, phaseOf).
const MARKERS = new Set(['main', '__original_main', '__main_void', '__wasm_call_ctors', 'exit']);

// Where each body's instructions begin, past its locals.
function codeStart(bytes, body) {
    const reader = new Reader(bytes, body.start);
    for (let groups = reader.u32(); groups > 0; groups -= 1) {
        reader.u32();
        reader.byte();
    }
    return reader.at;
}

// Each body's exits: its returns and its last `end`, or null where the walk
// met an instruction it does not know.
function exitsOf(bytes, body, start) {
    const exits = [];
    const end = walk(bytes, start, body.end, (op, offset, depth) => {
        if (op === 0x0f || (op === 0x0b && depth === 1)) {
            exits.push(offset);
        }
    });
    return end === body.end ? exits : null;
}

// Returns the instrumented module, each function's DWARF address by its
// index, the indices of the functions that report their frames, and whether
// every function reports its entry and its exits too (`exact`: the tracer
// then knows the whole stack at every moment); or null where the module
// lacks the hooks.
export function instrument(bytes) {
    const module = parseModule(bytes);
    const hook = (name) => module.importedFunctions.findIndex((entry) => entry.module === 'lifetimes' && entry.name === name);
    const [frameHook, enterHook, leaveHook] = ['frame', 'enter', 'leave'].map(hook);
    if (frameHook < 0 || !module.code) {
        return null;
    }
    const names = functionNames(bytes);
    const starts = module.bodies.map((body) => codeStart(bytes, body));
    const exits = module.bodies.map((body, index) => exitsOf(bytes, body, starts[index]));
    const exact = enterHook >= 0 && leaveHook >= 0 && exits.every((found) => found !== null);
    const addresses = {};
    const hooked = [];
    const bodies = module.bodies.map((body, index) => {
        const functionIndex = module.importedFunctions.length + index;
        addresses[functionIndex] = body.address;
        const insertions = [];
        const found = prologue(bytes, starts[index]);
        // The functions with a frame, and those that tell where the run is,
        // report their entries and exits: the others, a library's that
        // keep no frame, cost a call each and hold nothing to name.
        const tracked = exact && (found || MARKERS.has(names.get(functionIndex)));
        if (tracked) {
            insertions.push([starts[index], [0x41, ...sleb(functionIndex), 0x10, ...leb(enterHook)]]);
        }
        if (found) {
            hooked.push(functionIndex);
            const type = module.types[module.functionTypes[index]];
            const first = type.params[0] === 0x7f ? [0x20, 0x00] : [0x41, 0x00];
            insertions.push([found.end, [0x41, ...sleb(functionIndex), 0x23, 0x00, 0x41, ...sleb(found.size), ...first,
                0x10, ...leb(frameHook)]]);
        }
        if (tracked) {
            for (const offset of exits[index]) {
                insertions.push([offset, [0x41, ...sleb(functionIndex), 0x10, ...leb(leaveHook)]]);
            }
        }
        const chunks = [];
        let from = body.start;
        for (const [offset, code] of insertions) {
            chunks.push(bytes.subarray(from, offset), code);
            from = offset;
        }
        chunks.push(bytes.subarray(from, body.end));
        const size = chunks.reduce((n, chunk) => n + chunk.length, 0);
        return joined([leb(size), ...chunks]);
    });
    const payload = joined([leb(bodies.length), ...bodies]);
    const code = module.code;
    const out = joined([bytes.subarray(0, code.start), [10], leb(payload.length), payload, bytes.subarray(code.end)]);
    return { wasm: out, addresses, hooked, exact };
}
