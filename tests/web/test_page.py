#!/usr/bin/python3
"""The page around the program, in headless chromium: the single file opened from disk (also at
two device pixels a CSS pixel), the module without SIMD (served, and in the single file), the
messages where the browser cannot run it, the loading indicator behind a compressing server, the
report of a failed start, the readouts in a language whose separator the fonts lack, the
full-screen toggle, the teacher's guide behind the corner's "?" (served, from the single file
with no network, and offline), and the installable app that works offline.

usage: test_page.py SITE_DIR RENDER_SCREEN [--shots DIR]
Exits 0 when every check passes, 1 with the failures listed, 77 when the browser is missing."""
import base64
import gzip
import hashlib
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]  # the browser helpers beside it, and common
from browser import (FIRST_FRAME, FRAME_SHOWN, GUIDE_IN_FILE, GUIDES, PAGE_WIDTH, PAGE_HEIGHT,  # noqa: E402
                     WIDTH, HEIGHT, HeldServer, canvas_rgb, check, click, first_heard,
                     guide_heading, language, load, native_render, page_frame, pixels_off, run,
                     recording_arrived, serve, site_handler, text_of, wait_for)
from common import layout  # noqa: E402
from common.images import write_ppm  # noqa: E402
from common.screens import differing_pixels, render  # noqa: E402
from common.sound import wave_samples  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

# FreeType without SSE2 flattens curves by halving, not by forward differences: in the first
# frame this many pixels of glyph edges take another grey level than on the desktop (measured
# with this build's FreeType 2.12.1; a change here means the fallback draws differently).
NOSIMD_DIFFERENCE = 1
RECORDING = wave_samples(os.path.join(HERE, "..", "..", "assets", "komentar.wav"))
FORCE_NO_SIMD = "WebAssembly.validate = () => false;"
REMOVE_WASM = "delete window.WebAssembly;"


def shot(driver, shots, name):
    if shots:
        data = driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})["data"]
        with open(os.path.join(shots, name + ".png"), "wb") as f:
            f.write(base64.b64decode(data))


def before_load(driver, script):
    """Runs the script in every new document before any of the page's own."""
    return driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})["identifier"]


def forget(driver, identifier):
    driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": identifier})


def single_file(driver, site, native, native_end, ui, shots):
    """tarvelio.html from disk: the desktop's picture at start and after End, the commentary
    from the recording it carries, nothing fetched, its notices inside, and after the close icon
    a quiet word on how to start again."""
    driver.get("file://" + os.path.abspath(os.path.join(site, "tarvelio.html")))
    wait_for(lambda: driver.execute_script(FRAME_SHOWN))
    time.sleep(0.5)
    for what, expected in (("start", native), ("End", native_end)):
        if what == "End":
            ActionChains(driver).send_keys(Keys.END).perform()
            time.sleep(0.3)
        image = canvas_rgb(driver)
        if shots:
            write_ppm(os.path.join(shots, f"single-file-{what}.ppm"), image)
        same_size = image[:2] == expected[:2]
        differ = differing_pixels(image[2], expected[2]) if same_size else -1
        print(f"test_page: the single file at {what}, {differ} pixels differ from the desktop's")
        check(same_size and differ == 0, f"the single file at {what}: {image[:2]}, {differ} pixels differ")
    click(driver, *ui.play_point)
    played, worst = first_heard(driver, RECORDING)
    check(len(played) == 2000 and worst < 1e-6,
          f"the single file's commentary: {len(played)} samples heard, off the recording by up to {worst}")
    click(driver, *ui.stop_point)
    fetched = driver.execute_script(
        "return performance.getEntriesByType('resource').map((e) => e.name)"
        ".filter((n) => !n.startsWith('data:'));")
    check(fetched == [], f"the single file fetched {fetched}")
    notices = driver.execute_script(
        "return [document.querySelector('link[rel=license]').getAttribute('href'),"
        " document.getElementById('notices').textContent];")
    check(notices[0] == "#notices" and "The FreeType Project LICENSE" in notices[1]
          and "LIBERATION font software" in notices[1], "the single file does not carry its notices")
    click(driver, *ui.close_point)
    check(wait_for(lambda: text_of(driver, "restart") != "", 3),
          "after the close icon the single file offers no way to start again")
    shot(driver, shots, "single-file-ended")


def single_file_at_ratio_2(driver, site, render_screen, shots):
    """tarvelio.html from disk at 880 x 600 @2: its first frame is the desktop's at scale 2 pixel
    for pixel, drawn from the larger pictures the file carries, and nothing is fetched."""
    script = before_load(driver, FIRST_FRAME)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": PAGE_WIDTH, "height": PAGE_HEIGHT, "deviceScaleFactor": 2, "mobile": False})
    try:
        driver.get("file://" + os.path.abspath(os.path.join(site, "tarvelio.html")))
        came = wait_for(lambda: driver.execute_script("return Boolean(window.firstFrame);"), 10)
        off = pixels_off(driver, page_frame(render_screen, driver), first=True) if came else None
        print(f"test_page: the single file at @2, {off} pixels of its first frame differ from the desktop's")
        check(off == 0, f"the single file at @2: {off} pixels of its first frame differ from the desktop's")
        fetched = driver.execute_script(
            "return performance.getEntriesByType('resource').map((e) => e.name)"
            ".filter((n) => !n.startsWith('data:'));")
        check(fetched == [], f"the single file at @2 fetched {fetched}")
        shot(driver, shots, "single-file-ratio-2")
    finally:
        forget(driver, script)
        set_size(driver, PAGE_WIDTH, PAGE_HEIGHT)


