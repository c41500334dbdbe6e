"""How tools/trace names the A that a constructor or destructor runs on, from
inside gdb. The grammar of the names is the README's, "Which object printed
each line"; in short:

    first                           a variable at namespace scope
    main()::sixth                   a variable of a function, with its scope
    depth()#3::each                 ... in the third frame of depth() on the stack
    main()::{lambda}::inLambda      ... in a lambda inside main()
    main()::box.inside, a[2]        a member, an array element
    main()::maybe (value)           the value inside a library's union (std::optional, std::variant)
    main()::kept (temporary)        a temporary that the reference kept lives as long as
    *main()::p, main()::box->inside what a pointer of the program points to
    main()::v[0]                    an element of a block a library object points to (std::vector)
    new A at line 12                an object with dynamic storage duration that no variable reaches
    temporary A at line 9           a temporary that no reference keeps

Only the program's own frames are searched: those whose source file lies
outside /usr, where Debian keeps the compilers' and libraries' headers and
sources. A name is a list of steps from a variable, rendered at the end.
"""

from __future__ import annotations

import os
from typing import Iterator, Optional

import gdb

Steps = list[tuple]  # ("member", name), ("index", n), ("value",), ("deref",)
Whole = tuple[int, gdb.Type]  # a complete object's address and type

# How many pointers a name may follow from a variable: enough for a pointer
# to a struct holding a pointer, bounded so that a search always ends.
POINTER_HOPS = 3
# Arrays of pointers are searched up to this many elements.
ARRAY_LIMIT = 64
REFERENCES = (gdb.TYPE_CODE_REF, gdb.TYPE_CODE_RVALUE_REF)
COMPOUND = (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION)


def is_own(symtab: Optional[gdb.Symtab]) -> bool:
    """Whether `symtab` is a file of the program's own source."""
    if symtab is None:
        return False
    path = symtab.fullname()
    return os.path.isabs(path) and not path.startswith("/usr/")


def own_frames(frame: gdb.Frame) -> Iterator[gdb.Frame]:
    """`frame` and its callers, outwards, that run the program's own source."""
    while frame is not None:
        if is_own(frame.find_sal().symtab):
            yield frame
        frame = frame.older()


def is_library_type(type_: gdb.Type) -> bool:
    name = type_.strip_typedefs().unqualified().name or ""
    return name.startswith(("std::", "__gnu_cxx::", "__cxxabiv1::"))


def is_internal_type(type_: gdb.Type) -> bool:
    """A library's type that is no part of its interface (a list node, say)."""
    name = type_.strip_typedefs().unqualified().name or ""
    return any(part.startswith("_") for part in split_scope(name))


# Scopes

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


def scope_of(block: gdb.Block, depth: int = 1) -> list[str]:
    """The functions around `block`, outermost first; the innermost marked
    with its frame's `depth` where that is more than 1."""
    names = []
    while block is not None and not block.is_static and not block.is_global:
        if block.function is not None:
            names.insert(0, block.function.name)
        block = block.superblock
    scope: list[str] = []
    for name in names:
        # g++ nests a lambda's body in its function's block, and names it in
        # full (Widget::run()::{lambda}) or not at all ({lambda} in main()).
        parts = function_parts(name)
        scope = parts if parts[:len(scope)] == scope else scope + parts
    if scope and depth > 1:
        scope[-1] += f"#{depth}"
    return scope


def frame_depth(frame: gdb.Frame) -> int:
    """Which call of its function `frame` is, counted from the outermost (1)."""
    function = frame.function()
    depth, caller = 1, frame.older()
    while function is not None and caller is not None:
        if caller.function() is not None and caller.function().name == function.name:
            depth += 1
        caller = caller.older()
    return depth


# Parts of a value

