"""A timeline drawn in text, one column for each line of the output:

    output line     |  1 |  2  3 |  4  5 |
    first       (1) | [===============] |   static

A bar's brackets stand just outside the numbers of its construction line and
its destruction line, so that the bar covers both; a marker's `|` is drawn
wherever no bar covers it. A bar whose object was never destroyed runs on to
the end, open. The labels of the markers stand one above another, each where
its marker is.

A drawing is a row for each object and a column for each line, so it grows
with the square of the run: past MOST_LINES lines, wider than any terminal
shows, draw() refuses with TooWide, and the SVG drawing is the one to use.
"""

from __future__ import annotations

from .timeline import Timeline, place, storage_label

MOST_LINES = 200
MARKER = 3  # the width of a marker's column: its `|` stands in the last place


class TooWide(Exception):
    """The drawing would be wider than a terminal shows."""


def labels(timeline: Timeline) -> list[str]:
    width = max((len(bar.name) for bar in timeline.bars), default=0)
    return [f"{bar.name.ljust(width)} ({bar.number})" if bar.number else bar.name
            for bar in timeline.bars]


def draw(timeline: Timeline) -> str:
    if len(timeline.lines) > MOST_LINES:
        raise TooWide(f"{len(timeline.lines)} lines are more than a text drawing shows "
                      f"(at most {MOST_LINES}): draw it with --svg")
    label_width = max([len("output line")] + [len(label) for label in labels(timeline)])
    # Each number is right-aligned in its cell, with room before it for a bracket.
    cell = max(3, len(str(len(timeline.lines))) + 1)
    placement = place(timeline, label_width, MARKER, cell)
    marker_columns = [column + MARKER - 1 for column in placement.markers]
    number_columns = [(column + cell - len(str(line)), column + cell)
                      for line, column in enumerate(placement.lines, start=1)]
    width = marker_columns[-1] + 1

    def row(label: str, cells: dict[int, str], comment: str = "") -> str:
        text = [" "] * max([width] + [column + 1 for column in cells])
        text[: len(label)] = label
        for column, character in cells.items():
            text[column] = character
        return ("".join(text) + (f"   {comment}" if comment else "")).rstrip()

    rows = []
    for index, marker in enumerate(timeline.markers):
        cells = {column: "|" for column in marker_columns[:index]}
        cells.update(enumerate(marker.label, start=marker_columns[index]))
        rows.append(row("", cells))
    rows.append(row("", {column: "|" for column in marker_columns}))
    numbers = {column: "|" for column in marker_columns}
    for line, (start, end) in enumerate(number_columns, start=1):
        numbers.update(zip(range(start, end), str(line)))
    rows.append(row("output line", numbers))

    for bar, label in zip(timeline.bars, labels(timeline)):
        start = number_columns[bar.first - 1][0] - 1
        end = number_columns[bar.last - 1][1] if bar.last else marker_columns[-1] - 1
        cells = {column: "|" for column in marker_columns if not start <= column <= end}
        cells.update({column: "=" for column in range(start + 1, end)})
        cells[start] = "["
        cells[end] = "]" if bar.last else "="
        rows.append(row(label, cells, storage_label(bar, timeline)))
    return "\n".join(rows) + "\n"
