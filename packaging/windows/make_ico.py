#!/usr/bin/env python3
"""Writes the Windows icon (.ico) from the icon set the executable embeds on Linux.

Usage: make_ico.py application_icon.argb tarvelio.ico

The input is assets/application_icon.argb, drawn by assets/make_icon.py: for each size a
little-endian uint32 width and height, then width * height uint32 pixels 0xAARRGGBB, top row
first, not premultiplied. So Windows shows the same pixels as the Linux windows and launcher.

Sizes below 256 are stored as 32-bit DIBs (what every Windows version reads, with alpha since
XP); the 256 px one as PNG, as Windows' own icons do, which keeps the file small.
"""

import struct
import sys
import zlib


def read_argb(data):
    images = []
    pos = 0
    while pos < len(data):
        if pos + 8 > len(data):
            raise ValueError("truncated size header at byte %d" % pos)
        width, height = struct.unpack_from("<II", data, pos)
        pos += 8
        if not (1 <= width <= 256 and 1 <= height <= 256):
            raise ValueError("icon of %d x %d: Windows icons are 1 to 256 px" % (width, height))
        end = pos + 4 * width * height
        if end > len(data):
            raise ValueError("truncated %d x %d image" % (width, height))
        images.append((width, height, data[pos:end]))
        pos = end
    if not images:
        raise ValueError("no images")
    return images


def bgra_rows(width, height, pixels):
    """The rows top first, each pixel as the bytes B, G, R, A (0xAARRGGBB little-endian)."""
    stride = 4 * width
    return [pixels[y * stride:(y + 1) * stride] for y in range(height)]


def dib(width, height, pixels):
    rows = bgra_rows(width, height, pixels)
    # The height counts the colour image and the AND mask below it. The mask is still read
    # where alpha is not (monochrome cursors, some old shells): mark the clear pixels there.
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(reversed(rows))
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x in range(width):
            if row[4 * x + 3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + colour + bytes(mask)


def png(width, height, pixels):
    raw = bytearray()
    for row in bgra_rows(width, height, pixels):
        raw.append(0)  # no filter
        for x in range(width):
            b, g, r, a = row[4 * x:4 * x + 4]
            raw += bytes((r, g, b, a))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def make_ico(images):
    # Smallest first, as the resource compiler and Explorer expect to find them.
    images = sorted(images, key=lambda image: image[0])
    bodies = [png(*image) if image[0] == 256 else dib(*image) for image in images]
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for (width, height, _), body in zip(images, bodies):
        # A byte holds the size; 0 stands for 256.
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    return directory + b"".join(bodies)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_ico.py application_icon.argb output.ico")
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        ico = make_ico(read_argb(data))
    except ValueError as e:
        sys.exit("make_ico.py: %s: %s" % (sys.argv[1], e))
    with open(sys.argv[2], "wb") as f:
        f.write(ico)


if __name__ == "__main__":
    main()
