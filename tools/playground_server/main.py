"""tools/playground's command line: finds the compilers and the sandbox,
starts the server and prints the address to open, with a fresh token."""

import argparse
import os
import secrets
import signal
import sys
import tempfile
import threading
from pathlib import Path

from . import bounds, limits, sandbox
from .compilers import default_compiler, find_compilers
from .run import ROOT, PrecompiledHeaders
from .sandbox import can_sandbox, reachable
from .server import Playground, serve

DEFAULT_PAGE = ROOT / "build-web" / "web"
# Long enough for a run under way to be killed and its folder and groups
# removed.
STOP_SECONDS = 30
BUILD_PAGE = "cmake -S . -B build-web -DLIFETIMES_BUILD_WEB=ON && cmake --build build-web --target web"


def arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="tools/playground",
        description="Serve the page on 127.0.0.1 with the mode \"Your program\": compile, run "
                    "and trace a program on A on this machine.")
    parser.add_argument("--port", type=int, default=8000,
                        help="the port to listen on (default 8000; 0: one the system chooses)")
    parser.add_argument("--page", type=Path, default=DEFAULT_PAGE,
                        help="the assembled page's folder (default: build-web/web)")
    parser.add_argument("--processes", type=int, default=limits.DEFAULT_PROCESSES,
                        help="the processes (and threads) a whole run may have at once "
                             f"(default {limits.DEFAULT_PROCESSES})")
    parser.add_argument("--memory-mib", type=int, default=limits.DEFAULT_MEMORY_BYTES // limits.MIB,
                        help="the MiB of memory a whole run may hold "
                             f"(default {limits.DEFAULT_MEMORY_BYTES // limits.MIB})")
    parser.add_argument("--write-mib", type=int, default=limits.DEFAULT_WRITE_BYTES // limits.MIB,
                        help="the MiB a whole run may write, into its folder, /tmp and /dev/shm "
                             f"(default {limits.DEFAULT_WRITE_BYTES // limits.MIB})")
    return parser.parse_args()


def work_parent() -> str | None:
    """Where the server's folder goes: the temporary folder, unless, the
    server being root, that lets no other user through (a folder of mode
    0700), as the run's own user must pass to reach its folder; then /tmp."""
    if os.geteuid() == 0 and not reachable(Path(tempfile.gettempdir()) / "any"):
        return "/tmp"
    return None


def stop(number: int, frame: object) -> None:
    raise KeyboardInterrupt


def main() -> None:
    # Ended by a signal, the server still removes its folder; a run under
    # way dies with it (bwrap --die-with-parent).
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)
    options = arguments()
    assembled = options.page.resolve()
    page = assembled if (assembled / "index.html").is_file() else None
    if page is None:
        print(f"tools/playground: no page in {options.page}; build it from the repository's "
              f"root with\n    {BUILD_PAGE}\nUntil then only the API is served.", file=sys.stderr)
    compilers = find_compilers()
    if not compilers:
        print("tools/playground: no g++ or clang++ found on PATH", file=sys.stderr)
    sandboxed = can_sandbox()
    if not sandboxed:
        print("tools/playground: bubblewrap (Debian package bubblewrap) is missing or cannot "
              "make its namespaces here: runs are NOT sandboxed", file=sys.stderr)
    with tempfile.TemporaryDirectory(prefix="lifetimes-playground-", dir=work_parent()) as work:
        runs, cache = Path(work) / "runs", Path(work) / "headers"
        runs.mkdir()
        cache.mkdir()
        # The run's own user passes through these, by name, to its folder
        # and to the precompiled headers, and may list none of them.
        for folder in (Path(work), runs, cache):
            folder.chmod(0o711)
        headers = PrecompiledHeaders(cache)
        bounded = bounds.chosen(options.processes, options.memory_mib * limits.MIB,
                                options.write_mib * limits.MIB) if sandboxed \
            else limits.Bounds("none", None, None, None)
        if bounded.how == "none" and sandboxed:
            print("tools/playground: not root, so a run is bounded by its deadline and each "
                  "process's limits only, not as a whole", file=sys.stderr)
        playground = Playground(secrets.token_urlsafe(32), page, compilers, sandboxed, runs,
                                headers, bounded)
        try:
            server = serve(playground, options.port)
        except OSError as error:
            sys.exit(f"tools/playground: cannot listen on 127.0.0.1:{options.port}: "
                     f"{error.strerror}")
        # The first run of the usual choice finds its header built.
        default = default_compiler(compilers)
        if default:
            threading.Thread(target=headers.folder_for, args=(default, "c++17"),
                             daemon=True).start()
        print(f"http://127.0.0.1:{playground.port}/?token={playground.token}", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
        finally:
            server.server_close()
            # A run under way ends now, and cleans up after itself before
            # the server's folder goes: its tmpfs, mounted there, and its
            # groups would outlive the server. Once it has, no other starts.
            sandbox.STOPPING.set()
            playground.running.acquire(timeout=STOP_SECONDS)
