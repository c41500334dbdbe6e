// Emscripten 3.1.6 leaves quick_exit out of its C library. This gives the
// page's builds the one the C++ library promises: no destructor of any
// storage duration runs, no stream is flushed, and the program ends with the
// status given, as _Exit ends it. (No function is registered with
// at_quick_exit in these programs, so there is none to call first.)
mergeInto(LibraryManager.library, {
    quick_exit__deps: ['proc_exit'],
    quick_exit: function (status) {
        _proc_exit(status);
    },
});
