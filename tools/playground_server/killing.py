"""Kills a set of processes until none is left: a run's cgroup, or the
session of a step that ran outside a sandbox. A process may fork between the
listing and the signal, so the set is listed again after each round."""

import os
import signal
import time
from collections.abc import Callable

# How long to wait between rounds, for the killed to be gone.
ROUND_SECONDS = 0.01


def kill_until_gone(members: Callable[[], list[int]], seconds: float) -> None:
    """Sends SIGKILL to every process `members()` lists, again and again,
    until it lists none or `seconds` have passed."""
    deadline = time.monotonic() + seconds
    while (pids := members()) and time.monotonic() < deadline:
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(ROUND_SECONDS)
