"""What a timeline shows of a trace: a bar for each object, from the line its
construction printed to the line its destruction printed, and the moments the
process started, main was entered, main returned and the process ended, each
placed between two lines of the output. The text and SVG drawings draw this."""

from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path


@dataclass
class Bar:
    name: str
    storage: str
    number: str  # what its construction line counted, "" where it printed none
    first: int  # its construction line, counted from 1
    last: int | None  # its destruction line, None if it was never destroyed


def storage_label(bar):
    """What a drawing says at the end of a bar."""
    return bar.storage if bar.last else f"{bar.storage}, never destroyed"


@dataclass
class Marker:
    lines_before: int
    label: str


@dataclass
class Timeline:
    title: str
    lines: list[str]
    bars: list[Bar]
    markers: list[Marker]  # in the order of the output, ties in the order of the run


def timeline(trace):
    bars, open_bars = [], []
    for number, line in enumerate(trace["lines"], start=1):
        if line["event"] == "construct":
            count = line["text"].rsplit(" ", 1)[-1]
            bars.append(Bar(line["object"] or "?", line["storage"] or "?",
                            count if count.isdigit() else "", number, None))
            open_bars.append((line["object"], line["declared"], bars[-1]))
        elif line["event"] == "destruct":
            # The latest constructed of that name is the one destroyed: an
            # object at one address is destroyed before another is made there.
            for index in range(len(open_bars) - 1, -1, -1):
                if open_bars[index][:2] == (line["object"], line["declared"]):
                    open_bars.pop(index)[2].last = number
                    break

    count = len(trace["lines"])
    markers = [Marker(0, "process starts")]
    for moment, label in (("entered", "main entered"), ("returned", "main returns")):
        if trace["main"][moment] is not None:
            markers.append(Marker(trace["main"][moment], label))
    ending = f"process ends by {trace['signal']}" if trace["signal"] else "process ends"
    markers.append(Marker(count, ending))
    title = " ".join([Path(trace["program"]).name, *trace["arguments"]])
    return Timeline(title, [line["text"] for line in trace["lines"]], bars, markers)


def columns(drawing):
    """The markers and the line numbers (from 1) in the order they stand from
    left to right: each marker before the first line written after it."""
    markers = iter(drawing.markers)
    marker = next(markers, None)
    for line in range(len(drawing.lines) + 1):
        while marker is not None and marker.lines_before == line:
            yield marker
            marker = next(markers, None)
        if line < len(drawing.lines):
            yield line + 1