def start_again(driver, base, close, shots):
    """After the close icon the end screen says so in the browser's language and has a button
    that starts the program again: focused, so Enter takes it, and under a finger a tap."""
    for tag, ended, label, how in (("cs-CZ", "Program skončil", "Spustit znovu", "Enter"),
                                   ("en-GB", "The program has ended", "Start again", "tap")):
        script = before_load(driver, language(tag))
        try:
            load(driver, base + "/index.html")
            driver.execute_script("window.beforeRestart = true;")
            click(driver, *close)
            shown = wait_for(lambda: text_of(driver, "restart") == label, 3)
            focused = driver.execute_script("return document.activeElement.id;")
            check(shown and ended in text_of(driver, "ended") and focused == "restart",
                  f"the end screen in {tag}: {text_of(driver, 'ended')!r}, focus on {focused!r}")
            shot(driver, shots, f"ended-{tag}")
            if not shown:
                continue
            if how == "Enter":
                ActionChains(driver).send_keys(Keys.ENTER).perform()
            else:
                box = driver.execute_script(
                    "const b = document.getElementById('restart').getBoundingClientRect();"
                    "return [b.left + b.width / 2, b.top + b.height / 2];")
                driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True})
                try:
                    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                        "type": "touchStart", "touchPoints": [{"x": box[0], "y": box[1]}]})
                    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                finally:
                    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
            started = wait_for(lambda: driver.execute_script(
                "return window.beforeRestart === undefined &&"
                " performance.getEntriesByName('tarvelio-frame').length > 0;"), 10)
            check(started and text_of(driver, "restart") == "",
                  f"in {tag}, {how} on the end screen's button did not start the program again")
        finally:
            forget(driver, script)


def separator_without_a_glyph(driver, base, render_screen, shots):
    """A language whose separator the fonts cannot draw (Persian's U+066B, written between its
    own digits; chromium knows no Pashto): after End the readouts write a comma, the frame the
    desktop's under a Czech locale, never a box and never the point of no language at all."""
    script = before_load(driver, language("fa-IR"))
    try:
        load(driver, base + "/index.html")
        ActionChains(driver).send_keys(Keys.END).perform()
        time.sleep(0.3)
        image = canvas_rgb(driver)
        if shots:
            write_ppm(os.path.join(shots, "fa-IR-End.ppm"), image)
        expected = render(render_screen, WIDTH, HEIGHT, 1, "End", env={"LC_ALL": "cs_CZ.UTF-8"})
        same_size = image[:2] == expected[:2]
        differ = differing_pixels(image[2], expected[2]) if same_size else -1
        check(same_size and differ == 0,
              f"in fa-IR after End, {differ} pixels differ from the desktop's with commas")
    finally:
        forget(driver, script)


def without_javascript(driver, base, site):
    """With JavaScript turned off both pages say, in Czech and in English, that it is needed."""
    driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
    try:
        for url in (base + "/index.html", "file://" + os.path.abspath(os.path.join(site, "tarvelio.html"))):
            driver.get(url)
            time.sleep(0.5)
            text = driver.find_element(By.TAG_NAME, "body").text
            check("JavaScript" in text and "zapněte" in text and "turn it on" in text,
                  f"{url} without JavaScript shows {text!r}")
    finally:
        driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": False})


def without_simd(driver, base, site, native, shots):
    """Without SIMD the served page runs the fallback module, and so does the single file, which
    carries it; both differ from the desktop by the measured glyph pixels."""
    script = before_load(driver, FORCE_NO_SIMD)
    single = "file://" + os.path.abspath(os.path.join(site, "tarvelio.html"))
    try:
        for what, url, fetched in (("the page", base + "/index.html", ["nosimd.wasm"]),
                                   ("the single file", single, [])):
            load(driver, url)
            module = driver.execute_script(
                "return [Module.tarvelioModule, performance.getEntriesByType('resource')"
                ".map((e) => e.name.split('/').pop().split('?')[0]).filter((n) => n.endsWith('.wasm'))];")
            check(module == ["nosimd", fetched], f"without SIMD {what} loaded {module}")
            image = canvas_rgb(driver)
            differ = differing_pixels(image[2], native[2]) if image[:2] == native[:2] else -1
            print(f"test_page: {what} without SIMD, {differ} pixels differ from the desktop's")
            check(differ == NOSIMD_DIFFERENCE,
                  f"{what} without SIMD differs in {differ} pixels, not {NOSIMD_DIFFERENCE}")
        shot(driver, shots, "single-file-nosimd")
    finally:
        forget(driver, script)


def without_webassembly(driver, base, site, shots):
    """Without WebAssembly both pages say so, in the browser's language, naming what is needed."""
    for tag, expected in (("cs-CZ", "neumí WebAssembly"), ("en-GB", "has no WebAssembly")):
        script = before_load(driver, REMOVE_WASM + language(tag))
        try:
            for url in (base + "/index.html",
                        "file://" + os.path.abspath(os.path.join(site, "tarvelio.html"))):
                driver.get(url)
                time.sleep(0.5)
                message = text_of(driver, "status-text")
                check(expected in message and "Firefox" in message, f"{url} in {tag}: {message!r}")
                check(text_of(driver, "report") == "", f"{url} in {tag} also reports a fault")
            shot(driver, shots, f"no-webassembly-{tag}")
        finally:
            forget(driver, script)


