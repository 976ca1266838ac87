#!/usr/bin/env python3
"""Writes the FontFuzzer's seed: the smallest TrueType font FreeType renders,
with an 'A' (a square) and a 'g' (a triangle), so the corpus holds no large
font file.   python3 make_font_seed.py OUT.ttf"""
import struct
import sys


def table_checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def simple_glyph(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    out = struct.pack(">hhhhh", 1, min(xs), min(ys), max(xs), max(ys))
    out += struct.pack(">HH", len(points) - 1, 0)  # one contour, no instructions
    out += bytes([1] * len(points))  # every point on the curve, 16-bit deltas
    last = 0
    for x in xs:
        out += struct.pack(">h", x - last)
        last = x
    last = 0
    for y in ys:
        out += struct.pack(">h", y - last)
        last = y
    return out + b"\0" * (-len(out) % 2)


def font():
    glyphs = [b"", simple_glyph([(100, 0), (100, 700), (600, 700), (600, 0)]),
              simple_glyph([(100, -200), (350, 500), (600, -200)])]
    glyf = b"".join(glyphs)
    offsets = [0]
    for g in glyphs:
        offsets.append(offsets[-1] + len(g))
    loca = struct.pack(">%dH" % len(offsets), *[o // 2 for o in offsets])
    head = struct.pack(">IIIIHHQQhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000,
                       0, 0, 0, -200, 700, 700, 0, 8, 2, 0, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 700, 0, 0, 600, 1, 0, 0,
                       0, 0, 0, 0, 0, len(glyphs))
    hmtx = b"".join(struct.pack(">Hh", 700, 100) for _ in glyphs)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(glyphs), 4, 1, 0, 0, 2, 0, 0, 0, 0,
                       0, 0, 0, 0)
    # cmap format 4: 'A' -> 1, 'g' -> 2, and the closing segment.
    ends, starts, deltas = [0x41, 0x67, 0xFFFF], [0x41, 0x67, 0xFFFF], [1 - 0x41, 2 - 0x67, 1]
    segs = len(ends)
    sub = struct.pack(">HHHHHHH", 4, 16 + segs * 8, 0, segs * 2, 4, 1, segs * 2 - 4)
    sub += struct.pack(">%dH" % segs, *ends) + b"\0\0" + struct.pack(">%dH" % segs, *starts)
    sub += struct.pack(">%dh" % segs, *deltas) + struct.pack(">%dH" % segs, *([0] * segs))
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0)
    tables = {b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
              b"loca": loca, b"maxp": maxp, b"post": post}
    count = len(tables)
    out = struct.pack(">IHHHH", 0x00010000, count, 64, 2, count * 16 - 64)
    offset = 12 + 16 * count
    body = b""
    for tag in sorted(tables):
        data = tables[tag]
        out += struct.pack(">4sIII", tag, table_checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_font_seed.py OUT.ttf")
    with open(sys.argv[1], "wb") as f:
        f.write(font())
