#!/usr/bin/python3
"""What the browser tests share (test_web.py, test_access.py, test_page.py, test_engines.py):
the page's size and the desktop's frames to compare it with, the site served on this machine,
Debian's headless chromium through chromedriver at that size with a tap on the page's sound,
the pointer's clicks and moves, the canvas's pixels read back (whole, or row by row for large
frames), the teacher's guide as each language has it, the run's verdicts, and the command line
every test takes (run()). webkit.py and bidi.py give the other engines the few methods these
helpers use."""
import argparse
import base64
import http.server
import os
import shutil
import sys
import threading
import time
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))  # common
from common.checks import Checks  # noqa: E402
from common.images import write_ppm  # noqa: E402
from common.screens import differing_pixels, differing_places, render  # noqa: E402

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    print(f"{os.path.basename(sys.argv[0])}: python3-selenium is not installed", file=sys.stderr)
    sys.exit(77)



WIDTH, HEIGHT = 800, 600
# The page the checks run in: the window at scale 1 and, at its right, the strip the page keeps
# for its own controls where the black around the window has no room for them (a column 64 px
# wide with 8 px around it: web/shell.html, web/page_controls.js).
PAGE_WIDTH, PAGE_HEIGHT = WIDTH + 80, HEIGHT
checks = Checks()  # one run's verdicts, whichever of the browser tests runs
check = checks.check


# The part of the canvas the program places its window in, [left, top, width, height] in canvas
# pixels (AREA_IMAGE: its pixels, or those of the first frame): all of it but the strip the
# page keeps for its own controls with the captions as they are now (Module.tarvelioReserve, as
# web_surface.js reads it). It is the desktop's screen of that size.
AREA = """
const c = document.getElementById('canvas');
const on = document.getElementById('captions').getAttribute('aria-pressed') === 'true';
const kept = (Module.tarvelioReserve || [])[on ? 1 : 0] || {top: 0, right: 0};
const top = Math.ceil(kept.top * devicePixelRatio), right = Math.ceil(kept.right * devicePixelRatio);
const area = [0, top, c.width - right, c.height - top];
"""
AREA_IMAGE = AREA + """
const areaImage = (first) => {
  const [x, y, w, h] = area;
  if (!first) return c.getContext('2d').getImageData(x, y, w, h);
  const f = window.firstFrame;
  if (!f) return null;
  const out = new ImageData(w, h);
  for (let r = 0; r < h; ++r) {
    out.data.set(f.data.subarray(((y + r) * f.width + x) * 4, ((y + r) * f.width + x + w) * 4), r * w * 4);
  }
  return out;
};
"""


def canvas_rgb(driver):
    """The canvas's own pixels (what putImageData wrote) where the program places its window,
    as RGB bytes."""
    rgba = driver.execute_script(
        AREA_IMAGE + "const image = areaImage(false), d = image.data;"
        "let s = ''; for (let i = 0; i < d.length; i += 4)"
        "  s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
        "return [image.width, image.height, btoa(s)];"
    )
    return rgba[0], rgba[1], base64.b64decode(rgba[2])


def window_area(driver):
    """[left, top, width, height] of the canvas where the program places its window."""
    return driver.execute_script(AREA + "return area;")


def recording_arrived(driver):
    """When the page had the recording, on its clock; None while it is coming."""
    return driver.execute_script(
        "const e = performance.getEntriesByType('resource').find((e) => e.name.endsWith('/komentar.tvpk'));"
        "return e ? e.responseEnd : null;")


def region(image, x, y, w, h):
    width, _, rgb = image
    return b"".join(rgb[((y + row) * width + x) * 3 : ((y + row) * width + x + w) * 3] for row in range(h))


