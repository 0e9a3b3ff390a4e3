#!/usr/bin/python3
"""Start to first frame and peak memory on a Wayland desktop beside X11, at the same screen.

Wayland: a headless sway with one output of the given size at scale 2; the program as a native
client, beside a bare SDL2 program that shows its frame through SDL's window surface, which on
Wayland SDL 2.26 gives only through GL (an SDL_Renderer with a streaming texture). X11: a
private Xvfb of the same size with Xft.dpi 192 (the same scale); the program beside the bare
SDL2 program without GL. Each line is tarvelio_startup_bench's own: medians of fresh processes,
each interleaved with its bare program. The sessions come from the end-to-end suite's modules.

usage: wayland_startup.py BUILD_DIR [--rounds N] [--screen WxH]"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests"))
sys.dont_write_bytecode = True

from wayland_session import SwaySession  # noqa: E402
from xsession import Session  # noqa: E402

SCALE = 2


def bench(build, rounds, env, *extra):
    done = subprocess.run([os.path.join(build, "bench", "tarvelio_startup_bench"), str(rounds),
                           *extra], env={**env, "SDL_AUDIODRIVER": "dummy"},
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"tarvelio_startup_bench failed:\n{done.stdout}{done.stderr}")
    return done.stdout.rstrip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--screen", default="2560x1600")
    args = parser.parse_args()
    width, height = map(int, args.screen.split("x"))
    with tempfile.TemporaryDirectory(prefix="tarvelio-bench.") as work:
        sway = SwaySession(work, width, height, SCALE,
                           os.path.join(args.build, "tests", "wayland_pointer"))
        try:
            sway.start()
            print(f"Wayland (headless sway, {width} x {height}, scale {SCALE}):")
            print(bench(args.build, args.rounds, sway.client_env, "--gl-floor"))
        finally:
            sway.close()
    with tempfile.TemporaryDirectory(prefix="tarvelio-bench.") as work:
        xvfb = Session(work, width, height, "none")
        try:
            xvfb.start()
            subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {96 * SCALE}\n", text=True,
                           env=xvfb.env, check=True)
            print(f"X11 (Xvfb, {width} x {height}, Xft.dpi {96 * SCALE}):")
            print(bench(args.build, args.rounds, xvfb.env))
        finally:
            xvfb.close()


if __name__ == "__main__":
    main()
