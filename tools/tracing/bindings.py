"""The names a structured binding declaration introduces ([dcl.struct.bind]):
`auto [l, r] = make();` declares a variable of its own, which the program
never names, and `l` and `r` name its members, its elements, or for a
tuple-like type the objects that std::get gives of it. With `auto&` or
`const auto&` that variable is a reference, which keeps a temporary that it
is bound to alive as any reference does ([class.temporary]). Neither
compiler tells gdb of the unnamed variable, only of the names, each at the
object it names: the tracer writes the unnamed variable as its declaration
lists its names, `main()::[l, r]`, and names each part of it by the name
that the declaration gives it."""

from __future__ import annotations

import re
from typing import NamedTuple, Optional

DECLARATION = re.compile(r"\bauto\s*(?:const\s*)?(&{0,2})\s*\[\s*(\w+(?:\s*,\s*\w+)*)\s*\]\s*(?:=\s*([^;]*))?")
# An initializer that names an object, `p` or `box.pair`, which an lvalue
# reference binds to as it is, with no temporary.
NAMES_AN_OBJECT = re.compile(r"^[A-Za-z_]\w*(?:(?:\.|->)[A-Za-z_]\w*)*$")


class Binding(NamedTuple):
    names: list[str]
    by_reference: bool  # `auto&`, `const auto&`, `auto&&`
    initializer: str

    @property
    def keeps_a_temporary(self) -> bool:
        return self.by_reference and not NAMES_AN_OBJECT.match(self.initializer)

    def variable(self, name: str) -> str:
        """The unnamed variable's name, from the qualified name of one of
        its names: `main()::[l, r]` from `main()::l`."""
        return name[: len(name) - len(name.rsplit("::", 1)[-1])] + f"[{', '.join(self.names)}]"


def binding_of(text: str, name: str) -> Optional[Binding]:
    """The structured binding declaration on the source line `text` that
    introduces `name`, if one does."""
    for match in DECLARATION.finditer(text.split("//", 1)[0]):
        names = [each.strip() for each in match[2].split(",")]
        if name in names:
            return Binding(names, bool(match[1]), (match[3] or "").strip())
    return None
