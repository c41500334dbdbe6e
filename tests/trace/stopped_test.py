"""The tracer ended from outside, as a caller's deadline or Ctrl-C ends it:
afterwards nothing of it is left, neither gdb nor the traced program nor,
where the signal can be caught, its folder."""

import ctypes
import os
import signal
import subprocess
import tempfile
import unittest
from pathlib import Path

import trace_harness
from trace_harness import DEADLINE, GDB, PYTHON, SOURCE_DIR, ending

PR_SET_CHILD_SUBREAPER = 36  # from <sys/prctl.h>


class Deadline(Exception):
    pass


def on_alarm(number, frame):
    raise Deadline


def children():
    """The processes whose parent is this one, with their command lines."""
    found = []
    for entry in Path("/proc").iterdir():
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            if entry.name.isdigit() and int(fields[1]) == os.getpid():
                found.append((int(entry.name), (entry / "cmdline").read_bytes()
                              .replace(b"\0", b" ").decode(errors="replace")))
        except (OSError, IndexError):
            continue
    return found


def reap_all():
    """Waits, until the deadline, for every process left below this one: as a
    subreaper, this process inherits whatever outlives its parent. Returns
    those still running at the deadline, killed."""
    signal.alarm(DEADLINE)
    try:
        while True:
            os.waitpid(-1, 0)
    except ChildProcessError:
        return []
    except Deadline:
        left = children()
        for pid, _ in left:
            os.kill(pid, signal.SIGKILL)
        return [command for _, command in left]
    finally:
        signal.alarm(0)


class Stopped(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.prctl(PR_SET_CHILD_SUBREAPER, 1) != 0:
            raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")
        signal.signal(signal.SIGALRM, on_alarm)

    def test_nothing_is_left(self):
        cases = [
            # signal, sent to the tracer alone or to its process group (as
            # Ctrl-C and a caller's group kill send it), the folder removed
            (signal.SIGTERM, "tracer", True),
            (signal.SIGINT, "group", True),
            (signal.SIGHUP, "group", True),
            (signal.SIGKILL, "tracer", False),
        ]
        for number, whom, removed in cases:
            with self.subTest(signal=number.name, to=whom), tempfile.TemporaryDirectory() as folder:
                temporary = Path(folder) / "tmp"
                temporary.mkdir()
                ready = Path(folder) / "ready"
                os.mkfifo(ready)
                tracer = subprocess.Popen(
                    [PYTHON, str(SOURCE_DIR / "tools" / "trace"), "--gdb", GDB,
                     ending("endings"), "wait", str(ready)],
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                    env={**os.environ, "TMPDIR": str(temporary)}, start_new_session=True)
                # Opening the FIFO returns once the traced program has opened it.
                signal.alarm(DEADLINE)
                try:
                    ready.open().close()
                except Deadline:
                    tracer.kill()
                    self.fail(f"the traced program did not start within {DEADLINE} s")
                finally:
                    signal.alarm(0)
                if whom == "group":
                    os.killpg(tracer.pid, number)
                else:
                    tracer.send_signal(number)
                _, errors = tracer.communicate(timeout=DEADLINE)
                self.assertEqual(tracer.returncode, -number)
                self.assertEqual(reap_all(), [], "left running")
                if removed:
                    self.assertEqual(os.listdir(temporary), [])
                    self.assertEqual(errors, f"tools/trace: stopped by {number.name}: "
                                             "gdb and the program are ended\n")


if __name__ == "__main__":
    trace_harness.main()
