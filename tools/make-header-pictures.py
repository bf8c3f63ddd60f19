#!/usr/bin/env python3
"""Makes the main window's header pictures in browser/resources/.

BGRepeat (PNG): the tile repeated over the whole header, a soft blue
  gradient from top to bottom, 73 px high like the header.
BGLeft (PNG): the picture at the header's left: a few overlapping discs in
  the blue of the tile, turning into the white band at its right edge.
InfoIcon (PNG): the round information sign at the header's right, which
  also turns while the program works.
UpdateIcon (BMP, 32 bits with alpha): the small arrow shown when updates are
  available.

The output is deterministic: the same script always writes the same bytes.
Run from anywhere: python3 tools/make-header-pictures.py
"""

import math
import os

from bmpwrite import write_bmp32
from pngwrite import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser", "resources")

HEADER_HEIGHT = 73


def clamp01(v):
    return max(0.0, min(1.0, v))


def mix(c1, c2, t):
    return tuple(round(a + (b - a) * t) for a, b in zip(c1, c2))


TOP = (0x3A, 0x6E, 0xB4)
BOTTOM = (0x9C, 0xC4, 0xEC)


def background_colour(y):
    # A gentle curve keeps the top darker where the menu lies on the band.
    t = (y + 0.5) / HEADER_HEIGHT
    return mix(TOP, BOTTOM, t * t * (3 - 2 * t))


def bg_repeat():
    width = 16
    rows = []
    for y in range(HEADER_HEIGHT):
        base = background_colour(y)
        row = []
        for x in range(width):
            # faint vertical ribs, repeating seamlessly every 16 columns
            rib = 0.015 * math.cos(2 * math.pi * (x + 0.5) / width)
            row.append(tuple(min(255, max(0, round(c * (1 + rib)))) for c in base) + (255,))
        rows.append(row)
    return width, rows


def bg_left():
    width = 220
    discs = [(40.0, 36.0, 30.0, (0xFF, 0xFF, 0xFF), 0.35), (78.0, 30.0, 22.0, (0xE8, 0xF2, 0xFF), 0.30),
             (110.0, 44.0, 16.0, (0xFF, 0xFF, 0xFF), 0.25), (62.0, 58.0, 12.0, (0xC8, 0xDC, 0xF8), 0.30)]
    rows = []
    for y in range(HEADER_HEIGHT):
        row = []
        for x in range(width):
            px, py = x + 0.5, y + 0.5
            colour = background_colour(y)
            alpha = 0.0
            for cx, cy, r, c, a in discs:
                cover = clamp01(r - math.hypot(px - cx, py - cy) + 0.5) * a
                colour = mix(colour, c, cover)
                alpha = alpha + cover * (1 - alpha)
            # towards its right edge the picture turns into the white band
            # (alpha 170) that the header lays next to it
            alpha = clamp01(alpha * 2.2)
            band = clamp01((px - (width - 70)) / 70.0) * (170 / 255.0)
            colour = mix(colour, (0xFF, 0xFF, 0xFF), band / max(band + alpha * (1 - band), 1e-9) if band > 0 else 0)
            alpha = band + alpha * (1 - band)
            row.append(colour + (round(255 * alpha),))
        rows.append(row)
    return width, rows


def info_icon():
    size = 40
    c = size / 2.0
    outer = c - 1.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            px, py = x + 0.5 - c, y + 0.5 - c
            r = math.hypot(px, py)
            disc = clamp01(outer - r + 0.5)
            ring = clamp01(outer - r + 0.5) * clamp01(r - (outer - 2.5) + 0.5)
            # the letter i: a dot and a stem
            dot = clamp01(3.2 - math.hypot(px, py + 8.5) + 0.5)
            stem = clamp01(2.6 - abs(px) + 0.5) * clamp01(12.5 - abs(py - 3.5) + 0.5) if py > -4.5 else 0.0
            letter = max(dot, stem)
            body = mix((0x1E, 0x5A, 0xA8), (0x4A, 0x8C, 0xD8), clamp01((py + c) / size))
            colour = mix(body, (0xFF, 0xFF, 0xFF), max(letter, ring * 0.8))
            # transparent pixels keep the edge colour, so linear resampling
            # never pulls in black
            row.append(colour + (round(255 * disc),))
        rows.append(row)
    return size, rows


def update_icon():
    size = 20
    c = size / 2.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            px, py = x + 0.5 - c, y + 0.5 - c
            r = math.hypot(px, py)
            disc = clamp01(c - 0.5 - r + 0.5)
            # a downward arrow: stem and head
            stem = clamp01(1.8 - abs(px) + 0.5) * clamp01(4.5 - abs(py + 1.5) + 0.5)
            head = clamp01(py - 0.5 + 0.5) * clamp01(6.0 - py - abs(px) + 0.5) if py > -0.5 else 0.0
            arrow = max(stem, head)
            colour = mix((0x2E, 0x9A, 0x3C), (0xFF, 0xFF, 0xFF), arrow)
            row.append(colour + (round(255 * disc),))
        rows.append(row)
    return size, rows


def main():
    w, rows = bg_repeat()
    write_png(OUT, "HeaderBGRepeat", w, HEADER_HEIGHT, rows)
    w, rows = bg_left()
    write_png(OUT, "HeaderBGLeft", w, HEADER_HEIGHT, rows)
    s, rows = info_icon()
    write_png(OUT, "HeaderInfoIcon", s, s, rows)
    s, rows = update_icon()
    write_bmp32(OUT, "HeaderUpdateIcon", s, s, rows)


if __name__ == "__main__":
    main()
