#!/usr/bin/env python3
"""Writes res/pathwick.ico: the application icon, one 32 x 32 image in 16 colours.

A yellow folder with a blue cascading-menu arrow on it. Run again after
editing the picture below; the .ico is kept in the repository."""
import struct, sys

# The standard 16-colour palette (BGRx).
PAL = [(0,0,0),(128,0,0),(0,128,0),(128,128,0),(0,0,128),(128,0,128),(0,128,128),(192,192,192),
       (128,128,128),(255,0,0),(0,255,0),(255,255,0),(0,0,255),(255,0,255),(0,255,255),(255,255,255)]
T, K, Y, O, B, W, G = None, 0, 11, 3, 12, 15, 8  # transparent, black, yellow, olive, blue, white, grey

img = [[T]*32 for _ in range(32)]
def rect(x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = c
# folder tab and body, outlined
rect(2, 6, 12, 9, K); rect(3, 7, 11, 9, Y)
rect(2, 9, 29, 27, K); rect(3, 10, 28, 26, Y)
rect(3, 10, 28, 11, O)
# three menu lines
for i, y in enumerate((14, 18, 22)):
    rect(7, y, 18, y + 1, W if i != 1 else B)
# the cascading arrow
for d in range(5):
    rect(21 + d, 17 - (4 - d), 21 + d, 19 + (4 - d) - 1 + 1, B)

def row_bytes(y):
    out = bytearray()
    for x in range(0, 32, 2):
        a = img[y][x] or 0
        b = img[y][x + 1] or 0
        out.append((a << 4) | b)
    return bytes(out)

xor = b"".join(row_bytes(y) for y in reversed(range(32)))
mask = bytearray()
for y in reversed(range(32)):
    bits = 0
    for x in range(32):
        if img[y][x] is None:
            bits |= 1 << (31 - x)
    mask += struct.pack(">I", bits)
header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
palette = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in PAL)
data = header + palette + xor + bytes(mask)
ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(data), 22) + data
open(sys.argv[1] if len(sys.argv) > 1 else "res/pathwick.ico", "wb").write(ico)
