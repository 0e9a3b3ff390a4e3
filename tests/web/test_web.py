#!/usr/bin/python3
"""The page in a real browser: Debian's headless chromium through chromedriver, at a viewport of
880 x 600 and a device pixel ratio of 1, where the canvas, less the strip the page keeps for its
own controls, must be the desktop's main window pixel for pixel, at the start and after End.

usage: test_web.py SITE_DIR RENDER_SCREEN [--shots DIR]
RENDER_SCREEN renders the desktop's frames to compare with, and tells where the controls are
(--layout, read with tests/common/layout.py). test_access.py and test_page.py take the same
command line (browser.run()) and the same browser and page helpers (browser.py).
Exits 0 when every check passes, 1 with the failures listed, 77 when the browser is missing."""
import base64
import os
import struct
import sys
import time
import urllib.request

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path[:0] = [os.path.dirname(os.path.abspath(__file__))]  # the browser helpers beside it
from browser import (FRAME_SHOWN, PAGE_HEIGHT, PAGE_WIDTH, WIDTH, HEIGHT, FIRST_FRAME,  # noqa: E402
                     HeldServer, canvas_rgb, check, click, compare_with_native, first_heard, load,
                     mouse, native_render, page_at, page_frame, pixels_off, places_off, readouts,
                     recording_arrived, region, run, site_handler, wait_for, window_area)
from common import layout  # noqa: E402
from common.sound import heard_against, wave_samples  # noqa: E402

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402


def check_notices(base, root):
    """The site carries the notices of what the WebAssembly contains, and the page links them."""
    with urllib.request.urlopen(base + "/index.html") as page:
        check(b'rel="license" href="notices.html"' in page.read(), "the page does not link its notices")
    try:
        with urllib.request.urlopen(base + "/notices.html") as response:
            notices = response.read().decode("utf-8")
    except OSError as e:
        check(False, f"notices.html is not served: {e}")
        return
    with open(os.path.join(root, "LICENSE"), encoding="utf-8") as f:
        ours = next(line.strip() for line in f if line.startswith("Copyright"))
    for what, text in (
        ("FreeType's credit", "Portions of this software are copyright &copy; "),
        ("FreeType's licence", "The FreeType Project LICENSE"),
        ("libjpeg-turbo's licence", "libjpeg-turbo Licenses"),
        ("the Independent JPEG Group's notice", "This software is based in part on the work of the Independent JPEG Group"),
        ("the IJG's README", "The Independent JPEG Group's JPEG software"),
        ("the fonts' licence", "LIBERATION font software"),
        ("our licence", ours),
    ):
        check(text in notices, f"the notices lack {what}")




# Counts every timer the page sets (timeouts, intervals, animation frames), installed before any
# script of the page runs: an idle page should set none.
TIMER_COUNT = """
(() => {
  window.timersSet = 0;
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
    const original = window[name];
    window[name] = function (...args) { window.timersSet++; return original.apply(this, args); };
  }
})();
"""

# After each resize, the first animation frame looks at the canvas: its size, and whether the
# window's middle is drawn there or still black.
FRAME_AFTER_RESIZE = """
window.afterResize = [];
window.addEventListener('resize', () => {
  requestAnimationFrame(() => {
    const c = document.getElementById('canvas');
    const p = c.getContext('2d').getImageData(c.width >> 1, c.height >> 1, 1, 1).data;
    window.afterResize.push([innerWidth, innerHeight, c.width, c.height, p[0] + p[1] + p[2]]);
  });
});
"""


def touch(driver, kind, *points):
    """A touch event with every finger still down (id, x, y); touchEnd names the ones left."""
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
        "type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, x, y in points]})


def temperature_readouts(render_screen, ui, celsius):
    """The desktop's readouts at a temperature, reached from 20 °C by the arrow keys."""
    steps = celsius - 20
    keys = ["Right"] * steps if steps >= 0 else ["Left"] * -steps
    return region(native_render(render_screen, *keys), *ui.readouts)




def reddish(rgb):
    """How many pixels are the hovered commentary button's red."""
    return sum(1 for i in range(0, len(rgb), 3) if rgb[i] > 150 and rgb[i + 1] < 100 and rgb[i + 2] < 100)


# What WebKit sends when a mouse's press captured by the canvas ends: the pointer leaves with
# the capture and comes back over the canvas, where it rests.
WEBKIT_RELEASE = """
const canvas = document.getElementById('canvas');
const rect = canvas.getBoundingClientRect();
const at = {clientX: rect.left + arguments[0], clientY: rect.top + arguments[1], pointerId: 1,
            pointerType: 'mouse', isPrimary: true, button: -1, buttons: 0};
for (const [type, bubbles] of [['pointerout', true], ['pointerleave', false],
                               ['pointerover', true], ['pointerenter', false]]) {
  canvas.dispatchEvent(new PointerEvent(type, {...at, bubbles}));
}
"""


