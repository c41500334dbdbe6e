"""The part of tools/trace that runs inside gdb (gdb -x this file).

trace(request) runs the program once and records, in a JSON file, what
tools/trace needs to name the object behind every line: each construction and
destruction of an A with the object's name, the position in the output where
its constructor or destructor began and returned, where main was entered and
returned, the size of the output after each write call, and how the process
ended. The program's standard output goes to a file that gdb never writes to.
"""

from __future__ import annotations

import json
import os
import signal

import gdb


class TraceError(Exception):
    """Why the program cannot be traced, in words for the person who ran it."""


class Return(gdb.FinishBreakpoint):
    """Calls back when a frame returns, without stopping the program."""

    def __init__(self, frame, on_return):
        super().__init__(frame, internal=True)
        self.on_return = on_return

    def stop(self):
        self.on_return()
        return False

    def out_of_scope(self):
        pass  # the frame never returned: the process ended inside it


def pending_in_stdout():
    """The bytes waiting in the C library's buffer of stdout (glibc's layout:
    _IO_write_base and _IO_write_ptr follow three read pointers after the
    flags), or 0 where that is not known. libstdc++ and libc++ write
    std::cout into that buffer while it is synchronized with stdio."""
    try:
        pointers = gdb.parse_and_eval("(char **) &_IO_2_1_stdout_")
        return max(0, int(pointers[5]) - int(pointers[4]))
    except gdb.error:
        return 0


def function_scope(function):
    """'main(int, char**)' as 'main()': the scope a name is declared in."""
    name = function.name.replace("(anonymous namespace)::", "")
    if name.endswith(" const"):
        name = name[: -len(" const")]
    depth = 0
    for index in range(len(name) - 1, -1, -1):
        depth += {")": 1, "(": -1}.get(name[index], 0)
        if depth == 0 and name[index] == "(":
            return name[:index] + "()"
    return name


def source_of(symtab, line):
    return {"file": symtab.fullname(), "line": line} if symtab else None


def describe(symbol, block):
    """The name, storage duration and declaration of the variable `symbol`."""
    name = symbol.name.replace("(anonymous namespace)::", "")
    while block is not None and block.function is None and not block.is_static:
        block = block.superblock
    if block is not None and block.function is not None:
        name = function_scope(block.function) + "::" + name
    return {
        "object": name,
        "storage": "automatic" if symbol.needs_frame else "static",
        "declared": source_of(symbol.symtab, symbol.line),
    }


def part_at(value, address, type_):
    """How the object of type `type_` at `address` is reached from `value`:
    "" for `value` itself, ".member" or "[2]" for a part of it, None when it
    does not lie in `value`."""
    start, whole = int(value.address), value.type.strip_typedefs()
    if not start <= address < start + whole.sizeof:
        return None
    if address == start and whole.unqualified() == type_:
        return ""
    if whole.code == gdb.TYPE_CODE_ARRAY:
        index = (address - start) // whole.target().sizeof
        part = part_at(value[index], address, type_)
        return None if part is None else f"[{index}]{part}"
    if whole.code == gdb.TYPE_CODE_STRUCT:
        for field in whole.fields():
            if not hasattr(field, "bitpos"):
                continue  # a static member, which lies elsewhere
            part = part_at(value[field], address, type_)
            if part is not None:
                return part if field.is_base_class else f".{field.name}{part}"
    return None


def variable_at(frame, address, type_):
    """The variable that `frame` sees (in its blocks up to its file's static and
    global blocks) holding the object of type `type_` at `address`."""
    try:
        block = frame.block()
    except RuntimeError:
        return None  # no debug information for this frame
    while block is not None:
        for symbol in block:
            if not symbol.is_variable or symbol.type is None:
                continue
            # An unbound reference holds anything: only objects are compared.
            if symbol.type.strip_typedefs().code in (gdb.TYPE_CODE_REF, gdb.TYPE_CODE_RVALUE_REF):
                continue
            try:
                value = symbol.value(frame) if symbol.needs_frame else symbol.value()
                part = None if value.address is None else part_at(value, address, type_)
            except gdb.error:
                continue
            if part is not None:
                found = describe(symbol, block)
                found["object"] += part
                return found
        block = block.superblock
    return None


