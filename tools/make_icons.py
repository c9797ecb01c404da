#!/usr/bin/env python3
"""Makes the page's app icons from the viewer's own screen.

Runs the native viewer headless on all of California with its county lines
and faults, takes the square around the state and scales it, each screen
pixel a block, to the icon sizes the web app manifest names.

    tools/make_icons.py BUILD_DIR [OUT_DIR]   (default OUT_DIR: web/icons)
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

KEYS = "ACCF"
SQUARE = (40, 40, 440)  # left, top, side: the state without the command bar
SIZES = (192, 512)


def read_indexed_png(path):
    data = open(path, "rb").read()
    pos, idat, palette, width, height = 8, [], b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if (depth, colour) != (8, 3):
                sys.exit(f"{path}: not an 8-bit indexed PNG")
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + length
    raw = zlib.decompress(b"".join(idat))
    rows = []
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        if line[0] != 0:
            sys.exit(f"{path}: a filtered row")
        rows.append(line[1:])
    return rows, [palette[i:i + 3] for i in range(0, len(palette), 3)]


def write_rgb_png(path, pixels, size):
    def chunk(kind, body):
        crc = zlib.crc32(kind + body) & 0xFFFFFFFF
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)

    raw = b"".join(b"\0" + b"".join(row) for row in pixels)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = sys.argv[1]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[2] if len(sys.argv) == 3 else os.path.join(root, "web", "icons")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "screen.png")
        subprocess.run([os.path.join(build, "quavis"), "--headless", "--home", os.path.join(root, "data"),
                        "--keys", KEYS, "--png", png], check=True)
        rows, palette = read_indexed_png(png)
    left, top, side = SQUARE
    for size in SIZES:
        pixels = [[palette[rows[top + y * side // size][left + x * side // size]] for x in range(size)]
                  for y in range(size)]
        write_rgb_png(os.path.join(out, f"icon-{size}.png"), pixels, size)
        print(f"{out}/icon-{size}.png")


if __name__ == "__main__":
    main()