def hover_after_click_in_webkit(driver, url, ui):
    """A mouse resting on the commentary button after clicking it keeps it red, though WebKit
    lets the pointer leave and come back as the press's capture ends."""
    load(driver, url)
    click(driver, *ui.stop_point)  # the stop button: a click that leaves the page silent
    mouse(driver, "mouseMoved", *ui.play_point)
    time.sleep(0.3)
    hovered = reddish(region(canvas_rgb(driver), *ui.play))
    mouse(driver, "mousePressed", *ui.play_point, button="left", clickCount=1)
    mouse(driver, "mouseReleased", *ui.play_point, button="left", clickCount=1)
    driver.execute_script(WEBKIT_RELEASE, *ui.play_point)
    time.sleep(0.3)
    after = reddish(region(canvas_rgb(driver), *ui.play))
    check(hovered > 20 and after == hovered,
          f"after a click and WebKit's leave and enter, red pixels {hovered} -> {after}")
    click(driver, *ui.stop_point)


# Safari up to 14: Web Audio only by its prefixed name. The context is the tapped one, counted.
WEBKIT_AUDIO_ONLY = """
(() => {
  const Tapped = window.AudioContext;
  delete window.AudioContext;
  window.contextsMade = 0;
  window.webkitAudioContext = class extends Tapped {
    constructor(options) { super(options); window.contextsMade++; }
  };
})();
"""
NO_AUDIO = "delete window.AudioContext; delete window.webkitAudioContext;"


def older_audio(driver, url, ui):
    """Where Web Audio has only its prefixed name the commentary sounds through it; where there
    is no Web Audio at all a click on the commentary button raises nothing and the buttons
    still hover."""
    for script in (WEBKIT_AUDIO_ONLY, NO_AUDIO):
        identifier = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})["identifier"]
        try:
            load(driver, url)
            driver.execute_script(
                "window.pageErrors = [];"
                "window.addEventListener('error', (e) => window.pageErrors.push(String(e.message)));"
                "window.addEventListener('unhandledrejection', (e) => window.pageErrors.push(String(e.reason)));")
            click(driver, *ui.play_point)
            if script is WEBKIT_AUDIO_ONLY:
                heard = lambda: driver.execute_script("return window.tapped.findIndex((s) => s !== 0);") >= 0
                check(wait_for(heard, 5) and driver.execute_script("return window.contextsMade;") == 1,
                      "with webkitAudioContext alone the commentary made no sound through one context")
                click(driver, *ui.stop_point)
                continue
            errors = driver.execute_script("return window.pageErrors;")
            check(errors == [], f"without Web Audio the commentary button raised {errors}")
            mouse(driver, "mouseMoved", *ui.stop_point)
            time.sleep(0.3)
            mouse(driver, "mouseMoved", *ui.play_point)
            time.sleep(0.3)
            check(reddish(region(canvas_rgb(driver), *ui.play)) > 20,
                  "without Web Audio the commentary button no longer hovers")
        finally:
            driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": identifier})


# A school's shared link, slow enough that the recording is still coming after the first frame.
SLOW_LINK = {"offline": False, "latency": 40, "downloadThroughput": 250000, "uploadThroughput": 250000}


