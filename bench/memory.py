#!/usr/bin/python3
"""What the program keeps in memory at large screens.

The page: the WebAssembly memory (its byte length; a module never gives memory back, so this is
the most it ever took) once the first frame is on the canvas, in headless chromium at each
viewport and device pixel ratio below, each a fresh load; and after a resize from the first size
of a pair to the second, and after more resizes back and forth. Beside each, what the two
buffers the size needs take: the main window's pixels, 4 bytes a pixel, and the band the
screen is composed in.

The desktop: the program's maximum resident set size (/usr/bin/time -v) on a private Xvfb
server of the given size, from start until it has shown its window for a second.

usage: memory.py [--site SITE_DIR] [--program TARVELIO] [--runs N] [--screen WxH]
Prints the medians over the runs."""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.dont_write_bytecode = True

SIZES = ((800, 600, 1), (1024, 768, 2), (1920, 1080, 2), (2560, 1440, 2))
RESIZES = (((1920, 1080, 2), (2560, 1440, 2)),)
ROUND_TRIPS = 3


def page_memory(site, runs):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from test_web import MiB, PAGE_MEMORY, drawn_at, page_at, pixel_bytes, serve

    def drawn(size):
        if not drawn_at(driver, *size):
            raise RuntimeError(f"no frame at {size}")

    def memory():
        return driver.execute_script(PAGE_MEMORY) / MiB

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--force-device-scale-factor=1",
                "--window-size=800,600"):
        options.add_argument(arg)
    server = serve(site)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    results = {}

    def load(size):
        driver.get("about:blank")
        page_at(driver, *size)
        driver.get(url)
        drawn(size)
        return memory()

    try:
        for _ in range(runs):
            for size in SIZES:
                results.setdefault(("at", size), []).append(load(size))
            for first, second in RESIZES:
                load(first)
                page_at(driver, *second)
                drawn(second)
                results.setdefault(("resized", first, second), []).append(memory())
                for _ in range(ROUND_TRIPS):
                    for size in (first, second):
                        page_at(driver, *size)
                        drawn(size)
                results.setdefault(("round trips", first, second), []).append(memory())
    finally:
        driver.quit()
        server.shutdown()

    name = lambda s: f"{s[0]} x {s[1]} @{s[2]}"
    print(f"the page's WebAssembly memory, MiB, median of {runs}:")
    for size in SIZES:
        print(f"  at {name(size)}: {statistics.median(results[('at', size)]):.1f}"
              f"  (window and band {pixel_bytes(*size) / MiB:.1f})")
    for first, second in RESIZES:
        resized = statistics.median(results[("resized", first, second)])
        trips = statistics.median(results[("round trips", first, second)])
        print(f"  {name(first)} -> {name(second)}: {resized:.1f}"
              f"  (window and band {pixel_bytes(*second) / MiB:.1f});"
              f" after {ROUND_TRIPS} more round trips {trips:.1f}")


def desktop_memory(program, runs, screen):
    with tempfile.TemporaryDirectory() as work:
        started = subprocess.run(["bash", os.path.join(ROOT, "scripts", "xvfb.sh"), work,
                                  f"{screen}x24"], check=True, capture_output=True, text=True)
        display, xvfb = started.stdout.split()
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        peaks = []
        try:
            for _ in range(runs):
                timed = subprocess.Popen(["/usr/bin/time", "-v", program], env=env,
                                         stderr=subprocess.PIPE, text=True)
                subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                "Tarvelio"], env=env, check=True, timeout=20,
                               stdout=subprocess.DEVNULL)
                time.sleep(1)
                # SIGTERM ends the program at once with status 0; time reports on its child.
                with open(f"/proc/{timed.pid}/task/{timed.pid}/children") as children:
                    for child in children.read().split():
                        os.kill(int(child), signal.SIGTERM)
                report = timed.communicate(timeout=20)[1]
                peaks.append(int(re.search(r"Maximum resident set size \(kbytes\): (\d+)",
                                           report).group(1)))
        finally:
            os.kill(int(xvfb), signal.SIGTERM)
    print(f"the desktop program's peak resident memory on a {screen} screen, median of {runs}:"
          f" {statistics.median(peaks) / 1024:.1f} MiB")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", help="the built site (build-web/site)")
    parser.add_argument("--program", help="the desktop program (build/tarvelio)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--screen", default="1920x1080")
    args = parser.parse_args()
    if args.site:
        page_memory(args.site, args.runs)
    if args.program:
        desktop_memory(args.program, args.runs, args.screen)
    return 0


if __name__ == "__main__":
    sys.exit(main())
