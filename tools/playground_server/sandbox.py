"""Runs one step of a run (a compile, the link, the traced run) with limits,
in a bubblewrap sandbox where one can be made: new user, PID, mount,
network, IPC and UTS namespaces, every capability dropped and no user
namespace of its own to regain them in, an empty
environment but for PATH, LANG and HOME, nothing of the host but the
folders that a compile needs (read-only) and the run's own folder, dying
with the server. Where the server is root, the step runs as the run's own
user. Ended at its deadline, or where a bound of the run is reached, it is
killed with every process it started. What it writes is read capped."""

import functools
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
from collections.abc import Callable
from dataclasses import dataclass, field
from pathlib import Path

from . import limits
from .capture import Captured, Capture
from .killing import kill_until_gone

# A run that is not sandboxed is given this long for the processes of its
# session to be gone after they are killed.
GROUP_GONE_SECONDS = 2.0
# How often a step's bounds are looked at while it runs.
WATCH_SECONDS = 0.05
PATH = "/usr/local/bin:/usr/bin:/bin"
LANG = "C.UTF-8"
# The loader's and the shell's paths, which a merged /usr makes links into
# it, and the loader's cache.
TOP_FOLDERS = ("/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32")
HOST_FILES = ("/etc/ld.so.cache",)
SYSTEM_PYTHON = "/usr/bin/python3"
# Set as the server stops: a step under way is ended as at its deadline, so
# that its run removes its folder, its tmpfs and its groups before the server
# is gone.
STOPPING = threading.Event()


@dataclass(frozen=True)
class Limits:
    """The deadline of a step, and what setrlimit binds for each of its
    processes: seconds of processor time, the largest file it may write, its
    address space."""
    seconds: float
    file_bytes: int
    address_bytes: int = limits.ADDRESS_BYTES


@dataclass(frozen=True)
class Room:
    """Where a run's steps run: its folder (`folder_fd`, opened by the
    server as it made it), which holds its /tmp and /dev/shm as `.tmp` and
    `.shm` (`private`, their descriptors, opened before the first step:
    a program may swap the names for links or files, and the next step
    still binds the folders that the server made); the folders bound
    read-only; and the run's own uid where the server is root (None: the
    server's). `watch` says which bound of the run was reached, if any;
    `join` puts a process into the run's group."""
    folder: Path
    folder_fd: int
    readable: tuple[Path, ...]
    private: tuple[int, ...] = ()
    uid: int | None = None
    # RLIMIT_NPROC, where the run's own uid makes it count the run's
    # processes alone.
    processes: int | None = None
    watch: Callable[[], str | None] = lambda: None
    join: Callable[[int], None] = lambda pid: None
    kill: Callable[[], None] = lambda: None


@dataclass
class Finished:
    returncode: int | None
    stdout: Captured
    stderr: Captured
    timed_out: bool
    seconds: float
    # The bound of the run that ended the step: "processes", "memory", "disk".
    bound: str | None = None
    signal: str | None = field(default=None)


def opened_folder(path: Path, at: int | None = None) -> int:
    """A descriptor of the folder `path` (relative to `at` where given),
    its last part no link."""
    return os.open(path, os.O_PATH | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC, dir_fd=at)


def private_folders(folder_fd: int) -> tuple[int, ...]:
    """Descriptors of the run's /tmp and /dev/shm, `.tmp` and `.shm` in the
    folder `folder_fd`, in that order."""
    return tuple(opened_folder(Path(name), folder_fd) for name in (".tmp", ".shm"))


def reachable(path: Path) -> bool:
    """Whether any user may reach `path` by its name: every folder above it
    lets others through. bwrap, run as the run's own user, opens what it
    binds by its path, even where it is given a descriptor."""
    for folder in path.resolve().parents:
        try:
            if not os.stat(folder).st_mode & stat.S_IXOTH:
                return False
        except OSError:
            return False
    return True


def tracer_python() -> str:
    """The Python that runs tools/trace in the sandbox: this one, unless
    its installation lies where the run's user may not reach it (pyenv's,
    under /root), and then the system's."""
    if reachable(Path(sys.base_prefix)) or not Path(SYSTEM_PYTHON).is_file():
        return sys.executable
    return SYSTEM_PYTHON


def python_prefix(python: str) -> Path:
    return Path(sys.base_prefix) if python == sys.executable else Path("/usr")


