"""One run of a learner's program: its files written into a folder of its
own, each .cpp compiled and all linked in the order given, the result run
under tools/trace --json, every step in the sandbox with its limits, and the
folder removed afterwards whatever happened."""

import json
import os
import threading
import time
from dataclasses import asdict
from pathlib import Path
from typing import Any

import documents

from . import bounds, diagnostics, limits, room, sandbox, trace_reading
from .compilers import Compiler
from .program import Program

ROOT = Path(__file__).resolve().parents[2]
SOURCE = ROOT / "src"
TRACE = ROOT / "tools" / "trace"

PROGRAM = "program"

Answer = dict[str, Any]


class PrecompiledHeaders:
    """src/lifetimes.hpp (and <iostream> through it), precompiled once for
    each g++ and standard, in a folder that lives as long as the server.
    g++ takes lifetimes.hpp.gch from the include path where the header is
    the first thing a file includes, and the header itself otherwise, so a
    program reads exactly as it would without it. clang takes a precompiled
    header only as a forced -include, which would change what a program
    sees: its runs go without."""

    def __init__(self, folder: Path) -> None:
        self.folder = folder
        self.lock = threading.Lock()
        self.built: dict[tuple[str, str], Path | None] = {}

    def folder_for(self, compiler: Compiler, standard: str) -> tuple[Path | None, float]:
        """The folder that holds the header for `compiler` and `standard`,
        built now where it is not yet (with the seconds that took), or None
        where the compiler takes none or it could not be built."""
        if not compiler.is_gcc:
            return None, 0.0
        key = (compiler.id, standard)
        with self.lock:
            if key in self.built:
                return self.built[key], 0.0
            folder = self.folder / f"{compiler.id}-{standard}"
            folder.mkdir()
            (folder / ".tmp").mkdir()
            descriptor = sandbox.opened_folder(folder)
            try:
                finished = sandbox.run(
                    [*compiler.words(standard), "-x", "c++-header", str(SOURCE / "lifetimes.hpp"),
                     "-o", str(folder / "lifetimes.hpp.gch")],
                    sandbox.Room(folder, descriptor, ()),
                    sandbox.Limits(limits.COMPILE_SECONDS, limits.COMPILE_FILE_BYTES), False,
                    limits.STDERR_BYTES)
            finally:
                os.close(descriptor)
            self.built[key] = folder if finished.returncode == 0 else None
            return self.built[key], finished.seconds


def compile_words(program: Program, header_folder: Path | None) -> list[str]:
    compiler = program.compiler
    words = compiler.words(program.standard)
    if compiler.is_gcc:
        words += ["-fdiagnostics-format=json"]
    else:
        words += ["-fno-color-diagnostics", "-fno-caret-diagnostics"]
    if header_folder is not None:
        words += ["-I", str(header_folder)]
    return words + ["-I", str(SOURCE)]


def shown_declarations(trace: dict[str, Any], folder: Path) -> None:
    """Names the learner's files by their names, not the run's folder, where
    a line says where its object was declared and where it came about."""
    prefix = f"{folder}/"
    for line in trace.get("lines") or []:
        for field in ("declared", "at"):
            place = line.get(field)
            if isinstance(place, str) and place.startswith(prefix):
                line[field] = place[len(prefix):]


def partial_output(folder: int) -> str:
    """What a run killed at the backstop had written: the tracer keeps it in
    its own folder inside the run's /tmp, which it had no time to remove."""
    for name in room.names_in(folder, [".tmp"], "lifetimes-trace-"):
        left = room.read_left(folder, [".tmp", name, "stdout"], limits.STDOUT_BYTES)
        if left is not None:
            return left.decode("utf-8", "replace")
    return ""