def name_object(frame, this):
    """Names the A that the constructor in `frame` is constructing: a variable
    of one of its callers, or else an object without a name (a temporary on
    the stack, an object with dynamic storage duration elsewhere)."""
    address = int(this)
    type_ = this.type.target().strip_typedefs().unqualified()
    callers = []
    caller = frame.older()
    while caller is not None:
        found = variable_at(caller, address, type_)
        if found:
            return found
        callers.append(caller)
        caller = caller.older()
    # The stack grows down: a frame's objects lie between its own stack pointer
    # and its caller's. The line is that of the nearest frame with a source.
    storage, frames = "dynamic", callers
    for index, (inner, outer) in enumerate(zip(callers, callers[1:])):
        if int(inner.read_register("sp")) <= address < int(outer.read_register("sp")):
            storage, frames = "temporary", callers[index:]
            break
    sal = next((f.find_sal() for f in frames if f.find_sal().symtab), frames[0].find_sal())
    return {"object": "temporary" if storage == "temporary" else "unnamed", "storage": storage,
            "declared": source_of(sal.symtab, sal.line)}


def signal_name(number: int) -> str:
    """SIGABRT, or SIGRTMIN+5 for a real-time signal, which has no name of its own."""
    if signal.SIGRTMIN <= number <= signal.SIGRTMAX:
        return f"SIGRTMIN+{number - signal.SIGRTMIN}" if number > signal.SIGRTMIN else "SIGRTMIN"
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"signal {number}"


def optimisation(breakpoints: list[gdb.Breakpoint]) -> str | None:
    """The -O option that gcc recorded, other than -O0, in a file where these
    breakpoints lie, or None. An optimised build keeps `this` readable in
    places and inlines A's constructor into code that has no frame of the
    object's own: some of its objects would go unnamed. clang records no
    options; what it optimises shows where gdb cannot read `this`."""
    for breakpoint_ in breakpoints:
        for location in breakpoint_.locations:
            symtab = gdb.find_pc_line(location.address).symtab
            producer = symtab.producer if symtab is not None else None
            levels = [word for word in (producer or "").split() if word.startswith("-O")]
            if levels and levels[-1] != "-O0":
                return levels[-1]
    return None


