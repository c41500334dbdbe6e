"""The timelines in README.md, experiments/README.md and images/ are the
drawings of the current runs, and the SVG tells storage durations apart by
more than colour."""

import unittest
import xml.etree.ElementTree as ElementTree

import trace_harness
from trace_harness import SOURCE_DIR, program, tool

SVG = "{http://www.w3.org/2000/svg}"

# program, the page that shows its timeline, the SVG (if any), the SVG's link from the page
SHOWN = [
    ("lifetimes", "README.md", "images/lifetimes-timeline.svg"),
    ("function_local_static", "experiments/README.md", "images/function_local_static-timeline.svg"),
    ("heap", "experiments/README.md", None),
    ("vector_elements", "experiments/README.md", None),
    ("thread_local", "experiments/README.md", None),
]


def drawings(target, *arguments):
    """The text and the SVG drawing of a fresh trace of `target`."""
    traced = tool("trace", "--json", program(target), *arguments)
    assert traced.returncode == 0, traced.stderr
    text = tool("timeline", stdin=traced.stdout)
    svg = tool("timeline", "--svg", stdin=traced.stdout)
    assert text.returncode == 0 and svg.returncode == 0, text.stderr + svg.stderr
    return text.stdout, svg.stdout


def shown_block(page, target):
    text = (SOURCE_DIR / page).read_text(encoding="utf-8")
    marker = f"<!-- timeline: {target} -->\n```text\n"
    start = text.index(marker) + len(marker)
    return text[start:text.index("```", start)]


class Drawings(unittest.TestCase):
    def test_the_shown_timelines_are_the_drawings_of_the_current_runs(self):
        for target, page, svg in SHOWN:
            with self.subTest(target):
                text, drawn = drawings(target)
                redraw = (f"redraw with: tools/trace --json build-debug/.../{target} "
                          f"| tools/timeline [--svg]")
                self.assertEqual(shown_block(page, target), text, f"{page}: {redraw}")
                if svg is None:
                    continue
                self.assertEqual((SOURCE_DIR / svg).read_text(encoding="utf-8"), drawn,
                                 f"{svg}: {redraw}")
                link = svg if page == "README.md" else f"../{svg}"
                self.assertIn(f"]({link})", (SOURCE_DIR / page).read_text(encoding="utf-8"))

    def test_the_svg_tells_storage_durations_apart_in_words_and_patterns(self):
        looks = {}
        for target in ("lifetimes", "temporary"):
            root = ElementTree.fromstring(drawings(target)[1])
            self.assertEqual(root.get("role"), "img")
            self.assertIn(target, root.find(f"{SVG}title").text)
            for bar in root.iter(f"{SVG}g"):
                rect = bar.find(f"{SVG}rect")
                if rect is None:
                    continue  # a marker
                storage = [text.text for text in bar.iter(f"{SVG}text")][-1]
                self.assertIn(storage, bar.find(f"{SVG}title").text)
                self.assertIn(bar.find(f"{SVG}title").text, root.find(f"{SVG}desc").text)
                # What tells them apart without colour: a pattern, a dash.
                looks.setdefault(storage, set()).add(
                    (rect.get("fill").startswith("url("), rect.get("stroke-dasharray")))
        self.assertEqual(set(looks), {"static", "automatic", "temporary"})
        self.assertTrue(all(len(look) == 1 for look in looks.values()), looks)
        self.assertEqual(len(set.union(*looks.values())), 3, looks)

    def test_an_object_never_destroyed_has_an_open_bar(self):
        text, _ = drawings("how_main_ends", "abort")
        rows = {row.split()[0]: row for row in text.splitlines() if row.startswith(("first", "main"))}
        for name in ("first", "main()::second"):
            with self.subTest(name):
                self.assertIn("[", rows[name])
                self.assertNotIn("]", rows[name])
                self.assertTrue(rows[name].endswith("never destroyed"), rows[name])
        self.assertIn("process ends by SIGABRT", text)


if __name__ == "__main__":
    trace_harness.main()