def run_program(program: Program, runs: Path, headers: PrecompiledHeaders,
                sandboxed: bool, uid: int | None = None,
                bounded: limits.Bounds = limits.Bounds("none", None, None, None)) -> Answer:
    """Compiles, links and traces `program` in a folder of its own under
    `runs`, as the user `uid` where given, within `bounded`; the folder, and
    the run's group, removed before this returns."""
    if not sandboxed or uid is None:
        bounded = limits.Bounds("none", None, None, None)
    folder, descriptor = room.make_folder(runs, uid, bounded.write_bytes)
    private = sandbox.private_folders(descriptor)
    # Named by the server and its run, so that each server knows its own.
    group = bounds.RunGroup(f"lifetimes-playground-{os.getpid()}-{folder.name}", bounded) \
        if bounded.how == "cgroup" else None
    try:
        readable = sandbox.toolchain_folders([program.compiler.command]) + (SOURCE, TRACE.parent)
        header_folder, header_seconds = headers.folder_for(program.compiler, program.standard)
        if header_folder is not None:
            readable += (header_folder,)

        def watch() -> str | None:
            reached = group.reached() if group else None
            if reached is None and bounded.write_bytes is not None and room.full(descriptor):
                reached = "disk"
            return reached

        place = sandbox.Room(folder, descriptor, readable, private, uid,
                             bounded.processes if bounded.how == "rlimit" else None, watch,
                             group.join if group else lambda pid: None,
                             group.kill if group else lambda: None)
        answer = compile_and_trace(program, place, header_folder, sandboxed)
        answer["bounds"] = asdict(bounded)
        if header_seconds:
            answer["seconds"]["precompiled_header"] = round(header_seconds, 3)  # type: ignore[index]
        return within_ceiling(answer)
    finally:
        if group:
            group.remove()
        for each in private:
            os.close(each)
        room.remove_folder(folder, descriptor)


def run_untraced(answer: Answer, place: sandbox.Room, sandboxed: bool) -> None:
    """Runs a program that the tracer refuses (one that makes no A has
    nothing to trace) once more as it is, with the traced run's limits, so
    that the learner sees what it wrote: its standard output read from the
    pipe the server made for it, up to STDOUT_BYTES of whole lines, and its
    standard error after the tracer's message."""
    finished = sandbox.run([f"./{PROGRAM}"], place,
                           sandbox.Limits(limits.RUN_SECONDS, limits.RUN_FILE_BYTES), sandboxed,
                           limits.STDERR_BYTES, limits.STDOUT_BYTES)
    kept, dropped = finished.stdout.kept, finished.stdout.dropped
    if dropped:
        whole = kept.rfind(b"\n") + 1
        kept, dropped = kept[:whole], dropped + len(kept) - whole
    answer["stdout"] = kept.decode("utf-8", "replace")
    answer["stdout_dropped"] = dropped
    answer["stderr"] = (answer["stderr"] + finished.stderr.text())[:limits.STDERR_BYTES]
    if finished.timed_out or finished.bound:
        answer["limit"] = finished.bound or "run time"
    elif dropped:
        answer["limit"] = "output"


def failure(step: str, finished: sandbox.Finished) -> str:
    """What `stderr` says of a step that failed without a diagnostic (out of
    memory, the assembler's errors): which step, how it ended, and what it
    wrote."""
    how = (f"was killed by {finished.signal}" if finished.signal
           else f"ended with status {finished.returncode}")
    said = finished.stderr.kept[:limits.STDERR_BYTES].decode("utf-8", "replace")
    return f"{step} {how} without a diagnostic" + (f"; it wrote:\n{said}" if said else ".") + "\n"


def errors_in(found: list[diagnostics.Diagnostic]) -> bool:
    return any(each["severity"] in ("error", "fatal error") for each in found)


