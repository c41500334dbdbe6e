"""The one reader, in Python, of the documents that the project's parts pass
to each other: a trace, the list of runs, the table of reasons, and the
playground's request, its answer and its list of compilers and limits, and
the answer to a run in the browser. Each is held to its JSON Schema in
schemas/ before anything reads it, and one that breaks it fails here, as
Invalid, naming the path of the bad field.

    trace = documents.load("trace", text)

Needs the Python module jsonschema (Debian package python3-jsonschema).
"""

from __future__ import annotations

import functools
import json
from pathlib import Path
from typing import Any

SCHEMAS = Path(__file__).resolve().parent.parent / "schemas"
KINDS = ("trace", "runs", "why", "playground-request", "playground-answer", "playground-compilers",
         "browser-answer")


class Invalid(ValueError):
    """A document that is not JSON, or breaks its schema."""


def schema_of(kind: str) -> dict[str, Any]:
    if kind not in KINDS:
        raise ValueError(f"no schema for {kind!r}: the kinds are {', '.join(KINDS)}")
    schema: dict[str, Any] = json.loads((SCHEMAS / f"{kind}.schema.json").read_text(encoding="utf-8"))
    return schema


@functools.lru_cache(maxsize=None)
def validator(kind: str) -> Any:
    try:
        import jsonschema
    except ImportError:
        raise SystemExit("reading a document needs the Python module jsonschema "
                         "(Debian, Ubuntu: sudo apt-get install python3-jsonschema)") from None
    schema = schema_of(kind)
    others = [schema_of(other) for other in KINDS if other != kind]
    cls = jsonschema.validators.validator_for(schema)
    try:
        # jsonschema 4.18 and later resolve a $ref to another file through a registry.
        from referencing import Registry, Resource
        registry: Any = Registry().with_resources(
            (each["$id"], Resource.from_contents(each)) for each in [schema, *others])
        return cls(schema, registry=registry)
    except ImportError:
        # Debian 12's jsonschema 4.10, through a resolver.
        resolver = jsonschema.RefResolver.from_schema(
            schema, store={each["$id"]: each for each in others})
        return cls(schema, resolver=resolver)


def path_of(path: Any) -> str:
    """A field's path as code would reach it: lines[3].storage."""
    words = "".join(f"[{step}]" if isinstance(step, int) else f".{step}" for step in path)
    return words.lstrip(".") or "the document itself"


def validate(kind: str, document: Any, what: str = "") -> Any:
    """`document` where it holds to the schema of `kind`, else Invalid."""
    import jsonschema
    error = jsonschema.exceptions.best_match(validator(kind).iter_errors(document))
    if error is not None:
        raise Invalid(f"{what or 'the document'} is no valid {kind} (schemas/{kind}.schema.json): "
                      f"at {path_of(error.absolute_path)}: {message_of(error)}")
    return document


# A value that a message quotes is shown this far: a document may hold a
# string, or a list, of megabytes.
SHOWN_CHARACTERS = 40
MESSAGE_CHARACTERS = 300


def message_of(error: Any) -> str:
    """jsonschema's message for `error`, the value it quotes shortened."""
    message: str = error.message
    quoted = repr(error.instance)
    if len(quoted) > SHOWN_CHARACTERS:
        message = message.replace(quoted, quoted[:SHOWN_CHARACTERS] + "…")
    return message if len(message) <= MESSAGE_CHARACTERS else message[:MESSAGE_CHARACTERS] + "…"


def load(kind: str, text: str | bytes, what: str = "") -> Any:
    """The document of `kind` that `text` holds, validated, else Invalid."""
    try:
        document = json.loads(text)
    except RecursionError:
        raise Invalid(f"{what or 'the document'} is nested too deep to read") from None
    except ValueError as error:
        raise Invalid(f"{what or 'the document'} is not JSON ({error})") from None
    return validate(kind, document, what)
