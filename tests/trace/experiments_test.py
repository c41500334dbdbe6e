"""The traces of the experiments: which object printed each line where
lifetimes cross, temporaries, endings by a signal, two files."""

import unittest

import trace_harness
from trace_harness import declared, trace


def named(line):
    return (line["text"], line["event"], line["object"], line["storage"], line["declared"])


def line_of(where):
    return where.rsplit(":", 1)[1]


def source(experiment):
    return f"experiments/{experiment}.cpp"


class ExperimentTraces(unittest.TestCase):
    def test_lines_are_named(self):
        local_static = source("function_local_static")
        temporary = source("temporary")
        statement = declared(temporary, r"^\s*A\{\};")
        caught = source("exception_caught")
        how = source("how_main_ends")
        cases = [
            # the function-local static: "dtor of 3" is main's second, "dtor of 2" the static
            ("function_local_static", [], {
                4: ("dtor of 3", "destruct", "main()::second", "automatic",
                    declared(local_static, r"^\s*A second;")),
                5: ("dtor of 2", "destruct", "local()::object", "static",
                    declared(local_static, r"^\s*static A object;")),
            }),
            # a member of the local static, constructed twice: the first try throws
            ("function_local_static_retried", [], {
                line: (text, event, "local()::object.counted", "static",
                       declared(source("function_local_static_retried"), r"static Fragile object;"))
                for line, text, event in ((2, "ctor of 2", "construct"), (3, "dtor of 2", "destruct"),
                                          (5, "ctor of 2", "construct"), (6, "dtor of 2", "destruct"))
            }),
            # the first pair is a temporary on its line; the second, kept by a reference
            ("temporary", [], {
                2: ("ctor of 2", "construct", f"temporary A at line {line_of(statement)}", "temporary",
                    statement),
                3: ("dtor of 2", "destruct", f"temporary A at line {line_of(statement)}", "temporary",
                    statement),
                5: ("dtor of 2", "destruct", "main()::kept (temporary)", "automatic",
                    declared(temporary, r"const A& kept = A\{\};")),
            }),
            # objects in a block of main and in a function that throws
            ("exception_caught", [], {
                4: ("dtor of 3", "destruct", "work()::inner", "automatic",
                    declared(caught, r"^\s*A inner;")),
                5: ("dtor of 2", "destruct", "main()::local", "automatic",
                    declared(caught, r"^\s*A local;")),
                6: ("caught: thrown in work", "other", None, None, None),
            }),
            # the argument reaches the program: std::exit destroys first, never second
            ("how_main_ends", ["exit"], {
                4: ("dtor of 2", "destruct", "first", "static", declared(how, r"^A first;")),
            }),
        ]
        # each file's object named in its own file, whichever is initialized first
        for first in ("left", "right"):
            expected = {}
            for side in ("left", "right"):
                where = declared(f"experiments/two_files/{side}.cpp", rf"^A {side};")
                count = 1 if side == first else 2
                expected[count] = (f"ctor of {count}", "construct", side, "static", where)
                expected[6 - count] = (f"dtor of {count}", "destruct", side, "static", where)
            cases.append((f"two_files_{first}_first", [], expected))
        for experiment, arguments, expected in cases:
            lines = trace(experiment, *arguments)["lines"]
            for number, line in expected.items():
                with self.subTest(experiment=experiment, line=number):
                    self.assertEqual(named(lines[number - 1]), line)

    def test_endings(self):
        cases = [
            # experiment, arguments: exit, signal, lines written, main entered and returned
            ("how_main_ends", ["return"], 0, None, 5, {"entered": 1, "returned": 4}),
            # main returns with its line still in the stream's buffer: it counts before
            ("two_files_left_first", [], 0, None, 5, {"entered": 2, "returned": 3}),
            ("how_main_ends", ["exit"], 0, None, 4, {"entered": 1, "returned": None}),
            ("how_main_ends", ["abort"], None, "SIGABRT", 2, {"entered": 1, "returned": None}),
            ("how_main_ends", ["throw"], None, "SIGABRT", 2, {"entered": 1, "returned": None}),
            ("exception_in_static_initialization", [], None, "SIGABRT", 1,
             {"entered": None, "returned": None}),
        ]
        for experiment, arguments, exit_status, signal, count, main in cases:
            with self.subTest(experiment=experiment, arguments=arguments):
                traced = trace(experiment, *arguments)
                self.assertEqual((traced["exit"], traced["signal"], len(traced["lines"]),
                                  traced["main"]), (exit_status, signal, count, main))
                self.assertEqual(traced["arguments"], arguments)


if __name__ == "__main__":
    trace_harness.main()
