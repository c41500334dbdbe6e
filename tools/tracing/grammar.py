"""How tools/trace writes a name, from the parts that gdb tells: the
function names around a variable, and the steps from the variable to the
object. The same names from g++ and clang++, whatever the library; the
grammar is the README's, "Which object printed each line"."""

from __future__ import annotations

Steps = list[tuple]  # ("member", name), ("index", n), ("value",), ("deref",)


def split_scope(name: str) -> list[str]:
    """'main::{lambda()#1}::operator()() const' as its parts, split at each
    '::' outside brackets."""
    parts, depth, start, index = [], 0, 0, 0
    while index < len(name):
        if name[index] in "(<{[":
            depth += 1
        elif name[index] in ")>}]":
            depth -= 1
        elif depth == 0 and name.startswith("::", index):
            parts.append(name[start:index])
            start = index = index + 2
            continue
        index += 1
    return parts + [name[start:]]


def called(part: str) -> str:
    """'depth(int) const' as 'depth()'."""
    for suffix in (" const", " &&", " &"):
        if part.endswith(suffix):
            part = part[: -len(suffix)]
    depth = 0
    for index in range(len(part) - 1, -1, -1):
        depth += {")": 1, "(": -1}.get(part[index], 0)
        if depth == 0 and part[index] == "(":
            return part[:index] + "()"
    return part + "()"


def function_parts(name: str) -> list[str]:
    """A function's qualified name as scope parts, the same from g++ and from
    clang++: 'main::$_0::operator()() const' and g++'s 'operator()() const'
    nested in main() both end in '{lambda}'."""
    parts = split_scope(name.replace("(anonymous namespace)::", ""))
    scope: list[str] = []
    for index, part in enumerate(parts):
        if part.startswith(("{lambda", "$_", "'lambda")):
            scope.append("{lambda}")
        elif part.startswith("operator()") and (not scope or scope[-1] == "{lambda}"):
            if not scope:
                scope.append("{lambda}")  # the call operator of an unnamed closure type
        elif "(" in part or index == len(parts) - 1 or (index == 0 and part == "main"):
            scope.append(called(part))
        else:
            scope.append(part)
    return scope


def scope(functions: list[str], depth: int = 1) -> list[str]:
    """The scope of a variable inside `functions`, outermost first, the
    innermost marked with its frame's `depth` in a recursion (from 2: the
    outermost call of a function has no number)."""
    parts: list[str] = []
    for name in functions:
        # g++ nests a lambda's body in its function's block, and names it in
        # full (Widget::run()::{lambda}) or not at all ({lambda} in main()).
        more = function_parts(name)
        parts = more if more[:len(parts)] == parts else parts + more
    if parts and depth > 1:
        parts[-1] += f"#{depth}"
    return parts


def render(base: str, steps: Steps) -> str:
    """`base` and the steps from it, written as C++ would: `*p`, `p->inside`,
    `v[0]`, `maybe (value)`."""
    name, derefs = base, 0
    for step in steps:
        if step[0] == "deref":
            derefs += 1
            continue
        if step[0] == "member" and derefs:
            name = f"({'*' * (derefs - 1)}{name})" if derefs > 1 else name
            name, derefs = f"{name}->{step[1]}", 0
            continue
        if derefs:
            name = f"({'*' * derefs}{name})" if step[0] == "index" else "*" * derefs + name
            derefs = 0
        name += {"member": lambda: f".{step[1]}", "index": lambda: f"[{step[1]}]",
                 "value": lambda: " (value)"}[step[0]]()
    return "*" * derefs + name
