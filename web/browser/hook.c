/* Linked with every learner's program in the browser, never called: it makes
   the linker keep the imports through which the instrumented program reports
   its calls to the tracer (instrument.js): each function's entry, with the
   site where the program's own code stood, and its exit, which answers the
   site to set back, and once its prologue has run, its frame's base and
   size and its first parameter; each return or goto statement of the
   program's own that it reaches; and a tick now and then in the program's
   own loops. The names are the implementation's (a leading `__`), so that
   none can be a learner's. */
__attribute__((import_module("lifetimes"), import_name("frame"))) void __lifetimes_frame(int, int,
                                                                                         int, int);
__attribute__((import_module("lifetimes"), import_name("enter"))) void __lifetimes_enter(int, int);
__attribute__((import_module("lifetimes"), import_name("leave"))) int __lifetimes_leave(int);
__attribute__((import_module("lifetimes"), import_name("tick"))) void __lifetimes_tick(void);
__attribute__((import_module("lifetimes"), import_name("leaving"))) void __lifetimes_leaving(int,
                                                                                             int);

__attribute__((export_name("__lifetimes_keep"))) void __lifetimes_keep(void) {
    __lifetimes_frame(0, 0, 0, 0);
    __lifetimes_enter(0, 0);
    (void)__lifetimes_leave(0);
    __lifetimes_tick();
    __lifetimes_leaving(0, 0);
}