def toolchain_folders(commands: list[str]) -> tuple[Path, ...]:
    """What a compile, a link and a trace read: /usr, the installation of
    the Python that runs tools/trace and of each compiler, where they lie
    outside it."""
    folders = [Path("/usr")]
    for prefix in [python_prefix(tracer_python()),
                   *(Path(c).resolve().parent.parent for c in commands)]:
        if not any(prefix.is_relative_to(folder) for folder in folders):
            folders.append(prefix)
    return tuple(folders)


def top_words() -> list[str]:
    """The loader's paths and cache as the host has them: a link stays a
    link, a folder is bound read-only."""
    words: list[str] = []
    for top in TOP_FOLDERS:
        if os.path.islink(top):
            words += ["--symlink", os.readlink(top), top]
        elif os.path.isdir(top):
            words += ["--ro-bind", top, top]
    for host_file in HOST_FILES:
        if os.path.isfile(host_file):
            words += ["--ro-bind", host_file, host_file]
    return words


@functools.cache
def nested_users_refused() -> list[str]:
    """bwrap's word that refuses the program a user namespace of its own,
    in which it would hold every capability again, and with them mounts of
    its own and the kernel's privileged interfaces; none where this bwrap
    (before 0.8) has no such word."""
    try:
        said = subprocess.run(["bwrap", "--help"], capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return []
    return ["--disable-userns"] if "--disable-userns" in said.stdout + said.stderr else []


def bubblewrap_words(room: Room, fds: list[int]) -> list[str]:
    """The bwrap command that runs what follows it inside the sandbox, in
    the run's folder. Every folder is bound through a descriptor that the
    server opened, so that the run's own user, which may not reach the
    server's folders by their paths, gets them all the same; `fds` collects
    those descriptors. It dies with the server (--die-with-parent) and gets a
    session of its own, so that it cannot write into the server's terminal
    (--new-session)."""
    def through(kind: str, descriptor: int, place: str) -> list[str]:
        fds.append(descriptor)
        return [kind, str(descriptor), place]

    words = ["bwrap", "--die-with-parent", "--new-session", "--unshare-user",
             *nested_users_refused(), "--unshare-pid", "--unshare-net", "--unshare-ipc",
             "--unshare-uts", "--cap-drop", "ALL",
             "--clearenv", "--setenv", "PATH", PATH, "--setenv", "LANG", LANG,
             "--setenv", "HOME", str(room.folder)]
    # The run's /tmp first, and its folder last: a folder whose path lies
    # under /tmp (a checkout there, the server's own temporary folder) is
    # bound into the run's /tmp, not hidden by it.
    tmp, shm = room.private
    words += through("--bind-fd", os.dup(tmp), "/tmp")
    for folder in room.readable:
        words += through("--ro-bind-fd", opened_folder(folder), str(folder))
    words += top_words()
    words += ["--proc", "/proc", "--dev", "/dev"]
    words += through("--bind-fd", os.dup(shm), "/dev/shm")
    words += through("--bind-fd", os.dup(room.folder_fd), str(room.folder))
    return words + ["--chdir", str(room.folder)]


def user_words(uid: int | None) -> list[str]:
    """setpriv's words that run what follows as `uid`, its own group, no
    other group and no capability that could come back; none where the
    server is not root."""
    if uid is None:
        return []
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups",
            "--inh-caps=-all", "--bounding-set=-all", "--no-new-privs", "--"]


def can_sandbox() -> bool:
    """Whether bubblewrap is installed and can make its namespaces here."""
    if shutil.which("bwrap") is None:
        return False
    with tempfile.TemporaryDirectory(prefix="lifetimes-playground-") as name:
        folder = Path(name)
        (folder / ".tmp").mkdir()
        (folder / ".shm").mkdir()
        descriptor = opened_folder(folder)
        private = private_folders(descriptor)
        fds: list[int] = []
        try:
            words = bubblewrap_words(Room(folder, descriptor, toolchain_folders([]), private), fds)
            return subprocess.run([*words, "--", "true"], capture_output=True, timeout=10,
                                  pass_fds=fds).returncode == 0
        except (OSError, subprocess.TimeoutExpired):
            return False
        finally:
            for each in [descriptor, *private, *fds]:
                os.close(each)


