#!/usr/bin/env python3
"""The whole cost of a run, start-up to exit, measured side by side.

Builds the default build of lifetimes, a dynamically linked build of it, and
an empty C program linked dynamically and statically (the floor of any
process), then measures for each, with standard output on a file throughout:

- instructions executed, by valgrind's callgrind, in an empty environment:
  the C library reads the environment at start-up, so the count would
  otherwise depend on the caller's;
- write calls to standard output, by strace;
- peak resident memory, as the kernel reports it as each run exits: the
  median, and the range, of runs of the four programs in turn, so that a
  change in the machine's state meets all four;
- wall time, by hyperfine: no shell, warm-up runs first, and the median.

Usage: benchmark/startup_cost.py [--runs N]
Needs: cmake, a C and a C++ compiler, valgrind, strace, hyperfine.
"""

import argparse
import ctypes
import datetime
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build-benchmark"


def build():
    """Builds the four programs and returns (label, path) for each."""
    for name, options in (("default", []), ("dynamic", ["-DLIFETIMES_STATIC=OFF"])):
        folder = BUILD / name
        subprocess.run(["cmake", "-S", ROOT, "-B", folder, "-DLIFETIMES_BUILD_TESTS=OFF",
                        *options], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", folder, "--target", "lifetimes"], check=True,
                       stdout=subprocess.DEVNULL)
    compiler = os.environ.get("CC", "cc")
    source = ROOT / "benchmark" / "empty.c"
    for name, options in (("empty", []), ("empty-static", ["-static"])):
        subprocess.run([compiler, "-O2", *options, source, "-o", BUILD / name], check=True)
    return [("lifetimes, default build", BUILD / "default" / "lifetimes"),
            ("lifetimes, linked dynamically", BUILD / "dynamic" / "lifetimes"),
            ("empty C program, linked dynamically", BUILD / "empty"),
            ("empty C program, linked statically", BUILD / "empty-static")]


def run_to_file(command, out, env=None):
    """Runs a command with standard output on a fresh file; returns its standard error."""
    out.seek(0)
    out.truncate()
    return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE,
                          text=True, check=True, env=env).stderr


def instructions(program, out):
    report = run_to_file(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                          program], out, env={})
    return int(re.search(r"Collected : (\d+)", report).group(1))


def write_calls(program, out):
    with tempfile.NamedTemporaryFile("r") as trace:
        run_to_file(["strace", "-qq", "-e", "trace=write,writev", "-o", trace.name, program], out)
        return sum(1 for line in trace if re.match(r"writev?\(1,", line))


PTRACE_TRACEME, PTRACE_CONT, PTRACE_SETOPTIONS = 0, 7, 0x4200
PTRACE_O_TRACEEXIT, PTRACE_EVENT_EXIT = 0x40, 6
LIBC = ctypes.CDLL(None, use_errno=True)
LIBC.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]


def stopped_by_trap(status):
    return os.WIFSTOPPED(status) and os.WSTOPSIG(status) == signal.SIGTRAP


def stopped_at_exit(status):
    return stopped_by_trap(status) and status >> 16 == PTRACE_EVENT_EXIT


def exited_with_0(status):
    return os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0


def expect_wait(pid, expected, failure):
    """Waits for the child `pid`; fails the measurement, saying `failure`,
    unless waitpid returns that child in a state `expected(status)` accepts."""
    waited, status = os.waitpid(pid, 0)
    if waited != pid or not expected(status):
        sys.exit(f"{failure}: waitpid returned pid {waited} with status {status:#x}")


def peak_of_one_run(program, out):
    """The peak resident set size of one run, in KB, read from the kernel just
    before the program's memory is released. A child's ru_maxrss would not do:
    it counts the pages of the process that forked it, before the exec."""
    pid = os.fork()
    if pid == 0:
        # Whatever happens here, the child ends here: it must never go on to
        # run the parent's code.
        try:
            os.dup2(out.fileno(), 1)
            LIBC.ptrace(PTRACE_TRACEME, 0, None, None)
            os.execv(program, [str(program)])
        finally:
            os._exit(127)
    expect_wait(pid, stopped_by_trap, f"{program} did not stop at its exec")
    LIBC.ptrace(PTRACE_SETOPTIONS, pid, None, PTRACE_O_TRACEEXIT)
    LIBC.ptrace(PTRACE_CONT, pid, None, None)
    expect_wait(pid, stopped_at_exit, f"{program} did not stop as it exited")
    status = Path(f"/proc/{pid}/status").read_text()  # its memory still mapped
    LIBC.ptrace(PTRACE_CONT, pid, None, None)
    expect_wait(pid, exited_with_0, f"{program} did not exit with status 0")
    return int(re.search(r"VmHWM:\s+(\d+) kB", status).group(1))


def peak_memory_kb(programs, out, runs):
    """For each program, every run's peak resident set size in KB."""
    peaks = {program: [] for program in programs}
    for _ in range(runs):
        for program in programs:
            out.seek(0)
            out.truncate()
            peaks[program].append(peak_of_one_run(program, out))
    return peaks


def median_wall_ms(programs, runs):
    """For each program, hyperfine's median wall time in milliseconds."""
    with tempfile.TemporaryDirectory() as folder:
        results = Path(folder) / "results.json"
        done = subprocess.run(["hyperfine", "--shell=none", "--style=none", "--warmup", "50",
                               "--runs", str(runs), "--output", str(Path(folder) / "output.txt"),
                               "--export-json", str(results), *map(str, programs)],
                              capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(done.stderr)
        timings = json.loads(results.read_text())["results"]
    return [result["median"] * 1000 for result in timings]


def measured_on():
    """The date, the commit ("-dirty" where the tree has changes) and the
    processor that the figures were measured on."""
    def git(*args):
        return subprocess.run(["git", "-C", ROOT, *args], capture_output=True, text=True,
                              check=True).stdout.strip()
    changed = git("status", "--porcelain", "--untracked-files=no")
    commit = git("rev-parse", "--short", "HEAD") + ("-dirty" if changed else "")
    cpu = re.search(r"^model name\s*:\s*(.*)$", Path("/proc/cpuinfo").read_text(), re.MULTILINE)
    return (f"{datetime.date.today().isoformat()}, commit {commit}, "
            f"{cpu.group(1) if cpu else 'processor unknown'}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=500,
                        help="runs for the wall time and for the peak memory (default 500)")
    runs = parser.parse_args().runs
    for tool in ("cmake", "valgrind", "strace", "hyperfine"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} not found")

    programs = build()
    paths = [path for _, path in programs]
    with tempfile.TemporaryFile("w") as out:
        counts = [instructions(path, out) for path in paths]
        writes = [write_calls(path, out) for path in paths]
        peaks = peak_memory_kb(paths, out, runs)
    walls = median_wall_ms(paths, runs)

    print(f"Measured {measured_on()}:")
    print()
    print("| build | instructions | peak resident memory, median (range) | write calls "
          "| median wall time |")
    print("|---|---:|---:|---:|---:|")
    memory = []
    for (label, path), count, written, wall in zip(programs, counts, writes, walls):
        peak = peaks[path]
        memory.append(statistics.median(peak))
        print(f"| {label} | {count:,} | {memory[-1]:,.0f} KB ({min(peak):,}–{max(peak):,}) "
              f"| {written} | {wall:.3f} ms |")
    print()
    print(f"default build / empty C program linked dynamically: instructions "
          f"{counts[0] / counts[2]:.2f}, wall time {walls[0] / walls[2]:.2f}, peak memory "
          f"{memory[0] / memory[2]:.2f} ({runs} runs each)")


if __name__ == "__main__":
    main()