def part_steps(field: gdb.Field, whole: gdb.Type, in_library: bool) -> Steps:
    """The step that names `field` of `whole`: none for a base class, an
    anonymous member or a library's own member, "value" for a library's union."""
    if field.is_base_class or not field.name:
        return []
    if in_library and field.name.startswith("_"):
        return [("value",)] if whole.code == gdb.TYPE_CODE_UNION else []
    return [("member", field.name)]


def fields_of(value: gdb.Value, in_library: bool) -> Iterator[tuple[gdb.Value, Steps, bool]]:
    """The non-static data members of the struct or union `value`, each with
    its steps and whether it lies inside a library type."""
    whole = value.type.strip_typedefs()
    in_library = is_library_type(whole) or (in_library and not whole.name)
    for field in whole.fields():
        if getattr(field, "bitpos", None) is None:
            continue  # a static member, which lies elsewhere
        yield value[field], part_steps(field, whole, in_library), in_library


def is_byte(type_: gdb.Type) -> bool:
    type_ = type_.strip_typedefs().unqualified()
    return type_.sizeof == 1 and (type_.code in (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_CHAR)
                                  or type_.name == "std::byte")


def join(steps: Steps, more: Steps) -> Steps:
    # Nested unions (std::variant's) are one value.
    if steps and more and steps[-1] == ("value",) and more[0] == ("value",):
        more = more[1:]
    return steps + more


def part_at(value: gdb.Value, address: int, type_: gdb.Type,
            in_library: bool = False) -> Optional[Steps]:
    """The steps from `value` to the object of type `type_` at `address`, or
    None where it does not lie in `value`. In a union, its first member of
    that type."""
    start, whole = int(value.address), value.type.strip_typedefs()
    if not start <= address < start + whole.sizeof:
        return None
    if address == start and whole.unqualified() == type_:
        return []
    if whole.code == gdb.TYPE_CODE_ARRAY and in_library and is_byte(whole.target()):
        # A library's raw storage for a value it constructs in place
        # (libstdc++'s std::variant keeps its alternatives so).
        return [("value",)] if address == start else None
    if whole.code == gdb.TYPE_CODE_ARRAY and whole.target().sizeof:
        index = (address - start) // whole.target().sizeof
        steps = part_at(value[index], address, type_, in_library)
        return None if steps is None else [("index", index)] + steps
    if whole.code in COMPOUND:
        for member, steps, inside in fields_of(value, in_library):
            found = part_at(member, address, type_, inside)
            if found is not None:
                return join(steps, found)
    return None