class Recorder:
    def __init__(self, request: dict) -> None:
        self.request = request
        self.output = request["output"]
        self.events: list[dict] = []
        self.writes: list[int] = []
        # where main was entered and returned: the position in the output,
        # and how many constructions and destructions came before
        self.main: dict[str, int | None] = {"entered": None, "returned": None}
        self.main_events: dict[str, int | None] = {"entered": None, "returned": None}
        self.exit_code: int | None = None
        self.executed: str | None = None
        self.stopping: list[gdb.Breakpoint] = []  # in the program's code

    def position(self) -> int:
        """How far the program has written into standard output, the bytes
        still in the stream's buffer included."""
        return os.path.getsize(self.output) + pending_in_stdout()

    def count_write(self) -> None:
        # Every write and writev stops the program as it enters and as it
        # returns, so the output can only have grown through one write call.
        size = os.path.getsize(self.output)
        if size > (self.writes[-1] if self.writes else 0):
            self.writes.append(size)

    def on_object(self, event_kind: str) -> None:
        frame = gdb.selected_frame()
        try:
            this = frame.read_var("this")
            if this.is_optimized_out:
                raise ValueError
        except (ValueError, gdb.error):
            raise TraceError(f"{self.request['program']} is optimised: gdb cannot read `this` in "
                             f"{frame.name()}; build it without optimisation "
                             "(cmake --preset debug && cmake --build --preset debug)")
        event = {"event": event_kind, "address": int(this), "began": self.position(),
                 "returned": None}
        if event_kind == "construct":
            event.update(name_object(frame, this))
        self.events.append(event)
        self.stopping.append(Return(frame, lambda: event.update(returned=self.position())))

    def on_main(self) -> None:
        self.mark_main("entered")
        self.stopping.append(Return(gdb.selected_frame(), lambda: self.mark_main("returned")))

    def mark_main(self, moment: str) -> None:
        self.main[moment] = self.position()
        self.main_events[moment] = len(self.events)

    def on_exit(self, event: gdb.ExitedEvent) -> None:
        self.exit_code = getattr(event, "exit_code", None)

    def on_exec(self) -> None:
        """The process runs another program: what was set in this one is gone."""
        self.executed = gdb.selected_inferior().progspace.filename
        for breakpoint_ in self.stopping:
            if breakpoint_.is_valid():
                breakpoint_.delete()

    def resume(self, event: gdb.StopEvent | None) -> None:
        """Goes on, delivering a signal that the program raised and gdb kept.
        gdb stops for SIGINT and SIGTRAP, which it uses itself; a SIGTRAP that
        no breakpoint explains is a plain stop, and its siginfo tells that a
        process sent it (si_code at most 0), not the kernel."""
        if isinstance(event, gdb.SignalEvent):
            gdb.execute(f"signal {event.stop_signal}", to_string=True)
            return
        if type(event) is gdb.StopEvent:
            try:
                siginfo = gdb.parse_and_eval("$_siginfo")
                sent = int(siginfo["si_signo"]) == signal.SIGTRAP and int(siginfo["si_code"]) <= 0
            except gdb.error:
                sent = False
            if sent:
                gdb.execute("signal SIGTRAP", to_string=True)
                return
        gdb.execute("continue", to_string=True)

    def run(self) -> dict:
        for setting in ("pagination off", "confirm off", "debuginfod enabled off",
                        "auto-load python-scripts off", "startup-with-shell on",
                        "backtrace past-main on", "follow-exec-mode new"):
            try:
                gdb.execute("set " + setting, to_string=True)
            except gdb.error:
                pass  # a gdb built without that feature
        program = self.request["program"]
        if gdb.lookup_global_symbol("main") is None:
            raise TraceError(f"{program} has no debug information: build it with -g, as the "
                             "debug preset does (cmake --preset debug && cmake --build --preset debug)")
        watched = {}
        # A program may never destroy an A, and then has no destructor to stop in.
        for location, handler, needed in (
                ("A::A()", lambda: self.on_object("construct"), True),
                ("A::~A()", lambda: self.on_object("destruct"), False),
                ("main", self.on_main, True)):
            breakpoint_ = gdb.Breakpoint(location, internal=True)
            if breakpoint_.pending:
                breakpoint_.delete()
                if needed:
                    raise TraceError(f"{program} has no {location} with debug information: "
                                     "is it built on the class A of src/lifetimes.hpp?")
                continue
            watched[breakpoint_.number] = handler
            self.stopping.append(breakpoint_)
        level = optimisation(self.stopping)
        if level is not None:
            raise TraceError(f"{program} is optimised ({level}): some of its objects would go "
                             "unnamed; build it without optimisation "
                             "(cmake --preset debug && cmake --build --preset debug)")
        gdb.execute("catch syscall write writev", to_string=True)
        gdb.execute("catch exec", to_string=True)
        watched[gdb.breakpoints()[-1].number] = self.on_exec
        gdb.execute("handle all nostop noprint pass", to_string=True)
        gdb.execute("handle SIGINT SIGTRAP stop print nopass", to_string=True)

        stops: list[gdb.StopEvent] = []
        gdb.events.stop.connect(stops.append)
        gdb.events.exited.connect(self.on_exit)
        # The startup shell (tracing/launch.py) starts the program as asked.
        gdb.execute("run", to_string=True)
        if gdb.selected_inferior().pid != 0:
            with open(self.request["pid"], "w", encoding="utf-8") as file:
                file.write(str(gdb.selected_inferior().pid))
        while gdb.selected_inferior().pid != 0:
            self.count_write()
            event = stops[-1] if stops else None
            for breakpoint_ in getattr(event, "breakpoints", []):
                if breakpoint_.number in watched:
                    watched[breakpoint_.number]()
            self.resume(event)
        self.count_write()

        exit_signal = gdb.parse_and_eval("$_exitsignal")
        return {
            "exit": self.exit_code,
            "signal": None if exit_signal.type.code == gdb.TYPE_CODE_VOID
            else signal_name(int(exit_signal)),
            "exec": self.executed,
            "main": self.main,
            "main_events": self.main_events,
            "events": self.events,
            "writes": self.writes,
        }


def trace(request_path):
    """Traces the run that the JSON file at `request_path` asks for, and writes
    the record to the file it names."""
    with open(request_path, encoding="utf-8") as file:
        request = json.load(file)
    try:
        record = Recorder(request).run()
    except (TraceError, gdb.error) as error:
        record = {"error": str(error)}
    with open(request["record"], "w", encoding="utf-8") as file:
        json.dump(record, file)
