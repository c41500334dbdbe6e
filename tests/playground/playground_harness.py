"""What the playground's tests share: a live tools/playground on a port the
system chooses, with a TMPDIR of the test's own so that whatever a run
leaves behind can be seen, and requests to it with a deadline."""

import fnmatch
import http.client
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path
from typing import Any, Mapping
from urllib.parse import parse_qs, urlsplit

DEADLINE = 60  # seconds, for every request and every process a test starts

SOURCE_DIR = Path(os.environ["LIFETIMES_SOURCE_DIR"])
sys.path.insert(0, str(SOURCE_DIR / "tools"))
import documents  # noqa: E402, found through the sys.path entry above
PYTHON = os.environ.get("LIFETIMES_PYTHON", sys.executable)


def path_without(folder: Path, left_out: str) -> str:
    """A PATH of one folder, `folder`, that holds a link to every program
    on this PATH but `left_out`."""
    folder.mkdir()
    for directory in os.environ["PATH"].split(os.pathsep):
        try:
            programs = list(Path(directory).iterdir())
        except OSError:
            continue
        for program in programs:
            link = folder / program.name
            if program.name != left_out and not link.exists() and os.access(program, os.X_OK):
                link.symlink_to(program)
    return str(folder)


class Server:
    """tools/playground, started with its own TMPDIR; `address`, `port`
    and `token` as its first line of output gives them. With `without`,
    it runs with a PATH that lacks that program; `options` are added to its
    command line, `environment` to its environment."""

    def __init__(self, without: str | None = None, options: tuple[str, ...] = (),
                 environment: dict[str, str] | None = None) -> None:
        self.temporary = tempfile.TemporaryDirectory(prefix="playground-test-")
        self.tmpdir = Path(self.temporary.name).resolve()
        # As /tmp is: the run's own user passes through it to its folder.
        self.tmpdir.chmod(0o711)
        environment = {**os.environ, **(environment or {}), "TMPDIR": str(self.tmpdir)}
        if without:
            environment["PATH"] = path_without(self.tmpdir / "path", without)
        self.process = subprocess.Popen(
            [PYTHON, str(SOURCE_DIR / "tools" / "playground"), "--port", "0",
             "--page", str(self.tmpdir / "no-page"), *options],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
            env=environment)
        assert self.process.stdout is not None  # stdout=PIPE above
        ready, _, _ = select.select([self.process.stdout], [], [], DEADLINE)
        if not ready:
            self.stop()
            raise AssertionError(f"tools/playground printed no address within {DEADLINE} s")
        self.address = self.process.stdout.readline().decode().strip()
        parts = urlsplit(self.address)
        if parts.hostname != "127.0.0.1" or not parts.port:
            self.stop()
            raise AssertionError(f"tools/playground printed {self.address!r}, "
                                 f"not an address on 127.0.0.1: {self.errors!r}")
        self.port = parts.port
        self.token = parse_qs(parts.query)["token"][0]

    def stop(self) -> None:
        self.process.terminate()
        try:
            _, errors = self.process.communicate(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, errors = self.process.communicate()
        self.errors = errors.decode(errors="replace")
        self.temporary.cleanup()

    def request(self, method: str, path: str, body: bytes | None = None,
                headers: Mapping[str, str | None] | None = None,
                skip_host: bool = False) -> tuple[int, dict[str, str], bytes]:
        """One request on a connection of its own, with these headers (a
        value None leaves the header out)."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=DEADLINE)
        try:
            connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            sent: dict[str, str | None] = {"Host": f"127.0.0.1:{self.port}", **(headers or {})}
            for name, value in sent.items():
                if value is not None:
                    connection.putheader(name, value)
            if body is not None and "Content-Length" not in (headers or {}):
                connection.putheader("Content-Length", str(len(body)))
            connection.endheaders(body)
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def run_headers(self) -> dict[str, str]:
        return {"X-Lifetimes-Token": self.token, "Content-Type": "application/json"}

    def run(self, files: list[dict[str, str]], **choices: str) -> dict[str, Any]:
        """The answer to a run of `files`, which must be 200."""
        request = documents.validate("playground-request", {"files": files, **choices})
        status, _, answer = self.request("POST", "/api/run", json.dumps(request).encode(),
                                         self.run_headers())
        if status != 200:
            raise AssertionError(f"POST /api/run answered {status}: {answer!r}")
        # Every answer is held to the answer's schema, its trace to the trace's.
        loaded: dict[str, Any] = documents.load("playground-answer", answer, "the answer")
        return loaded

    def compilers(self) -> dict[str, Any]:
        status, _, answer = self.request("GET", "/api/compilers",
                                         headers={"X-Lifetimes-Token": self.token})
        assert status == 200, answer
        listed: dict[str, Any] = documents.load("playground-compilers", answer, "the compilers' list")
        return listed

    def programs(self) -> list[str]:
        """The runs' programs under way: the processes whose program lies
        under the server's TMPDIR."""
        running = []
        for process in Path("/proc").iterdir():
            try:
                if process.name.isdigit() and os.readlink(process / "exe").startswith(str(self.tmpdir)):
                    running.append(process.name)
            except OSError:
                continue
        return running

    def wait_for_program(self, seconds: float) -> bool:
        """Whether a run's program is under way within `seconds`."""
        deadline = time.monotonic() + seconds
        while not self.programs():
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True

    def leftovers(self) -> list[str]:
        """The run folders left under the server's TMPDIR, the mounts there
        (a run's tmpfs), the runs' cgroups, and every process whose program
        or folder lies under it."""
        left = [str(path) for path in self.tmpdir.glob("lifetimes-playground-*/**/lifetimes-run-*")]
        left += [f"mount {line.split()[1]}" for line in Path("/proc/self/mounts").read_text().splitlines()
                 if line.split()[1].startswith(str(self.tmpdir))]
        # A run's cgroups are named by the server's PID. They are walked with
        # os.walk, which skips a folder that another run removes meanwhile,
        # where Path.glob would raise.
        for controller in ("pids", "memory"):
            for folder, children, _ in os.walk(Path("/sys/fs/cgroup", controller)):
                left += [os.path.join(folder, child) for child in
                         fnmatch.filter(children, f"lifetimes-playground-{self.process.pid}-*")]
        for process in Path("/proc").iterdir():
            if not process.name.isdigit():
                continue
            for link in ("exe", "cwd"):
                try:
                    target = os.readlink(process / link)
                except OSError:
                    continue
                if target.startswith(str(self.tmpdir)):
                    left.append(f"process {process.name} ({link} {target})")
        return left


def main() -> None:
    """Runs the tests of the calling file, or reports them skipped (77)
    where a tool they need is missing."""
    for tool, package in (("gdb", "gdb"), ("bwrap", "bubblewrap"), ("prlimit", "util-linux"),
                          ("g++", "g++")):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} not found (Debian package {package})")
            sys.exit(77)
    unittest.main(module="__main__", verbosity=2)
