"""Runs a command with limits, in a bubblewrap sandbox where one can be made:
new user, PID, mount, network and IPC namespaces, the root read-only but for
the run's own folder, dying with the server. Ended at its deadline, it is
killed with every process it started."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
from dataclasses import dataclass
from pathlib import Path

MIB = 1024 * 1024
# A run that is not sandboxed is given this long for the processes of its
# session to be gone after they are killed.
GROUP_GONE_SECONDS = 2.0


@dataclass(frozen=True)
class Limits:
    """The deadline of a run, and what setrlimit binds for each of its
    processes: seconds of processor time, the largest file it may write, its
    address space."""
    seconds: float
    file_bytes: int
    address_bytes: int = 4096 * MIB


@dataclass
class Finished:
    returncode: int | None
    stdout: bytes
    stderr: bytes
    timed_out: bool
    seconds: float


def bubblewrap_words(folder: Path) -> list[str]:
    """The bwrap command that runs what follows it inside the sandbox, in
    `folder`, with only `folder` writable. It dies with the server
    (--die-with-parent) and gets a session of its own, so that it cannot
    write into the server's terminal (--new-session)."""
    return ["bwrap", "--die-with-parent", "--new-session",
            "--unshare-user", "--unshare-pid", "--unshare-net", "--unshare-ipc",
            "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc",
            "--bind", str(folder), str(folder), "--chdir", str(folder),
            "--setenv", "TMPDIR", str(folder)]


def can_sandbox() -> bool:
    """Whether bubblewrap is installed and can make its namespaces here."""
    if shutil.which("bwrap") is None:
        return False
    with tempfile.TemporaryDirectory(prefix="lifetimes-playground-") as folder:
        try:
            return subprocess.run([*bubblewrap_words(Path(folder)), "--", "true"],
                                  capture_output=True, timeout=10).returncode == 0
        except (OSError, subprocess.TimeoutExpired):
            return False


def limit_words(limits: Limits) -> list[str]:
    """prlimit's words that set the limits of `limits` on the command after
    them, and so on every process it starts. RLIMIT_NPROC is left alone: it
    does not bind root, and for anyone else it counts every process they
    have, so no number stops a fork bomb without refusing their desktop too;
    the deadline and the PID namespace end a fork bomb instead."""
    cpu = int(limits.seconds) + 1
    return ["prlimit", f"--cpu={cpu}", f"--fsize={limits.file_bytes}",
            f"--as={limits.address_bytes}", "--core=0", "--"]


def live_members(session: int) -> list[int]:
    """The processes of the session `session` that are not yet dead, from
    /proc."""
    members = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            # The command may hold spaces and parentheses: the fields
            # counted from its closing parenthesis are state, ppid, pgrp,
            # session.
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if int(fields[3]) == session and fields[0] not in ("Z", "X"):
            members.append(int(entry.name))
    return members


def kill_session(session: int) -> None:
    """Kills every process of the session `session`, which a run's first
    process leads: those it started stay in it, in whichever process group
    (gdb gives the program a group of its own), and whichever parent they
    are left with; only one that makes a session of its own escapes, which
    the sandbox's PID namespace catches. Waits, a little, until every one
    is dead."""
    deadline = time.monotonic() + GROUP_GONE_SECONDS
    while (members := live_members(session)) and time.monotonic() < deadline:
        for member in members:
            try:
                os.kill(member, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.01)


def read_init(info: int) -> int | None:
    """The PID, outside the sandbox, of the sandbox's first process, from
    the JSON that bwrap writes to `info` once the sandbox stands; None where
    bwrap ended before it (its message is then on its standard error)."""
    text = b""
    try:
        while chunk := os.read(info, 4096):
            text += chunk
            try:
                return int(json.loads(text)["child-pid"])
            except ValueError:
                continue
        return None
    finally:
        os.close(info)


def run(command: list[str], folder: Path, limits: Limits, sandboxed: bool,
        environment: dict[str, str] | None = None) -> Finished:
    """Runs `command` in `folder` with `limits`, in the sandbox if
    `sandboxed`; never through a shell. Past the deadline, every process it
    started is killed before this returns."""
    started = time.monotonic()
    words = [*limit_words(limits), *command]
    info_read, info_write = -1, -1
    if sandboxed:
        info_read, info_write = os.pipe()
        words = [*bubblewrap_words(folder), "--info-fd", str(info_write), *words]
    process = subprocess.Popen(words, cwd=folder, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env={**os.environ, "TMPDIR": str(folder), **(environment or {})}, start_new_session=True,
                               pass_fds=(info_write,) if sandboxed else ())
    sandbox_init = None
    if sandboxed:
        os.close(info_write)
        sandbox_init = read_init(info_read)
    output: dict[str, bytes] = {}
    readers = [threading.Thread(target=lambda name, pipe: output.__setitem__(name, pipe.read()),
                                args=(name, pipe), daemon=True)
               for name, pipe in (("stdout", process.stdout), ("stderr", process.stderr))]
    for reader in readers:
        reader.start()
    timed_out = False
    try:
        process.wait(timeout=max(0.0, limits.seconds - (time.monotonic() - started)))
    except subprocess.TimeoutExpired:
        timed_out = True
        # The sandbox's first process is its PID namespace's init: killed,
        # it takes every process of the namespace with it, and bwrap ends
        # once they are all gone. Outside a sandbox, the session is all
        # there is to kill.
        if sandbox_init is not None:
            os.kill(sandbox_init, signal.SIGKILL)
        kill_session(process.pid)
        process.wait()
    else:
        kill_session(process.pid)
    # Outside a sandbox, a process that left the session may still hold the
    # pipes: its output is then left unread.
    for reader in readers:
        reader.join(timeout=None if sandboxed else GROUP_GONE_SECONDS)
    return Finished(None if timed_out else process.returncode, output.get("stdout", b""),
                    output.get("stderr", b""), timed_out, time.monotonic() - started)
