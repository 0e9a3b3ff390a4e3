#!/usr/bin/env python3
"""Draws the program's pictures into the folder given as the only argument.

titulek.bmp and zavrit.bmp are 16-bit 5-5-5 bitmaps whose background is the window colour at
5 bits per channel, so they blend into the window. The four button pictures are small baseline
JPEGs. ImageMagick does the drawing and the JPEG coding; the bitmaps are written here byte by
byte because ImageMagick cannot be told to write exactly this BMP flavour.
"""

import math
import os
import struct
import subprocess
import sys

FONTS = "/usr/share/fonts/truetype/liberation"
SANS = f"{FONTS}/LiberationSans-Regular.ttf"
SANS_BOLD = f"{FONTS}/LiberationSans-Bold.ttf"

BMP_BACKGROUND = "#F6F6EE"  # window colour 0xEFF7F7 at 5 bits per channel
BUTTON_BACKGROUND = "#F7F7EF"
GREY = "#7B7B7B"
DARK_GREY = "#4A4A4A"
RED_ORANGE = "#E0460F"
SUPERSAMPLE = 8  # icons are drawn this much larger and averaged down for smooth edges


def expand5(v):
    return v * 255 // 31


def nearest5(c):
    return min(range(32), key=lambda v: (abs(expand5(v) - c), v))


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def run_convert(args):
    return subprocess.run(["convert", *args], check=True, stdout=subprocess.PIPE).stdout


