"""What tools/trace refuses, with a message and a status that is not 0."""

import os
import unittest

import trace_harness
from trace_harness import PYTHON, SOURCE_DIR, optimised, program, run


class Refusals(unittest.TestCase):
    def test_refusals(self):
        trace = str(SOURCE_DIR / "tools" / "trace")
        gdb = trace_harness.GDB
        cases = [
            # case, the tracer's arguments, its message
            ("a program without debug information",
             ["--gdb", gdb, os.environ["LIFETIMES_WITHOUT_DEBUG_INFORMATION"]],
             "has no debug information"),
            ("a program that is not found",
             ["--gdb", gdb, program("lifetimes") + ".missing"], "no such program"),
            ("no gdb", ["--gdb", str(SOURCE_DIR / "no-such-gdb"), program("lifetimes")],
             "gdb not found"),
            ("a timeout of no time", ["--gdb", gdb, "--timeout", "0", program("lifetimes")],
             "--timeout 0: give a number of seconds above 0"),
        ] + [
            # Refused whole, before any line: never traced with some objects unnamed.
            (f"a program built with -O{level} -g", ["--gdb", gdb, optimised(level)],
             "is optimised")
            for level in (1, 2, 3)
        ]
        if os.environ["LIFETIMES_CLANG_OPTIMISED"]:
            cases.append(("a program built with clang++-19 -O2 -g",
                          ["--gdb", gdb, os.environ["LIFETIMES_CLANG_OPTIMISED"]], "is optimised"))
        else:
            print("clang++-19 not found, or this build's compiler: no row for clang -O2")
        for case, words, message in cases:
            with self.subTest(case):
                finished = run(PYTHON, trace, *words)
                self.assertEqual(finished.returncode, 1)
                self.assertEqual(finished.stdout, "")
                self.assertRegex(finished.stderr, rf"^tools/trace: .*{message}")
                self.assertNotIn("Traceback", finished.stderr)


if __name__ == "__main__":
    trace_harness.main()
