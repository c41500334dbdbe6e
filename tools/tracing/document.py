"""A trace: the lines a program wrote, each with the object behind it.

document(...) turns what tools/tracing/in_gdb.py recorded, and the bytes the
program wrote, into the trace that tools/trace prints and tools/timeline draws:

    {"program": "build-debug/lifetimes", "arguments": [], "exit": 0, "signal": null,
     "main": {"entered": 5, "returned": 12},
     "lines": [{"text": "ctor of 1", "event": "construct", "object": "first",
                "storage": "static", "declared": "src/lifetimes.cpp:39", "thread": 1,
                "write": 1}, ...]}

`main` counts the lines written before main was entered and before it
returned (null where it never was); `write` counts the write calls to
standard output from 1; `thread` is the thread that ran the constructor or
destructor, or else made the write call, from 1, the main thread.
"""

import bisect
import json
from pathlib import Path


def declared(source, root):
    """FILE:LINE, the file relative to `root` where it lies in it."""
    if source is None:
        return None
    path = Path(source["file"])
    try:
        path = path.resolve().relative_to(root.resolve())
    except ValueError:
        pass
    return f"{path.as_posix()}:{source['line']}"


def split_lines(output):
    """Each line of `output` with the offset just past its end."""
    lines, start = [], 0
    while start < len(output):
        end = output.find(b"\n", start)
        end = len(output) if end < 0 else end + 1
        lines.append((output[start:end].rstrip(b"\n").decode("utf-8", "replace"), end))
        start = end
    return lines


def lines_before(ends, position):
    return None if position is None else bisect.bisect_right(ends, position)


def objects(events: list[dict]) -> list[tuple[dict, dict]]:
    """Each event with the object it ran on: one name, storage duration and
    declaration for all of an object's lines. The name is the first that its
    stops found (a pointer is assigned only after `new` returns), else the
    one its construction made up; the declaration is its construction's."""
    live: dict[int, list[list[dict]]] = {}  # address: the objects constructed there, not yet destroyed
    pairs: list[list[dict]] = []  # each object's construction and destruction
    for event in events:
        if event["event"] == "construct":
            pairs.append([event])
            live.setdefault(event["address"], []).append(pairs[-1])
        else:
            constructed = live.get(event["address"])
            if constructed:
                constructed.pop().append(event)
            else:
                pairs.append([event])  # its construction was not seen
    named: dict[int, dict] = {}
    for pair in pairs:
        found = next((event["found"] for event in pair if event.get("found")), None)
        made = pair[0].get("made")
        name = found or made or {"object": None, "storage": None, "declared": None}
        declared = (pair[0]["found"] or made)["declared"] if made else name["declared"]
        for event in pair:
            named[id(event)] = {"object": name["object"], "storage": name["storage"],
                                "declared": declared}
    return [(event, named[id(event)]) for event in events]


def document(program, arguments, record, output, root):
    lines = split_lines(output)
    ends = [end for _, end in lines]
    writes = [bisect.bisect_left(record["writes"], end) for _, end in lines]
    writers = record.get("writers", [])
    entries = [{"text": text, "event": "other", "object": None, "storage": None,
                "declared": None, "thread": writers[write] if write < len(writers) else 1,
                "write": write + 1}
               for (text, end), write in zip(lines, writes)]

    for event, named in objects(record["events"]):
        # A constructor's or destructor's line is the last one that ended while
        # it ran: std::endl flushed it before the function returned.
        if event["returned"] is None:
            continue
        index = bisect.bisect_right(ends, event["returned"]) - 1
        if index < 0 or ends[index] <= event["began"] or entries[index]["event"] != "other":
            continue  # nothing written: standard output had failed
        entries[index].update(event=event["event"], object=named["object"],
                              storage=named["storage"], thread=event["thread"],
                              declared=declared(named["declared"], root))

    return {
        "program": program,
        "arguments": arguments,
        "exit": record["exit"],
        "signal": record["signal"],
        "main": {moment: lines_before(ends, position)
                 for moment, position in record["main"].items()},
        "lines": entries,
    }


def to_json(trace):
    """One JSON document, a line of the output to each line of the text."""
    head = {key: value for key, value in trace.items() if key != "lines"}
    lines = ",\n".join("  " + json.dumps(line) for line in trace["lines"])
    return json.dumps(head)[:-1] + ',\n "lines": [' + (f"\n{lines}\n " if lines else "") + "]}\n"
