#!/usr/bin/env python3
"""Runs two builds of the program on the real X server, one after the other, at each desktop
scale and in the same states, and counts the screen pixels that differ between them: a change
of how the program draws that should not change what it draws shows 0 everywhere.

    tests/tools/compare_screens.py OLD_EXECUTABLE NEW_EXECUTABLE [--scales 1,1.5] [--keep DIR]
                                   [--render-screen RENDER_SCREEN]

Each run has a private Xvfb (2600 x 1900, room for the window at 3x) with openbox, the scale
merged into the server's resources as Xft.dpi before the start, the pointer and keys driven by
xdotool. The states, in this order in one run: at start; the pointer over the commentary
button (it turns red); the focus cue (Tab: the slider's dotted frame, the slider unmoved); the
cue and the pointer over the button; after End (the slider at its maximum); End and the pointer
over the button. Each shot is the whole screen once it has changed and then stopped changing,
compared pixel for pixel; --keep writes them as PNG files. A state that shows nothing new
against the one before is reported as an error: it would compare nothing. Where the button is
comes from the layout RENDER_SCREEN prints (by default the new build's tests/render_screen).

Needs Xvfb, openbox, xdotool and xrdb. Exit status 0 when every count is 0.
"""

import argparse
import math
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [TESTS, os.path.join(TESTS, "e2e")]  # common, and the X session
import xsession  # noqa: E402
from common import layout  # noqa: E402
from common.screens import differing_pixels  # noqa: E402

SCREEN = (2600, 1900)
SCALES = (1.0, 1.25, 1.5, 1.8, 2.0, 3.0)
WINDOW_COLOUR = "F7F7EF"
AWAY = (1, 1)  # on the black backdrop at every scale
# (name, xdotool arguments with "button"/"away" standing for the pointer's targets); every state
# must change the screen.
STATES = (
    ("start", None),
    ("hover", ["mousemove", "button"]),
    ("focus", ["mousemove", "away", "key", "Tab"]),
    ("focus_hover", ["mousemove", "button"]),
    ("end", ["mousemove", "away", "key", "End"]),
    ("end_hover", ["mousemove", "button"]),
)


class Failure(Exception):
    pass


def settle(session, changed_from=None, timeout_ms=15000):
    """The screen once it differs from the shot `changed_from` (when given) and two grabs a
    tenth of a second apart agree."""
    last = None

    def steady():
        nonlocal last
        current = session.grab()
        done = last is not None and current.data == last.data and (
            changed_from is None or current.data != changed_from.data)
        last = current
        return done

    if not xsession.wait_until(timeout_ms, steady, 0.1):
        raise Failure("the screen did not change and settle" if changed_from else
                      "the screen did not settle")
    return last


def run(exe, scale, work, button, keep, label):
    """Shots of every state, as {state: R G B bytes of the whole screen}; each also written to
    the folder `keep` as a PNG file when given."""
    session = xsession.Session(work, *SCREEN, desktop="openbox")
    try:
        session.start()
        dpi = f"{96 * scale:g}"
        subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True, env=session.env,
                       check=True)
        session.xdotool("mousemove", *map(str, AWAY))
        session.start_program(exe, {"SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy",
                                    "LC_ALL": "cs_CZ.UTF-8"})
        if not xsession.wait_until(10000, lambda: session.program_windows(), 0.05):
            raise Failure(f"{exe}: no window within 10 s\n{session.program_output()}")
        size = (math.floor(800 * scale + 0.5), math.floor(600 * scale + 0.5))
        box = None

        def shown():
            nonlocal box
            box = session.grab().box(WINDOW_COLOUR)
            return box is not None and box[2:] == size

        if not xsession.wait_until(15000, shown, 0.1):
            raise Failure(f"{exe} at {scale:g}x: no {size} main window on the screen (seen {box})")
        screen = settle(session)
        def on_window(x, y):
            return [str(box[0] + math.floor(x * scale + 0.5)), str(box[1] + math.floor(y * scale + 0.5))]

        targets = {
            "button": on_window(*button),
            "away": list(map(str, AWAY)),
        }
        shots = {}
        for state, actions in STATES:
            if actions is not None:
                args = []
                for a in actions:
                    args += targets.get(a, [a])
                session.xdotool(*args)
                try:
                    screen = settle(session, changed_from=screen)
                except Failure as e:
                    raise Failure(f"{label} at {scale:g}x, {state}: {e}") from None
            if keep:
                screen.save_png(os.path.join(keep, f"{scale:g}x-{state}-{label}.png"))
            shots[state] = screen.region(0, 0, screen.width, screen.height)
        return shots
    finally:
        session.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--scales", default=",".join(f"{s:g}" for s in SCALES))
    parser.add_argument("--keep", help="folder to keep the shots in")
    parser.add_argument("--render-screen", help="the renderer whose layout places the button")
    args = parser.parse_args()
    missing = xsession.missing_tools("openbox", ("xrdb",))
    if missing:
        print(f"missing tools: {' '.join(missing)}", file=sys.stderr)
        return 2
    renderer = args.render_screen or os.path.join(os.path.dirname(os.path.abspath(args.new)),
                                                  "tests", "render_screen")
    try:
        button = layout.load(renderer).play_point
    except layout.LayoutError as e:
        print(f"error: no layout to find the button in: {e}", file=sys.stderr)
        return 2
    scales = [float(s) for s in args.scales.split(",")]
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        table = {}
        try:
            for scale in scales:
                shots = {}
                for label, exe in (("old", args.old), ("new", args.new)):
                    work = tempfile.mkdtemp(dir=tmp)
                    shots[label] = run(os.path.abspath(exe), scale, work, button, args.keep,
                                       label)
                table[scale] = {state: differing_pixels(shots["old"][state], shots["new"][state])
                                for state, _ in STATES}
                print(f"{scale:g}x: " + ", ".join(f"{k} {v}" for k, v in table[scale].items()),
                      flush=True)
        except (Failure, xsession.SetupError) as e:
            print(f"error: {e}", file=sys.stderr)
            return 2
    names = [state for state, _ in STATES]
    print("\n| scale | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    for scale, counts in table.items():
        print(f"| {scale:g}x | " + " | ".join(str(counts[n]) for n in names) + " |")
    return 0 if all(v == 0 for counts in table.values() for v in counts.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
