// Instruments a learner's linked module so that the tracer knows each live
// frame: after a function's prologue has moved the stack pointer down for
// its frame, a call to the import lifetimes.frame(function, base, size,
// first) reports the function's index, its frame's base (which is what the
// -O0 build's DWARF counts its variables from: DW_OP_WASM_location names the
// local that holds it), the frame's size, and its first parameter, which is
// `this` in a constructor or destructor. Nothing else in the module moves:
// the import exists already (hook.c, linked with the program), so no index
// changes, and the DWARF and names are those of the module as linked.
import { EXIT_DESTRUCTION } from './flags.js';
import { functionNames } from './frames.js';
import { walk } from './instructions.js';
import { lineAt, readLines } from './dwarf.js';
import { Reader, customSections, parseModule } from './wasm_module.js';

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

// Each body's exits, its returns and its last `end`, its calls, direct and
// indirect, and where each loop's body begins; or null where the walk met an instruction it does not know.
function exitsOf(bytes, body, start) {
    const exits = [];
    const calls = [];
    const loops = [];
    let looping = false;
    const end = walk(bytes, start, body.end, (op, offset, depth) => {
        if (looping) {
            loops.push(offset);
            looping = op === 0x03;
        } else {
            looping = op === 0x03;
        }
        if (op === 0x0f || (op === 0x0b && depth === 1)) {
            exits.push(offset);
        } else if (op === 0x10 || op === 0x11) {
            calls.push(offset);
        }
    });
    return end === body.end ? { exits, calls, loops } : null;
}

// Whether the code at each address of the code section was compiled from
// the program's own source, a file outside /usr/, where the library's
// headers lie (the line table's file of the row in force there); code on
// line 0, which the compiler made up (a static array's destruction at
// exit), is no line of the program's.
function ownCode(table) {
    if (!table) {
        return () => false;
    }
    const own = table.files.map((file) => !file.startsWith('/usr/'));
    return (address) => {
        const row = lineAt(table, address);
        return row >= 0 && own[table.fileOf[row]] && table.lineOf[row] !== 0;
    };
}

// Where control reaches each return or goto statement of `leaving`
// ([{file, line, word}], leaving.js), as a breakpoint on its line would
// stop it: in each function with code on that line, the lowest address of
// it. Returns [address, code], `code` the statement's index in `leaving`.
function leavingAddresses(table, bodies, leaving) {
    if (!table || !leaving.length) {
        return [];
    }
    const wanted = new Map(leaving.map((each, code) => [`${each.file}:${each.line}`, code]));
    const shown = table.files.map((file) => file.split('/').pop());
    const lowest = new Map();
    let body = 0;
    for (let row = 0; row < table.addresses.length; row += 1) {
        const file = table.fileOf[row];
        const code = file < 0 ? undefined : wanted.get(`${shown[file]}:${table.lineOf[row]}`);
        if (code === undefined) {
            continue;
        }
        const address = table.addresses[row];
        while (body + 1 < bodies.length && bodies[body + 1].address <= address) {
            body += 1;
        }
        const key = `${body} ${code}`;
        if (!lowest.has(key) || lowest.get(key)[0] > address) {
            lowest.set(key, [address, code]);
        }
    }
    return [...lowest.values()];
}

// The module's global section with two more globals, mutable i32s, the
// site, which starts at -1, and a count of turns of the program's own
// loops, and the site's index (the count's is the next); or null where the
// module has no global section of its own (wasm-ld always writes one, for
// the stack pointer).
function withSiteGlobal(bytes, module) {
    const section = module.sections.find((each) => each.id === 6);
    if (!section) {
        return null;
    }
    const reader = new Reader(bytes, section.payload);
    const count = reader.u32();
    const imported = module.imports.filter((entry) => entry.kind === 3).length;
    const payload = joined([leb(count + 2), bytes.subarray(reader.at, section.end),
        [0x7f, 0x01, 0x41, ...sleb(-1), 0x0b, 0x7f, 0x01, 0x41, 0x00, 0x0b]]);
    return { section, bytes: joined([[6], leb(payload.length), payload]), index: imported + count };
}

