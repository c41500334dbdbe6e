"""A timeline drawn as SVG: the same bars and markers as the text drawing, a
column for each line of the output with the line's text beneath it.

Storage durations differ in more than colour: a static object's bar is solid,
an automatic object's hatched, a temporary's dashed and pale, and each bar is
named and labelled with its storage duration in words. The process's start and
end are solid lines, main's entry and return dashed ones. The drawing has a
<title> and a <desc> that says what it shows in words, and each bar its own
<title>.

    python3 tools/tracing/svg_timeline.py trace.json > timeline.svg
"""

import json
import sys
from xml.sax.saxutils import escape

if __package__:
    from .timeline import Marker, columns, storage_label, timeline
else:  # run as a script
    from timeline import Marker, columns, storage_label, timeline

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
    "automatic": 'fill="url(#hatched)" stroke="#b34700" stroke-width="2"',
    "temporary": 'fill="#e8e8e8" stroke="#404040" stroke-width="2" stroke-dasharray="6 4"',
}
OTHER = 'fill="#ffffff" stroke="#404040" stroke-width="2" stroke-dasharray="2 3"'
MARKER_LINES = {True: 'stroke="#202020" stroke-width="2"',
                False: 'stroke="#202020" stroke-width="2" stroke-dasharray="8 5"'}
DEFINITIONS = """<defs>
<pattern id="hatched" width="8" height="8" patternUnits="userSpaceOnUse" patternTransform="rotate(45)">
<rect width="8" height="8" fill="#ffd9b3"/><rect width="4" height="8" fill="#b34700"/>
</pattern>
</defs>"""


def text(x, y, content, anchor="start", extra=""):
    return (f'<text x="{x}" y="{y}" text-anchor="{anchor}"{extra}>{escape(content)}</text>')


def lifetime(bar, lines):
    ended = (f"destroyed at output line {bar.last} ({lines[bar.last - 1]})" if bar.last
             else "never destroyed")
    return (f"{bar.name}, {bar.storage}: constructed at output line {bar.first} "
            f"({lines[bar.first - 1]}), {ended}")


def description(drawing):
    markers = [f"{marker.label} after output line {marker.lines_before}"
               if marker.lines_before else f"{marker.label} before the first output line"
               for marker in drawing.markers[1:-1]]
    sentences = [f"One bar for each object, across the {len(drawing.lines)} output lines "
                 f"of {drawing.title}."]
    sentences += [lifetime(bar, drawing.lines) + "." for bar in drawing.bars]
    if markers:
        sentences.append("; ".join(markers).capitalize() + ".")
    return " ".join(sentences)


def draw(drawing):
    label_width = max([len(bar.name) for bar in drawing.bars] + [len("output line")]) * CHARACTER
    left = MARGIN + label_width + MARGIN
    # x of each marker, and of the middle of each line's column
    marker_x, line_x, x = [], [], left
    for item in columns(drawing):
        if isinstance(item, Marker):
            marker_x.append(x + GAP // 2)
            x += GAP
        else:
            line_x.append(x + COLUMN // 2)
            x += COLUMN
    right = x
    storage_width = max([len(storage_label(bar)) for bar in drawing.bars] + [0]) * CHARACTER
    width = max(right + MARGIN + storage_width + MARGIN,
                max(marker_x[i] + len(m.label) * CHARACTER + MARGIN
                    for i, m in enumerate(drawing.markers)))
    numbers_y = MARGIN + LABEL_ROW * len(drawing.markers) + LABEL_ROW
    top = numbers_y + 12
    bottom = top + ROW * len(drawing.bars)
    text_length = max((len(line) for line in drawing.lines), default=0) * CHARACTER
    height = bottom + 12 + text_length + MARGIN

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
        parts.append(f"<g><title>{escape(lifetime(bar, drawing.lines))}</title>"
                     + text(MARGIN, y + BAR - 5, bar.name)
                     + f'<rect x="{x1}" y="{y}" width="{x2 - x1}" height="{BAR}" {style}/>'
                     + text(right + MARGIN, y + BAR - 5, storage_label(bar)) + "</g>")

    for line, lx in zip(drawing.lines, line_x):
        y = bottom + 12
        parts.append(text(lx + 5, y, line, extra=f' transform="rotate(90 {lx + 5} {y})"'))
    return "\n".join(parts) + "\n</svg>\n"


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") if len(sys.argv) > 1 else sys.stdin as file:
        sys.stdout.write(draw(timeline(json.load(file))))
