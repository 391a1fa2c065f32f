#!/usr/bin/python3
"""Stores a 24-bit BMP of at most 256 colours as an RLE8 BMP with the same pixels.

    skin/bmp_rle8.py design.bmp stored.bmp

The launcher keeps its built-in button pictures this way: the design pictures
in src/launcher/res/ are raw 24-bit bitmaps (296 KB for the eight), their RLE8
copies in src/launcher/res/rle8/ are what Mian.rc puts in the program (about
17 KB), and the program's BMP reader turns them back into the same 24-bit
pixels. draw_skin.py calls this after drawing; it needs nothing but Python.
"""

import struct
import sys


def read_bmp24(data):
    """Width, height and the bottom-up rows of a 24-bit BI_RGB BMP, each row
    a list of (blue, green, red) bytes objects."""
    if data[:2] != b"BM":
        raise ValueError("not a BMP")
    offset, = struct.unpack_from("<I", data, 10)
    size, w, h, planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if size < 40 or planes != 1 or bits != 24 or compression != 0 or w <= 0 or h <= 0:
        raise ValueError("not a bottom-up 24-bit uncompressed BMP")
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(h):
        row = data[offset + y * stride:offset + y * stride + w * 3]
        rows.append([row[3 * x:3 * x + 3] for x in range(w)])
    return w, h, rows


def rle8_row(indices):
    """One row as RLE8 codes ending in an end-of-line code: runs of three or
    more as encoded runs, what lies between as absolute runs (single or
    paired pixels as runs of one, since absolute mode needs three)."""
    out = bytearray()
    literal = []

    def flush():
        while literal:
            chunk = literal[:255]
            del literal[:255]
            if len(chunk) >= 3:
                out.extend([0, len(chunk)])
                out.extend(chunk)
                if len(chunk) % 2:
                    out.append(0)  # absolute runs end on a 16-bit boundary
            else:
                for v in chunk:
                    out.extend([1, v])

    i = 0
    while i < len(indices):
        j = i
        while j < len(indices) and indices[j] == indices[i] and j - i < 255:
            j += 1
        if j - i >= 3:
            flush()
            out.extend([j - i, indices[i]])
        else:
            literal.extend(indices[i:j])
        i = j
    flush()
    out.extend([0, 0])
    return bytes(out)


def rle8_from_bmp24(data):
    """The RLE8 file for the bytes of a 24-bit BMP. The palette holds the
    picture's colours in ascending byte order, so the output depends on the
    pixels alone."""
    w, h, rows = read_bmp24(data)
    colours = sorted({px for row in rows for px in row})
    if len(colours) > 256:
        raise ValueError("%d colours do not fit an 8-bit palette" % len(colours))
    index = {c: i for i, c in enumerate(colours)}
    pixels = b"".join(rle8_row([index[px] for px in row]) for row in rows) + b"\0\1"
    palette = b"".join(c + b"\0" for c in colours)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 1, len(pixels), 3780, 3780, len(colours), 0)
    return header + info + palette + pixels


def convert(design_path, stored_path):
    with open(design_path, "rb") as f:
        data = rle8_from_bmp24(f.read())
    with open(stored_path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    convert(sys.argv[1], sys.argv[2])
