#!/usr/bin/env python3
"""Makes the pictures of the player windows' navigation bar in browser/resources/.

  PlayerButtons.png        the bar's image list: nine 16 x 16 pictures side by
                           side (previous, pause, play, next, storyboard,
                           sound, music, quit, info); the windows grey them
                           for the disabled image list.
  PlayerLogo.png           the browser player's logo.
  GermanPlayerLogo.png     the standard player's logo for German, Austrian
  IntlPlayerLogo.png       and Hungarian users, and for everybody else.

The output is deterministic: the same script always writes the same bytes.
After running it, the files are listed in browser/resources/brisvue.qrc by
hand (aliases PLAYERBUTTONS, PLAYERLOGOPNG, GERMANPLAYERLOGOPNG, INTLPLAYERLOGOPNG).
Run from anywhere: python3 tools/make-player-pictures.py
"""

import os

from pngdraw import Canvas, circle, darker, lighter, polygon, rect, ring
from pngwrite import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser", "resources")

INK = (0x2B, 0x3A, 0x55)
ACCENT = (0x2B, 0x6C, 0xC4)
RED = (0xC0, 0x2E, 0x2E)
WHITE = (255, 255, 255)
B = 16  # one button picture


def shifted(shape, dx):
    return lambda x, y: shape(x - dx, y)


def button_strip():
    c = Canvas(B * 9, B)

    def put(index, shape, colour):
        c.fill(shifted(shape, index * B), colour)

    # 0 previous: bar and two triangles pointing left
    put(0, rect(2, 3, 4, 13), INK)
    put(0, polygon([(9, 3), (9, 13), (4, 8)]), INK)
    put(0, polygon([(14, 3), (14, 13), (9, 8)]), INK)
    # 1 pause
    put(1, rect(4, 3, 7, 13, 0.5), INK)
    put(1, rect(9, 3, 12, 13, 0.5), INK)
    # 2 play
    put(2, polygon([(4, 2), (4, 14), (13, 8)]), ACCENT)
    # 3 next: mirror of previous
    put(3, polygon([(2, 3), (2, 13), (7, 8)]), INK)
    put(3, polygon([(7, 3), (7, 13), (12, 8)]), INK)
    put(3, rect(12, 3, 14, 13), INK)
    # 4 storyboard: three by two frames
    for row in range(2):
        for col in range(3):
            x = 1.5 + col * 4.5
            y = 3.5 + row * 5
            put(4, rect(x, y, x + 3.8, y + 4, 0.5), INK)
    # 5 sound: speaker and two waves
    put(5, polygon([(2, 6), (5, 6), (9, 2), (9, 14), (5, 10), (2, 10)]), INK)
    put(5, lambda x, y: x > 10 and ring(9, 8, 3.6, 1.3)(x, y), INK)
    put(5, lambda x, y: x > 11 and ring(9, 8, 6.4, 1.3)(x, y), INK)
    # 6 music: a beamed pair of notes
    put(6, circle(5, 12, 2.4), INK)
    put(6, circle(12, 11, 2.4), INK)
    put(6, rect(6.3, 3, 7.5, 12), INK)
    put(6, rect(13.3, 2, 14.5, 11), INK)
    put(6, polygon([(6.3, 3), (14.5, 2), (14.5, 4.5), (6.3, 5.5)]), INK)
    # 7 quit: a cross
    put(7, polygon([(3, 4.5), (4.5, 3), (13, 11.5), (11.5, 13)]), RED)
    put(7, polygon([(11.5, 3), (13, 4.5), (4.5, 13), (3, 11.5)]), RED)
    # 8 info: an i in a circle
    put(8, circle(8, 8, 7), ACCENT)
    put(8, circle(8, 4.8, 1.3), WHITE)
    put(8, rect(7, 7, 9, 12.5), WHITE)
    return c


def logo(colour, band):
    """A 96 x 22 mark: three overlapping picture frames and a band of colour."""
    c = Canvas(96, 22)
    c.fill(rect(1, 3, 23, 19, 2), darker(colour, 0.3))
    c.fill(rect(6, 1, 28, 17, 2), colour)
    c.fill(rect(8, 3, 26, 15, 1), lighter(colour, 0.55))
    c.fill(polygon([(8, 15), (14, 8), (19, 13), (22, 10), (26, 15)]), darker(colour, 0.15))
    c.fill(circle(21.5, 6.5, 1.8), WHITE)
    for i, shade in enumerate(band):
        x = 34 + i * 20
        c.fill(rect(x, 8, x + 18, 14, 3), shade)
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    strip = button_strip()
    write_png(OUT, "PlayerButtons", strip.width, strip.height, strip.px)
    pictures = {
        "PlayerLogo": logo(ACCENT, [ACCENT, lighter(ACCENT, 0.3), lighter(ACCENT, 0.6)]),
        "GermanPlayerLogo": logo((0x3A, 0x3A, 0x3A), [(0x20, 0x20, 0x20), RED, (0xE8, 0xB9, 0x1E)]),
        "IntlPlayerLogo": logo((0x2E, 0x8B, 0x57), [(0x2E, 0x8B, 0x57), ACCENT, (0x8E, 0x44, 0xAD)]),
    }
    for name, canvas in pictures.items():
        write_png(OUT, name, canvas.width, canvas.height, canvas.px)


if __name__ == "__main__":
    main()
