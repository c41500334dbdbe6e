// How the page's compiler builds a learner's program, read by the Worker
// that compiles and by the build that makes the precompiled header, which
// clang refuses under any other flags.
//
// Its libc++abi has no exceptions: without -fno-exceptions, std::vector and
// std::make_unique fail to link (__cxa_throw), so a throw is refused at
// compile time instead. <csignal> needs wasi-libc's emulated signals.
//
// In WebAssembly's C++ ABI a destructor returns `this`. Registered with
// __cxa_atexit as it is, as clang registers the destructor of a temporary
// bound to a reference at namespace scope, it is called at exit through a
// pointer of another signature, and the call traps. -fno-use-cxa-atexit has
// clang register each such destruction through atexit and a function of its
// own that calls the destructor; the order of the destructions is the same.
// Those functions, `__dtor_forever`, carry the declaration's line, but are
// no code of the program's own: a destruction at exit stands at no line of
// the program's (places.js).
export const EXIT_DESTRUCTION = /^__dtor_/;
export const COMPILER = '@yowasp/clang 22.0.0-git20695-13';
export const LIBRARY = 'libc++ 22 and wasi-libc, for wasm32-wasip1';
export const STANDARDS = ['c++11', 'c++14', 'c++17', 'c++20', 'c++23', 'c++26'];
// The standard the precompiled header is made for, the page's default.
export const DEFAULT_STANDARD = 'c++17';
export const HEADER = 'lifetimes.hpp';

// DWARF 4, which the tracer's reader reads (dwarf.js).
export function compileFlags(standard) {
    return [`-std=${standard}`, '-g', '-gdwarf-4', '-O0', '-fno-exceptions',
        '-D_WASI_EMULATED_SIGNAL', '-fno-use-cxa-atexit'];
}
// The tracer reads where the heap begins (tracer.js, byOf).
export const LINK_FLAGS = ['-lwasi-emulated-signal', '-Wl,--export=__heap_base'];
