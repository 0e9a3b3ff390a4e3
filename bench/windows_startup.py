#!/usr/bin/env python3
"""Start-up under Wine: launch to the first frame on the screen, the program against the bare
SDL2 program (bench/bare_sdl_windows.cpp) that opens the same window.

Usage: windows_startup.py PROGRAM.exe BARE.exe [ROUNDS]   (default 7 rounds)

Both run in one wine prefix on one private Xvfb at 1024 x 768, interleaved so that drift on a
shared machine hits both alike. The wineserver and Wine's services keep running between starts,
as Windows' own do; only the program's process is ended after each. The first frame is the moment the middle of the screen, where
both draw the main window, stops being black; it is read from Xvfb's framebuffer file every
20 ms, the same way for both.
"""

import os
import statistics
import sys
import tempfile
import time

TESTS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests")
sys.path.insert(0, os.path.join(TESTS, "windows"))
sys.path.insert(0, TESTS)  # common, which the sessions use

from wine_session import WineSession, missing_tools  # noqa: E402
from xsession import wait_until  # noqa: E402


def to_first_frame(session, exe):
    began = session.launch(exe)
    shown = wait_until(60000, lambda: session.grab().colour(512, 384) != "000000", 0.02)
    seconds = time.monotonic() - began
    session.kill_program()
    # The screen goes back to black once Wine has taken the window down.
    wait_until(10000, lambda: session.grab().colour(512, 384) == "000000", 0.02)
    if not shown:
        raise RuntimeError(f"{exe} showed nothing within 60 s:\n{session.program_output()}")
    return seconds * 1000


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    if missing_tools():
        print(f"missing {', '.join(missing_tools())}", file=sys.stderr)
        return 77
    program, bare = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    rounds = int(argv[3]) if len(argv) == 4 else 7
    ours, floor = [], []
    with tempfile.TemporaryDirectory(prefix="tarvelio-startup-") as work:
        with WineSession(work, 1024, 768) as session:
            session.keep_wineserver()
            to_first_frame(session, bare)  # the prefix's first start costs more than any later
            for _ in range(rounds):
                floor.append(to_first_frame(session, bare))
                ours.append(to_first_frame(session, program))
    mo, mf = statistics.median(ours), statistics.median(floor)
    print(f"launch to first frame under wine64, median of {rounds}: "
          f"{os.path.basename(program)} {mo:.0f} ms, {os.path.basename(bare)} {mf:.0f} ms, "
          f"ratio {mo / mf:.2f}")
    print("  samples ours: " + " ".join(f"{v:.0f}" for v in ours))
    print("  samples bare: " + " ".join(f"{v:.0f}" for v in floor))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
