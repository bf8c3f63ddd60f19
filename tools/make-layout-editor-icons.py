#!/usr/bin/env python3
"""Makes the layout designer's mark icons in browser/resources/.

A mark of a movement path is drawn as a 14 x 14 icon centred on its point:
"Smooth" (a round mark, smooth edge) and "Edge" (a diamond, hard edge), each
plain, "Selected" (yellow) and "Focused" (orange, the current mark).
"MoveRectEditorLock" is a small padlock shown on frames whose size is locked.

The output is deterministic: the same script always writes the same bytes.
Run from anywhere: python3 tools/make-layout-editor-icons.py
"""

import os

from pngdraw import Canvas, circle, polygon, rect, ring
from pngwrite import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser", "resources")
MARK = 14
OUTLINE = (0x20, 0x20, 0x20)
FILLS = {"": (0xF4, 0xF4, 0xF4), "Selected": (0xFF, 0xD8, 0x30), "Focused": (0xFF, 0x7A, 0x1A)}


def mark(shape, fill):
    canvas = Canvas(MARK, MARK)
    c = MARK / 2
    if shape == "Smooth":
        canvas.fill(circle(c, c, 6.0), OUTLINE)
        canvas.fill(circle(c, c, 4.6), fill)
    else:
        canvas.fill(polygon([(c, 0.5), (MARK - 0.5, c), (c, MARK - 0.5), (0.5, c)]), OUTLINE)
        canvas.fill(polygon([(c, 2.3), (MARK - 2.3, c), (c, MARK - 2.3), (2.3, c)]), fill)
    return canvas


def lock():
    canvas = Canvas(12, 14)
    shackle = ring(6, 5.5, 4.2, 1.6)
    canvas.fill(lambda x, y: y <= 6.5 and shackle(x, y), (0x70, 0x70, 0x78))
    canvas.fill(rect(1, 6, 11, 13.5, 1.2), (0x5A, 0x40, 0x08))
    canvas.fill(rect(2, 7, 10, 12.5, 0.8), (0xE8, 0xB0, 0x20))
    canvas.fill(rect(5.3, 8.5, 6.7, 11), (0x5A, 0x40, 0x08))
    return canvas


def main():
    for shape in ("Smooth", "Edge"):
        for state, fill in FILLS.items():
            canvas = mark(shape, fill)
            write_png(OUT, "LayoutMark" + shape + state, canvas.width, canvas.height, canvas.px)
    canvas = lock()
    write_png(OUT, "MoveRectEditorLock", canvas.width, canvas.height, canvas.px)


if __name__ == "__main__":
    main()