def read_ppm(data):
    """Parses the binary PPM that `convert ... -depth 8 ppm:-` writes."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    width, height = int(fields[1]), int(fields[2])
    raster = data[pos + 1:]
    assert len(raster) == width * height * 3
    pixels = [tuple(raster[i:i + 3]) for i in range(0, len(raster), 3)]
    return width, height, pixels


def write_bmp555(path, width, height, pixels):
    """Bottom-up BI_BITFIELDS bitmap; pixels are 5-bit (r, g, b), top row first."""
    row_size = (width * 2 + 3) & ~3
    image_size = row_size * height
    offset = 14 + 40 + 12
    out = bytearray(b"BM")
    out += struct.pack("<IHHI", offset + image_size, 0, 0, offset)
    out += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 16, 3, image_size, 0, 0, 0, 0)
    out += struct.pack("<III", 0x7C00, 0x03E0, 0x001F)
    for y in reversed(range(height)):
        row = bytearray()
        for r, g, b in pixels[y * width:(y + 1) * width]:
            row += struct.pack("<H", (r << 10) | (g << 5) | b)
        out += row + bytes(row_size - len(row))
    with open(path, "wb") as f:
        f.write(out)


def make_title(path, k=1):
    """`k`: the pixels per pixel of the 1x picture (the 2x and 3x versions for larger scales)."""
    width, height = 292 * k, 25 * k
    ppm = run_convert([
        "-size", f"{width}x{height}", f"xc:{BMP_BACKGROUND}",
        "-font", SANS_BOLD, "-pointsize", f"{24 * k}", "-kerning", f"{k}", "-fill", DARK_GREY,
        "-annotate", f"+{3 * k}+{21 * k}", "Tarvelio", "-depth", "8", "ppm:-"])
    w, h, pixels = read_ppm(ppm)
    assert (w, h) == (width, height)
    write_bmp555(path, w, h, [tuple(nearest5(c) for c in p) for p in pixels])


# The close icon: a frame, an anti-aliased "X", one character per pixel, top row first.
CLOSE_ICON_ROWS = [
    "FFFFFFFFFF",
    "FBBBBBBBBF",
    "FBX4BB3XBF",
    "FB2X34X2BF",
    "FBB2XX2BBF",
    "FBB5XX2BBF",
    "FB6713X2BF",
    "FB71BB3XBF",
    "FBBBBBBBBF",
    "FFFFFFFFFF",
]
CLOSE_ICON_COLOURS = {
    "F": "#737373", "B": "#F6F6EE", "X": "#7B7B7B",
    "1": "#CDCDC5", "2": "#D5D5CD", "3": "#D5D5D5", "4": "#DEDED5",
    "5": "#DEDEDE", "6": "#E6E6DE", "7": "#83837B",
}


def close_icon_palette():
    palette = {}
    for key, colour in CLOSE_ICON_COLOURS.items():
        rgb8 = hex_rgb(colour)
        rgb5 = tuple(nearest5(c) for c in rgb8)
        assert tuple(expand5(c) for c in rgb5) == rgb8, f"{colour} is not a 5-bit colour"
        palette[key] = rgb5
    return palette


def make_close_icon(path):
    palette = close_icon_palette()
    assert len(CLOSE_ICON_ROWS) == 10 and all(len(row) == 10 for row in CLOSE_ICON_ROWS)
    write_bmp555(path, 10, 10, [palette[c] for row in CLOSE_ICON_ROWS for c in row])


def make_large_close_icon(path, k):
    """The close icon with k pixels for each of the 1x one: the frame a k-pixel ring, the "X"
    two anti-aliased strokes over the same cells (columns and rows 2 to 7)."""
    s = SUPERSAMPLE
    size = 10 * k * s
    unit = k * s
    frame, back, cross = (CLOSE_ICON_COLOURS[c] for c in "FBX")
    lo, hi = 2.25 * unit - 0.5, 7.75 * unit - 0.5
    ppm = run_convert([
        "-size", f"{size}x{size}", f"xc:{frame}",
        "-fill", back, "-draw", f"rectangle {unit},{unit} {size - unit - 1},{size - unit - 1}",
        "-stroke", cross, "-strokewidth", f"{1.15 * unit}",
        "-draw", f"line {lo},{lo} {hi},{hi}", "-draw", f"line {hi},{lo} {lo},{hi}",
        "-filter", "box", "-resize", f"{10 * k}x{10 * k}!", "-depth", "8", "ppm:-"])
    w, h, pixels = read_ppm(ppm)
    assert (w, h) == (10 * k, 10 * k)
    write_bmp555(path, w, h, [tuple(nearest5(c) for c in p) for p in pixels])


# Badge geometry in pixels, relative to the badge's centre.
RING_OUTER, RING_STROKE = 10.7, 1.3
SPEAKER = [(-5.5, -2.5), (-3.5, -2.5), (-0.5, -5.5), (-0.5, 5.5), (-3.5, 2.5), (-5.5, 2.5)]
# Sound waves as (x of the arc's middle, radius, degrees either side); flat arcs stay crisp.
WAVES = [(2.0, 5.0, 35), (5.0, 8.0, 40)]
WAVE_STROKE = 1.0
CROSS_STROKE, CROSS_GAP = 1.4, 0.5
LONE_SPEAKER_SHIFT = 1  # without waves the speaker moves towards the middle


def speaker_icon(colour, waves, crossed, drop, k=1):
    """Draw commands for the 25-pixel-wide loudspeaker badge, in supersampled pixels of a
    picture with k pixels for each 1x one.

    `drop` moves the whole badge down, which is how the hovered pictures look pressed.
    """
    s = SUPERSAMPLE * k
    # ImageMagick puts pixel centres on whole coordinates; move edges onto pixel boundaries.
    cx, cy = 12.5 * s - 0.5, (13.5 + drop) * s - 0.5
    radius = (RING_OUTER - RING_STROKE / 2) * s

    def pt(x, y):  # badge coordinates, in pixels from the badge's centre
        return f"{cx + x * s:.1f},{cy + y * s:.1f}"

    cmds = ["-fill", "none", "-stroke", colour, "-strokewidth", f"{RING_STROKE * s}",
            "-draw", f"circle {cx},{cy} {cx + radius},{cy}"]
    shift = 0 if waves else LONE_SPEAKER_SHIFT
    body = " ".join(pt(x + shift, y) for x, y in SPEAKER)
    cmds += ["-stroke", "none", "-fill", colour, "-draw", f"polygon {body}"]
    if waves:
        cmds += ["-fill", "none", "-stroke", colour, "-strokewidth", f"{WAVE_STROKE * s}"]
        for middle, r, half_angle in WAVES:
            a = math.radians(half_angle)
            x, y = middle - r + r * math.cos(a), r * math.sin(a)
            cmds += ["-draw", f"path 'M {pt(x, -y)} A {r * s},{r * s} 0 0,1 {pt(x, y)}'"]
    if crossed:
        # A gap in the background colour on both sides keeps the bar apart from the speaker.
        d = (radius / s) * math.sqrt(0.5)
        gap = CROSS_STROKE + 2 * CROSS_GAP
        for paint, width in ((BUTTON_BACKGROUND, gap), (colour, CROSS_STROKE)):
            cmds += ["-fill", "none", "-stroke", paint, "-strokewidth", f"{width * s}",
                     "-draw", f"line {pt(-d, -d)} {pt(d, d)}"]
    return cmds


def make_button(path, width, height, colour, caption, drop, k=1):
    """`caption` is the colour of the word beside the badge, or None for the stop button; `k`
    the pixels per pixel of the 1x picture (the hovered drop scales with it)."""
    s = SUPERSAMPLE * k
    badge = run_convert([
        "-size", f"{25 * s}x{height * s}", f"xc:{BUTTON_BACKGROUND}",
        *speaker_icon(colour, waves=caption is not None, crossed=caption is None, drop=drop, k=k),
        "-filter", "box", "-resize", f"{25 * k}x{height * k}!", "png:-"])
    args = ["-size", f"{width * k}x{height * k}", f"xc:{BUTTON_BACKGROUND}",
            "png:-", "-geometry", "+0+0", "-composite"]
    if caption is not None:
        args += ["-font", SANS, "-pointsize", f"{15 * k}", "-fill", caption,
                 "-annotate", f"+{27 * k}+{(18 + drop) * k}", "Komentář"]
    # TrueColor keeps the all-grey stop button from being written as a one-component JPEG.
    args += ["-strip", "-colorspace", "sRGB", "-type", "TrueColor",
             "-quality", "92", "-sampling-factor", "2x2", "-interlace", "none", f"jpeg:{path}"]
    subprocess.run(["convert", *args], input=badge, check=True)
    mark_jfif_102(path)


def mark_jfif_102(path):
    """libjpeg writes JFIF 1.01; the pictures are declared as 1.02, whose only addition is
    the optional extension segment that these files do not use."""
    with open(path, "r+b") as f:
        head = f.read(20)
        assert head[:4] == b"\xff\xd8\xff\xe0" and head[6:11] == b"JFIF\0", path
        f.seek(11)
        f.write(bytes([1, 2]))


def larger(name, k):
    stem, ext = os.path.splitext(name)
    return f"{stem}@{k}x{ext}"


def main():
    out = sys.argv[1]
    make_title(os.path.join(out, "titulek.bmp"))
    make_close_icon(os.path.join(out, "zavrit.bmp"))
    # Versions with 2 and 3 times the pixels, for larger scales: the same drawing, more detail.
    for k in (2, 3):
        make_title(os.path.join(out, larger("titulek.bmp", k)), k)
        make_large_close_icon(os.path.join(out, larger("zavrit.bmp", k)), k)
    # A hovered picture is its idle drawing moved one pixel down on a canvas one row shorter,
    # so the button looks pressed; the rows it loses are background.
    for name, width, height, colour, caption, drop in [
            ("kom.jpg", 94, 27, GREY, DARK_GREY, 0),
            ("komcer.jpg", 94, 26, RED_ORANGE, RED_ORANGE, 1),
            ("komnop.jpg", 25, 27, GREY, None, 0),
            ("komcernop.jpg", 25, 26, RED_ORANGE, None, 1)]:
        for k in (1, 2, 3):
            target = os.path.join(out, name if k == 1 else larger(name, k))
            make_button(target, width, height, colour, caption, drop, k)


if __name__ == "__main__":
    main()
