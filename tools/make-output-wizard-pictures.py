#!/usr/bin/env python3
"""Makes the program's pictures of the output wizard in browser/resources/.

Folder icons (PNG, 48 x 48), named after their classes: a folder with the
symbol of what its entries make (a disc, a globe, a PDF sheet, a printer, a
monitor, a picture, a moon, a phone), and the level-up entry "..." (a folder
with an arrow up).
MontraMasterLogo (JPEG, 135 x 323): the tall picture at the left of the
output wizard, encoded with ImageMagick's convert.

The output is deterministic: the same script always writes the same bytes.
Run from anywhere: python3 tools/make-output-wizard-pictures.py
"""

import os
import subprocess
import tempfile

from pngdraw import Canvas, circle, darker, lighter, polygon, rect, ring
from pngwrite import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser", "resources")

FOLDER = (0xE8, 0xB3, 0x3C)
WHITE = (255, 255, 255)
GREY = (0x9A, 0x9A, 0x9A)
DARK = (0x4A, 0x4A, 0x52)
BLUE = (0x3A, 0x8F, 0xD6)
GREEN = (0x4C, 0xA8, 0x4C)


def folder():
    c = Canvas()
    c.fill(rect(3, 8, 21, 16, 2), darker(FOLDER, 0.2))
    c.fill(rect(3, 12, 45, 42, 3), darker(FOLDER, 0.2))
    c.fill(rect(4, 16, 44, 41, 2.5), FOLDER)
    c.fill(rect(4, 16, 44, 19), lighter(FOLDER, 0.4))
    return c


def disc(c):
    c.fill(circle(24, 29, 10), (0xD8, 0xDC, 0xE4))
    c.fill(ring(24, 29, 10, 1), GREY)
    c.fill(polygon([(24, 29), (33, 24), (34, 28)]), (0xB8, 0xD8, 0xF0))
    c.fill(circle(24, 29, 3), FOLDER)
    c.fill(ring(24, 29, 3.2, 0.8), GREY)


def globe(c):
    c.fill(circle(24, 29, 10), BLUE)
    c.fill(polygon([(17, 23), (23, 21), (25, 26), (20, 30), (21, 35), (16, 32)]), GREEN)
    c.fill(polygon([(27, 27), (32, 24), (33, 31), (28, 36)]), GREEN)
    c.fill(ring(24, 29, 10, 1), darker(BLUE, 0.4))


def pdf(c):
    c.fill(polygon([(16, 19), (28, 19), (33, 24), (33, 39), (16, 39)]), GREY)
    c.fill(polygon([(17, 20), (27.5, 20), (32, 24.5), (32, 38), (17, 38)]), WHITE)
    c.fill(rect(19, 27, 30, 32, 1), (0xC0, 0x1E, 0x1E))


def printer(c):
    c.fill(rect(18, 19, 30, 26), WHITE)
    c.fill(rect(13, 25, 35, 34, 2), DARK)
    c.fill(rect(17, 31, 31, 39), WHITE)


def monitor(c):
    c.fill(rect(13, 20, 35, 34, 1.5), DARK)
    c.fill(rect(15, 22, 33, 32), (0x9C, 0xC4, 0xEC))
    c.fill(rect(20, 34, 28, 39), DARK)


def picture(c):
    c.fill(rect(13, 21, 35, 38, 1), WHITE)
    c.fill(rect(15, 23, 33, 36), (0x9C, 0xC4, 0xEC))
    c.fill(polygon([(15, 36), (21, 28), (26, 33), (29, 30), (33, 36)]), GREEN)
    c.fill(circle(29, 26, 2), (0xF2, 0xC1, 0x2E))


def moon(c):
    c.fill(rect(13, 20, 35, 37, 1.5), (0x12, 0x18, 0x38))
    c.fill(circle(26, 28, 5), (0xF4, 0xE3, 0x9B))
    c.fill(circle(28.5, 26.5, 4.4), (0x12, 0x18, 0x38))
    c.fill(circle(18, 24, 0.9), WHITE)
    c.fill(circle(31, 33, 0.8), WHITE)


def phone(c):
    c.fill(rect(18, 18, 30, 40, 2.5), DARK)
    c.fill(rect(19.5, 21, 28.5, 35), (0x9C, 0xC4, 0xEC))
    c.fill(circle(24, 37.5, 1.2), GREY)


def level_up(c):
    c.fill(polygon([(24, 19), (33, 28), (28, 28), (28, 37), (20, 37), (20, 28), (15, 28)]), darker(FOLDER, 0.55))


ICONS = {
    "TCdDvdFolderOutputWizardPlugin": disc,
    "TWebFolderOutputWizardPlugin": globe,
    "TPdfFolderOutputWizardPlugin": pdf,
    "TPrintFolderOutputWizardPlugin": printer,
    "TPcExeFolderOutputWizardPlugin": monitor,
    "TSinglePicFolderOutputWizardPlugin": picture,
    "TScreenSaverFolderOutputWizardPlugin": moon,
    "TMobileDeviceFolderOutputWizardPlugin": phone,
    "TLevelUpFolderOutputWizardPlugin": level_up,
}

LOGO_WIDTH = 135
LOGO_HEIGHT = 323


def logo():
    """A tall strip: a blue gradient with a film strip of three frames."""
    c = Canvas(LOGO_WIDTH, LOGO_HEIGHT)
    top, bottom = (0x3A, 0x6E, 0xB4), (0x9C, 0xC4, 0xEC)
    for y in range(LOGO_HEIGHT):
        t = y / (LOGO_HEIGHT - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        for x in range(LOGO_WIDTH):
            c.px[y][x] = colour + (255,)
    c.fill(rect(32, 40, 103, 283, 4), (0x22, 0x22, 0x2A))
    for y in range(46, 280, 12):
        c.fill(rect(36, y, 42, y + 6, 1), WHITE)
        c.fill(rect(93, y, 99, y + 6, 1), WHITE)
    frames = [((0xF2, 0xC1, 0x2E), (0xD9, 0x5B, 0x2B)), ((0x9C, 0xC4, 0xEC), GREEN), ((0x8E, 0x44, 0xAD), BLUE)]
    for i, (sky, ground) in enumerate(frames):
        y0 = 52 + i * 76
        c.fill(rect(47, y0, 88, y0 + 64), sky)
        c.fill(polygon([(47, y0 + 64), (60, y0 + 38), (70, y0 + 52), (77, y0 + 44), (88, y0 + 64)]), ground)
        c.fill(circle(78, y0 + 16, 6), WHITE, 200)
    return c


def write_logo(target):
    c = logo()
    data = bytearray(b"P6 %d %d 255\n" % (c.width, c.height))
    for row in c.px:
        for r, g, b, _ in row:
            data += bytes((r, g, b))
    with tempfile.NamedTemporaryFile(suffix=".ppm") as ppm:
        ppm.write(bytes(data))
        ppm.flush()
        subprocess.run(["convert", ppm.name, "-strip", "-quality", "90", target], check=True)


def main():
    for name, symbol in ICONS.items():
        c = folder()
        symbol(c)
        write_png(OUT, name, 48, 48, c.px)
    write_logo(os.path.join(OUT, "MontraMasterLogo.jpg"))


if __name__ == "__main__":
    main()
