"""Drawing of small antialiased icons for the picture-making scripts of tools/.

A Canvas of SIZE x SIZE RGBA pixels, filled shape by shape: each shape is a
predicate inside(x, y) on the continuous plane, sampled SUB x SUB times per
pixel, and blended over what is there. Pure Python and deterministic.
"""

SIZE = 48
SUB = 4  # samples per pixel and axis

class Canvas:
    def __init__(self, width=SIZE, height=SIZE):
        self.width = width
        self.height = height
        self.px = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def fill(self, inside, colour, alpha=255):
        """Blends colour over every pixel by the share of its samples for which inside(x, y) holds."""
        for py in range(self.height):
            for px in range(self.width):
                hits = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        if inside(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB):
                            hits += 1
                if hits:
                    self.blend(px, py, colour, alpha * hits / (SUB * SUB))

    def blend(self, x, y, colour, alpha):
        r, g, b, a = self.px[y][x]
        sa = alpha / 255.0
        da = a / 255.0
        oa = sa + da * (1 - sa)
        if oa <= 0:
            return
        mix = [(c * sa + d * da * (1 - sa)) / oa for c, d in zip(colour, (r, g, b))]
        self.px[y][x] = tuple(round(v) for v in mix) + (round(oa * 255),)


def rect(x0, y0, x1, y1, radius=0.0):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius + 1e-9
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width):
    return lambda x, y: (r - width) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def lighter(colour, t):
    return tuple(round(c + (255 - c) * t) for c in colour)


def darker(colour, t):
    return tuple(round(c * (1 - t)) for c in colour)
