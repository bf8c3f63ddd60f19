"""Writes 32-bit Windows bitmap files for the picture-making scripts of tools/.

Bottom-up BI_RGB rows whose fourth bytes are alpha, as the program's bitmap
resources hold them: the same pixels always give the same bytes.
"""

import os
import struct


def write_bmp32(folder, name, width, height, pixels):
    """Writes folder/name.bmp; pixels: rows of (r, g, b, a) tuples, top first."""
    body = bytearray()
    for row in reversed(pixels):
        for r, g, b, a in row:
            body += bytes((b, g, r, a))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, len(body), 3780, 3780, 0, 0)
    offset = 14 + len(info)
    head = struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
    with open(os.path.join(folder, name + ".bmp"), "wb") as f:
        f.write(head + info + body)
