#!/usr/bin/env python3
"""Draws the application icon into the folder given as the only argument.

The icon is the component layer's default application icon: a small window with a blue
title bar holding three rods of growing length. It is drawn on a 16-unit grid; at each size
every edge is moved to a whole pixel before rsvg-convert (librsvg2-bin) paints it, so the
16 px picture stays sharp instead of being a blurred copy of the large one, and the larger
sizes gain rounded corners and a little shading. Outside the window everything is
transparent.

Writes icon/<id>.svg (the scalable drawing, identical to the 256 px one), icon/<size>.png for
the launcher, and application_icon.argb for the executable: for each size, largest first, a
little-endian uint32 width and height followed by width * height uint32 pixels 0xAARRGGBB,
top row first, not premultiplied. That is the layout X11's _NET_WM_ICON wants.
"""

import os
import struct
import subprocess
import sys
import tempfile

APP_ID = "cz.lumiraks.Tarvelio"
SIZES = (256, 128, 64, 48, 32, 24, 22, 16)

FRAME = "#303030"
TITLE_TOP = "#2A64B8"
TITLE = "#1C4E9A"
WINDOW = "#F7F7EF"
CLOSE_BOX = "#FFFFFF"
# Cast iron, copper and brass: the shortest rod expands least.
RODS = (("#646464", "#4A4A4A", 9), ("#E07B24", "#A8561A", 11), ("#E0A800", "#A67C00", 13))


def snap(units, k):
    return int(units * k + 0.5)


def rect(x0, y0, x1, y1, fill, rx=0):
    corner = f' rx="{rx}"' if rx else ""
    return f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}"{corner} fill="{fill}"/>'


def draw(size):
    k = size / 16
    detailed = size >= 32
    frame = max(1, snap(0.375, k))
    left, top, right, bottom = snap(1, k), snap(1, k), snap(15, k), snap(15, k)
    title_bottom = snap(4, k)
    parts = []
    defs = []
    if detailed:
        defs.append(
            '<linearGradient id="title" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{TITLE_TOP}"/><stop offset="1" stop-color="{TITLE}"/>'
            "</linearGradient>"
        )
    radius = snap(0.75, k) if detailed else 0
    parts.append(rect(left, top, right, bottom, FRAME, radius))
    inner_radius = max(0, radius - frame)
    parts.append(rect(left + frame, top + frame, right - frame, bottom - frame, WINDOW, inner_radius))
    title_fill = "url(#title)" if detailed else TITLE
    # The title bar's top corners follow the frame; its bottom edge is straight.
    parts.append(rect(left + frame, top + frame, right - frame, title_bottom, title_fill, inner_radius))
    if inner_radius:
        parts.append(rect(left + frame, title_bottom - inner_radius, right - frame, title_bottom, TITLE))
    if size >= 24:
        parts.append(rect(snap(12, k), snap(2, k), snap(13.25, k), snap(3.25, k), CLOSE_BOX))
    for row, (fill, edge, end) in enumerate(RODS):
        y0, y1 = snap(5 + 3 * row, k), snap(7 + 3 * row, k)
        x0, x1 = snap(3, k), snap(end, k)
        if detailed:
            # A darker rim keeps the pale rods apart from the window colour.
            rim = max(1, snap(0.125, k))
            end_radius = (y1 - y0) // 4
            parts.append(rect(x0, y0, x1, y1, edge, end_radius))
            parts.append(rect(x0 + rim, y0 + rim, x1 - rim, y1 - rim, fill, max(0, end_radius - rim)))
        else:
            parts.append(rect(x0, y0, x1, y1, fill))
    defs_text = f"<defs>{''.join(defs)}</defs>" if defs else ""
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
        f'viewBox="0 0 {size} {size}">{defs_text}{"".join(parts)}</svg>\n'
    )


def rgba_pixels(png, size):
    raw = subprocess.run(
        ["convert", png, "-depth", "8", "RGBA:-"], check=True, capture_output=True
    ).stdout
    assert len(raw) == size * size * 4, (png, len(raw))
    return raw


def main():
    out = sys.argv[1]
    icon_dir = os.path.join(out, "icon")
    os.makedirs(icon_dir, exist_ok=True)
    blob = bytearray()
    with tempfile.TemporaryDirectory() as work:
        for size in SIZES:
            svg = os.path.join(work, f"{size}.svg")
            with open(svg, "w", encoding="utf-8") as f:
                f.write(draw(size))
            png = os.path.join(icon_dir, f"{size}.png")
            subprocess.run(
                ["rsvg-convert", "-w", str(size), "-h", str(size), svg, "-o", png], check=True
            )
            raw = rgba_pixels(png, size)
            blob += struct.pack("<II", size, size)
            for i in range(0, len(raw), 4):
                r, g, b, a = raw[i:i + 4]
                blob += struct.pack("<I", (a << 24) | (r << 16) | (g << 8) | b)
    with open(os.path.join(icon_dir, f"{APP_ID}.svg"), "w", encoding="utf-8") as f:
        f.write(draw(256))
    with open(os.path.join(out, "application_icon.argb"), "wb") as f:
        f.write(blob)


if __name__ == "__main__":
    main()