class CompressingServer(HeldServer):
    """The site behind a server that gzips the modules, as common servers do: with the
    compressed length, or streamed in chunks with none. Each module is sent in small pieces
    (a slow link) and held once half of its compressed bytes are out, until released; how much
    of the module those bytes decode to is known."""

    PIECE = 16384

    def __init__(self, site, with_length):
        super().__init__()
        self.half_sent = threading.Event()
        self.decoded_share = None  # of the module, in what was sent before the hold
        owner = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=site, **kwargs)

            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.path.split("?")[0]
                if not path.endswith(".wasm"):
                    return super().do_GET()
                with open(os.path.join(site, path.lstrip("/")), "rb") as f:
                    module = f.read()
                body = gzip.compress(module)
                self.send_response(200)
                self.send_header("Content-Type", "application/wasm")
                self.send_header("Content-Encoding", "gzip")
                self.send_header("Cache-Control", "no-store")
                if with_length:
                    self.send_header("Content-Length", str(len(body)))
                else:
                    self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                half = len(body) // 2
                for at in range(0, len(body), owner.PIECE):
                    if at >= half and not owner.half_sent.is_set():
                        owner.decoded_share = len(zlib.decompressobj(31).decompress(body[:at])) / len(module)
                        owner.half_sent.set()
                        owner.release.wait(30)
                    piece = body[at:at + owner.PIECE]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece) if not with_length else piece)
                    self.wfile.flush()
                    time.sleep(0.01)
                if not with_length:
                    self.wfile.write(b"0\r\n\r\n")

        self.serve(Handler)


def loading_indicator(driver, site, shots):
    """On a slow link the page says it is loading and how far, by the module's own bytes also
    where the server compresses them, then the program starts."""
    czech = before_load(driver, language("cs-CZ"))
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    try:
        for with_length in (True, False):
            what = "gzip with Content-Length" if with_length else "gzip in chunks, no length"
            server = CompressingServer(site, with_length)
            try:
                driver.get(server.base + "/index.html")
                held = server.half_sent.wait(20)
                time.sleep(0.5)  # what was sent reaches the page
                shown = driver.execute_script("return document.getElementById('progress').value;")
                text = text_of(driver, "status-text")
                share = server.decoded_share or 0
                check(held and abs(shown - share) < 0.1 and text == "Načítám Tarvelio…",
                      f"{what}: with {share:.2f} of the module sent the bar shows {shown:.2f}, "
                      f"the text {text!r}")
                shot(driver, shots, f"loading-{'length' if with_length else 'chunked'}")
                server.release.set()
                check(wait_for(lambda: text_of(driver, "status") == "" and driver.execute_script(
                    "return document.getElementById('canvas').width;") == PAGE_WIDTH, 30),
                    f"{what}: after loading, the indicator stays or the program does not start")
            finally:
                server.close()
    finally:
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
        forget(driver, czech)


def failed_start(driver, site, shots):
    """A module that does not compile: the report is on the page in a box, as on the desktop."""
    with tempfile.TemporaryDirectory() as tmp:
        broken = os.path.join(tmp, "site")
        shutil.copytree(site, broken)
        with open(os.path.join(broken, "index.wasm"), "r+b") as f:
            f.truncate(5000)
        server = serve(broken)
        czech = before_load(driver, language("cs-CZ"))
        try:
            driver.get(f"http://127.0.0.1:{server.server_address[1]}/index.html")
            shown = wait_for(lambda: text_of(driver, "report") != "", 10)
            report = driver.execute_script(
                "return [document.getElementById('report-title').textContent,"
                " document.getElementById('report-text').textContent];")
            check(shown and report[0] == "Lumiraks - Tarvelio" and "nepodařilo spustit" in report[1],
                  f"a module that does not compile shows {report}")
            shot(driver, shots, "failed-start")
        finally:
            forget(driver, czech)
            server.shutdown()
            server.server_close()


def set_size(driver, width, height):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


def box_of(driver, element_id):
    """The element's rectangle on the page, None while it is hidden."""
    return driver.execute_script(
        "const e = document.getElementById(arguments[0]);"
        "if (!e || !e.getClientRects().length) return null;"
        "const b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom];", element_id)


def window_box(width, height):
    """The window's rectangle, centred at the largest scale that fits, and that scale."""
    scale = min(width / WIDTH, height / HEIGHT)
    left, top = (width - WIDTH * scale) / 2, (height - HEIGHT * scale) / 2
    return (left, top, left + WIDTH * scale, top + HEIGHT * scale), scale


def over_window(box, width, height):
    window = window_box(width, height)[0]
    return not (box[2] <= window[0] or box[0] >= window[2] or box[3] <= window[1] or box[1] >= window[3])


# The page's own controls and, in CSS pixels, the window (the box of the canvas's pixels that are
# not black) with its captions' band below it (76 of its pixels) while the captions are on; for
# each control its box, whether it shows, and whether the point at its middle is its own.
CONTROLS_AND_WINDOW = """
const c = document.getElementById('canvas'), ratio = devicePixelRatio;
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
let left = c.width, top = c.height, right = -1, bottom = -1;
for (let y = 0; y < c.height; ++y) {
  for (let x = 0, i = y * c.width * 4; x < c.width; ++x, i += 4) {
    if (d[i] | d[i + 1] | d[i + 2]) {
      if (x < left) left = x;
      if (x >= right) right = x + 1;
      if (y < top) top = y;
      bottom = y + 1;
    }
  }
}
const captions = document.getElementById('captions').getAttribute('aria-pressed') === 'true';
const band = captions ? Math.round(76 * (right - left) / 800) : 0;
const controls = {};
for (const id of ['captions', 'fullscreen', 'guide', 'licence']) {
  const e = document.getElementById(id), b = e.getBoundingClientRect(), style = getComputedStyle(e);
  const at = document.elementFromPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  controls[id] = {box: [b.left, b.top, b.right, b.bottom],
                  shown: e.getClientRects().length > 0 && style.visibility === 'visible',
                  uncovered: at !== null && e.contains(at)};
}
return {page: [innerWidth, innerHeight], captions: captions, controls: controls,
        window: [left / ratio, top / ratio, right / ratio, bottom / ratio],
        band: [left / ratio, bottom / ratio, right / ratio, (bottom + band) / ratio]};
"""


