"""The screens rendered without a display (tests/tools/render_screen) and how a screen is
compared with one: pixel for pixel, R G B bytes against R G B bytes."""

import os
import subprocess
import tempfile

from common.images import read_ppm


def render(render_screen, width, height, scale, *keys, env=None):
    """(width, height, R G B bytes) of a width x height screen at the scale, after the keys;
    env (the locale, which picks the decimal separator) over this process's environment."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "screen.ppm")
        subprocess.run([render_screen, str(width), str(height), str(scale), path, *keys],
                       check=True, env=None if env is None else {**os.environ, **env})
        return read_ppm(path)


def differing_pixels(a, b):
    """How many pixels differ between two pictures of R G B bytes; the pixels one has beyond
    the other's end all differ."""
    if a == b:
        return 0
    common = min(len(a), len(b))
    beyond = (max(len(a), len(b)) - common) // 3
    return beyond + sum(1 for i in range(0, common, 3) if a[i : i + 3] != b[i : i + 3])


def differing_places(a, b, width):
    """(x, y) of every pixel that differs between two equally sized pictures of R G B bytes,
    `width` pixels a row."""
    if a == b:
        return []
    return [(i // 3 % width, i // 3 // width) for i in range(0, min(len(a), len(b)), 3)
            if a[i : i + 3] != b[i : i + 3]]
