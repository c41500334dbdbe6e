// How a name is written from what a tracer found: the functions around a
// variable, and the steps from the variable (the holder) to the object. The
// same rules as tools/tracing/grammar.py, which tools/trace uses; the table
// of cases both must pass is tests/trace/grammar_cases.json (the test
// Web.Grammar runs it against this file). A step is ['member', name],
// ['index', n], ['at', n] (an element of a block a library object keeps),
// ['value'] (the value of a library's union), ['get', n] (a std::tuple's
// element n, std::get<n>(t)), ['deref'] or ['base', type].
const COMPLETE = new Set(['deref', 'at']);
const PARTS = { member: 'member', value: 'member', get: 'member', index: 'element', base: 'base' };

// 'main::{lambda()#1}::operator()() const' as its parts, split at each '::'
// outside brackets.
export function splitScope(name) {
    const parts = [];
    let depth = 0;
    let start = 0;
    let index = 0;
    while (index < name.length) {
        if ('(<{['.includes(name[index])) {
            depth += 1;
        } else if (')>}]'.includes(name[index])) {
            depth -= 1;
        } else if (depth === 0 && name.startsWith('::', index)) {
            parts.push(name.slice(start, index));
            start = index += 2;
            continue;
        }
        index += 1;
    }
    return [...parts, name.slice(start)];
}

// 'depth(int) const' as 'depth()'.
export function called(given) {
    let part = given;
    for (const suffix of [' const', ' &&', ' &']) {
        if (part.endsWith(suffix)) {
            part = part.slice(0, -suffix.length);
        }
    }
    let depth = 0;
    for (let index = part.length - 1; index >= 0; index -= 1) {
        depth += { ')': 1, '(': -1 }[part[index]] ?? 0;
        if (depth === 0 && part[index] === '(') {
            return `${part.slice(0, index)}()`;
        }
    }
    return `${part}()`;
}

// A function's qualified name as scope parts, the same from g++ and clang++.
export function functionParts(name) {
    const parts = splitScope(name.replaceAll('(anonymous namespace)::', ''));
    const scope = [];
    parts.forEach((part, index) => {
        if (part.startsWith('{lambda') || part.startsWith('$_') || part.startsWith("'lambda")) {
            scope.push('{lambda}');
        } else if (part.startsWith('operator()') && (!scope.length || scope.at(-1) === '{lambda}')) {
            if (!scope.length) {
                scope.push('{lambda}');
            }
        } else if (part.includes('(') || index === parts.length - 1 || (index === 0 && part === 'main')) {
            scope.push(called(part));
        } else {
            scope.push(part);
        }
    });
    return scope;
}

// The scope of a variable inside `functions`, outermost first, the
// innermost marked with its frame's `depth` in a recursion.
export function scope(functions, depth = 1) {
    let parts = [];
    for (const name of functions) {
        const more = functionParts(name);
        const nested = parts.every((part, index) => more[index] === part);
        parts = nested ? more : [...parts, ...more];
    }
    if (parts.length && depth > 1) {
        parts[parts.length - 1] += `#${depth}`;
    }
    return parts;
}

// Whether a variable's name is one the compiler made up (`__for_range`).
export function isInvented(name) {
    return splitScope(name).some((part) => part.startsWith('__'));
}

function trailingBases(steps) {
    let end = steps.length;
    while (end && steps[end - 1][0] === 'base') {
        end -= 1;
    }
    return [steps.slice(0, end).filter((step) => step[0] !== 'base'), steps.slice(end)];
}

// `base` and the steps from it, written as C++ would.
export function render(base, given) {
    const [steps, bases] = trailingBases(given);
    let name = base;
    let derefs = 0;
    for (const [kind, what] of steps) {
        if (kind === 'deref') {
            derefs += 1;
            continue;
        }
        if (kind === 'member' && derefs) {
            name = derefs > 1 ? `(${'*'.repeat(derefs - 1)}${name})` : name;
            name = `${name}->${what}`;
            derefs = 0;
            continue;
        }
        if (derefs) {
            name = kind === 'index' || kind === 'at' ? `(${'*'.repeat(derefs)}${name})` : '*'.repeat(derefs) + name;
            derefs = 0;
        }
        if (kind === 'get') {
            name = `std::get<${what}>(${name})`;
            continue;
        }
        name += { member: `.${what}`, index: `[${what}]`, at: `[${what}]`, value: ' (value)' }[kind];
    }
    name = '*'.repeat(derefs) + name;
    return bases.length ? `${name} (base ${bases.at(-1)[1]})` : name;
}

export function made(kind, typeName, line) {
    return `${kind} ${typeName} at line ${line}`;
}

function parted(base, steps) {
    return steps.every((step) => step[0] === 'deref') ? base : render(`(${base})`, steps);
}

// The name of an object reached from `holder` by `steps`, the part it is of
// a complete object, and that complete object's name; `madeUp` where the
// holder is a made-up description (`new Box at line 12`), `kept` where it is
// a reference that keeps a temporary alive, which the name says.
export function described(holder, steps, madeUp = false, kept = false) {
    if (kept) {
        const name = described(holder, steps);
        return { object: `${name.object} (temporary)`, part: name.part, whole: name.whole && `${name.whole} (temporary)` };
    }
    const write = madeUp ? parted : render;
    const lastDeref = steps.reduce((last, step, index) => (COMPLETE.has(step[0]) ? index : last), -1);
    const inside = steps.slice(lastDeref + 1);
    const named = inside.filter((step) => step[0] !== 'base');
    const last = inside.length && inside.at(-1)[0] === 'base' ? inside.at(-1) : named.at(-1);
    const part = last ? PARTS[last[0]] : null;
    return { object: write(holder, steps), part, whole: part === null ? null : write(holder, steps.slice(0, lastDeref + 1)) };
}
