"""The bounds of a whole run, all its steps and processes together: its
processes and its memory counted by a cgroup of its own (cgroup v1's pids
and memory controllers, which root may divide), else its processes by
RLIMIT_NPROC of its own uid; what it writes by the size of its one tmpfs."""

import os
from pathlib import Path

from . import limits
from .killing import kill_until_gone

CGROUPS = Path("/sys/fs/cgroup")
CONTROLLERS = ("pids", "memory")
# Killed, the processes of a group leave it within this.
GONE_SECONDS = 2.0


def own_group(controller: str) -> Path:
    """The folder of the server's own group under `controller`, where the
    runs' groups go, or the controller's root where that is not mounted."""
    root = CGROUPS / controller
    for line in Path("/proc/self/cgroup").read_text().splitlines():
        _, names, path = line.split(":", 2)
        if controller in names.split(","):
            folder = root / path.lstrip("/")
            if folder.is_dir():
                return folder
    return root


def can_divide() -> bool:
    """Whether the server may make groups of its own under cgroup v1's pids
    and memory controllers."""
    return os.geteuid() == 0 and all(
        (CGROUPS / controller / "cgroup.procs").is_file() and os.access(own_group(controller), os.W_OK)
        for controller in CONTROLLERS)


def chosen(processes: int, memory_bytes: int, write_bytes: int) -> limits.Bounds:
    """The bounds that hold here for runs of these sizes."""
    if can_divide():
        return limits.Bounds("cgroup", processes, memory_bytes, write_bytes)
    if os.geteuid() == 0:
        # Each process may take its address space, and no more processes
        # than RLIMIT_NPROC are its uid's.
        return limits.Bounds("rlimit", processes, processes * limits.ADDRESS_BYTES, write_bytes)
    # Not root: no uid of its own for the run, no tmpfs for its folder.
    return limits.Bounds("none", None, None, None)


class RunGroup:
    """A cgroup of one run under each controller, with the run's bounds;
    removed, with every process still in it, by remove()."""

    def __init__(self, name: str, bounds: limits.Bounds) -> None:
        self.folders = [own_group(controller) / name for controller in CONTROLLERS]
        pids, memory = self.folders
        for folder in self.folders:
            folder.mkdir()
        (pids / "pids.max").write_text(str(bounds.processes))
        (memory / "memory.limit_in_bytes").write_text(str(bounds.memory_bytes))
        # Swap counts too, where the kernel counts it.
        swap = memory / "memory.memsw.limit_in_bytes"
        if swap.exists():
            swap.write_text(str(bounds.memory_bytes))

    def join(self, pid: int) -> None:
        for folder in self.folders:
            (folder / "cgroup.procs").write_text(str(pid))

    def reached(self) -> str | None:
        """"processes" once a fork was refused, "memory" once a process was
        killed for want of it."""
        pids, memory = self.folders
        events = dict(line.split() for line in (pids / "pids.events").read_text().splitlines())
        if int(events.get("max", 0)):
            return "processes"
        control = dict(line.split() for line in (memory / "memory.oom_control").read_text().splitlines())
        if int(control.get("oom_kill", 0)) or int(control.get("under_oom", 0)):
            return "memory"
        return None

    def members(self) -> list[int]:
        found: set[int] = set()
        for folder in self.folders:
            try:
                found |= {int(pid) for pid in (folder / "cgroup.procs").read_text().split()}
            except OSError:
                continue
        return sorted(found)

    def kill(self) -> None:
        """Kills every process in the group, and waits, a little, until they
        are gone."""
        kill_until_gone(self.members, GONE_SECONDS)

    def remove(self) -> None:
        self.kill()
        for folder in self.folders:
            try:
                folder.rmdir()
            except OSError:
                pass  # a process is still leaving; the kernel frees it once it has