def first_visits(driver, on):
    """While on, every load is a first visit (no cache, no service worker); off, that ends and
    the link is as fast as it was."""
    if on:
        driver.execute_cdp_cmd("Network.enable", {})
    else:
        driver.execute_cdp_cmd("Network.emulateNetworkConditions",
                               {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": on})
    driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": on})


def first_visit_on_slow_link(driver, url):
    """Loads the page as a first visit (no cache, no service worker) over SLOW_LINK, until its
    first frame. Returns whether the recording had not come by then."""
    driver.get("about:blank")
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", SLOW_LINK)
    driver.get(url)
    drawn = wait_for(lambda: driver.execute_script(FRAME_SHOWN), 60)
    check(drawn, "on a slow link the page drew no first frame")
    return drawn and recording_arrived(driver) is None


def commentary_before_its_recording(driver, url, ui, recording):
    """On a first visit over a slow link the recording comes after the first frame. A tap on the
    commentary before it has come readies the audio within the tap and plays the recording, sample
    for sample, as it comes, before it has all come; a stop before it comes cancels it."""
    first_visits(driver, True)
    try:
        coming = first_visit_on_slow_link(driver, url)
        check(coming, "on a slow link the recording was there with the first frame")
        click(driver, *ui.play_point)
        readied = driver.execute_script(
            "return Boolean(Module.tarvelioSound && Module.tarvelioSound.context);")
        check(coming and recording_arrived(driver) is None and readied,
              "a tap before the recording came made no audio context within the tap")
        heard = lambda: driver.execute_script("return window.firstHeard !== undefined;")
        check(wait_for(heard, 30), "a tap before the recording came: nothing played as it came")
        played, worst = first_heard(driver, recording)
        check(wait_for(lambda: recording_arrived(driver) is not None, 30), "the recording never came")
        arrived, sounded = recording_arrived(driver), driver.execute_script("return window.firstHeard;")
        if arrived is not None and sounded is not None:
            print(f"test_web: a tap before the recording came, heard {arrived - sounded:.0f} ms before it had all come")
        check(arrived is not None and sounded is not None and sounded < arrived,
              f"a tap before the recording came: heard at {sounded} ms, the recording came at {arrived} ms")
        check(len(played) == 2000 and worst < 1e-6,
              f"a tap before the recording came: its first {len(played)} samples differ by up to {worst}")
        click(driver, *ui.stop_point)

        coming = first_visit_on_slow_link(driver, url)
        click(driver, *ui.play_point)
        click(driver, *ui.stop_point)
        check(coming and recording_arrived(driver) is None,
              "on a slow link the recording came before the stop")
        check(wait_for(lambda: recording_arrived(driver) is not None, 30), "the recording never came")
        time.sleep(1.0)
        loud = driver.execute_script("return window.tapped.filter((s) => s !== 0).length;")
        check(loud == 0 and not driver.execute_script(
            "return Boolean(Module.tarvelioSound && Module.tarvelioSound.sources.length);"),
              f"a stop before the recording came did not cancel it: {loud} samples sounded")
    finally:
        first_visits(driver, False)


# A school's Wi-Fi: the recording (about 370 kbit/s of sound) comes at about twice the speed it
# plays at.
SCHOOL_WIFI = {"offline": False, "latency": 40, "downloadThroughput": 87500, "uploadThroughput": 87500}

# What the page says of a sound on its way: the text of its status, whether it shows, and where.
COMING = """
const e = document.getElementById('coming');
if (!e) return ['', null, false, [0, 0, 0, 0]];
const r = e.getBoundingClientRect();
const style = getComputedStyle(e);
return [document.getElementById('coming-text').textContent, e.getAttribute('role'),
        r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth &&
        r.bottom <= innerHeight && style.visibility !== 'hidden',
        [r.left, r.top, r.right, r.bottom]];
"""

AUDIO_STATE = "return Module.tarvelioSound && Module.tarvelioSound.context ? Module.tarvelioSound.context.state : null;"


def heard_all(driver):
    """Everything the tap heard from its first sounding sample, as 16-bit values."""
    data = driver.execute_script(
        "const t = window.tapped; const i = t.findIndex((s) => s !== 0);"
        "const all = Int16Array.from(i < 0 ? [] : t.slice(i), (s) => Math.round(s * 32768));"
        "let s = ''; const bytes = new Uint8Array(all.buffer);"
        "for (let k = 0; k < bytes.length; k += 8192) s += String.fromCharCode(...bytes.subarray(k, k + 8192));"
        "return btoa(s);")
    raw = base64.b64decode(data)
    return list(struct.unpack(f"<{len(raw) // 2}h", raw))


def commentary_as_it_comes(driver, url, ui, recording):
    """On a first visit over a school's Wi-Fi the commentary plays as its recording comes: a tap
    right after the first frame is heard before the recording has all come, and the whole
    recording plays sample for sample, with no gap. Until it sounds the page says that it is
    coming, in a live region and in the black around the window (here above it: the strip the
    corner's controls take moves it down), never over it nor over those controls, while the
    window's pixels stay as they were.
    Once it has ended, and after a stop, the audio context rests; the next tap wakes it."""
    # A page taller than the window, which leaves black below it (and above), no wider than it:
    # the corner's controls take a strip at the top, which moves the window down.
    width, height = WIDTH, HEIGHT + 100
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
    first_visits(driver, True)
    at = lambda point: (point[0] + left, point[1] + top)
    sounding = [round(s * 32768) for s in recording]
    sounding = sounding[next(i for i, s in enumerate(sounding) if s != 0):]
    try:
        driver.get("about:blank")
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", SCHOOL_WIFI)
        driver.get(url)
        check(wait_for(lambda: driver.execute_script(FRAME_SHOWN), 60), "on the school's Wi-Fi no first frame")
        area_left, area_top, area_width, area_height = window_area(driver)
        left, top = area_left + (area_width - WIDTH) // 2, area_top + (area_height - HEIGHT) // 2
        mouse(driver, "mouseMoved", *at(ui.play_point))
        time.sleep(0.2)
        before = canvas_rgb(driver)
        said = driver.execute_script(COMING)
        check(said[0] == "" and not said[2], f"before the tap the page says {said[0]!r}")
        mouse(driver, "mousePressed", *at(ui.play_point), button="left", clickCount=1)
        mouse(driver, "mouseReleased", *at(ui.play_point), button="left", clickCount=1)
        tapped = driver.execute_script("return performance.now();")
        check(recording_arrived(driver) is None, "on the school's Wi-Fi the recording had come before the tap")
        shown = wait_for(lambda: driver.execute_script(COMING)[2], 2)
        said = driver.execute_script(COMING)
        heard_yet = driver.execute_script("return window.firstHeard !== undefined;")
        check(heard_yet or (shown and said[0] in ("Komentář se načítá…", "The commentary is loading…")
                            and said[1] == "status"),
              f"while the recording comes the page says {said[0]!r} as {said[1]}, shown: {said[2]}")
        corner = driver.execute_script(
            "const r = document.getElementById('corner').getBoundingClientRect();"
            "return [r.left, r.top, r.right, r.bottom];")
        apart = lambda a, b: a[2] <= b[0] or b[2] <= a[0] or a[3] <= b[1] or b[3] <= a[1]
        window = [left, top, left + WIDTH, top + HEIGHT]
        check(heard_yet or (apart(said[3], window) and apart(said[3], corner)),
              f"the status of the coming sound stands at {said[3]}, over the window at {window} "
              f"or the corner's controls at {corner}")
        if shown and not heard_yet:
            check(canvas_rgb(driver) == before, "while the recording comes the canvas changed")
        check(wait_for(lambda: driver.execute_script("return window.firstHeard !== undefined;"), 10),
              "on the school's Wi-Fi the commentary made no sound")
        sounded, arrived = driver.execute_script("return window.firstHeard;"), recording_arrived(driver)
        check(sounded is None or arrived is None or sounded < arrived,  # no sound: failed above
              f"on the school's Wi-Fi the commentary was heard at {sounded} ms, after it had all come at {arrived}")
        check(driver.execute_script(COMING)[0] == "", "once the commentary sounds the page still says it is coming")
        if sounded is not None:
            print(f"test_web: on the school's Wi-Fi heard {sounded - tapped:.0f} ms after the tap")
        # The whole recording, until the context rests after it.
        check(wait_for(lambda: driver.execute_script(AUDIO_STATE) == "suspended", 40),
              f"after the commentary's length the audio context is {driver.execute_script(AUDIO_STATE)}")
        # A loaded machine's tap can miss a block of what played (128 samples, never silence).
        gaps, lost, reached = heard_against(heard_all(driver), sounding)
        print(f"test_web: as it came, gaps of {gaps} samples; the tap missed {lost}")
        check(gaps == [] and reached >= len(sounding) - 128,
              f"as it came the recording played with gaps of {gaps} samples, heard to {reached} of "
              f"{len(sounding)}")
        click(driver, *at(ui.play_point))
        check(driver.execute_script(AUDIO_STATE) == "running",
              f"a tap on the commentary left the audio context {driver.execute_script(AUDIO_STATE)}")
        click(driver, *at(ui.stop_point))
        check(wait_for(lambda: driver.execute_script(AUDIO_STATE) == "suspended", 3),
              f"after the stop the audio context is {driver.execute_script(AUDIO_STATE)}")
    finally:
        first_visits(driver, False)
        page_at(driver, PAGE_WIDTH, PAGE_HEIGHT, 1)


def wheel_by_distance(driver, url, ui, render_screen):
    """Ten touchpad steps of 10 px move the slider as far as one mouse notch of 100 px: 1 °C."""
    load(driver, url)
    x, y = ui.channel_point
    for _ in range(10):
        mouse(driver, "mouseWheel", x, y, deltaX=0, deltaY=10)
    time.sleep(0.3)
    check(readouts(driver, ui) == temperature_readouts(render_screen, ui, 21),
          "ten wheel steps of 10 px did not move the slider by 1 °C")
    mouse(driver, "mouseWheel", x, y, deltaX=0, deltaY=100)
    time.sleep(0.3)
    check(readouts(driver, ui) == temperature_readouts(render_screen, ui, 22),
          "a wheel notch of 100 px did not move the slider by 1 °C")


def fingers(driver, url, ui, render_screen, native):
    """A finger drags the thumb, holds the channel to page, taps the commentary's buttons and
    leaves none of them red; a second finger does nothing."""
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    try:
        load(driver, url)
        y = ui.thumb_y
        start, end = ui.thumb_x(20), ui.thumb_x(120)
        touch(driver, "touchStart", (0, start, y))
        for step in range(1, 7):
            touch(driver, "touchMove", (0, start + (end - start) * step // 6, y))
        touch(driver, "touchEnd")
        time.sleep(0.3)
        check(readouts(driver, ui) == temperature_readouts(render_screen, ui, 120),
              f"a finger's drag of the thumb by {end - start} px did not read 120 °C")

        # Held in the channel left of the thumb (where it stands at the minimum), the finger
        # pages toward it over and over.
        load(driver, url)
        left = (ui.thumb_x(ui.slider_min), y)
        touch(driver, "touchStart", (0, *left))
        time.sleep(0.9)
        early = readouts(driver, ui)
        time.sleep(0.6)
        late = readouts(driver, ui)
        touch(driver, "touchEnd")
        check(early != temperature_readouts(render_screen, ui, 19) and late != early,
              "a held finger in the channel did not repeat")
        time.sleep(0.5)
        released = readouts(driver, ui)
        time.sleep(0.5)
        check(readouts(driver, ui) == released, "the paging went on after the finger lifted")

        # A tap on the commentary plays it, one on the stop stops it; no button stays red.
        load(driver, url)
        driver.execute_script("window.tapped = [];")
        touch(driver, "touchStart", (0, *ui.play_point))
        touch(driver, "touchEnd")
        heard = lambda: driver.execute_script("return window.tapped.findIndex((s) => s !== 0);") >= 0
        check(wait_for(heard, 5), "a tap on the commentary made no sound")
        touch(driver, "touchStart", (0, *ui.stop_point))
        touch(driver, "touchEnd")
        time.sleep(0.3)
        driver.execute_script("window.tapped = [];")
        time.sleep(0.5)
        check(driver.execute_script("return window.tapped.filter((s) => s !== 0).length;") == 0,
              "a tap on the stop left the commentary sounding")
        time.sleep(1.0)  # past any tooltip's delay
        image = canvas_rgb(driver)
        for name, rect in (("commentary", ui.play), ("stop", ui.stop), ("slider", ui.slider)):
            check(region(image, *rect) == region(native, *rect),
                  f"after a tap the {name} area is not as the desktop shows it untouched")

        # A second finger, while the first rests on the form, presses neither the channel nor
        # the close icon.
        load(driver, url)
        before = readouts(driver, ui)
        rest = (ui.slider[0] + ui.slider[2] // 2, ui.slider[1] - 60)
        for target in (ui.channel_point, ui.close_point):
            touch(driver, "touchStart", (0, *rest))
            touch(driver, "touchStart", (0, *rest), (1, *target))
            time.sleep(0.6)
            touch(driver, "touchEnd", (0, *rest))
            touch(driver, "touchEnd")
        time.sleep(0.3)
        check(readouts(driver, ui) == before, "a second finger moved the slider")
        check(max(canvas_rgb(driver)[2]) > 0, "a second finger closed the program")
    finally:
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})


def resizes(driver, url):
    """In the first animation frame after each resize the canvas has the new size and the
    window drawn in its middle: no black frame."""
    load(driver, url)
    driver.execute_script(FRAME_AFTER_RESIZE)
    sizes = ((640, 480), (1024, 700), (500, 800), (900, 560), (WIDTH, HEIGHT))
    for width, height in sizes:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        time.sleep(0.4)
    frames = driver.execute_script("return window.afterResize;")
    check(len(frames) >= len(sizes), f"{len(frames)} frames seen after {len(sizes)} resizes")
    for w, h, cw, ch, middle in frames:
        check((cw, ch) == (w, h) and middle > 0,
              f"first frame after resizing to {w} x {h}: canvas {cw} x {ch}, middle {'drawn' if middle else 'black'}")


# The WebAssembly memory the module has taken: it never gives any back, so this is its most.
PAGE_MEMORY = "return Module.HEAP8.buffer.byteLength;"
MiB = 2 ** 20




def drawn_at(driver, width, height, ratio, timeout=20.0):
    """Whether the canvas came to the size in device pixels, drawn: it takes a new size only with
    the frame for it, in the same task."""
    drawn = wait_for(lambda: driver.execute_script(
        "const c = document.getElementById('canvas');"
        "return c.width === arguments[0] && c.height === arguments[1] &&"
        " performance.getEntriesByName('tarvelio-frame').length > 0;",
        width * ratio, height * ratio), timeout)
    time.sleep(0.3)  # whatever the turn does after its frame
    return drawn


# The buffer the page composes the screen in, a band of rows at a time (web_surface.cpp).
BAND_BYTES = 512 * 1024


def pixel_bytes(width, height, ratio):
    """What the pixels of that size take in the page: the main window at the largest scale that
    fits it, 4 bytes a pixel, and the band; the canvas keeps the screen's own."""
    w, h = width * ratio, height * ratio
    scale = min(w / WIDTH, h / HEIGHT)
    return 4 * int(WIDTH * scale + 0.5) * int(HEIGHT * scale + 0.5) + BAND_BYTES


def memory_at_large_sizes(driver, url):
    """The page keeps no copy of the screen (the canvas has it): at 2560 x 1440 @2 its memory is
    that of 800 x 600 @1 with no more than the larger main window added.
    Resizing between two large sizes again and again leaves it where the first resize did."""
    small, first, second = (WIDTH, HEIGHT, 1), (1920, 1080, 2), (2560, 1440, 2)
    try:
        taken = {}
        for size in (small, second):
            page_at(driver, *size)
            load(driver, url)
            check(drawn_at(driver, *size), f"no frame at {size}")
            taken[size] = driver.execute_script(PAGE_MEMORY)
        added, allowed = taken[second] - taken[small], pixel_bytes(*second) - pixel_bytes(*small)
        print(f"test_web: memory {taken[small] / MiB:.1f} MiB at {small}, {taken[second] / MiB:.1f} MiB"
              f" at {second}; the pixels added {allowed / MiB:.1f} MiB")
        # The allocator's own rounding and the memory's growth in steps: a few MiB, far below a
        # buffer of the screen's size (56 MiB).
        check(added <= allowed + 8 * MiB,
              f"{second} took {added / MiB:.1f} MiB more than {small}, its pixels {allowed / MiB:.1f} MiB")

        page_at(driver, *first)
        load(driver, url)
        drawn_at(driver, *first)
        page_at(driver, *second)
        check(drawn_at(driver, *second), f"no frame after resizing to {second}")
        resized = driver.execute_script(PAGE_MEMORY)
        for _ in range(3):
            for size in (first, second):
                page_at(driver, *size)
                check(drawn_at(driver, *size), f"no frame after resizing to {size}")
        again = driver.execute_script(PAGE_MEMORY)
        print(f"test_web: memory after resizing {first} -> {second} {resized / MiB:.1f} MiB,"
              f" after three more round trips {again / MiB:.1f} MiB")
        # A buffer kept or made beside another on each trip would be tens of MiB; a MiB leaves
        # room for the small allocations of the turns.
        check(again <= resized + MiB, f"three more round trips took the memory from"
              f" {resized / MiB:.1f} to {again / MiB:.1f} MiB")
    finally:
        page_at(driver, PAGE_WIDTH, PAGE_HEIGHT, 1)




def pictures_fetched(driver):
    return sorted(set(e.split("/")[-1] for e in driver.execute_script(
        "return performance.getEntriesByType('resource').map((e) => e.name);")
        if e.split("/")[-1].startswith("obrazky")))


def frames_at_pixel_ratios(driver, url, render_screen):
    """At sizes and device pixel ratios whose scales draw the pictures from each of their versions
    the page equals the desktop's frame at that scale pixel for pixel, having fetched only the
    larger pictures of that scale (none at 1). Resized to a larger scale, it fetches the set the
    new scale draws and shows it once it has come."""
    try:
        for width, height, ratio, mobile, fetched in (
                (800, 600, 1, False, []),
                (800, 600, 2, False, ["obrazky@2x.bin"]),
                (1024, 768, 1, False, ["obrazky@2x.bin"]),  # scale 1.28
                (390, 844, 3, True, ["obrazky@2x.bin"]),  # a phone upright: scale 1.46
                (1920, 1080, 2, False, ["obrazky@3x.bin"])):  # scale 3.6
            what = f"{width} x {height} @{ratio}"
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile})
            load(driver, url)
            check(drawn_at(driver, width, height, ratio), f"{what}: no frame")
            off = pixels_off(driver, page_frame(render_screen, driver))
            print(f"test_web: {what}, {off} pixels differ from the desktop's")
            check(off == 0, f"{what}: {off} pixels differ from the desktop's")
            check(pictures_fetched(driver) == fetched, f"{what}: fetched {pictures_fetched(driver)}")

        # Resized (as a browser's zoom does it too), the page that started at scale 1.
        page_at(driver, PAGE_WIDTH, PAGE_HEIGHT, 1)
        load(driver, url)
        for width, height, ratio, fetched in ((1600, 1200, 1, ["obrazky@2x.bin"]),
                                              (1920, 1080, 2, ["obrazky@2x.bin", "obrazky@3x.bin"])):
            what = f"resized to {width} x {height} @{ratio}"
            page_at(driver, width, height, ratio)
            drawn_at(driver, width, height, ratio)
            expected = page_frame(render_screen, driver)
            check(wait_for(lambda: pixels_off(driver, expected) == 0, 10),
                  f"{what}: {pixels_off(driver, expected)} pixels differ from the desktop's")
            check(pictures_fetched(driver) == fetched, f"{what}: fetched {pictures_fetched(driver)}")
    finally:
        page_at(driver, PAGE_WIDTH, PAGE_HEIGHT, 1)


class PictureServer(HeldServer):
    """The site, with each file of larger pictures held until released, or refused."""

    def __init__(self, site, refuse=False):
        super().__init__()
        self.asked = []  # the files of pictures asked for, in order
        owner = self

        class Handler(site_handler(site)):
            def do_GET(self):
                name = self.path.split("/")[-1]
                if name.startswith("obrazky"):
                    owner.asked.append(name)
                    if refuse:
                        return self.send_error(404)
                    owner.release.wait(30)
                return super().do_GET()

        self.serve(Handler)


def pictures_arriving_late(driver, site, render_screen, ui):
    """At 880 x 600 @2 (the window at scale 2) the program does not show its first frame while
    the pictures for scale 2 are on their way: it is the desktop's at that scale, pixel for
    pixel, as they come. Where they cannot be had the first frame comes all the same, the
    pictures drawn from their own pixels and all else the desktop's."""
    identifier = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FIRST_FRAME})["identifier"]
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
    page_at(driver, PAGE_WIDTH, PAGE_HEIGHT, 2)
    try:
        server = PictureServer(site)
        try:
            driver.get(server.base + "/index.html")
            started = wait_for(lambda: driver.execute_script(
                "return performance.getEntriesByName('tarvelio-runtime').length > 0;"), 20)
            time.sleep(1.0)
            put = driver.execute_script("return window.framesPut;")
            check(started and put == 0 and server.asked == ["obrazky@2x.bin"],
                  f"pictures held: the program {'ran' if started else 'did not run'}, put {put} frames,"
                  f" the page asked for {server.asked}")
            server.release.set()
            check(wait_for(lambda: driver.execute_script("return Boolean(window.firstFrame);"), 10),
                  "pictures held: no first frame once they came")
            expected = page_frame(render_screen, driver)
            off = pixels_off(driver, expected, first=True)
            print(f"test_web: the first frame with its pictures late, {off} pixels differ from the desktop's")
            check(off == 0, f"the first frame with its pictures late: {off} pixels differ from the desktop's")
            # Asked for by the loader beside the module, not once the program asked for them.
            asked, ran = driver.execute_script(
                "const e = performance.getEntriesByType('resource').find((e) => e.name.endsWith('/obrazky@2x.bin'));"
                "return [e ? e.startTime : null, performance.getEntriesByName('tarvelio-runtime')[0].startTime];")
            check(asked is not None and asked < ran,
                  f"the pictures for scale 2 were asked for at {asked} ms, the program ran at {ran} ms")
        finally:
            server.close()

        server = PictureServer(site, refuse=True)
        try:
            driver.get(server.base + "/index.html")
            came = wait_for(lambda: driver.execute_script("return Boolean(window.firstFrame);"), 20)
            check(came, "pictures refused: no first frame")
            # The window fills the page at scale 2: a picture's screen rectangle is its own, doubled.
            pictures = [tuple(2 * v for v in ui.rect(name)) for name in ("Image1", "Image2", "Image21", "Image22")]
            inside = lambda x, y: any(l - 1 <= x <= l + w and t - 1 <= y <= t + h for l, t, w, h in pictures)
            places = (places_off(driver, expected, first=True) or []) if came else []
            stand_in = sum(1 for x, y in places if inside(x, y))
            outside = len(places) - stand_in
            print(f"test_web: pictures refused, {stand_in} pixels of the pictures drawn from their own,"
                  f" {outside} elsewhere differ")
            check(came and outside == 0 and stand_in > 0,
                  f"pictures refused: {outside} pixels outside the pictures differ, {stand_in} in them")
            check(len(server.asked) <= 2 and set(server.asked) == {"obrazky@2x.bin"},
                  f"pictures refused: the page asked for {server.asked}")
        finally:
            server.close()
    finally:
        page_at(driver, PAGE_WIDTH, PAGE_HEIGHT, 1)
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": identifier})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
        driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": False})


