// The Worker that runs a learner's program, built for WASI and instrumented
// (instrument.js), through the page's WASI shim. It posts each write call as
// the program makes it, so that the page keeps what ran even when it ends
// this Worker at a limit; with each write to standard output, the functions
// on the stack (tracer.js tells from them the event and whether main was
// running) and, made inside A's constructor or destructor, the name of the
// object, found from the module's DWARF and the frames live at that moment.
import { WASI, Fd, File, OpenFile, wasi } from '../shim/index.js';
import { readDwarf } from './dwarf.js';
import { FrameStack } from './frame_stack.js';
import { captureFrames, functionTable } from './frames.js';
import { programModel } from './naming.js';
import { namer } from './reach.js';
import { EVENTS, byOf, phaseOf } from './tracer.js';
import { customSections } from './wasm_module.js';

// Deep enough for the recursions a learner writes; a deeper stack is cut,
// fails the check of the frames, and its objects go unnamed.
Error.stackTraceLimit = 400;

// A standard stream that is a file, as the page's own WASI runs have: the
// program's output is buffered as with `> out.txt`. Each buffer of a write
// call is collected, and the call posted whole.
class Stream extends Fd {
    constructor() {
        super();
        this.parts = [];
    }
    fd_fdstat_get() {
        const fdstat = new wasi.Fdstat(wasi.FILETYPE_REGULAR_FILE, 0);
        fdstat.fs_rights_base = BigInt(wasi.RIGHTS_FD_WRITE);
        return { ret: 0, fdstat };
    }
    fd_write(data) {
        this.parts.push(data.slice());
        return { ret: 0, nwritten: data.byteLength };
    }
    take() {
        const bytes = new Uint8Array(this.parts.reduce((n, part) => n + part.byteLength, 0));
        this.parts.reduce((at, part) => { bytes.set(part, at); return at + part.byteLength; }, 0);
        this.parts = [];
        return bytes;
    }
}

// What a write to standard output tells of the run, from `frames` (the
// engine's stack): whether main was running, and where A's constructor or
// destructor is the innermost, its event, the address of its object,
// `self`, which tells its lines apart from another object's, its name, or
// null where it is not known, and what brought it about.
function describer(model, stack, addresses, hooked, heapBase, word) {
    const name = model && namer(model, word, heapBase);
    return (frames) => {
        const phase = phaseOf(frames);
        const innermost = frames.findIndex((frame) => frame.name in EVENTS);
        if (innermost < 0) {
            return { phase, event: null };
        }
        const event = EVENTS[frames[innermost].name];
        const self = stack.innermost(frames[innermost].index)?.first ?? null;
        const real = stack.exact ? null : frames.slice(innermost).map((frame) => frame.index).filter((index) => hooked.has(index));
        const live = model && self !== null ? stack.from(frames[innermost].index, real) : null;
        let named = null;
        let dangling = false;
        let past = frames.slice(innermost);
        if (live) {
            const chain = live.map((frame) => ({ ...frame, ...model.functions.get(addresses[frame.index]) }));
            let around;
            ({ named, dangling, around } = name(event, self, chain));
            past = pastAround(past, chain.slice(1, 1 + around));
        }
        const onHeap = self !== null && heapBase() !== null && self >= heapBase();
        return { phase, event, self, named, dangling, by: byOf(event, past, { named, onHeap, phase }) };
    };
}

// `frames` from A's constructor or destructor outward, without the frames
// of `around`, the constructors or destructors of the objects around the A
// (a struct's in a std::vector): what brought it about lies past them.
function pastAround(frames, around) {
    let rest = frames.slice(1);
    for (const { index } of around) {
        const at = rest.findIndex((frame) => frame.index === index);
        if (at < 0) {
            return frames;
        }
        rest = rest.slice(at + 1);
    }
    return [frames[0], ...rest];
}

// Each write is posted as the program makes it, so that what a program
// wrote before it went on forever is there when the page ends it.
const post = (write) => postMessage({ type: 'write', ...write });

onmessage = ({ data: { wasm, original, addresses, hooked, exact, name } }) => {
    let model = null;
    try {
        const dwarf = readDwarf(customSections(new Uint8Array(original)));
        model = dwarf && programModel(dwarf);
    } catch (error) {
        post({ fd: 2, bytes: new TextEncoder().encode(`The tracer could not read the debug information: ${error.message}\n`) });
    }
    const table = functionTable(new Uint8Array(wasm));
    const stack = new FrameStack(exact, table.names);
    let heap = null;
    let memory = null;
    let view = null;
    const word = (address) => {
        if (view?.buffer !== memory.buffer) {
            view = new DataView(memory.buffer);
        }
        return address >= 0 && address + 4 <= view.byteLength ? view.getUint32(address, true) : null;
    };
    const describe = describer(model, stack, addresses, new Set(hooked), () => heap, word);
    const stdout = new Stream();
    const stderr = new Stream();
    const shim = new WASI([name], [], [new OpenFile(new File([])), stdout, stderr]);
    const imports = { ...shim.wasiImport };
    imports.fd_write = (fd, iovs, count, written) => {
        const ret = shim.wasiImport.fd_write(fd, iovs, count, written);
        const stream = shim.fds[fd];
        if (stream instanceof Stream) {
            const bytes = stream.take();
            if (bytes.byteLength) {
                const frames = fd !== 1 ? null : exact && !stack.broken ? stack.innermostFirst() : captureFrames(table);
                post({ fd, bytes, ...(frames ? describe(frames) : {}) });
            }
        }
        return ret;
    };
    try {
        const module = new WebAssembly.Module(wasm);
        const instance = new WebAssembly.Instance(module, {
            wasi_snapshot_preview1: imports,
            lifetimes: {
                frame: (...report) => stack.frame(...report),
                enter: (index) => stack.enter(index),
                leave: (index) => stack.leave(index),
            },
        });
        heap = instance.exports.__heap_base?.value ?? null;
        memory = instance.exports.memory;
        postMessage({ type: 'exit', status: shim.start(instance) });
    } catch (error) {
        postMessage({ type: 'trap', message: String(error?.message ?? error) });
    }
};
