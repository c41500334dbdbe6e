"""A timeline drawn as SVG: the same bars and markers as the text drawing, a
column for each line of the output with the line's text beneath it.

Storage durations differ in more than colour: a static object's bar is solid,
an automatic object's hatched, a thread-local one's crossed, a dynamic one's
dotted, a temporary's dashed and pale; each bar is named and labelled with its
storage duration in words (and its thread, where the run has more than one),
and a legend beneath the names shows each pattern with its word. The process's
start and end are solid lines, main's entry and return dashed ones. The
drawing has a <title> and a <desc> that says what it shows in words, and each
bar its own <title>. The page (web/page.js) takes each <g> that holds a <rect>
for a bar: the legend's swatches stand outside any <g>.
"""

from __future__ import annotations

from xml.sax.saxutils import escape

from .timeline import Bar, Timeline, place, storage_label

FONT = 18
CHARACTER = 11  # the width of a character of the monospace font, rounded up
MARGIN = 24
COLUMN = 44  # for each line of the output
GAP = 16  # for each marker
LABEL_ROW = 26
ROW = 40
BAR = 24

STYLES = {
    "static": 'fill="#1f4e9c" stroke="#10284f" stroke-width="2"',
    "thread": 'fill="url(#crossed)" stroke="#5b2a86" stroke-width="2"',
    "automatic": 'fill="url(#hatched)" stroke="#b34700" stroke-width="2"',
    "dynamic": 'fill="url(#dotted)" stroke="#1d6b3a" stroke-width="2"',
    "temporary": 'fill="#e8e8e8" stroke="#404040" stroke-width="2" stroke-dasharray="6 4"',
}
OTHER = 'fill="#ffffff" stroke="#404040" stroke-width="2" stroke-dasharray="2 3"'
MARKER_LINES = {True: 'stroke="#202020" stroke-width="2"',
                False: 'stroke="#202020" stroke-width="2" stroke-dasharray="8 5"'}
DEFINITIONS = """<defs>
<pattern id="hatched" width="8" height="8" patternUnits="userSpaceOnUse" patternTransform="rotate(45)">
<rect width="8" height="8" fill="#ffd9b3"/><rect width="4" height="8" fill="#b34700"/>
</pattern>
<pattern id="crossed" width="10" height="10" patternUnits="userSpaceOnUse">
<rect width="10" height="10" fill="#e4d4f2"/><path d="M0 5H10M5 0V10" stroke="#5b2a86" stroke-width="2"/>
</pattern>
<pattern id="dotted" width="8" height="8" patternUnits="userSpaceOnUse">
<rect width="8" height="8" fill="#d5f0dd"/><circle cx="4" cy="4" r="2" fill="#1d6b3a"/>
</pattern>
</defs>"""
LEGEND_SWATCH = 36


def text(x: int, y: int, content: str, anchor: str = "start", extra: str = "") -> str:
    return (f'<text x="{x}" y="{y}" text-anchor="{anchor}"{extra}>{escape(content)}</text>')


def lifetime(bar: Bar, drawing: Timeline) -> str:
    lines = drawing.lines
    ended = (f"destroyed at output line {bar.last} ({lines[bar.last - 1]})" if bar.last
             else "never destroyed")
    thread = f" in thread {bar.thread}" if drawing.threads > 1 and bar.thread is not None else ""
    return (f"{bar.name}, {bar.storage}: constructed at output line {bar.first}{thread} "
            f"({lines[bar.first - 1]}), {ended}")


def description(drawing: Timeline) -> str:
    markers = [f"{marker.label} after output line {marker.lines_before}"
               if marker.lines_before else f"{marker.label} before the first output line"
               for marker in drawing.markers[1:-1]]
    sentences = [f"One bar for each object, across the {len(drawing.lines)} output lines "
                 f"of {drawing.title}."]
    sentences += [lifetime(bar, drawing) + "." for bar in drawing.bars]
    if markers:
        sentences.append("; ".join(markers).capitalize() + ".")
    return " ".join(sentences)


