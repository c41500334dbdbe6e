"""A timeline drawn in text, one column for each line of the output:

    output line     |  1 |  2  3 |  4  5 |
    first       (1) | [===============] |   static

A bar's brackets stand just outside the numbers of its construction line and
its destruction line, so that the bar covers both; a marker's `|` is drawn
wherever no bar covers it. A bar whose object was never destroyed runs on to
the end, open. The labels of the markers stand one above another, each where
its marker is.
"""

from .timeline import Marker, columns, storage_label


def layout(timeline):
    """The column of each marker, and the columns of each line's number."""
    label_width = max([len("output line")] + [len(label) for label in labels(timeline)])
    # Each number is right-aligned in its cell, with room before it for a bracket.
    cell = max(3, len(str(len(timeline.lines))) + 1)
    marker_columns, number_columns, column = [], [], label_width
    for item in columns(timeline):
        if isinstance(item, Marker):
            marker_columns.append(column + 2)
            column += 3
        else:
            number_columns.append((column + cell - len(str(item)), column + cell))
            column += cell
    return marker_columns, number_columns


def labels(timeline):
    width = max((len(bar.name) for bar in timeline.bars), default=0)
    return [f"{bar.name.ljust(width)} ({bar.number})" if bar.number else bar.name
            for bar in timeline.bars]


def draw(timeline):
    marker_columns, number_columns = layout(timeline)
    width = marker_columns[-1] + 1

    def row(label, cells, comment=""):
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
        rows.append(row(label, cells, storage_label(bar)))
    return "\n".join(rows) + "\n"
