#!/usr/bin/env python3
"""Makes the icons of Vitrine's output-wizard entries in vitrine/resources/.

Fourteen 48 x 48 PNG pictures, one per registered entry class, named after
the class: a folder in the colour of each of the four plug-in lines, and for
each entry a symbol of what it makes (a PDF sheet, a program window, a
printer, a stack of single pictures, a globe, a screen) with a corner badge
in the colour of its line.

The output is deterministic: the same script always writes the same bytes.
Run from anywhere: python3 tools/make-vitrine-icons.py
"""

import os

from pngdraw import SIZE, Canvas, circle, darker, lighter, polygon, rect, ring
from pngwrite import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vitrine", "resources")
LINES = {
    "Keepsy": (0xD9, 0x5B, 0x2B),
    "Tessary": (0x2E, 0x8B, 0x57),
    "Streva": (0x2B, 0x6C, 0xC4),
    "Ravelle": (0x8E, 0x44, 0xAD),
}

WHITE = (255, 255, 255)
GREY = (0x9A, 0x9A, 0x9A)
PAPER = (0xF7, 0xF7, 0xF2)


def folder(colour):
    c = Canvas()
    c.fill(rect(4, 10, 22, 18, 2), darker(colour, 0.15))
    c.fill(rect(4, 14, 44, 40, 3), darker(colour, 0.15))
    c.fill(rect(5, 18, 43, 39, 2.5), colour)
    c.fill(rect(5, 18, 43, 21), lighter(colour, 0.35))
    return c


def badge(c, colour):
    c.fill(circle(38, 38, 8.5), WHITE)
    c.fill(circle(38, 38, 7), colour)
    c.fill(rect(34.5, 37, 41.5, 39), WHITE)
    c.fill(rect(37, 34.5, 39, 41.5), WHITE)


def pdf_sheet(colour):
    c = Canvas()
    c.fill(polygon([(9, 3), (31, 3), (39, 11), (39, 45), (9, 45)]), GREY)
    c.fill(polygon([(10, 4), (30.5, 4), (38, 11.5), (38, 44), (10, 44)]), PAPER)
    c.fill(polygon([(30, 4), (38, 12), (30, 12)]), GREY)
    c.fill(rect(13, 16, 33, 25, 1.5), (0xC0, 0x1E, 0x1E))
    for y in (29, 33, 37):
        c.fill(rect(13, y, 33, y + 1.5), GREY)
    badge(c, colour)
    return c


def program_window(colour):
    c = Canvas()
    c.fill(rect(3, 7, 45, 39, 2.5), darker(colour, 0.35))
    c.fill(rect(5, 13, 43, 37), PAPER)
    for x in (37, 41):
        c.fill(circle(x, 10, 1.5), WHITE)
    c.fill(polygon([(8, 34), (17, 22), (24, 30), (29, 25), (38, 34)]), lighter(colour, 0.2))
    c.fill(circle(33, 19, 3), (0xF2, 0xC1, 0x2E))
    badge(c, colour)
    return c


def printer(colour):
    c = Canvas()
    c.fill(rect(13, 4, 35, 18), PAPER)
    c.fill(rect(13, 4, 35, 5), GREY)
    c.fill(rect(4, 16, 44, 34, 3), (0x5A, 0x5A, 0x62))
    c.fill(rect(6, 18, 42, 22), (0x78, 0x78, 0x82))
    c.fill(circle(38, 26, 1.6), (0x4C, 0xD1, 0x37))
    c.fill(rect(12, 28, 36, 44), PAPER)
    for y in (33, 37):
        c.fill(rect(15, y, 30, y + 1.5), GREY)
    badge(c, colour)
    return c


def picture_stack(colour):
    c = Canvas()
    for i, shade in enumerate((0.55, 0.3, 0.0)):
        x0 = 4 + i * 5
        y0 = 4 + i * 5
        c.fill(rect(x0, y0, x0 + 30, y0 + 26, 1.5), GREY)
        c.fill(rect(x0 + 1.5, y0 + 1.5, x0 + 28.5, y0 + 24.5), lighter(colour, 0.45 + shade / 2))
    c.fill(polygon([(16.5, 37.5), (24, 27), (29, 33), (33, 29), (41.5, 37.5)]), darker(colour, 0.2))
    c.fill(circle(21, 21, 2.5), (0xF2, 0xC1, 0x2E))
    badge(c, colour)
    return c


