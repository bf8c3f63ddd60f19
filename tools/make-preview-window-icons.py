#!/usr/bin/env python3
"""Makes the pictures of the "Vorschau" view's tool bar and mode panel in browser/resources/.

  PreviewWindowImages.png   the tool bar's image list: twelve 16 x 16 images in
                            one strip, in the order of the view's image indexes
                            (zoom in, zoom out, fit, raster, movement path,
                            camera pan, new mark, delete mark, smooth curve,
                            hard corner, save path, mark functions)
  EditorModeMoving.png      the mode panel's pictures, 25 x 25, light on the
  EditorModePanning.png     panel's grey

The output is deterministic. Run from anywhere: python3 tools/make-preview-window-icons.py
The program's resource file (browser/resources/brisvue.qrc) names them.
"""

import math
import os

from pngdraw import Canvas, circle, darker, lighter, polygon, rect, ring
from pngwrite import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser", "resources")
ICON = 16
PANEL = 25

BLUE = (0x2B, 0x6C, 0xC4)
GREEN = (0x2E, 0x8B, 0x57)
RED = (0xC0, 0x39, 0x2B)
DARK = (0x3A, 0x3A, 0x3A)
GLASS = (0xD6, 0xE8, 0xF7)
WHITE = (255, 255, 255)


def line(x0, y0, x1, y1, width):
    """A stroke of the given width with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1e-9
    half2 = (width / 2) ** 2

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= half2
    return inside


def curve(points, width):
    """A polyline of strokes."""
    parts = [line(*a, *b, width) for a, b in zip(points, points[1:])]
    return lambda x, y: any(p(x, y) for p in parts)


def wave(x0, x1, y, amplitude, width, steps=12):
    points = [(x0 + (x1 - x0) * i / steps, y - amplitude * math.sin(math.pi * 2 * i / steps)) for i in range(steps + 1)]
    return curve(points, width)


def magnifier(sign):
    c = Canvas(ICON, ICON)
    c.fill(line(9.5, 9.5, 14.5, 14.5, 2.6), darker(DARK, 0.1))
    c.fill(circle(6.5, 6.5, 5.2), GLASS)
    c.fill(ring(6.5, 6.5, 5.6, 1.5), DARK)
    c.fill(rect(3.8, 5.8, 9.2, 7.2), BLUE)
    if sign == "+":
        c.fill(rect(5.8, 3.8, 7.2, 9.2), BLUE)
    return c


def fit():
    c = Canvas(ICON, ICON)
    c.fill(rect(1.5, 2.5, 14.5, 13.5, 1), DARK)
    c.fill(rect(2.8, 3.8, 13.2, 12.2), GLASS)
    c.fill(line(5, 6, 11, 10, 1.4), BLUE)
    c.fill(polygon([(4.2, 5.0), (7.6, 5.6), (5.0, 8.0)]), BLUE)
    c.fill(polygon([(11.8, 11.0), (8.4, 10.4), (11.0, 8.0)]), BLUE)
    return c


def raster():
    c = Canvas(ICON, ICON)
    c.fill(rect(1.5, 1.5, 14.5, 14.5), WHITE)
    for v in (1.5, 5.8, 10.2, 14.5):
        c.fill(line(v, 1.5, v, 14.5, 1.1), DARK)
        c.fill(line(1.5, v, 14.5, v, 1.1), DARK)
    c.fill(line(8, 1.5, 8, 14.5, 1.1), RED)
    c.fill(line(1.5, 8, 14.5, 8, 1.1), RED)
    return c


def moving(size, colour, mark):
    c = Canvas(size, size)
    s = size / ICON
    c.fill(curve([(2 * s, 12 * s), (5 * s, 6 * s), (9 * s, 10 * s), (12.5 * s, 4.5 * s)], 1.6 * s), colour)
    c.fill(polygon([(14.5 * s, 1.5 * s), (14.2 * s, 7 * s), (10 * s, 4 * s)]), colour)
    for x, y in ((2 * s, 12 * s), (9 * s, 10 * s)):
        c.fill(circle(x, y, 1.9 * s), mark)
    return c


def panning(size, colour, lens):
    c = Canvas(size, size)
    s = size / ICON
    c.fill(rect(2.5 * s, 5 * s, 11 * s, 12 * s, 1.2 * s), colour)
    c.fill(polygon([(11 * s, 8.5 * s), (14.5 * s, 6 * s), (14.5 * s, 11 * s)]), colour)
    c.fill(circle(6.8 * s, 8.5 * s, 2.1 * s), lens)
    c.fill(line(1.5 * s, 2.5 * s, 13 * s, 2.5 * s, 1.3 * s), colour)
    c.fill(polygon([(15 * s, 2.5 * s), (12 * s, 0.6 * s), (12 * s, 4.4 * s)]), colour)
    return c


def new_mark():
    c = Canvas(ICON, ICON)
    c.fill(circle(6, 10, 4.2), BLUE)
    c.fill(circle(6, 10, 2.2), lighter(BLUE, 0.6))
    c.fill(rect(10.6, 1.5, 12.4, 8.5), GREEN)
    c.fill(rect(8, 4.1, 15, 5.9), GREEN)
    return c


def delete_mark():
    c = Canvas(ICON, ICON)
    c.fill(circle(6, 10, 4.2), BLUE)
    c.fill(circle(6, 10, 2.2), lighter(BLUE, 0.6))
    c.fill(line(9.5, 2, 14.5, 7, 1.8), RED)
    c.fill(line(14.5, 2, 9.5, 7, 1.8), RED)
    return c


def smooth():
    c = Canvas(ICON, ICON)
    c.fill(wave(1.5, 14.5, 8, 4.5, 1.7), BLUE)
    c.fill(circle(4.75, 3.5, 1.8), DARK)
    return c


def hard():
    c = Canvas(ICON, ICON)
    c.fill(curve([(1.5, 13), (6, 3), (10.5, 13), (14.5, 5)], 1.7), BLUE)
    c.fill(circle(6, 3, 1.8), DARK)
    return c


def save():
    c = Canvas(ICON, ICON)
    c.fill(rect(1.5, 1.5, 14.5, 14.5, 1), BLUE)
    c.fill(rect(4, 1.5, 12, 6), WHITE)
    c.fill(rect(9.5, 2.3, 11, 5.2), BLUE)
    c.fill(rect(3.5, 8.5, 12.5, 14.5), lighter(BLUE, 0.8))
    return c


def mark_menu():
    c = Canvas(ICON, ICON)
    for y in (3.5, 7.5, 11.5):
        c.fill(circle(3, y, 1.4), BLUE)
        c.fill(rect(5.5, y - 0.8, 14, y + 0.8), DARK)
    return c


STRIP = [
    lambda: magnifier("+"),
    lambda: magnifier("-"),
    fit,
    raster,
    lambda: moving(ICON, BLUE, DARK),
    lambda: panning(ICON, DARK, GLASS),
    new_mark,
    delete_mark,
    smooth,
    hard,
    save,
    mark_menu,
]


def main():
    images = [make() for make in STRIP]
    rows = [[px for image in images for px in image.px[y]] for y in range(ICON)]
    write_png(OUT, "PreviewWindowImages", ICON * len(images), ICON, rows)
    panel_light = (0xF2, 0xF2, 0xF2)
    write_png(OUT, "EditorModeMoving", PANEL, PANEL, moving(PANEL, panel_light, WHITE).px)
    write_png(OUT, "EditorModePanning", PANEL, PANEL, panning(PANEL, panel_light, (0x80, 0x80, 0x80)).px)


if __name__ == "__main__":
    main()