// Where every function reports its entry and its exits, each call in the
// program's own code first sets a global, the site: the DWARF address of
// the call. Each entry reports the site, which is then where the innermost
// frame of the program's own stands, and each exit sets the site back to
// what it was at the entry, which `leave` answers; so that the line a
// frame of the program's own stands at is known without the engine's stack.
//
// Returns the instrumented module, each function's DWARF address by its
// index, where the module's code moved to (`moved`: pairs of an offset in
// the instrumented module where a stretch of the linked one's code resumes,
// and that stretch's offset in the linked module, in order), the indices of
// the functions that report their frames, and whether
// every function reports its entry and its exits too (`exact`: the tracer
// then knows the whole stack at every moment); or null where the module
// lacks the hooks.
export function instrument(bytes, leaving = []) {
    const module = parseModule(bytes);
    const hook = (name) => module.importedFunctions.findIndex((entry) => entry.module === 'lifetimes' && entry.name === name);
    const [frameHook, enterHook, leaveHook, tickHook, leavingHook] = ['frame', 'enter', 'leave', 'tick', 'leaving'].map(hook);
    if (frameHook < 0 || !module.code) {
        return null;
    }
    const names = functionNames(bytes);
    const starts = module.bodies.map((body) => codeStart(bytes, body));
    const exits = module.bodies.map((body, index) => exitsOf(bytes, body, starts[index]));
    const exact = enterHook >= 0 && leaveHook >= 0 && exits.every((found) => found !== null);
    const site = exact ? withSiteGlobal(bytes, module) : null;
    const lines = customSections(bytes)['.debug_line'];
    const table = site && lines ? readLines(lines) : null;
    const own = ownCode(table);
    const code = module.code;
    const leaves = new Map();
    if (leavingHook >= 0) {
        for (const [address, statement] of leavingAddresses(table, module.bodies, leaving)) {
            leaves.set(address + code.payload, statement);
        }
    }
    const addresses = {};
    const hooked = [];
    const stretches = [];
    const bodies = module.bodies.map((body, index) => {
        const functionIndex = module.importedFunctions.length + index;
        addresses[functionIndex] = body.address;
        const insertions = [];
        const found = prologue(bytes, starts[index]);
        // The functions with a frame, and those that tell where the run is,
        // report their entries and exits: the others, a library's that
        // keep no frame, cost a call each and hold nothing to name.
        const sites = site && !EXIT_DESTRUCTION.test(names.get(functionIndex) ?? '')
            ? exits[index].calls.filter((offset) => own(offset - code.payload)) : [];
        const tracked = exact && (found || sites.length || MARKERS.has(names.get(functionIndex)));
        if (tracked) {
            insertions.push([starts[index], [0x41, ...sleb(functionIndex), ...(site ? [0x23, ...leb(site.index)] : [0x41, 0x7f]),
                0x10, ...leb(enterHook)]]);
        }
        if (found) {
            hooked.push(functionIndex);
            const type = module.types[module.functionTypes[index]];
            const first = type.params[0] === 0x7f ? [0x20, 0x00] : [0x41, 0x00];
            insertions.push([found.end, [0x41, ...sleb(functionIndex), 0x23, 0x00, 0x41, ...sleb(found.size), ...first,
                0x10, ...leb(frameHook)]]);
        }
        // A return or goto statement reached reports itself, with the
        // function it leaves (before the exit that a `return` may be).
        for (const [offset, statement] of leaves) {
            if (offset >= starts[index] && offset < body.end && tracked) {
                insertions.push([offset, [0x41, ...sleb(functionIndex), 0x41, ...sleb(statement), 0x10, ...leb(leavingHook)]]);
            }
        }
        if (tracked) {
            for (const offset of exits[index].exits) {
                insertions.push([offset, [0x41, ...sleb(functionIndex), 0x10, ...leb(leaveHook),
                    ...(site ? [0x24, ...leb(site.index)] : [0x1a])]]);
            }
        }
        for (const offset of sites) {
            insertions.push([offset, [0x41, ...sleb(offset - code.payload), 0x24, ...leb(site.index)]]);
        }
        // Every 65,536 turns of a loop of the program's own, it calls `tick`,
        // so that the tracer hears from a program that goes on and writes
        // nothing (`for (;;) {}`) and can post what it holds.
        const turns = site ? site.index + 1 : -1;
        for (const offset of site && tickHook >= 0 ? exits[index].loops.filter((at) => own(at - code.payload)) : []) {
            insertions.push([offset, [0x23, ...leb(turns), 0x41, 0x01, 0x6a, 0x24, ...leb(turns),
                0x23, ...leb(turns), 0x41, ...sleb(0xffff), 0x71, 0x45, 0x04, 0x40, 0x10, ...leb(tickHook), 0x0b]]);
        }
        insertions.sort((a, b) => a[0] - b[0]);
        const chunks = [];
        let from = body.start;
        for (const [offset, code] of insertions) {
            chunks.push(bytes.subarray(from, offset), code);
            from = offset;
        }
        chunks.push(bytes.subarray(from, body.end));
        const size = chunks.reduce((n, chunk) => n + chunk.length, 0);
        // Each stretch of the linked code, by its offset in this body past
        // the size, for `moved` once the bodies' places are known.
        let within = leb(size).length;
        const kept = [];
        for (const chunk of chunks) {
            if (chunk instanceof Uint8Array) {
                kept.push([within, chunk.byteOffset - bytes.byteOffset]);
            }
            within += chunk.length;
        }
        stretches.push(kept);
        return joined([leb(size), ...chunks]);
    });
    const payload = joined([leb(bodies.length), ...bodies]);
    const before = site ? joined([bytes.subarray(0, site.section.start), site.bytes, bytes.subarray(site.section.end, code.start)])
        : bytes.subarray(0, code.start);
    const head = joined([before, [10], leb(payload.length)]);
    const out = joined([head, payload, bytes.subarray(code.end)]);
    const moved = [];
    let at = head.length + leb(bodies.length).length;
    bodies.forEach((body, index) => {
        for (const [within, original] of stretches[index]) {
            moved.push(at + within, original);
        }
        at += body.length;
    });
    return { wasm: out, addresses, moved: Int32Array.from(moved), hooked, exact, sites: Boolean(site) };
}