def idle(driver, url):
    """Nothing happening for 10 s: the page sets no timer at all."""
    identifier = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": TIMER_COUNT})["identifier"]
    try:
        load(driver, url)
        time.sleep(1.0)
        before = driver.execute_script("return window.timersSet;")
        time.sleep(10)
        woke = driver.execute_script("return window.timersSet;") - before
        print(f"test_web: idle 10 s, {woke} timers set")
        check(woke == 0, f"idle for 10 s, the page set {woke} timers")
    finally:
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": identifier})




def program_in_page(driver, base, args):
    """The program in the page against the desktop's frames; what it takes from the pointer,
    the wheel, a finger and the keys; its sound; the page at rest; the close icon."""
    ui = layout.load(args.render_screen)
    native = native_render(args.render_screen)
    native_end = native_render(args.render_screen, "End")
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    recording = wave_samples(os.path.join(root, "assets", "komentar.wav"))
    url = base + "/index.html"
    check_notices(base, root)
    load(driver, url)
    state = driver.execute_script(
        "const c = document.getElementById('canvas');"
        "return [innerWidth, innerHeight, devicePixelRatio, c.width, c.height, document.title];")
    check(state == [PAGE_WIDTH, PAGE_HEIGHT, 1, PAGE_WIDTH, PAGE_HEIGHT, "Lumiraks - Tarvelio"],
          f"page state {state}")
    compare_with_native(canvas_rgb(driver), native, "the first frame", args.shots, "start")
    ActionChains(driver).send_keys(Keys.END).perform()
    time.sleep(0.3)
    compare_with_native(canvas_rgb(driver), native_end, "the frame after End", args.shots, "end")
    load(driver, url)  # the rest starts from the first frame again

    # A press on the channel (its middle, right of the thumb at 20 °C), a key and a wheel
    # notch each change the readouts.
    channel = ui.channel_point
    before = readouts(driver, ui)
    click(driver, *channel)
    after_press = readouts(driver, ui)
    check(after_press != before, "a press on the channel left the readouts as they were")
    mouse(driver, "mouseWheel", *channel, deltaX=0, deltaY=-100)
    time.sleep(0.3)
    after_wheel = readouts(driver, ui)
    check(after_wheel != after_press, "a wheel notch left the readouts as they were")
    ActionChains(driver).send_keys(Keys.END).perform()
    time.sleep(0.3)
    check(readouts(driver, ui) != after_wheel, "End left the readouts as they were")

    # Hovering the commentary button shows its red picture.
    button = region(canvas_rgb(driver), *ui.play)
    mouse(driver, "mouseMoved", *ui.play_point)
    time.sleep(0.3)
    hovered = region(canvas_rgb(driver), *ui.play)
    print(f"test_web: hover, red pixels {reddish(button)} -> {reddish(hovered)}")
    check(reddish(hovered) > reddish(button) + 20, f"hover: red pixels {reddish(button)} -> {reddish(hovered)}")

    # The commentary, heard through the tap every audio context of the page plays into.
    click(driver, *ui.play_point)
    heard = lambda: driver.execute_script("return window.tapped.findIndex((s) => s !== 0);") >= 0
    check(wait_for(heard, 5), "the commentary made no sound")
    played, worst = first_heard(driver, recording)
    check(len(played) >= 1000 and worst < 1e-6,
          f"the commentary's first {len(played)} samples differ from the recording by up to {worst}")
    print(f"test_web: {len(played)} samples heard, largest difference {worst}")
    click(driver, *ui.stop_point)
    time.sleep(0.3)
    driver.execute_script("window.tapped = [];")
    time.sleep(0.5)
    loud = driver.execute_script("return window.tapped.filter((s) => s !== 0).length;")
    check(loud == 0, f"after stop, {loud} samples still sound")

    commentary_before_its_recording(driver, url, ui, recording)
    commentary_as_it_comes(driver, url, ui, recording)
    hover_after_click_in_webkit(driver, url, ui)
    older_audio(driver, url, ui)
    wheel_by_distance(driver, url, ui, render_screen=args.render_screen)
    fingers(driver, url, ui, args.render_screen, native)
    resizes(driver, url)
    frames_at_pixel_ratios(driver, url, args.render_screen)
    pictures_arriving_late(driver, args.site, args.render_screen, ui)
    memory_at_large_sizes(driver, url)
    idle(driver, url)

    # The close icon ends the program: the page goes black and takes no more input.
    load(driver, url)
    click(driver, *ui.close_point)
    time.sleep(0.5)
    _, _, closed = canvas_rgb(driver)
    lit = driver.execute_script(
        "const c = document.getElementById('canvas');"
        "return getComputedStyle(c).display === 'none' || getComputedStyle(c).visibility === 'hidden';")
    check(lit or closed.count(0) == len(closed), "the close icon left the window drawn")


if __name__ == "__main__":
    sys.exit(run("test_web", program_in_page))