def limit_words(limits: Limits, processes: int | None) -> list[str]:
    """prlimit's words that set the limits of `limits` on the command after
    them, and so on every process it starts. RLIMIT_NPROC only where the
    run's own uid makes it count the run's processes alone: it does not
    bind root, and for any other user it counts every process they have."""
    cpu = int(limits.seconds) + 1
    words = ["prlimit", f"--cpu={cpu}", f"--fsize={limits.file_bytes}",
             f"--as={limits.address_bytes}", "--core=0"]
    if processes is not None:
        words.append(f"--nproc={processes}")
    return words + ["--"]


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
    """Kills every process of the session `session`, which a step's first
    process leads: those it started stay in it, in whichever process group
    (gdb gives the program a group of its own), and whichever parent they
    are left with; only one that makes a session of its own escapes, which
    the sandbox's PID namespace catches. Waits, a little, until every one
    is dead."""
    kill_until_gone(lambda: live_members(session), GROUP_GONE_SECONDS)


def read_init(info: int) -> int | None:
    """The PID, outside the sandbox, of the sandbox's first process, from
    the JSON that bwrap writes to `info` once the sandbox stands; None where
    bwrap ended before it (its message is then on its standard error)."""
    text = b""
    try:
        while len(text) < 4096 and (chunk := os.read(info, 4096)):
            text += chunk
            try:
                return int(json.loads(text)["child-pid"])
            except (ValueError, KeyError, TypeError):
                continue
        return None
    finally:
        os.close(info)


def started(command: list[str], room: Room, limits: Limits,
            sandboxed: bool) -> tuple[subprocess.Popen[bytes], int | None]:
    """The step's first process, and the sandbox's first process, both in
    the run's group before the sandbox runs a thing: bwrap waits on a pipe
    (--block-fd) until they are."""
    words = [*limit_words(limits, room.processes), *command]
    if not sandboxed:
        environment = {"PATH": os.environ.get("PATH", PATH), "LANG": LANG,
                       "HOME": str(room.folder), "TMPDIR": str(room.folder / ".tmp")}
        process = subprocess.Popen(words, cwd=room.folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=environment, start_new_session=True)
        return process, None
    fds: list[int] = []
    info_read, info_write = os.pipe()
    block_read, block_write = os.pipe()
    try:
        words = [*user_words(room.uid), *bubblewrap_words(room, fds),
                 "--info-fd", str(info_write), "--block-fd", str(block_read), *words]
        process = subprocess.Popen(words, cwd="/", stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=dict[str, str](),
                                   start_new_session=True,
                                   pass_fds=(info_write, block_read, *fds))
    finally:
        for each in (info_write, block_read, *fds):
            os.close(each)
    init = read_init(info_read)
    try:
        room.join(process.pid)
        if init is not None:
            room.join(init)
        os.write(block_write, b"go")
    except OSError:
        pass  # bwrap ended already: its message is on its standard error
    finally:
        os.close(block_write)
    return process, init


def run(command: list[str], room: Room, limits: Limits, sandboxed: bool,
        kept: int, stdout_kept: int | None = None, marker: bytes = b"\n") -> Finished:
    """Runs `command` in the run's folder with `limits`, in the sandbox if
    `sandboxed`; never through a shell. Its standard error is kept up to
    `kept` bytes, where `marker` is counted past them, its standard output
    up to `stdout_kept` (else `kept`).
    Past the deadline, or once a bound of the run is reached, every
    process it started is killed before this returns."""
    begun = time.monotonic()
    process, init = started(command, room, limits, sandboxed)
    assert process.stdout is not None and process.stderr is not None
    stdout = Capture(process.stdout, kept if stdout_kept is None else stdout_kept)
    stderr = Capture(process.stderr, kept, marker)
    timed_out, bound = False, None
    while process.poll() is None:
        left = limits.seconds - (time.monotonic() - begun)
        if left <= 0 or STOPPING.is_set():
            timed_out = True
        elif (bound := room.watch()) is None:
            try:
                process.wait(timeout=min(WATCH_SECONDS, left))
            except subprocess.TimeoutExpired:
                pass
            continue
        # The sandbox's first process is its PID namespace's init: killed,
        # it takes every process of the namespace with it, and bwrap ends
        # once they are all gone. Outside a sandbox, the session is all
        # there is to kill.
        if init is not None:
            try:
                os.kill(init, signal.SIGKILL)
            except ProcessLookupError:
                pass
        room.kill()
        break
    kill_session(process.pid)
    process.wait()
    bound = bound or room.watch()
    # Outside a sandbox, a process that left the session may still hold the
    # pipes: its output is then left unread.
    limit = None if sandboxed else GROUP_GONE_SECONDS
    returncode = process.returncode
    return Finished(None if timed_out or bound else returncode, stdout.result(limit),
                    stderr.result(limit), timed_out, time.monotonic() - begun, bound,
                    signal.Signals(-returncode).name if returncode < 0 else None)
