"""A learner's program as a run asks for it: its files, the compiler and
the standard; and the checks its request must pass before anything is
written: first its schema's, then what no schema can say."""

from dataclasses import dataclass
from typing import Any

import documents

from . import limits
from .compilers import Compiler, default_compiler


class Refused(Exception):
    """A request that is not run, with its HTTP status and a sentence."""

    def __init__(self, status: int, message: str) -> None:
        super().__init__(message)
        self.status = status
        self.message = message


@dataclass(frozen=True)
class SourceFile:
    name: str
    text: str

    @property
    def compiled(self) -> bool:
        return self.name.endswith(".cpp")


@dataclass(frozen=True)
class Program:
    files: tuple[SourceFile, ...]
    compiler: Compiler
    standard: str


def plain_name(name: object) -> bool:
    """A name that stays inside the run's folder and reads as no option:
    no folder, no "..", nothing hidden, no leading "-", no leading "@"
    (which g++ and clang read as a file of options to expand), no control
    character, and short enough for any file system."""
    return (isinstance(name, str) and name != "" and "/" not in name and "\\" not in name
            and ".." not in name and not name.startswith(("-", "@", "."))
            and all(character.isprintable() for character in name)
            and len(name.encode("utf-8", "replace")) <= limits.NAME_BYTES)


def read_files(request: dict[str, Any]) -> tuple[SourceFile, ...]:
    """The files of a request that holds to its schema, each name and text a
    string, or Refused."""
    files = request["files"]
    names = [each["name"] for each in files]
    for name in names:
        if not plain_name(name):
            shown = repr(name) if len(repr(name)) <= 40 else repr(name)[:40] + "…"
            raise Refused(400, f"{shown} is not a plain file name: no '/', no '..', no '-', "
                               f"'@' or '.' first, and at most {limits.NAME_BYTES} bytes.")
    if len(set(names)) != len(names):
        raise Refused(400, "Two files have the same name.")
    try:
        size = sum(len(each["text"].encode("utf-8")) for each in files)
    except UnicodeEncodeError:
        raise Refused(400, "A file's text is not valid Unicode.") from None
    if size > limits.SOURCE_BYTES:
        raise Refused(413, f"The source is {size} bytes; at most {limits.SOURCE_BYTES} are taken.")
    if len(files) > limits.FILES:
        raise Refused(400, f"The program has {len(files)} files; at most {limits.FILES} are taken.")
    if not any(name.endswith(".cpp") for name in names):
        raise Refused(400, "The program has no .cpp file to compile.")
    return tuple(SourceFile(each["name"], each["text"]) for each in files)


def read_program(body: bytes, compilers: list[Compiler]) -> Program:
    """The program that `body`, the request's JSON, asks to run, or Refused."""
    try:
        request = documents.load("playground-request", body, "the request")
    except documents.Invalid as invalid:
        raise Refused(400, f"{invalid}.") from None
    files = read_files(request)
    by_id = {compiler.id: compiler for compiler in compilers}
    default = default_compiler(compilers)
    wanted: str = request.get("compiler", default.id if default else "")
    standard: str = request.get("standard", "c++17")
    compiler = by_id.get(wanted)
    if compiler is None:
        raise Refused(400, f"No compiler {wanted[:40]!r} here; GET /api/compilers lists those "
                           "found.")
    if standard not in compiler.standard_words:
        raise Refused(400, f"{compiler.id} does not take {standard[:40]!r}; it takes "
                           + ", ".join(compiler.standard_words) + ".")
    return Program(files, compiler, standard)