def compile_and_trace(program: Program, place: sandbox.Room, header_folder: Path | None,
                      sandboxed: bool) -> Answer:
    answer: Answer = {"diagnostics": [], "trace": None, "stdout": "", "stderr": "",
                      "stdout_dropped": 0, "limit": None, "sandboxed": sandboxed,
                      "seconds": {"compile": 0.0, "trace": 0.0}}
    seconds: dict[str, float] = answer["seconds"]
    found: list[diagnostics.Diagnostic] = []
    unread = 0
    folder = place.folder
    for each in program.files:
        (folder / each.name).write_text(each.text, encoding="utf-8")

    def ended(finished: sandbox.Finished, step: str, new: list[diagnostics.Diagnostic]) -> bool:
        """Takes a compile's or the link's messages; whether it failed."""
        nonlocal unread
        found.extend(new)
        unread += finished.stderr.marked
        seconds["compile"] = round(time.monotonic() - started, 3)
        answer["diagnostics"] = diagnostics.capped(found, unread)
        answer["limit"] = finished.bound or ("compile time" if finished.timed_out else None)
        if finished.returncode == 0:
            return False
        if not errors_in(new) and not answer["limit"]:
            answer["stderr"] = failure(step, finished)
        return True

    started = time.monotonic()
    words = compile_words(program, header_folder)
    objects = []
    for each in (each for each in program.files if each.compiled):
        left = limits.COMPILE_SECONDS - (time.monotonic() - started)
        finished = sandbox.run([*words, "-c", each.name, "-o", f"{each.name}.o"], place,
                               sandbox.Limits(left, limits.COMPILE_FILE_BYTES), sandboxed,
                               limits.COMPILER_READ_BYTES,
                               marker=diagnostics.GCC_MARKER if program.compiler.is_gcc else b"\n")
        text = finished.stderr.text()
        if ended(finished, f"{program.compiler.id}, compiling {each.name},",
                 (diagnostics.from_gcc_json if program.compiler.is_gcc
                  else diagnostics.from_text)(text, folder, ROOT)):
            return answer
        objects.append(f"{each.name}.o")
    left = limits.COMPILE_SECONDS - (time.monotonic() - started)
    # Linked statically, the program starts without the dynamic loader, and
    # gdb has no shared libraries to read: the trace takes half the time.
    finished = sandbox.run([*program.compiler.words(program.standard), *objects, "-static",
                            "-o", PROGRAM], place,
                           sandbox.Limits(left, limits.COMPILE_FILE_BYTES), sandboxed,
                           limits.COMPILER_READ_BYTES)
    if ended(finished, f"{program.compiler.id}, linking,",
             diagnostics.from_linker(finished.stderr.text())):
        return answer

    finished = sandbox.run([sandbox.tracer_python(), str(TRACE), "--json",
                            "--timeout", str(limits.RUN_SECONDS), f"./{PROGRAM}"], place,
                           sandbox.Limits(limits.BACKSTOP_SECONDS, limits.RUN_FILE_BYTES),
                           sandboxed, limits.STDERR_BYTES, limits.TRACE_READ_BYTES)
    seconds["trace"] = round(finished.seconds, 3)
    answer["stderr"] = finished.stderr.text()
    if finished.timed_out or finished.bound:
        answer["limit"] = finished.bound or "run time"
        answer["stdout"] = partial_output(place.folder_fd)
        return answer
    try:
        read = trace_reading.read_trace(finished.stdout.kept, limits.TRACE_LINES,
                                        limits.STDOUT_BYTES)
    except documents.Invalid as invalid:
        answer["stderr"] += f"tools/playground: {invalid}\n"
        return answer
    if read is None:
        # The tracer said why on its standard error.
        run_untraced(answer, place, sandboxed)
        return answer
    trace = read.trace
    shown_declarations(trace, folder)
    answer["stdout"], answer["stdout_dropped"] = read.stdout, read.dropped
    if trace.get("limit") == "timeout" or trace.get("signal") == "SIGXCPU":
        answer["limit"] = "run time"
    elif trace.get("signal") == "SIGXFSZ" or read.cut:
        answer["limit"] = "output"
    answer["trace"] = trace
    return answer


def answer_bytes(answer: Answer) -> int:
    return len(json.dumps(answer).encode())


def within_ceiling(answer: Answer) -> Answer:
    """`answer`, its trace's lines cut from the end until it takes at most
    ANSWER_BYTES: the other fields are capped each on their own, but a line
    carries names the program chose, of any length."""
    trace = answer.get("trace")
    if not isinstance(trace, dict) or answer_bytes(answer) <= limits.ANSWER_BYTES:
        return answer
    lines = trace["lines"]
    kept = len(lines)
    while kept and answer_bytes(answer) > limits.ANSWER_BYTES:
        kept //= 2
        trace["lines"] = lines[:kept]
        answer["stdout"] = "".join(line["text"] + "\n" for line in lines[:kept]
                                   if isinstance(line.get("text"), str))
    answer["stdout_dropped"] = int(answer["stdout_dropped"]) + sum(  # type: ignore[call-overload]
        trace_reading.line_bytes(line) for line in lines[kept:])
    answer["limit"] = answer["limit"] or "output"
    return answer