def window_on_screen(image):
    """Where a frame shows the window, (x, y, width, height): the box of its pixels that are
    not black."""
    width, _, rgb = image
    lit = [i // 3 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != b"\0\0\0"]
    xs, ys = [i % width for i in lit], [i // width for i in lit]
    return min(xs), min(ys), max(xs) + 1 - min(xs), max(ys) + 1 - min(ys)


def native_render(render_screen, *keys, size=(WIDTH, HEIGHT)):
    """The desktop's main window at scale 1 after the given keys, from the native renderer, on a
    screen of that size (by default the window's)."""
    return render(render_screen, *size, 1, *keys)


def compare_with_native(image, native, what, shots, name):
    if shots:
        write_ppm(os.path.join(shots, name + ".ppm"), image)
    check(image[:2] == native[:2], f"{what}: canvas {image[:2]} against the desktop's {native[:2]}")
    if image[:2] == native[:2]:
        differ = differing_pixels(image[2], native[2])
        check(differ == 0, f"{what} differs from the desktop's in {differ} pixels")
        program = os.path.splitext(os.path.basename(sys.argv[0]))[0]
        print(f"{program}: {what}, {differ} pixels differ from the desktop's")


def serve(site):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), site_handler(site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# Records what the page plays: every AudioContext the page makes gets a tap between whatever it
# plays and the speakers, installed before any script of the page runs. The tap is a plain
# script processor in the page's own context, so it hears the samples at the context's rate; it
# notes when it first heard a sound (window.firstHeard, on the page's clock).
AUDIO_TAP = """
(() => {
  const Context = window.AudioContext;
  window.tapped = [];
  window.AudioContext = class extends Context {
    constructor(options) {
      super(options);
      const tap = this.createScriptProcessor(4096, 1, 1);
      tap.onaudioprocess = (e) => {
        const heard = e.inputBuffer.getChannelData(0);
        window.tapped.push(...heard);
        if (window.firstHeard === undefined && heard.some((s) => s !== 0)) window.firstHeard = performance.now();
        e.outputBuffer.getChannelData(0).set(heard);
      };
      tap.connect(super.destination);
      this.tap = tap;
    }
    get destination() { return this.tap; }
  };
})();
"""


def open_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--force-device-scale-factor=1",
                f"--window-size={PAGE_WIDTH},{PAGE_HEIGHT}", "--lang=cs",
                "--autoplay-policy=no-user-gesture-required"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": PAGE_WIDTH, "height": PAGE_HEIGHT, "deviceScaleFactor": 1, "mobile": False})
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": AUDIO_TAP})
    return driver


def wait_for(condition, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


# Whether the program has put its first frame on the canvas (which the loader readies black
# before): the page marks the moment.
FRAME_SHOWN = "return performance.getEntriesByName('tarvelio-frame').length > 0;"


def load(driver, url):
    driver.get(url)
    wait_for(lambda: driver.execute_script(FRAME_SHOWN))
    time.sleep(0.5)


def mouse(driver, kind, x, y, **extra):
    driver.execute_cdp_cmd("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, **extra})


def click(driver, x, y):
    mouse(driver, "mouseMoved", x, y)
    mouse(driver, "mousePressed", x, y, button="left", clickCount=1)
    mouse(driver, "mouseReleased", x, y, button="left", clickCount=1)
    time.sleep(0.3)


def readouts(driver, ui):
    """The lengths and elongations."""
    return region(canvas_rgb(driver), *ui.readouts)


def first_heard(driver, recording, count=2000):
    """The first `count` samples the tap heard from the first that sounds (waited for, as it hears
    in blocks while the context runs), and how far they are at most from the recording's from
    its first sounding sample: 1 where nothing was heard."""
    enough = lambda: driver.execute_script(
        "const t = window.tapped; const i = t.findIndex((s) => s !== 0);"
        "return i >= 0 && t.length - i >= arguments[0];", count)
    wait_for(enough, 5)
    played = driver.execute_script(
        "const t = window.tapped; const i = t.findIndex((s) => s !== 0);"
        "return i < 0 ? [] : t.slice(i, i + arguments[0]);", count)
    first = next(i for i, s in enumerate(recording) if s != 0)
    return played, max((abs(a - b) for a, b in zip(played, recording[first:])), default=1)


def page_at(driver, width, height, ratio):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})


# The canvas's pixels, or those of the first frame the page put (FIRST_FRAME), compared row by row
# in the page with the rows of an expected picture: a frame of millions of pixels is not carried
# over to the test whole (seconds), only the CRC-32 of each row's R G B bytes, and then the rows
# that differ, to count their pixels.
ROW_CRCS = AREA_IMAGE + """
const image = areaImage(arguments[0]);
if (!image) return null;
const table = new Int32Array(256);
for (let n = 0; n < 256; ++n) {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  table[n] = c;
}
const crcs = [];
const d = image.data;
for (let y = 0; y < image.height; ++y) {
  let crc = -1;
  for (let i = y * image.width * 4, end = i + image.width * 4; i < end; i += 4) {
    crc = table[(crc ^ d[i]) & 0xFF] ^ (crc >>> 8);
    crc = table[(crc ^ d[i + 1]) & 0xFF] ^ (crc >>> 8);
    crc = table[(crc ^ d[i + 2]) & 0xFF] ^ (crc >>> 8);
  }
  crcs.push((crc ^ -1) >>> 0);
}
return [image.width, image.height, crcs];
"""
ROW_RGB = AREA_IMAGE + """
const image = areaImage(arguments[0]);
const d = image.data, row = arguments[1] * image.width * 4;
let s = '';
for (let i = row; i < row + image.width * 4; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
return btoa(s);
"""

# Keeps the first frame the page puts on its canvas (window.firstFrame, once the turn that put it
# is over) and counts the turns that put pixels (window.framesPut), from before the page's scripts.
FIRST_FRAME = """
(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  window.framesPut = 0;
  let turn = null;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    if (turn) return;
    window.framesPut++;
    const context = this;
    turn = Promise.resolve().then(() => {
      turn = null;
      if (!window.firstFrame) {
        window.firstFrame = context.getImageData(0, 0, context.canvas.width, context.canvas.height);
      }
    });
  };
})();
"""


def places_off(driver, expected, first=False):
    """(x, y) of each pixel of the canvas (with first, of the first frame the page put) that
    differs from the expected (width, height, R G B bytes); None when there is no such frame or
    its size is another."""
    rows = driver.execute_script(ROW_CRCS, first)
    width, height, rgb = expected
    if rows is None or rows[:2] != [width, height]:
        return None
    places = []
    for y, crc in enumerate(rows[2]):
        line = rgb[y * width * 3:(y + 1) * width * 3]
        if zlib.crc32(line) != crc:
            row = base64.b64decode(driver.execute_script(ROW_RGB, first, y))
            places += [(x, y) for x, _ in differing_places(row, line, width)]
    return places


def pixels_off(driver, expected, first=False):
    places = places_off(driver, expected, first)
    return None if places is None else len(places)


def page_frame(render_screen, driver, *keys):
    """The desktop's frame (after the keys) as the page at its size and device pixel ratio shows
    it: the screen is the part of the page the window is placed in, in device pixels, and the
    window takes the largest scale that fits it."""
    _, _, width, height = window_area(driver)
    return render(render_screen, width, height, 100, *keys)


class HeldServer:
    """A server of the site on this machine whose handler may hold a download until released."""

    def __init__(self):
        self.release = threading.Event()

    def serve(self, handler):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"

    def close(self):
        self.release.set()
        self.server.shutdown()
        self.server.server_close()


def site_handler(site):
    """A handler of the site's files that writes no log, for a test's server to build on."""

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=site, **kwargs)

        def log_message(self, *args):
            pass

    return Handler


def run(name, test):
    """The command line every browser test takes (SITE_DIR RENDER_SCREEN [--shots DIR]): the
    site served on a free port of this machine, and test(driver, base, args) driving one
    browser over it. The exit status: 0 when every check held, 1 when one failed, 77 when there
    is no browser."""
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("render_screen")
    parser.add_argument("--shots")
    args = parser.parse_args()
    if not shutil.which("chromedriver"):
        print(f"{name}: chromium-driver is not installed", file=sys.stderr)
        return 77
    server = serve(args.site)
    base = f"http://127.0.0.1:{server.server_address[1]}"
    driver = open_browser()
    try:
        test(driver, base, args)
    finally:
        driver.quit()
        server.shutdown()
    print(f"{name}: {len(checks.failures)} failure(s)")
    return checks.status()


def language(tag):
    """A script that makes the browser's language the given one (headless chromium keeps en-US
    whatever --lang says)."""
    return (f"Object.defineProperty(navigator, 'language', {{get: () => '{tag}', configurable: true}});"
            f"Object.defineProperty(navigator, 'languages', {{get: () => ['{tag}'], configurable: true}});")


def text_of(driver, element_id):
    return driver.execute_script(
        "const e = document.getElementById(arguments[0]);"
        "return e && e.getClientRects().length > 0 ? e.textContent : '';", element_id)


# The guide as each language's page names it: its Markdown and the "?" button's name.
GUIDES = {"cs-CZ": ("ucitel", "cs", "Průvodce pro učitele"),
          "en-GB": ("teacher", "en", "Teacher's guide")}


def guide_heading(name):
    """The first heading of docs/NAME.md, its Markdown marks taken out: the guide page's title
    and first heading."""
    with open(os.path.join(HERE, "..", "..", "docs", name + ".md"), encoding="utf-8") as f:
        heading = next((line[2:] for line in f if line.startswith("# ")), "")
    return heading.strip().replace("*", "").replace("_", "").replace("`", "")


# The single file's guide as it shows over the program: its frame's title, language and first
# heading; null while it does not show, [] until the frame has its page.
GUIDE_IN_FILE = """
const page = document.getElementById('guide-page');
if (!page || !page.getClientRects().length) return null;
const d = document.getElementById('guide-frame').contentDocument;
const h1 = d && d.readyState === 'complete' && d.querySelector('h1');
return h1 ? [d.title, d.documentElement.lang, h1.textContent] : [];
"""