def legend(storages: list[str], x: int, y: int) -> list[str]:
    """A swatch and the word for each storage duration drawn, one to a row."""
    parts = []
    for row, storage in enumerate(storages):
        top = y + ROW * row + (ROW - BAR) // 2
        parts.append(f'<rect x="{x}" y="{top}" width="{LEGEND_SWATCH}" height="{BAR}" '
                     f'{STYLES[storage]}/>')
        parts.append(text(x + LEGEND_SWATCH + 10, top + BAR - 5, storage))
    return parts


def draw(drawing: Timeline) -> str:
    storages = [storage for storage in STYLES if any(bar.storage == storage for bar in drawing.bars)]
    legend_width = LEGEND_SWATCH + 10 + max([len(storage) for storage in storages] + [0]) * CHARACTER
    label_width = max([len(bar.name) * CHARACTER for bar in drawing.bars]
                      + [len("output line") * CHARACTER, legend_width])
    left = MARGIN + label_width + MARGIN
    placement = place(drawing, left, GAP, COLUMN)
    marker_x = [x + GAP // 2 for x in placement.markers]
    line_x = [x + COLUMN // 2 for x in placement.lines]
    right = placement.end
    storage_width = max([len(storage_label(bar, drawing)) for bar in drawing.bars] + [0]) * CHARACTER
    width = max(right + MARGIN + storage_width + MARGIN,
                max(marker_x[i] + len(m.label) * CHARACTER + MARGIN
                    for i, m in enumerate(drawing.markers)))
    numbers_y = MARGIN + LABEL_ROW * len(drawing.markers) + LABEL_ROW
    top = numbers_y + 12
    bottom = top + ROW * len(drawing.bars)
    text_length = max((len(line) for line in drawing.lines), default=0) * CHARACTER
    height = bottom + 12 + max(text_length, ROW * len(storages)) + MARGIN

    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'viewBox="0 0 {width} {height}" role="img" aria-labelledby="title description" '
             f'font-family="DejaVu Sans Mono, Menlo, Consolas, monospace" font-size="{FONT}">',
             f'<title id="title">Timeline of {escape(drawing.title)}: when each object is '
             'constructed and destroyed</title>',
             f'<desc id="description">{escape(description(drawing))}</desc>',
             DEFINITIONS,
             f'<rect width="{width}" height="{height}" fill="#ffffff"/>']

    for index, (marker, mx) in enumerate(zip(drawing.markers, marker_x)):
        label_y = MARGIN + LABEL_ROW * index + FONT
        solid = index in (0, len(drawing.markers) - 1)
        parts.append(f'<g><line x1="{mx}" y1="{label_y + 6}" x2="{mx}" y2="{bottom}" '
                     f'{MARKER_LINES[solid]}/>' + text(mx - 4, label_y, marker.label) + "</g>")
    parts.append(text(MARGIN, numbers_y, "output line"))
    for number, lx in enumerate(line_x, start=1):
        parts.append(text(lx, numbers_y, str(number), "middle"))

    for row, bar in enumerate(drawing.bars):
        y = top + ROW * row + (ROW - BAR) // 2
        x1 = line_x[bar.first - 1] - COLUMN // 2 + 3
        x2 = line_x[bar.last - 1] + COLUMN // 2 - 3 if bar.last else marker_x[-1]
        style = STYLES.get(bar.storage, OTHER)
        parts.append(f"<g><title>{escape(lifetime(bar, drawing))}</title>"
                     + text(MARGIN, y + BAR - 5, bar.name)
                     + f'<rect x="{x1}" y="{y}" width="{x2 - x1}" height="{BAR}" {style}/>'
                     + text(right + MARGIN, y + BAR - 5, storage_label(bar, drawing)) + "</g>")

    for line, lx in zip(drawing.lines, line_x):
        y = bottom + 12
        parts.append(text(lx + 5, y, line, extra=f' transform="rotate(90 {lx + 5} {y})"'))
    parts += legend(storages, MARGIN, bottom + 12)
    return "\n".join(parts) + "\n</svg>\n"
