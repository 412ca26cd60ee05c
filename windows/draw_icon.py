#!/usr/bin/env python3
"""Draws the program's icon and writes it as a Windows .ico file.

The icon is a record seen from above: a dark disc with a light rim, a few grooves and a coral label
holding a white play sign. The rim keeps the disc's outline on a dark taskbar. It is drawn from
shapes at each size, with edges smoothed over one pixel, so that every size is sharp; below 32
pixels the grooves are left out and label and play sign are drawn larger, so that they still
read at 16. Sizes up to 48 pixels are stored as 32-bit bitmaps, 256 as PNG, as Windows
expects. The output depends only on this file: run twice, it writes the same bytes.

Usage: draw_icon.py OUTPUT.ico
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)

DISC = (0x1d, 0x1d, 0x24)
RIM = (0xd4, 0xd4, 0xdc)
GROOVE = (0x3a, 0x3a, 0x46)
LABEL = (0xff, 0x5a, 0x36)
PLAY = (0xff, 0xff, 0xff)


def coverage(distance, pixel):
    """How much of a pixel lies inside a shape, from the signed distance of its centre to the
    shape's edge (negative inside), smoothed over one pixel."""
    return min(1.0, max(0.0, 0.5 - distance / pixel))


def play_distance(x, y, scale):
    """Signed distance (roughly) to a play triangle pointing right, centred on the label."""
    # The triangle's corners at scale 1: (-0.075, -0.095), (-0.075, 0.095), (0.105, 0).
    x, y = x / scale, y / scale
    left = -0.075 - x
    slope = math.hypot(0.18, 0.095)
    upper = (0.095 * (x - 0.105) + 0.18 * y) / slope
    lower = (0.095 * (x - 0.105) - 0.18 * y) / slope
    return max(left, upper, lower) * scale


def blend(under, over, alpha):
    return tuple(u + (o - u) * alpha for u, o in zip(under, over))


def draw(size):
    """Returns the icon at `size` pixels as rows of (r, g, b, a) bytes, top row first."""
    pixel = 1.0 / size
    small = size < 32
    label, play = (0.28, 1.45) if small else (0.2, 1.0)
    # The rim: a light ring at least a pixel wide, inside a thin dark edge that keeps the outline
    # on a light background too.
    edge, rim = max(0.01, 0.5 * pixel), max(0.025, pixel)
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            x = (i + 0.5) * pixel - 0.5
            y = (j + 0.5) * pixel - 0.5
            r = math.hypot(x, y)
            colour = blend(DISC, RIM, coverage(abs(r - (0.48 - edge - rim / 2)) - rim / 2, pixel))
            if not small:
                for groove in (0.29, 0.35, 0.41):
                    colour = blend(colour, GROOVE, coverage(abs(r - groove) - 0.006, pixel))
            colour = blend(colour, LABEL, coverage(r - label, pixel))
            colour = blend(colour, PLAY, coverage(play_distance(x, y, play), pixel))
            alpha = coverage(r - 0.48, pixel)
            row.append(tuple(round(c) for c in colour) + (round(alpha * 255),))
        rows.append(row)
    return rows


def png(rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def bitmap(rows):
    """A 32-bit BGRA device-independent bitmap with its AND mask, bottom row first."""
    size = len(rows)
    mask_stride = (size + 31) // 32 * 4
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask = b""
    for row in reversed(rows):
        bits = 0
        for i, p in enumerate(row):
            if p[3] == 0:
                bits |= 1 << (mask_stride * 8 - 1 - i)
        mask += bits.to_bytes(mask_stride, "big")
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + mask


def ico(sizes):
    images = [png(draw(s)) if s >= 256 else bitmap(draw(s)) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    with open(sys.argv[1], "wb") as f:
        f.write(ico(SIZES))


if __name__ == "__main__":
    main()
