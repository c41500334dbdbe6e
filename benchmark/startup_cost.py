#!/usr/bin/env python3
"""The whole cost of a run, start-up to exit, measured side by side.

Builds the default build of lifetimes, a dynamically linked build of it and an
empty C program, then measures for each: instructions executed (valgrind's
callgrind), peak resident memory (GNU time), write calls to standard output
(strace) and the median wall time over many runs. Standard output goes to a
file throughout.

Usage: benchmark/startup_cost.py [--runs N]
Needs: cmake, a C and a C++ compiler, valgrind, strace, time (GNU).
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build-benchmark"


def build():
    """Builds the three programs and returns (label, path) for each."""
    for name, options in (("default", []), ("dynamic", ["-DLIFETIMES_STATIC=OFF"])):
        folder = BUILD / name
        subprocess.run(["cmake", "-S", ROOT, "-B", folder, "-DLIFETIMES_BUILD_TESTS=OFF",
                        *options], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", folder], check=True, stdout=subprocess.DEVNULL)
    empty = BUILD / "empty"
    subprocess.run([os.environ.get("CC", "cc"), "-O2", ROOT / "benchmark" / "empty.c",
                    "-o", empty], check=True)
    return [("lifetimes, default build", BUILD / "default" / "lifetimes"),
            ("lifetimes, linked dynamically", BUILD / "dynamic" / "lifetimes"),
            ("empty C program, linked dynamically", empty)]


def run_to_file(command, out):
    """Runs a command with standard output on a fresh file; returns its standard error."""
    out.seek(0)
    out.truncate()
    return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out,
                          stderr=subprocess.PIPE, text=True, check=True).stderr


def instructions(program, out):
    report = run_to_file(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                          program], out)
    return int(re.search(r"Collected : (\d+)", report).group(1))


def peak_memory_kb(program, out, runs=25):
    """The median over several runs: how much of a program's mapped files
    the kernel brings in varies from one run to the next."""
    return statistics.median(
        int(run_to_file(["/usr/bin/time", "-f", "%M", program], out).split()[-1])
        for _ in range(runs))


def write_calls(program, out):
    with tempfile.NamedTemporaryFile("r") as trace:
        run_to_file(["strace", "-qq", "-e", "trace=write,writev", "-o", trace.name, program], out)
        return sum(1 for line in trace if re.match(r"writev?\(1,", line))


def median_wall_ms(program, out, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        run_to_file([program], out)
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=500, help="runs for the median wall time")
    runs = parser.parse_args().runs
    for tool in ("cmake", "valgrind", "strace", "/usr/bin/time"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} not found")

    rows = []
    with tempfile.TemporaryFile("w") as out:
        for label, program in build():
            rows.append((label, instructions(program, out), peak_memory_kb(program, out),
                         write_calls(program, out), median_wall_ms(program, out, runs)))

    print("| build | instructions | peak resident memory | write calls | median wall time |")
    print("|---|---:|---:|---:|---:|")
    for label, count, memory, writes, wall in rows:
        print(f"| {label} | {count:,} | {memory:,.0f} KB | {writes} | {wall:.3f} ms |")
    default, empty = rows[0], rows[-1]
    print()
    print(f"default build / empty C program: instructions {default[1] / empty[1]:.2f}, "
          f"peak memory {default[2] / empty[2]:.2f}, wall time {default[4] / empty[4]:.2f} "
          f"(median of {runs} runs)")


if __name__ == "__main__":
    main()
