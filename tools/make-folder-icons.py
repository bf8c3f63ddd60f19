#!/usr/bin/env python3
"""Makes the class icons of the folder objects in browser/resources/.

  TFolderSlideShowObject.bmp        a closed folder, 16 x 16
  TFolderSlideShowObjectBig.bmp     the same, 96 x 96 (the catalog's cells)
  TRootFolderSlideShowObject.bmp    the folder above: a folder with an arrow
                                    pointing up, 16 x 16
  TRootFolderSlideShowObjectBig.bmp the same, 96 x 96

Bitmap resources (32 bits, the fourth bytes alpha) named like the classes, as
the objects' GetIcon and GetBigIcon load them. The output is deterministic:
the same script always writes the same bytes. After running it, the files
are listed in browser/resources/brisvue.qrc by hand (prefix /brisvue/BITMAP,
aliases the class names in upper case, "BIG" appended for the large ones).
Run from anywhere: python3 tools/make-folder-icons.py
"""

import os

from bmpwrite import write_bmp32
from pngdraw import Canvas, polygon, rect

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser", "resources")

OUTLINE = (0xA8, 0x74, 0x10)
BACK = (0xE3, 0xAE, 0x3C)
FRONT = (0xFB, 0xD5, 0x66)
FRONT_LIGHT = (0xFE, 0xE9, 0xA8)
ARROW = (0x2E, 0x7D, 0x32)
ARROW_LIGHT = (0x4C, 0xAF, 0x50)


def scaled(shape, k):
    """The shape drawn on a 16-unit grid, on a canvas of 16 * k pixels."""
    return lambda x, y: shape(x / k, y / k)


def folder(size, up_arrow):
    k = size / 16.0
    # One pixel of outline on the small icon, a thinner share on the large.
    w = max(1.0 / k, 0.45)
    c = Canvas(size, size)
    # The back with its tab.
    back = [(1, 2.5), (6, 2.5), (7.5, 4), (15, 4), (15, 14), (1, 14)]
    c.fill(scaled(polygon(back), k), OUTLINE)
    inner_back = [(1 + w, 2.5 + w), (6 - w * 0.4, 2.5 + w), (7.5 - w * 0.4, 4 + w), (15 - w, 4 + w),
                  (15 - w, 14 - w), (1 + w, 14 - w)]
    c.fill(scaled(polygon(inner_back), k), BACK)
    # The front, a little lower than the back's edge.
    c.fill(scaled(rect(1, 6, 15, 14), k), OUTLINE)
    c.fill(scaled(rect(1 + w, 6 + w, 15 - w, 14 - w), k), FRONT)
    c.fill(scaled(rect(1 + w, 6 + w, 15 - w, 6 + w + max(w, 0.8)), k), FRONT_LIGHT)
    if up_arrow:
        head = [(4.5, 10.5), (8, 6.8), (11.5, 10.5)]
        shaft = (6.9, 10.2, 9.1, 13.2)
        c.fill(scaled(polygon(head), k), ARROW)
        c.fill(scaled(rect(*shaft), k), ARROW)
        if size > 16:
            c.fill(scaled(polygon([(5.6, 10.1), (8, 7.6), (10.4, 10.1)]), k), ARROW_LIGHT)
            c.fill(scaled(rect(7.4, 10.0, 8.6, 12.7), k), ARROW_LIGHT)
    return c


def main():
    for name, up in (("TFolderSlideShowObject", False), ("TRootFolderSlideShowObject", True)):
        small = folder(16, up)
        write_bmp32(OUT, name, small.width, small.height, small.px)
        big = folder(96, up)
        write_bmp32(OUT, name + "Big", big.width, big.height, big.px)


if __name__ == "__main__":
    main()
