#!/usr/bin/env python3
"""Makes the catalog's skin pictures as PNG files in browser/resources/.

Frame pieces (9 px thick) with their masks, the drop-shadow pieces and the
overlay of switched-off objects. The
output is deterministic: the same script always writes the same bytes.
Run from anywhere: python3 tools/make-catalog-pictures.py
"""

import math
import os

from pngwrite import write_png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser", "resources")

THICK = 9  # frame strip thickness
EDGE_LEN = 4  # length of the stretched edge pieces
SHADOW = 5  # shadow falloff width
SHADOW_LEN = 4  # length of the stretched shadow edges
SHADOW_ALPHA = 0x60


def clamp01(v):
    return max(0.0, min(1.0, v))


# --- frame pieces ---
# d: distance of a pixel centre from the group's outside boundary inside the
# 9-px strip (0 at the boundary). The mask is opaque from d = 1.5 on, so the
# inner side of every piece meets the filled cell area without a seam; the
# piece draws a dark rim line and a fading light line inside it.


def mask_alpha(d):
    return round(255 * clamp01(d - 0.5))


def piece_pixel(d):
    rim = max(0.0, 1.0 - abs(d - 1.5))
    if rim > 0:
        return (0, 0, 0, round(0x70 * rim))
    glow = clamp01(1.0 - (d - 2.0) / 3.0) if d >= 2.0 else 0.0
    return (255, 255, 255, round(0x48 * glow))


def frame_picture(width, height, distance, mask):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            d = distance(x + 0.5, y + 0.5)
            if mask:
                row.append((255, 255, 255, mask_alpha(d)))
            else:
                row.append(piece_pixel(d))
        rows.append(row)
    return rows


def convex(cx, cy):
    # A rounded outer corner: the centre of the rounding is the strip's inner
    # corner (cx, cy).
    return lambda x, y: THICK - math.hypot(x - cx, y - cy)


def concave(cx, cy):
    # An inner corner around an outside diagonal cell touching at (cx, cy).
    return lambda x, y: math.hypot(x - cx, y - cy)


T = THICK
FRAME_PIECES = [
    ("CatalogTopLeft_Inner", T, T, convex(T, T)),
    ("CatalogTopRight_Inner", T, T, convex(0, T)),
    ("CatalogTop_Inner", EDGE_LEN, T, lambda x, y: y),
    ("CatalogBottomLeft_Inner", T, T, convex(T, 0)),
    ("CatalogBottomRight_Inner", T, T, convex(0, 0)),
    ("CatalogBottom_Inner", EDGE_LEN, T, lambda x, y: T - y),
    ("CatalogLeft_Inner", T, EDGE_LEN, lambda x, y: x),
    ("CatalogRight_Inner", T, EDGE_LEN, lambda x, y: T - x),
    ("CatalogTopLeft_Outer", T, T, concave(0, 0)),
    ("CatalogTopRight_Outer", T, T, concave(T, 0)),
    ("CatalogBottomLeft_Outer", T, T, concave(0, T)),
    ("CatalogBottomRight_Outer", T, T, concave(T, T)),
]

# --- shadow pieces ---
# Grey-black alpha falling off with the distance from the shadowed rectangle;
# every piece lies outside the rectangle.


def shadow_pixel(dist):
    a = clamp01(1.0 - dist / SHADOW) ** 2
    return (0, 0, 0, round(SHADOW_ALPHA * a))


def shadow_picture(width, height, distance):
    return [[shadow_pixel(distance(x + 0.5, y + 0.5)) for x in range(width)] for y in range(height)]


S = SHADOW
SHADOW_PIECES = [
    # corners: distance from the rectangle's corner point
    ("CatalogShadow_TopLeft", S, S, lambda x, y: math.hypot(S - x, S - y)),
    ("CatalogShadow_LeftTop", S, S, lambda x, y: S - x),
    ("CatalogShadow_Top", SHADOW_LEN, S, lambda x, y: S - y),
    ("CatalogShadow_Left", S, SHADOW_LEN, lambda x, y: S - x),
    ("CatalogShadow_TopRight", S, S, lambda x, y: math.hypot(x, S - y)),
    ("CatalogShadow_RightTop", S, S, lambda x, y: x),
    ("CatalogShadow_Right", S, SHADOW_LEN, lambda x, y: x),
    ("CatalogShadow_RightBottom", S, S, lambda x, y: x),
    ("CatalogShadow_BottomRight", S, S, lambda x, y: math.hypot(x, y)),
    ("CatalogShadow_Bottom", SHADOW_LEN, S, lambda x, y: y),
    ("CatalogShadow_LeftBottom", S, S, lambda x, y: S - x),
    ("CatalogShadow_BottomLeft", S, S, lambda x, y: math.hypot(S - x, y)),
]


# --- the disabled overlay ---
# A "no entry" sign: a red ring with a bar from top-left to bottom-right,
# antialiased, drawn over a cell's buttons for an object that is switched
# off.
DISABLED = 16


def disabled_picture():
    c = DISABLED / 2.0
    outer = c - 0.5
    inner = outer - 2.5
    rows = []
    for y in range(DISABLED):
        row = []
        for x in range(DISABLED):
            px, py = x + 0.5 - c, y + 0.5 - c
            r = math.hypot(px, py)
            ring = clamp01(outer - r + 0.5) * clamp01(r - inner + 0.5)
            bar = clamp01(1.75 - abs(px - py) / math.sqrt(2.0)) * clamp01(outer - r + 0.5)
            cover = max(ring, bar)
            # a white halo keeps the sign readable on dark thumbnails
            halo = clamp01(outer + 1.0 - r) * 0.6
            if cover > 0:
                row.append((0xD0, 0x10, 0x10, round(255 * cover + 255 * halo * (1 - cover))))
            else:
                row.append((255, 255, 255, round(255 * halo * 0.5)))
        rows.append(row)
    return rows


def main():
    write_png(OUT, "CatalogDisabled", DISABLED, DISABLED, disabled_picture())
    for name, w, h, dist in FRAME_PIECES:
        write_png(OUT, name, w, h, frame_picture(w, h, dist, mask=False))
        write_png(OUT, name + "Mask", w, h, frame_picture(w, h, dist, mask=True))
    for name, w, h, dist in SHADOW_PIECES:
        write_png(OUT, name, w, h, shadow_picture(w, h, dist))


if __name__ == "__main__":
    main()
