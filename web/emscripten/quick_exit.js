// Emscripten 3.1.6 leaves quick_exit out of its C library. This gives the
// page's builds one that does what the C++ library promises: no destructor of
// any storage duration runs, and the program ends with the status given, as
// _Exit ends it. Whether that flushes the streams C leaves to the
// implementation (experiments/README.md, experiment 1); proc_exit flushes
// nothing. (No function is registered with at_quick_exit in these programs,
// so there is none to call first.)
mergeInto(LibraryManager.library, {
    quick_exit__deps: ['proc_exit'],
    quick_exit: function (status) {
        _proc_exit(status);
    },
});
