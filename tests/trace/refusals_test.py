"""What tools/trace refuses, with a message and a status that is not 0."""

import os
import unittest

import trace_harness
from trace_harness import PYTHON, SOURCE_DIR, program, run


class Refusals(unittest.TestCase):
    def test_refusals(self):
        trace = str(SOURCE_DIR / "tools" / "trace")
        cases = [
            ("a program without debug information",
             [trace_harness.GDB, os.environ["LIFETIMES_WITHOUT_DEBUG_INFORMATION"]],
             "has no debug information"),
            ("a program that is not found",
             [trace_harness.GDB, program("lifetimes") + ".missing"], "no such program"),
            ("no gdb", [str(SOURCE_DIR / "no-such-gdb"), program("lifetimes")], "gdb not found"),
        ]
        for case, (gdb, target), message in cases:
            with self.subTest(case):
                finished = run(PYTHON, trace, "--gdb", gdb, target)
                self.assertNotEqual(finished.returncode, 0)
                self.assertEqual(finished.stdout, "")
                self.assertRegex(finished.stderr, rf"^tools/trace: .*{message}")


if __name__ == "__main__":
    trace_harness.main()