def globe(colour):
    c = Canvas()
    c.fill(circle(22, 22, 18), (0x3A, 0x8F, 0xD6))
    c.fill(polygon([(10, 12), (20, 8), (24, 16), (17, 22), (19, 30), (12, 27), (7, 19)]), (0x4C, 0xA8, 0x4C))
    c.fill(polygon([(27, 20), (36, 16), (39, 26), (32, 35), (27, 29)]), (0x4C, 0xA8, 0x4C))
    c.fill(ring(22, 22, 18, 1.5), darker((0x3A, 0x8F, 0xD6), 0.4))
    badge(c, colour)
    return c


def screen(colour):
    c = Canvas()
    c.fill(rect(3, 5, 45, 35, 2.5), (0x3C, 0x3C, 0x44))
    c.fill(rect(6, 8, 42, 32), (0x12, 0x18, 0x38))
    for x, y, r in ((14, 14, 1.2), (30, 12, 1.0), (22, 24, 1.4), (36, 22, 1.1), (11, 27, 0.9)):
        c.fill(circle(x, y, r), WHITE)
    c.fill(circle(31, 17, 4), (0xF4, 0xE3, 0x9B))
    c.fill(circle(33, 15.5, 3.4), (0x12, 0x18, 0x38))
    c.fill(polygon([(19, 35), (29, 35), (31, 42), (17, 42)]), (0x5A, 0x5A, 0x62))
    c.fill(rect(12, 41, 36, 44, 1.5), (0x5A, 0x5A, 0x62))
    badge(c, colour)
    return c


ICONS = {
    "TKeepsyFolderOutputWizardPlugin": lambda: folder(LINES["Keepsy"]),
    "TTessaryFolderOutputWizardPlugin": lambda: folder(LINES["Tessary"]),
    "TStrevaFolderOutputWizardPlugin": lambda: folder(LINES["Streva"]),
    "TRavelleFolderOutputWizardPlugin": lambda: folder(LINES["Ravelle"]),
    "TPdfKeepsyOutputWizardPlugin": lambda: pdf_sheet(LINES["Keepsy"]),
    "TExeKeepsyOutputWizardPlugin": lambda: program_window(LINES["Keepsy"]),
    "TPrintKeepsyOutputWizardPlugin": lambda: printer(LINES["Keepsy"]),
    "TSinglePicKeepsyOutputWizardPlugin": lambda: picture_stack(LINES["Keepsy"]),
    "TPdfTessaryOutputWizardPlugin": lambda: pdf_sheet(LINES["Tessary"]),
    "TExeTessaryOutputWizardPlugin": lambda: program_window(LINES["Tessary"]),
    "TPrintTessaryOutputWizardPlugin": lambda: printer(LINES["Tessary"]),
    "TSinglePicTessaryOutputWizardPlugin": lambda: picture_stack(LINES["Tessary"]),
    "TWebGalleryOutputWizardPlugin": lambda: globe(LINES["Streva"]),
    "TScreenSaverOutputWizardPlugin": lambda: screen(LINES["Ravelle"]),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in ICONS.items():
        canvas = make()
        write_png(OUT, name, SIZE, SIZE, canvas.px)
    with open(os.path.join(OUT, "vitrine.qrc"), "w") as f:
        f.write("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n")
        f.write("  <!-- Vitrine's module resources: ModuleResourcePrefix \"vitrine\", then type, then name\n")
        f.write("       (tools/make-vitrine-icons.py). -->\n")
        f.write("  <qresource prefix=\"/vitrine/RCDATA\">\n")
        for name in ICONS:
            f.write(f"    <file alias=\"{name.upper()}\">{name}.png</file>\n")
        f.write("  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