def controls_off_window(driver, what):
    """Every page control shows, uncovered, at 44 x 44 CSS px or more, inside the page and off the
    window and its captions' band (with the captions on); the window is whole. False when one
    is not."""
    seen = driver.execute_script(CONTROLS_AND_WINDOW)
    width, height = seen["page"]
    window, band = seen["window"], seen["band"]
    wl, wt, wr, wb = window
    # A whole window: inside the page, 4 : 3 to a pixel or two of rounding.
    whole = wr > wl and wb > wt and abs((wr - wl) * 3 - (wb - wt) * 4) <= 8 and \
        wl >= 0 and wt >= 0 and wr <= width and wb <= height
    ok = check(whole, f"{what}: the window stands at {window}")
    for name, control in seen["controls"].items():
        left, top, right, bottom = box = control["box"]
        meets = lambda other: left < other[2] and right > other[0] and top < other[3] and bottom > other[1]
        faults = [fault for fault, bad in (
            ("hidden", not control["shown"]),
            ("covered", not control["uncovered"]),
            ("smaller than 44 x 44", right - left < 44 or bottom - top < 44),
            ("outside the page", left < 0 or top < 0 or right > width or bottom > height),
            ("over the window", meets(window)),
            ("over the captions' band", seen["captions"] and meets(band))) if bad]
        ok = check(not faults, f"{what}: {name} at {box} is {', '.join(faults)}; the window at {window}"
                   f"{', its band at ' + str(band) if seen['captions'] else ''}") and ok
    return ok


# Pages of the schools' devices: phones both ways, tablets both ways (iPads at 2 device pixels a
# CSS pixel), Chromebooks, laptops and larger screens; (width, height, device pixel ratio, mobile).
DEVICE_PAGES = ((320, 480, 2, True), (480, 320, 2, True), (390, 844, 3, True), (844, 390, 3, True),
                (768, 1024, 2, True), (1024, 768, 2, True), (820, 1180, 2, True), (1180, 820, 2, True),
                (1024, 1366, 2, True), (1366, 1024, 2, True), (1280, 800, 1, False),
                (1366, 768, 1, False), (800, 600, 1, False), (1024, 768, 1, False),
                (1024, 600, 1, False), (1920, 1080, 1, False))


