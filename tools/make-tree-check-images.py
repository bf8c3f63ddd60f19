#!/usr/bin/env python3
"""Makes the slideshow tree's check pictures in browser/resources/.

  TreeCheckBoxes.png   the tree's check boxes: four 16 x 16 pictures side by
                       side (unticked, ticked, unticked disabled, ticked
                       disabled).
  TreeCheckMark.png    the 16 x 16 mark of the sound, text, keywords and
                       EXIF columns.

The output is deterministic: the same script always writes the same bytes.
After running it, the files are listed in browser/resources/brisvue.qrc by
hand (aliases VT_CHECK_SLIDESHOW, VT_CHECKIMAGE).
Run from anywhere: python3 tools/make-tree-check-images.py
"""

import os

from pngdraw import Canvas, polygon, rect
from pngwrite import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser", "resources")

FRAME = (0x5A, 0x6B, 0x85)
FRAME_DISABLED = (0xA8, 0xAE, 0xB8)
FACE = (0xFF, 0xFF, 0xFF)
FACE_DISABLED = (0xEE, 0xEE, 0xEE)
TICK = (0x2B, 0x6C, 0xC4)
TICK_DISABLED = (0x9A, 0xA4, 0xB2)
MARK = (0x2E, 0x8B, 0x3A)
B = 16


def shifted(shape, dx):
    return lambda x, y: shape(x - dx, y)


def tick(x0, y0, scale):
    return polygon([(x0 + 0.0 * scale, y0 + 5.0 * scale), (x0 + 1.6 * scale, y0 + 3.4 * scale),
                    (x0 + 3.6 * scale, y0 + 5.4 * scale), (x0 + 8.4 * scale, y0 + 0.6 * scale),
                    (x0 + 10.0 * scale, y0 + 2.2 * scale), (x0 + 3.6 * scale, y0 + 8.6 * scale)])


def check_boxes():
    c = Canvas(B * 4, B)
    for index in range(4):
        disabled = index >= 2
        ticked = index % 2 == 1
        c.fill(shifted(rect(2, 2, 14, 14, 1.5), index * B), FRAME_DISABLED if disabled else FRAME)
        c.fill(shifted(rect(3, 3, 13, 13, 1), index * B), FACE_DISABLED if disabled else FACE)
        if ticked:
            c.fill(shifted(tick(3.5, 4, 0.9), index * B), TICK_DISABLED if disabled else TICK)
    return c


def check_mark():
    c = Canvas(B, B)
    c.fill(tick(2, 3, 1.2), MARK)
    return c


def main():
    boxes = check_boxes()
    write_png(OUT, "TreeCheckBoxes", boxes.width, boxes.height, boxes.px)
    mark = check_mark()
    write_png(OUT, "TreeCheckMark", mark.width, mark.height, mark.px)


if __name__ == "__main__":
    main()