def pointers_in(value: gdb.Value, in_library: bool = False,
                steps: Optional[Steps] = None) -> Iterator[tuple[Steps, gdb.Value, bool]]:
    """The pointers that `value` holds, in its layout's order, each with its
    steps and whether a library type holds it."""
    steps = steps or []
    whole = value.type.strip_typedefs()
    if whole.code == gdb.TYPE_CODE_PTR:
        yield steps, value, in_library
    elif whole.code == gdb.TYPE_CODE_ARRAY and whole.target().sizeof:
        for index in range(min(whole.sizeof // whole.target().sizeof, ARRAY_LIMIT)):
            yield from pointers_in(value[index], in_library, steps + [("index", index)])
    elif whole.code in COMPOUND:
        for member, more, inside in fields_of(value, in_library):
            yield from pointers_in(member, inside, join(steps, more))


def blocks_of(pointers: list[tuple[Steps, gdb.Value, bool]]) -> Iterator[tuple[Steps, list[gdb.Value]]]:
    """The pointers grouped: a library object's pointers of one element type
    that lie side by side (a std::vector's begin, end and end of storage) are
    one block of elements; every other pointer stands alone."""
    group: list[gdb.Value] = []
    for index, (steps, pointer, in_library) in enumerate(pointers):
        group.append(pointer)
        following = pointers[index + 1] if index + 1 < len(pointers) else None
        if (following and in_library and following[2] and following[0] == steps
                and following[1].type.strip_typedefs() == pointer.type.strip_typedefs()
                and not is_internal_type(pointer.type.strip_typedefs().target())):
            continue
        yield steps, group
        group = []


def reach(value: gdb.Value, address: int, type_: gdb.Type, whole: Optional[Whole],
          hops: int = POINTER_HOPS) -> Optional[Steps]:
    """The steps from `value` to the object at `address` through the
    pointers it holds, up to `hops` of them: an element of a block that a
    library object points to, or a part of the complete object `whole` that a
    pointer points to (a pointer to the same address of another type is one
    left dangling by an object that lived there before; with no `whole`, as
    while the object is constructed and no pointer can have been given it
    yet, only blocks count)."""
    for steps, group in blocks_of(list(pointers_in(value))):
        try:
            target = group[0].type.strip_typedefs().target().strip_typedefs()
            if target.code not in COMPOUND + (gdb.TYPE_CODE_ARRAY,) or not target.sizeof:
                continue
            first, last = int(group[0]), int(group[-1])
            if len(group) > 1:
                if first <= address < last:
                    index = (address - first) // target.sizeof
                    found = part_at((group[0] + index).dereference(), address, type_)
                    if found is not None:
                        return join(steps + [("index", index)], found)
                continue
            if first == 0:
                continue
            pointee = group[0].dereference()
            found = None
            if whole is not None and (first, target.unqualified()) == whole:
                found = part_at(pointee, address, type_)
            if found is None and hops > 1:
                found = reach(pointee, address, type_, whole, hops - 1)
            if found is not None:
                return steps + [("deref",)] + found
        except gdb.error:
            continue  # a pointer to memory that cannot be read
    return None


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


# Variables

THREAD_LOCAL: dict[tuple, bool] = {}


def storage_of(symbol: gdb.Symbol, frame: gdb.Frame) -> str:
    if symbol.needs_frame:
        return "automatic"
    if symbol.addr_class != gdb.SYMBOL_LOC_COMPUTED:
        return "static"
    key = (symbol.symtab.fullname(), symbol.line, symbol.name)
    if key not in THREAD_LOCAL:
        selected = gdb.selected_frame()
        frame.select()
        try:
            THREAD_LOCAL[key] = "thread-local" in gdb.execute(f"info address {symbol.name}", to_string=True)
        except gdb.error:
            THREAD_LOCAL[key] = False
        selected.select()
    return "thread" if THREAD_LOCAL[key] else "static"


def source_of(symtab: Optional[gdb.Symtab], line: int) -> Optional[dict]:
    return {"file": symtab.fullname(), "line": line} if symtab else None


class Variable:
    """A variable that a frame of the program sees, with its value."""

    def __init__(self, symbol: gdb.Symbol, block: gdb.Block, frame: gdb.Frame, depth: int):
        self.symbol, self.frame = symbol, frame
        self.value = symbol.value(frame) if symbol.needs_frame else symbol.value()
        if self.value.address is None and symbol.type.strip_typedefs().code not in REFERENCES:
            raise ValueError(f"{symbol.name} is in a register")
        name = symbol.name.replace("(anonymous namespace)::", "")
        self.name = "::".join(scope_of(block, depth if symbol.needs_frame else 1) + [name])
        self.is_reference = symbol.type.strip_typedefs().code in REFERENCES

    def found(self, steps: Steps, storage: Optional[str] = None, suffix: str = "") -> dict:
        return {"object": render(self.name, steps) + suffix,
                "storage": storage or storage_of(self.symbol, self.frame),
                "declared": source_of(self.symbol.symtab, self.symbol.line)}


def variables(frames: list[gdb.Frame], static_blocks: list[gdb.Block]) -> Iterator[Variable]:
    """The variables that `frames` see, innermost first, then those of
    `static_blocks` (a file's static and global blocks)."""
    seen = set()
    scopes = []
    for frame in frames:
        try:
            scopes.append((frame, frame.block(), frame_depth(frame)))
        except RuntimeError:
            continue  # no debug information for this frame
    scopes += [(None, block, 1) for block in static_blocks]
    for number, (frame, block, depth) in enumerate(scopes):
        while block is not None:
            for symbol in block:
                # A static variable is seen from many frames, and named once.
                key = (symbol.name, symbol.line, symbol.symtab and symbol.symtab.filename,
                       number if symbol.needs_frame else None)
                if not symbol.is_variable or symbol.type is None or key in seen:
                    continue
                if frame is None and symbol.needs_frame:
                    continue
                if symbol.needs_frame and not_yet_declared(symbol, frame):
                    continue
                seen.add(key)
                try:
                    yield Variable(symbol, block, frame or gdb.selected_frame(), depth)
                except (gdb.error, RuntimeError, ValueError):
                    continue
            block = block.superblock


def not_yet_declared(symbol: gdb.Symbol, frame: gdb.Frame) -> bool:
    """Whether `frame` runs a line before `symbol`'s declaration in its file:
    gdb shows a block's variables from the block's start, but one declared
    further down holds what its stack slot held before."""
    sal = frame.find_sal()
    return (sal.symtab is not None and symbol.symtab is not None and sal.line < symbol.line
            and sal.symtab.fullname() == symbol.symtab.fullname())


def files_of(frames: list[gdb.Frame]) -> list[gdb.Block]:
    """The static and global blocks of the files that `frames` run."""
    blocks = []
    for frame in frames:
        try:
            block = frame.block()
        except RuntimeError:
            continue
        for found in (block.static_block, block.global_block):
            if found is not None and found not in blocks:
                blocks.append(found)
    return blocks


def in_static_storage(address: int) -> bool:
    """Whether `address` lies in one of the program's sections (.data, .bss)."""
    return " in section " in gdb.execute(f"info symbol {address}", to_string=True)


def find(caller: gdb.Frame, files: list[gdb.Block], address: int, type_: gdb.Type,
         whole: Optional[Whole]) -> Optional[dict]:
    """The variable of the program that holds the object at `address`, seen
    from `caller` (the constructor's or destructor's) and in `files`; or the
    reference that keeps it; or the pointer or handle that reaches it."""
    frames = list(own_frames(caller))
    seen = list(variables(frames, files + files_of(frames)))
    for variable in seen:
        if not variable.is_reference:
            steps = part_at(variable.value, address, type_)
            if steps is not None:
                return variable.found(steps)
    stack = stack_range(frames)
    for variable in seen:
        if variable.is_reference:
            try:
                steps = part_at(variable.value.referenced_value(), address, type_)
            except gdb.error:
                continue  # a reference not yet bound
            if steps is None:
                continue
            storage = storage_of(variable.symbol, variable.frame)
            kept = {"automatic": stack[0] <= address < stack[1],
                    "static": in_static_storage(address)}.get(storage, True)
            return variable.found(steps, suffix=" (temporary)") if kept \
                else variable.found(steps, "dynamic")  # a reference to an object on the heap
    for variable in seen:
        if not variable.is_reference:
            steps = reach(variable.value, address, type_, whole)
            if steps is not None:
                return variable.found(steps, "dynamic")
    return handle(caller, seen, address, type_, whole) if whole is not None else None


def handle(caller: gdb.Frame, seen: list[Variable], address: int, type_: gdb.Type,
           whole: Whole) -> Optional[dict]:
    """At a destruction that the library runs from a member function called
    on a variable of the program that holds a pointer to the complete object's
    type, that variable as a handle: libc++'s ~unique_ptr lets go of its
    pointer before it deletes the object."""
    while caller is not None and caller.older() is not None:
        if not is_own(caller.find_sal().symtab) and is_own(caller.older().find_sal().symtab):
            break
        caller = caller.older()
    else:
        return None
    try:
        this = caller.read_var("this")
        owner = this.dereference()
        pointed = [pointer.type.strip_typedefs().target().strip_typedefs().unqualified()
                   for _, pointer, _ in pointers_in(owner)]
        inside = part_at(gdb.Value(whole[0]).cast(whole[1].pointer()).dereference(), address, type_)
    except (ValueError, gdb.error):
        return None
    if whole[1] not in pointed or inside is None:
        return None
    for variable in seen:
        steps = None if variable.is_reference else part_at(variable.value, int(this), owner.type.strip_typedefs().unqualified())
        if steps is not None:
            return variable.found(steps + [("deref",)] + inside, "dynamic")
    return None


def stack_range(frames: list[gdb.Frame]) -> tuple[int, int]:
    if not frames:
        return 0, 0
    outermost = frames[-1]
    while outermost.older() is not None:
        outermost = outermost.older()
    return int(frames[0].read_register("sp")), int(outermost.read_register("sp")) + 1


# The complete object

def enclosing(caller: gdb.Frame, address: int, type_: gdb.Type) -> Optional[tuple[gdb.Value, Steps]]:
    """The object whose constructor or destructor `caller` runs, where the
    object at `address` is a part of it, with the steps to that part."""
    function = caller.function()
    try:
        whole = caller.read_var("this").dereference()
        steps = part_at(whole, address, type_)
    except (ValueError, gdb.error):
        return None
    if not steps or function is None:
        return None
    class_name = split_scope(whole.type.strip_typedefs().name or "")[-1].split("<")[0]
    special = split_scope(called(function.name))[-1]
    return (whole, steps) if special in (f"{class_name}()", f"~{class_name}()") else None


def complete(frame: gdb.Frame, this: gdb.Value) -> tuple[Whole, Steps, list[gdb.Frame]]:
    """The complete object that the A `this` of `frame` (its constructor or
    destructor) is a part of, as far as the constructors or destructors of
    the objects that enclose it show, with the steps to the A and the callers
    beyond those frames."""
    address = int(this)
    type_ = this.type.target().strip_typedefs().unqualified()
    callers, caller = [], frame.older()
    while caller is not None:
        callers.append(caller)
        caller = caller.older()
    whole, steps, beyond = (address, type_), [], 0
    for index, caller in enumerate(callers):
        found = enclosing(caller, address, type_)
        if found is None:
            break
        whole = int(found[0].address), found[0].type.strip_typedefs().unqualified()
        steps, beyond = found[1], index + 1
    return whole, steps, callers[beyond:]


def made_at(frame: gdb.Frame, this: gdb.Value) -> tuple[dict, Whole]:
    """How the A that `frame`, its constructor, constructs would be named
    where no variable reaches it, and the line of the program's own frame
    whose expression made it: past the library's frames and past the
    constructors of the objects that enclose it (`new Box` for its member);
    and the complete object, that a pointer may point to later."""
    (whole_address, whole_type), steps, callers = complete(frame, this)
    # The stack grows down: a frame's objects lie between its own stack
    # pointer and its caller's.
    storage = "dynamic"
    for inner, outer in zip(callers, callers[1:]):
        if int(inner.read_register("sp")) <= whole_address < int(outer.read_register("sp")):
            storage = "temporary"
            break
    if storage == "dynamic" and in_static_storage(whole_address):
        storage = "static"  # a reference's temporary, before the reference is bound
    own = [caller for caller in callers if is_own(caller.find_sal().symtab)]
    sal = own[0].find_sal() if own else frame.find_sal()
    if storage == "dynamic":
        name = render(f"(new {whole_type.name} at line {sal.line})", [("deref",)] + steps) \
            if steps else f"new {whole_type.name} at line {sal.line}"
    else:
        name = render(f"(temporary {whole_type.name} at line {sal.line})", steps) \
            if steps else f"temporary {whole_type.name} at line {sal.line}"
    return ({"object": name, "storage": storage, "declared": source_of(sal.symtab, sal.line)},
            (whole_address, whole_type))