def page_controls(driver, base, render_screen, shots):
    """The page's own controls (captions, full screen, the guide, the licences) each show as a
    target of 44 x 44 CSS px or more, uncovered, inside the page and clear of the window and of
    its captions' band, on every device's page, with the captions off and on, after resizes,
    inside an LMS's frame and full screen: where the black around the window has no room for
    them the window is fitted smaller beside the strip they take, and the rest of the page is
    the desktop's screen of that size pixel for pixel. They come after the window's controls
    for Tab; one click on the full-screen toggle makes the page full screen."""
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    try:
        for width, height, ratio, mobile in DEVICE_PAGES:
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile})
            for address, keys in (("/index.html", ()), ("/index.html?titulky=1", ("C",))):
                what = f"{width}x{height} @{ratio}{' with the captions' if keys else ''}"
                load(driver, base + address)
                controls_off_window(driver, what)
                off = pixels_off(driver, page_frame(render_screen, driver, *keys))
                check(off == 0, f"{what}: {off} pixels differ from the desktop's")
                if (width, height, ratio) in ((1024, 768, 2), (1366, 1024, 2), (390, 844, 3),
                                              (844, 390, 3)):
                    shot(driver, shots, f"page-controls-{width}x{height}{'-captions' if keys else ''}")
    finally:
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
    try:
        # An LMS shows the page in a frame of 1024 x 768 in a page of its own (here the site's
        # notices, made into one).
        set_size(driver, 1280, 900)
        driver.get(base + "/notices.html")
        driver.execute_script(
            "document.body.innerHTML = '<iframe width=1024 height=768 allowfullscreen></iframe>';"
            "document.querySelector('iframe').src = arguments[0];", base + "/index.html")
        driver.switch_to.frame(driver.find_element(By.TAG_NAME, "iframe"))
        try:
            wait_for(lambda: driver.execute_script(FRAME_SHOWN))
            time.sleep(0.5)
            controls_off_window(driver, "in a frame of 1024x768")
        finally:
            driver.switch_to.default_content()

        set_size(driver, 1024, 768)
        load(driver, base + "/index.html")
        # Tab: the slider, the window's three buttons, then the page's own.
        walk = []
        for _ in range(8):
            ActionChains(driver).send_keys(Keys.TAB).perform()
            walk.append(driver.execute_script("return document.activeElement.id;"))
        check(walk[4:] == ["captions", "fullscreen", "guide", "licence"], f"Tab walks {walk}")
        check(driver.execute_script("return document.getElementById('licence').textContent;")
              == "Licences", "the licence link has no English name")
        box = box_of(driver, "fullscreen")
        click(driver, (box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
        check(wait_for(lambda: driver.execute_script("return document.fullscreenElement !== null;"), 3),
              "a click on the toggle did not make the page full screen")
        time.sleep(0.3)
        controls_off_window(driver, "1024x768 full screen")
        driver.execute_script("if (document.fullscreenElement) document.exitFullscreen();")
        set_size(driver, PAGE_WIDTH, PAGE_HEIGHT)
        load(driver, base + "/index.html")
        for width, height in ((1100, 780), (800, 800), (1024, 768), (1100, 780)):
            set_size(driver, width, height)
            time.sleep(0.3)
            controls_off_window(driver, f"resized to {width}x{height}")

        # With the captions on the window is fitted with their band below it, and the two are
        # centred together where the black below is too narrow for the band: at 800 x 720 that
        # leaves too little above the window for the corner's row, which the key C moves into a
        # strip of its own.
        set_size(driver, 800, 720)
        load(driver, base + "/index.html")
        controls_off_window(driver, "800x720")
        ActionChains(driver).send_keys("c").perform()
        time.sleep(0.5)
        controls_off_window(driver, "800x720 after C")
        check(pixels_off(driver, page_frame(render_screen, driver, "C")) == 0,
              "800x720 after C: the page is not the desktop's")
    finally:
        driver.execute_script("if (document.fullscreenElement) document.exitFullscreen();")
        set_size(driver, PAGE_WIDTH, PAGE_HEIGHT)


def sound_playing(driver):
    return driver.execute_script(
        "return Boolean(Module.tarvelioSound && Module.tarvelioSound.sources.length);")


def phone(driver, base, ui, shots):
    """A 390 x 844 phone in portrait draws the window at less than half its size: below it a
    hint says in Czech that turning helps, gone in landscape. A finger 10 CSS px beside
    Komentář, the stop button and the close icon takes each."""
    czech = before_load(driver, language("cs-CZ"))
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    try:
        for width, height, shown in ((390, 844, True), (844, 390, False)):
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": 3, "mobile": True})
            load(driver, base + "/index.html")
            hint = box_of(driver, "turn")
            check((hint is not None) == shown and (hint is None or not over_window(hint, width, height)),
                  f"at {width}x{height} the hint to turn stands at {hint}")
            if shown:
                text = text_of(driver, "turn-text")
                check(text.startswith("Otočte zařízení"), f"the hint to turn says {text!r}")
                shot(driver, shots, "phone-portrait")
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        load(driver, base + "/index.html")
        (left, top, _, _), scale = window_box(390, 844)

        def beside(rect, dx, dy):
            """10 CSS px out from the middle of the given side of a window rectangle."""
            x, y, w, h = rect
            cx = left + (x + w / 2 + (w / 2) * dx) * scale + 10 * dx
            cy = top + (y + h / 2 + (h / 2) * dy) * scale + 10 * dy
            return round(cx), round(cy)

        for what, at, done in (
                ("above Komentář", beside(ui.play, 0, -1), lambda: sound_playing(driver)),
                ("right of the stop button", beside(ui.stop, 1, 0), lambda: not sound_playing(driver)),
                ("left of the close icon", beside(ui.close_icon, -1, 0),
                 lambda: text_of(driver, "restart") != "")):
            driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                   {"type": "touchStart", "touchPoints": [{"x": at[0], "y": at[1]}]})
            driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
            check(wait_for(done, 3), f"a finger 10 CSS px {what}, at {at}, did not take it")
    finally:
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        set_size(driver, PAGE_WIDTH, PAGE_HEIGHT)
        forget(driver, czech)


def notices_in_single_file(driver, site, shots):
    """The single file's licence link shows its notices over the program; while they show the
    keys scroll them and leave the hidden slider where it was; Escape goes back."""
    set_size(driver, 1024, 600)
    try:
        load(driver, "file://" + os.path.abspath(os.path.join(site, "tarvelio.html")))
        before = canvas_rgb(driver)
        driver.find_element(By.ID, "licence").click()
        check(wait_for(lambda: box_of(driver, "notices") is not None, 3), "the notices do not show")
        shot(driver, shots, "single-file-notices")
        for key in (Keys.PAGE_DOWN, Keys.ARROW_DOWN, Keys.END):
            ActionChains(driver).send_keys(key).perform()
        time.sleep(0.5)
        scrolled = driver.execute_script("return document.getElementById('notices').scrollTop;")
        check(scrolled > 0, "the keys did not scroll the notices")
        ActionChains(driver).send_keys(Keys.ESCAPE).perform()
        check(wait_for(lambda: box_of(driver, "notices") is None, 3), "Escape left the notices")
        time.sleep(0.3)
        check(canvas_rgb(driver) == before, "the keys for the notices moved the slider")
    finally:
        set_size(driver, PAGE_WIDTH, PAGE_HEIGHT)


def press_guide(driver):
    """A click on the corner's "?" where it stands; False when it does not show."""
    box = box_of(driver, "guide")
    if box:
        click(driver, (box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
    return bool(box)


def guide_tab(driver, shots, name):
    """A click on the served page's "?", and the page it opens in a new tab: its title,
    language, first heading, file name and what it fetched (None when no tab opens). The tab
    is shown as a tablet upright shows it, and closed."""
    before = set(driver.window_handles)
    home = driver.current_window_handle
    if not press_guide(driver) or not wait_for(lambda: set(driver.window_handles) - before, 5):
        return None
    driver.switch_to.window((set(driver.window_handles) - before).pop())
    try:
        wait_for(lambda: driver.execute_script(
            "return document.readyState === 'complete' && document.querySelector('h1') !== null;"),
            10)
        set_size(driver, 820, 1180)
        shot(driver, shots, name)
        return driver.execute_script(
            "const h1 = document.querySelector('h1');"
            "return [document.title, document.documentElement.lang, h1 ? h1.textContent : null,"
            " location.pathname.split('/').pop(),"
            " performance.getEntriesByType('resource').map((e) => e.name)"
            "  .filter((n) => !n.startsWith('data:'))];")
    finally:
        driver.close()
        driver.switch_to.window(home)


def teachers_guide(driver, base, site, shots):
    """The corner's "?" (named for the teacher in the browser's language) opens the guide in
    that language: on the served site as a page of its own in a new tab, which fetches
    nothing; from the single file, with no network at all, over the program, where the keys
    leave the slider alone and Escape (also pressed inside the guide) and the back link return."""
    set_size(driver, 820, 1180)  # a tablet upright: the corner stands above the window
    try:
        for tag, (name, code, label) in GUIDES.items():
            script = before_load(driver, language(tag))
            try:
                load(driver, base + "/index.html")
                named = driver.execute_script(
                    "const g = document.getElementById('guide');"
                    "return [g.title, g.getAttribute('aria-label')];")
                check(named == [label, label], f"in {tag} the guide's button is named {named}")
                seen = guide_tab(driver, shots, f"guide-served-{tag}")
                heading = guide_heading(name)
                check(seen == [heading, code, heading, name + ".html", []],
                      f"in {tag} the served page's ? opened {seen}")
            finally:
                forget(driver, script)

        heading = guide_heading("ucitel")
        czech = before_load(driver, language("cs-CZ"))
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        try:
            load(driver, "file://" + os.path.abspath(os.path.join(site, "tarvelio.html")))
            before = canvas_rgb(driver)
            for leave in ("Escape", "Escape inside the guide", "the back link"):
                pressed = press_guide(driver)
                seen = None
                if pressed:
                    wait_for(lambda: driver.execute_script(GUIDE_IN_FILE), 5)
                    seen = driver.execute_script(GUIDE_IN_FILE)
                check(seen == [heading, "cs", heading],
                      f"from the single file offline the ? shows {seen}")
                if not seen:
                    return
                shot(driver, shots, "guide-single-file")
                frame = box_of(driver, "guide-frame")
                if leave == "Escape":
                    for key in (Keys.END, Keys.PAGE_DOWN, Keys.ESCAPE):
                        ActionChains(driver).send_keys(key).perform()
                elif leave == "Escape inside the guide":
                    click(driver, frame[0] + 40, frame[1] + 40)
                    ActionChains(driver).send_keys(Keys.ESCAPE).perform()
                else:
                    driver.find_element(By.ID, "guide-back").click()
                check(wait_for(lambda: driver.execute_script(GUIDE_IN_FILE) is None, 3),
                      f"{leave} did not leave the guide")
            time.sleep(0.3)
            check(canvas_rgb(driver) == before, "the keys for the guide moved the slider")
            fetched = driver.execute_script(
                "return performance.getEntriesByType('resource').map((e) => e.name)"
                ".filter((n) => !n.startsWith('data:'));")
            check(fetched == [], f"the single file's guide fetched {fetched}")
        finally:
            driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            forget(driver, czech)
    finally:
        set_size(driver, PAGE_WIDTH, PAGE_HEIGHT)


def installable_offline(driver, site, ui, shots):
    """On localhost (a secure context) the page is installable, has its icon, and once loaded
    starts again with the server gone, its commentary too, and its "?" opens the teacher's
    guide."""
    server = serve(site)
    base = f"http://127.0.0.1:{server.server_address[1]}"
    driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": False})
    try:
        load(driver, base + "/index.html")
        cached = lambda: driver.execute_script(
            "return window.tarvelioCached === true ||"
            " (caches.match('index.wasm', {ignoreSearch: true})"
            ".then((r) => { window.tarvelioCached = !!r; }), false);")
        check(wait_for(cached, 10), "the service worker did not keep the module")
        kept = lambda: driver.execute_script(
            "return window.tarvelioKept === true ||"
            " (caches.match('komentar.tvpk').then((r) => { window.tarvelioKept = !!r; }), false);")
        check(wait_for(kept, 10), "the service worker did not keep the recording")
        errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
        check(errors == [], f"not installable: {errors}")
        icon = driver.execute_script(
            "return fetch(document.querySelector('link[rel=icon]').href).then((r) => r.status);")
        check(icon == 200, f"the page's icon answers {icon}")
    finally:
        server.shutdown()
        server.server_close()
    load(driver, base + "/index.html")
    drawn = driver.execute_script(FRAME_SHOWN)
    check(drawn, "with the server gone the page does not start again")
    click(driver, *ui.play_point)
    check(wait_for(lambda: sound_playing(driver), 5), "with the server gone the commentary does not play")
    click(driver, *ui.stop_point)
    set_size(driver, 820, 1180)
    czech = before_load(driver, language("cs-CZ"))
    try:
        load(driver, base + "/index.html")
        heading = guide_heading("ucitel")
        seen = guide_tab(driver, shots, "guide-offline")
        check(seen is not None and seen[:4] == [heading, "cs", heading, "ucitel.html"],
              f"with the server gone the ? opened {seen}")
    finally:
        forget(driver, czech)
        set_size(driver, PAGE_WIDTH, PAGE_HEIGHT)


# Which build runs: the page's mark (a meta element) and the mark of the module it instantiated
# (a custom section), as the test writes them into copies of the site.
BUILD_MARK = "tarvelio-test-build"
BUILD_SEEN = """
(() => {
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (module, ...rest) {
    if (module instanceof WebAssembly.Module) {
      const found = WebAssembly.Module.customSections(module, '%s');
      window.moduleBuild = found.length ? new TextDecoder().decode(found[0]) : 'unmarked';
    }
    return instantiate.call(this, module, ...rest);
  };
})();
""" % BUILD_MARK


RUNNING = (f"const m = document.querySelector('meta[name={BUILD_MARK}]');"
           "return [m ? m.content : 'unmarked', window.moduleBuild || 'none'];")


def leb128(n):
    out = bytearray()
    while True:
        byte, n = n & 0x7F, n >> 7
        out.append(byte | (0x80 if n else 0))
        if not n:
            return bytes(out)


def marked_build(site, folder, mark, age_days):
    """A copy of the site whose page and modules carry the mark, with its own service worker
    (a cache of its own name, its files' digests), every file last modified age_days ago: what
    a copy of a build that keeps its files' times puts on a server."""
    shutil.copytree(site, folder)
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        page = f.read()
    with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
        f.write(page.replace("<head>", f'<head>\n<meta name="{BUILD_MARK}" content="{mark}">', 1))
    programs = hashlib.sha256()
    for module in ("index.wasm", "nosimd.wasm"):
        name = BUILD_MARK.encode("ascii")
        body = leb128(len(name)) + name + mark.encode("ascii")
        with open(os.path.join(folder, module), "ab") as f:
            f.write(b"\0" + leb128(len(body)) + body)
        with open(os.path.join(folder, module), "rb") as f:
            programs.update(f.read())
    # The page names its programs by their digest, as the build writes it.
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        page = f.read()
    with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
        f.write(re.sub(r'TARVELIO_BUILD = "[0-9a-f]+"',
                       f'TARVELIO_BUILD = "{programs.hexdigest()[:16]}"', page, count=1))
    with open(os.path.join(folder, "sw.js"), encoding="utf-8") as f:
        names = json.loads(re.search(r"var FILES = (\{.*?\});", f.read())[1])
    subprocess.run([sys.executable, os.path.join(HERE, "..", "..", "web", "site_files.py"),
                    "service-worker", os.path.join(folder, "sw.js"),
                    os.path.join(HERE, "..", "..", "web", "sw.js")]
                   + [os.path.join(folder, name) for name in names], check=True)
    when = time.time() - age_days * 86400
    for root, _, files in os.walk(folder):
        for name in files:
            os.utime(os.path.join(root, name), (when, when))


class CountingServer(HeldServer):
    """The site as Python's, Apache's and nginx's servers send it by default (Last-Modified, no
    Cache-Control), noting each request's path and status."""

    def __init__(self, site):
        super().__init__()
        self.answered = []
        owner = self

        class Handler(site_handler(site)):
            def log_request(self, code="-", size="-"):
                owner.answered.append((self.path.split("?")[0], int(code)))

        self.serve(Handler)

    def downloads(self, path):
        return sum(1 for p, code in self.answered if p == path and code == 200)


class SlowRecordingServer(HeldServer):
    """The site, with the recording sent in parts over about three seconds once `slow` is set:
    a school's link as the server sees it, whoever asks (the page or its service worker)."""

    def __init__(self, site):
        super().__init__()
        self.slow = threading.Event()
        owner = self

        class Handler(site_handler(site)):
            def copyfile(self, source, destination):
                if not (owner.slow.is_set() and self.path.split("?")[0].endswith("/komentar.tvpk")):
                    return super().copyfile(source, destination)
                while part := source.read(32768):
                    destination.write(part)
                    destination.flush()
                    time.sleep(0.12)

        self.serve(Handler)


KEPT_RECORDING = ("return window.recordingKept !== undefined ? window.recordingKept :"
                  " (caches.match('komentar.tvpk').then((r) => { window.recordingKept = !!r; }),"
                  " undefined);")


def streams_through_worker(driver, site, ui):
    """A later visit, the service worker in charge, whose cache lacks the recording (the first
    visit left before it had all come): the recording comes over a slow link through the worker,
    and a tap on the commentary is heard before it has all come; once it has, the worker keeps
    it."""
    server = SlowRecordingServer(site)
    url = server.base + "/index.html"
    driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": False})

    def kept():
        driver.execute_script("delete window.recordingKept;")
        wait_for(lambda: driver.execute_script(KEPT_RECORDING) is not None, 2)
        return driver.execute_script(KEPT_RECORDING) is True
    try:
        load(driver, url)
        check(wait_for(kept, 15), "the service worker did not keep the recording")
        driver.execute_script(
            "caches.keys().then((names) => Promise.all(names.map((n) => caches.open(n)"
            ".then((c) => c.delete('komentar.tvpk'))))).then(() => { window.forgot = true; });")
        check(wait_for(lambda: driver.execute_script("return window.forgot === true;"), 5),
              "the worker's cache did not let the recording go")
        driver.execute_cdp_cmd("Network.clearBrowserCache", {})
        server.slow.set()
        load(driver, url)
        controlled = driver.execute_script("return Boolean(navigator.serviceWorker.controller);")
        check(controlled and recording_arrived(driver) is None,
              f"the later visit: worker in charge {controlled}, the recording came at "
              f"{recording_arrived(driver)} ms before the tap")
        click(driver, *ui.play_point)
        heard = wait_for(lambda: driver.execute_script("return window.firstHeard !== undefined;"), 10)
        check(wait_for(lambda: recording_arrived(driver) is not None, 20),
              "through the worker the recording never came")
        arrived, sounded = recording_arrived(driver), driver.execute_script("return window.firstHeard;")
        if heard and arrived is not None:
            print(f"test_page: through the worker, heard {arrived - sounded:.0f} ms before the "
                  "recording had all come")
        check(heard and arrived is not None and sounded < arrived,
              f"through the worker the commentary was heard at {sounded} ms, the recording came at "
              f"{arrived} ms")
        click(driver, *ui.stop_point)
        check(wait_for(kept, 10), "the worker did not keep the recording it passed on")
    finally:
        server.close()


def new_build_reaches_the_page(driver, site):
    """On a server that sends no Cache-Control, files weeks old: a class has the page's build
    kept by its service worker, then a new build is put on the server. The browser's cache holds
    the old files as still fresh; the new build runs by the second visit, never a page of one
    build with the module of the other, and each build's module is downloaded once."""
    work = tempfile.mkdtemp(prefix="tarvelio-builds-")
    live = os.path.join(work, "live")
    marked_build(site, live, "old", 28)
    marked_build(site, os.path.join(work, "new"), "new", 21)
    server = CountingServer(live)
    url = server.base + "/index.html"
    seen = before_load(driver, BUILD_SEEN)
    driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": False})
    builds = lambda: driver.execute_script(RUNNING)
    cache_names = lambda: driver.execute_script(
        "return window.cacheNames ||"
        " (caches.keys().then((n) => { window.cacheNames = n; }), null);")
    try:
        load(driver, url)
        check(builds() == ["old", "old"], f"the old build's first visit runs {builds()}")
        kept = lambda: driver.execute_script(
            "return window.moduleKept === true ||"
            " (caches.match('index.wasm', {ignoreSearch: true})"
            ".then((r) => { window.moduleKept = !!r; }), false);")
        check(wait_for(kept, 15), "the service worker did not keep the old build's module")
        old_cache = wait_for(cache_names, 5) and cache_names()
        check(server.downloads("/index.wasm") == 1,
              f"the first visit downloaded index.wasm {server.downloads('/index.wasm')} times")
        os.rename(live, os.path.join(work, "gone"))
        os.rename(os.path.join(work, "new"), live)
        ran = []
        for visit in (1, 2):
            load(driver, url)
            ran.append(builds())
            # The worker of the new build takes over while this visit runs.
            driver.execute_script("delete window.cacheNames;")
            wait_for(lambda: (cache_names() or old_cache) != old_cache, 15)
        print(f"test_page: after a new build the visits ran {ran} (page, module)")
        check(all(page == module for page, module in ran),
              f"a page of one build ran with the module of the other: {ran}")
        check(ran[-1] == ["new", "new"], f"by the second visit after a new build it runs {ran}")
        new_downloads = server.downloads("/index.wasm") - 1
        check(new_downloads == 1,
              f"the new build's index.wasm was downloaded {new_downloads} times")
    finally:
        forget(driver, seen)
        server.close()
        shutil.rmtree(work, ignore_errors=True)


def new_build_without_worker(driver, site):
    """The same server and files where the page has no service worker (a school's plain http):
    the browser's cache holds the old build's page and module as fresh; a reload brings the new
    page, which runs with the new module, not the old one that cache still holds."""
    work = tempfile.mkdtemp(prefix="tarvelio-builds-")
    live = os.path.join(work, "live")
    marked_build(site, live, "old", 28)
    marked_build(site, os.path.join(work, "new"), "new", 21)
    server = CountingServer(live)
    seen = before_load(driver, BUILD_SEEN)
    driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
    try:
        load(driver, server.base + "/index.html")
        ran = [driver.execute_script(RUNNING)]
        os.rename(live, os.path.join(work, "gone"))
        os.rename(os.path.join(work, "new"), live)
        driver.refresh()
        wait_for(lambda: driver.execute_script(FRAME_SHOWN))
        time.sleep(0.5)
        ran.append(driver.execute_script(RUNNING))
        print(f"test_page: without a worker, a reload after a new build ran {ran} (page, module)")
        check(ran == [["old", "old"], ["new", "new"]],
              f"without a worker, a reload after a new build ran {ran}")
    finally:
        forget(driver, seen)
        server.close()
        shutil.rmtree(work, ignore_errors=True)


def page_around(driver, base, args):
    """Every scenario above, the service worker bypassed but in the last: elsewhere it would
    answer from its cache."""
    native = native_render(args.render_screen)
    native_end = native_render(args.render_screen, "End")
    close = layout.load(args.render_screen).close_point
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
    single_file(driver, args.site, native, native_end, layout.load(args.render_screen), args.shots)
    single_file_at_ratio_2(driver, args.site, args.render_screen, args.shots)
    start_again(driver, base, close, args.shots)
    separator_without_a_glyph(driver, base, args.render_screen, args.shots)
    without_javascript(driver, base, args.site)
    without_simd(driver, base, args.site, native, args.shots)
    without_webassembly(driver, base, args.site, args.shots)
    loading_indicator(driver, args.site, args.shots)
    failed_start(driver, args.site, args.shots)
    page_controls(driver, base, args.render_screen, args.shots)
    phone(driver, base, layout.load(args.render_screen), args.shots)
    notices_in_single_file(driver, args.site, args.shots)
    teachers_guide(driver, base, args.site, args.shots)
    installable_offline(driver, args.site, layout.load(args.render_screen), args.shots)
    streams_through_worker(driver, args.site, layout.load(args.render_screen))
    new_build_reaches_the_page(driver, args.site)
    new_build_without_worker(driver, args.site)


if __name__ == "__main__":
    sys.exit(run("test_page", page_around))
