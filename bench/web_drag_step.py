#!/usr/bin/python3
"""One step of a drag of the slider's thumb in the page, with the module that has WebAssembly
SIMD and with the one without it (what older tablets and the single file run there), in
headless chromium at 800 x 600.

usage: web_drag_step.py SITE_DIR RENDER_SCREEN [--steps N] [--runs N]
A step is what a pointer move over the thumb costs the page: the program's turn that takes the
move, moves the slider, draws the rods and the readouts and puts the changed pixels on the
canvas. The turns are called directly, one after another, so the browser's own frame pacing is
not measured; a run's step is its time over its steps (the page's clock is coarsened to 0.1 ms,
too coarse for one step), after 100 steps untimed that warm it and show that the drag draws.
Prints the medians over the runs, and their ratio."""
import argparse
import os
import shutil
import statistics
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests"))
from common import layout  # noqa: E402
from web_first_frame import serve  # noqa: E402

FORCE_NO_SIMD = "WebAssembly.validate = () => false;"

# A press on the thumb, then moves one pixel apart across the channel and back, each taken by
# a turn of its own. PagePointerEvent and PagePointerKind's numbers (vcl/platform/web/web_protocol.h).
DRAG = """
const [x0, y, steps] = arguments;
const MOVE = 0, PRESS = 1, RELEASE = 2, MOUSE = 0;
const canvas = document.getElementById('canvas');
const drawn = () => Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width,
  canvas.height).data.filter((_, i) => i % 997 === 0)).join();
const before = drawn();
const move = (i) => {
  Module._tarvelio_pointer(MOVE, x0 + (i % 400 < 200 ? i % 200 : 200 - i % 200), y, 0, MOUSE,
                           0, 0, 0);
  Module._tarvelio_turn();
};
Module._tarvelio_pointer(PRESS, x0, y, 0, MOUSE, 0, 0, 0);
Module._tarvelio_turn();
for (let i = 1; i <= 100; ++i) move(i);  // warm, and shown to draw
const moved = drawn() !== before;
const began = performance.now();
for (let i = 101; i <= 100 + steps; ++i) move(i);
const took = performance.now() - began;
Module._tarvelio_pointer(RELEASE, x0, y, 0, MOUSE, 0, 0, 0);
Module._tarvelio_turn();
return [took / steps, moved];
"""


def median_step(driver, url, ui, steps, no_simd):
    if no_simd:
        script = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                        {"source": FORCE_NO_SIMD})["identifier"]
    try:
        driver.get(url)
        driver.set_script_timeout(120)
        driver.execute_async_script(
            "const done = arguments[0];"
            "(function wait() { if (window.Module && Module.calledRun) setTimeout(done, 500);"
            " else setTimeout(wait, 50); })();")
        module = driver.execute_script("return Module.tarvelioModule;")
        if module != ("nosimd" if no_simd else "index"):
            raise SystemExit(f"web_drag_step: the page ran {module}")
        step, moved = driver.execute_script(DRAG, ui.thumb_x(ui.start_celsius), ui.thumb_y, steps)
        if not moved:
            raise SystemExit("web_drag_step: the drag moved nothing on the canvas")
        return step
    finally:
        if no_simd:
            driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("render_screen")
    parser.add_argument("--steps", type=int, default=400)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    ui = layout.load(args.render_screen)
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--force-device-scale-factor=1",
                "--window-size=800,600"):
        options.add_argument(arg)
    server = serve(args.site)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    try:
        # The page itself 800 x 600 (the window's size counts the browser's own bars), so the
        # window is drawn at 1:1 where the layout says.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 800, "height": 600, "deviceScaleFactor": 1, "mobile": False})
        results = {}
        for _ in range(args.runs):  # alternated, so that a busy moment falls on both
            for name, no_simd in (("with SIMD", False), ("without SIMD", True)):
                results.setdefault(name, []).append(median_step(driver, url, ui, args.steps, no_simd))
    finally:
        driver.quit()
        server.shutdown()
    print(f"a drag step, medians of {args.runs} runs, each the mean of {args.steps} steps")
    for name, runs in results.items():
        print(f"  {name}: {statistics.median(runs):.3f} ms (runs {', '.join(f'{r:.3f}' for r in runs)})")
    ratio = statistics.median(results["without SIMD"]) / statistics.median(results["with SIMD"])
    print(f"  without SIMD / with SIMD: {ratio:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
