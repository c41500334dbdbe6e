"""The shell that gdb starts the traced program through.

gdb runs `$SHELL -c 'exec PROGRAM ARGUMENTS'` and follows the one exec that
shell makes. tools/trace names, as that shell, a script that calls launch():
it leaves gdb's command aside and starts the program as the request says, with
its arguments word for word (gdb's command line cannot hold a newline), its
standard output on a file, on /dev/full or closed, its standard error on a
file, its standard input the tracer's, and the environment the tracer was
given (gdb changes SHELL, LINES and COLUMNS in it), with every signal
handled as gdb would start it.
"""

from __future__ import annotations

import json
import os
import signal


def place(descriptor: int, path: str, flags: int) -> None:
    opened = os.open(path, flags, 0o600)
    if opened != descriptor:
        os.dup2(opened, descriptor)
        os.close(opened)


def launch(request_path: str) -> None:
    with open(request_path, encoding="utf-8") as file:
        request = json.load(file)
    # The exec below keeps this process, so its ID is the program's.
    started = request["started"]
    os.write(started, f"{os.getpid()}\n".encode())
    os.close(started)
    stdin = request["stdin"]
    if stdin is None:
        os.close(0)
    else:
        os.dup2(stdin, 0)
        os.close(stdin)
    place(2, request["errors"], os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
    if request["stdout"] == "closed":
        os.close(1)
    else:
        path = request["output"] if request["stdout"] == "file" else "/dev/full"
        place(1, path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
    # Python ignores these two, and an ignored signal stays ignored across exec.
    for number in (signal.SIGPIPE, signal.SIGXFSZ):
        signal.signal(number, signal.SIG_DFL)
    program = request["program"]
    os.execve(program, [program, *request["arguments"]], request["environment"])
