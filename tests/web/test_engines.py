#!/usr/bin/python3
"""The page in the schools' two engines besides Chromium: Firefox (firefox-esr headless, over
WebDriver BiDi: bidi.py) and WebKit (WebKitGTK's MiniBrowser through WebKitWebDriver on a
private X server: webkit.py), each at a viewport of 880 x 600 and a device pixel ratio of 1.
Each opens the served page in Czech and the single file from disk in English, and in each: the
first frame and the frame after End against the desktop's, a drag of the slider's thumb, the
commentary handed to the page's audio context on a click, the captions switch and a caption
of the commentary, the teacher's guide behind the corner's "?", the end screen's button
that starts the program again, and on the served page one focus frame after seeded chains of
clicks, Tabs and Home.

usage: test_engines.py SITE_DIR RENDER_SCREEN [--shots DIR]
Exits 0 when every check passes, 1 with the failures listed, 77 when an engine is missing
(scripts/test.sh counts that as a failure under CI)."""
import argparse
import collections
import os
import random
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]  # the browser helpers beside it, and common
import browser  # noqa: E402  (the page and pixel helpers, and the run's verdicts)
import webkit  # noqa: E402
from common import layout  # noqa: E402
from common.screens import render  # noqa: E402
from common.sound import wave_samples  # noqa: E402
from browser import GUIDE_IN_FILE, GUIDES, guide_heading, language, text_of  # noqa: E402

try:
    import bidi
except ImportError:  # python3-websocket
    bidi = None

check = browser.check
# How many seeded chains of clicks, Tabs and Home each engine is given (seeds 7, 11, 12 and 15
# put two focus frames on the canvas in both engines while a press left the page's focus on an
# item).
FOCUS_SEEDS = 16
WIDTH, HEIGHT = browser.WIDTH, browser.HEIGHT
PAGE = (browser.PAGE_WIDTH, browser.PAGE_HEIGHT)
ROOT = os.path.join(HERE, "..", "..")

# Each page in a language: the locale the desktop writes that language's readouts in, and what
# the end screen says.
Page = collections.namedtuple("Page", "what served tag locale ended restart")
PAGES = (Page("the served page", True, "cs-CZ", "cs_CZ.UTF-8", "Program skončil", "Spustit znovu"),
         Page("the single file", False, "en-GB", "C.UTF-8", "The program has ended", "Start again"))

# What the page asks of Web Audio, seen from inside the page: every context made under either
# name, each resume, each source started with the samples it was handed, each stop. Headless
# engines may have no sound device, where a context never runs and nothing can be heard, so the
# check is on what the program hands the context.
AUDIO_CALLS = """
(() => {
  const calls = window.audioCalls = {made: 0, resumed: 0, started: [], stopped: 0};
  for (const name of ['AudioContext', 'webkitAudioContext']) {
    const Context = window[name];
    if (!Context) continue;
    window[name] = class extends Context {
      constructor(...args) { super(...args); calls.made++; }
      resume() { calls.resumed++; return super.resume(); }
      createBufferSource() {
        const source = super.createBufferSource();
        const start = source.start, stop = source.stop;
        source.start = function (...args) {
          const samples = this.buffer.getChannelData(0);
          const first = samples.findIndex((s) => s !== 0);
          calls.started.push(Array.from(samples.slice(first, first + 2000)));
          return start.apply(this, args);
        };
        source.stop = function (...args) { calls.stopped++; return stop.apply(this, args); };
        return source;
      }
    };
  }
})();
"""


def natives(render_screen, ui, locale):
    """The desktop's first frame, its frame after End, its readouts at 120 °C (written as the
    locale writes numbers), and with the captions on its frame without a sound and 1 s into
    the commentary."""
    screen = lambda *keys, size=(WIDTH, HEIGHT): render(render_screen, *size, 1, *keys,
                                                        env={"LC_ALL": locale})
    right = ["Right"] * (120 - ui.start_celsius)
    # With the captions on the window and its band leave the page's controls room beside them:
    # the program has the whole page.
    return {"start": screen(), "End": screen("End"),
            "120": browser.region(screen(*right), *ui.readouts),
            "captions": screen("C", size=PAGE), "sentence": screen("C", "sound=1000", size=PAGE)}


def frames(engine, url, native, what, shots, name):
    """The first frame and the frame after End, as on the desktop."""
    browser.load(engine, url)
    state = engine.execute_script(
        "const c = document.getElementById('canvas');"
        "return [innerWidth, innerHeight, devicePixelRatio, c.width, c.height];")
    check(state == [*PAGE, 1, *PAGE], f"{what}: page and canvas {state}")
    if shots:
        engine.screenshot(os.path.join(shots, name + "-start.png"))
    browser.compare_with_native(browser.canvas_rgb(engine), native["start"], f"{what}, the first frame",
                            shots, name + "-start")
    engine.key("End")
    time.sleep(0.3)
    browser.compare_with_native(browser.canvas_rgb(engine), native["End"], f"{what}, the frame after End",
                            shots, name + "-end")


def drag_thumb(engine, url, ui, native, what):
    """The thumb dragged by the mouse from where it starts to 120 °C: the readouts say 120 °C."""
    browser.load(engine, url)
    start, end, y = ui.thumb_x(ui.start_celsius), ui.thumb_x(120), ui.thumb_y
    engine.drag([(start + (end - start) * step // 6, y) for step in range(7)])
    time.sleep(0.3)
    check(browser.readouts(engine, ui) == native["120"],
          f"{what}: a drag of the thumb by {end - start} px did not read 120 °C")


def commentary(engine, url, ui, recording, what):
    """A click on the commentary makes one audio context, resumes it and starts the recording's
    samples on it; the stop button stops them."""
    browser.load(engine, url)
    calls = lambda: engine.execute_script("return window.audioCalls;")
    loaded = calls()
    if not check(loaded is not None, f"{what}: the audio wrapper did not run before the page"):
        return
    # None before the click: a context made earlier stays suspended where play needs a gesture.
    check(loaded["made"] == 0, f"{what}: the page made {loaded['made']} audio contexts unasked")
    engine.click(*ui.play_point)
    browser.wait_for(lambda: calls()["started"], 5)
    seen = calls()
    check(seen["made"] == 1 and seen["resumed"] >= 1 and len(seen["started"]) == 1,
          f"{what}: a click on the commentary made {seen['made']} contexts, resumed "
          f"{seen['resumed']} times, started {len(seen['started'])} sources")
    if seen["started"]:
        played = seen["started"][0]
        first = next(i for i, s in enumerate(recording) if s != 0)
        worst = max((abs(a - b) for a, b in zip(played, recording[first:])), default=1)
        check(len(played) == 2000 and worst < 1e-6,
              f"{what}: the commentary's first {len(played)} samples differ from the recording by "
              f"up to {worst}")
    engine.click(*ui.stop_point)
    check(browser.wait_for(lambda: calls()["stopped"] >= 1, 3), f"{what}: the stop stopped no source")


def captions(engine, url, native, what):
    """The page's captions switch is a button, off at the start; pressed, the program turns its
    captions on and the switch shows it pressed. Komentář then shows its first sentence below
    the window as the desktop draws it, and the stop button takes it away; pressed again, the
    switch turns the captions off. The switch and the window's buttons are pressed as a screen
    reader presses them."""
    browser.load(engine, url)
    state = lambda: engine.execute_script(
        "const b = document.getElementById('captions');"
        "return b ? [b.tagName, b.type, b.getAttribute('aria-pressed')] : null;")
    pressed = lambda: (state() or [None] * 3)[2]
    press = lambda selector: engine.execute_script(f"document.querySelector('{selector}').click();")
    if not check(state() == ["BUTTON", "button", "false"], f"{what}: the captions switch is {state()}"):
        return
    press("#captions")
    check(browser.wait_for(lambda: pressed() == "true", 3), f"{what}: pressed, the captions switch is {state()}")
    # The rows the sentence is drawn in, below the window.
    quiet, sentence = native["captions"], native["sentence"]
    rows = [y for y in range(PAGE[1])
            if browser.region(sentence, 0, y, PAGE[0], 1) != browser.region(quiet, 0, y, PAGE[0], 1)]
    if check(rows, "the desktop with captions on draws no caption at 1 s of the sound"):
        band = lambda image: browser.region(image, 0, min(rows), PAGE[0], max(rows) + 1 - min(rows))
        press("#access-items button:nth-of-type(1)")
        check(browser.wait_for(lambda: band(browser.canvas_rgb(engine)) == band(sentence), 4),
              f"{what}: Komentář did not show its first sentence as the desktop draws it")
        press("#access-items button:nth-of-type(2)")
        check(browser.wait_for(lambda: band(browser.canvas_rgb(engine)) == band(quiet), 3),
              f"{what}: after the stop button a caption stays below the window")
    press("#captions")
    check(browser.wait_for(lambda: pressed() == "false", 3), f"{what}: pressed again, the captions switch is {state()}")


def guide(engine, url, page, what, shots, name):
    """The corner's "?" in the page's language: the served page's links the guide's own page,
    to open beside the program (chromium follows it: test_page.py); the single file's shows the
    guide it carries over the program, and Escape returns to it. The "?" is pressed as a screen
    reader presses it."""
    browser.load(engine, url)
    guide_name, code, label = GUIDES[page.tag]
    link = engine.execute_script(
        "const g = document.getElementById('guide');"
        "return [g.getAttribute('href'), g.target, g.getAttribute('aria-label')];")
    if page.served:
        check(link == [guide_name + ".html", "_blank", label], f"{what}: the ? is {link}")
        return
    engine.execute_script("document.getElementById('guide').click();")
    heading = guide_heading(guide_name)
    shown = browser.wait_for(lambda: engine.execute_script(GUIDE_IN_FILE), 5)
    seen = engine.execute_script(GUIDE_IN_FILE)
    check(shown and seen == [heading, code, heading], f"{what}: the ? shows {seen}")
    if shots:
        engine.screenshot(os.path.join(shots, name + "-guide.png"))
    engine.key("Escape")
    check(browser.wait_for(lambda: engine.execute_script(GUIDE_IN_FILE) is None, 3),
          f"{what}: Escape did not leave the guide")


def start_again(engine, url, ui, native, page, what, shots, name):
    """The close icon ends the program; the end screen says so and has its button, focused,
    whose click starts the program again at its first frame."""
    browser.load(engine, url)
    engine.execute_script("window.beforeRestart = true;")
    engine.click(*ui.close_point)
    shown = browser.wait_for(lambda: text_of(engine, "restart") == page.restart, 3)
    focused = engine.execute_script("return document.activeElement.id;")
    check(shown and page.ended in text_of(engine, "ended") and focused == "restart",
          f"{what}: the end screen {text_of(engine, 'ended')!r}, focus on {focused!r}")
    if shots:
        engine.screenshot(os.path.join(shots, name + "-ended.png"))
    if not shown:
        return
    engine.click(*engine.execute_script(
        "const b = document.getElementById('restart').getBoundingClientRect();"
        "return [b.left + b.width / 2, b.top + b.height / 2];"))
    # Asked as the new document is still being read, the canvas may not be there yet.
    started = browser.wait_for(lambda: engine.execute_script(
        "return window.beforeRestart === undefined &&"
        " performance.getEntriesByName('tarvelio-frame').length > 0;"), 10)
    check(started, f"{what}: the end screen's button did not start the program again")
    if started:
        time.sleep(0.5)
        browser.compare_with_native(browser.canvas_rgb(engine), native["start"],
                                f"{what}, the first frame after starting again", shots,
                                name + "-again")


def dotted(image, rect):
    """Whether the canvas draws a focus frame on the rectangle's rim: black on nearly every
    second pixel along its edges (no control's own picture is black there)."""
    width, _, rgb = image
    x, y, w, h = rect
    dots = ([(x + i, row) for i in range(0, w, 2) for row in (y, y + h - 1)] +
            [(column, y + j) for j in range(0, h, 2) for column in (x, x + w - 1)])
    black = sum(rgb[(py * width + px) * 3:(py * width + px) * 3 + 3] == b"\0\0\0"
                for px, py in dots)
    return black >= 0.9 * len(dots)


# How many of the page's items a Tab stops at: the program's own (web_access.js) and the
# corner's controls, as many as show at this page's size.
TAB_STOPS = """
return Array.from(document.querySelectorAll('a[href], button, input, [tabindex]')).filter(
  (e) => e.tabIndex >= 0 && !e.disabled && e.getClientRects().length > 0).length;
"""


def one_focus(engine, url, ui, what):
    """Seeded random chains of clicks on the slider and the commentary's buttons, Tabs and Home,
    each in one chain of actions: the focus may come from the page's items and from the canvas's
    events in any order, and afterwards one control shows a focus frame, and a stop clicked
    after the last play has stopped the commentary. The pointer rests off the controls at the
    end, so that no hover picture stands where a frame is looked for."""
    controls = {"the slider": ui.slider, "Komentář": ui.play, "the stop": ui.stop,
                "the close icon": ui.close_icon}
    points = {"thumb": (ui.thumb_x(ui.start_celsius), ui.thumb_y), "channel": ui.channel_point,
              "play": ui.play_point, "stop": ui.stop_point}
    # Headless Firefox's window is not the focused one until the focus has left the page for
    # the browser's own controls and a click has brought it back: until then the page hears no
    # focus events at all (found with one Tab more than the page has stops, in one chain; the
    # first such chain after the browser starts may not do it).
    for _ in range(3):
        browser.load(engine, url)
        if engine.execute_script("return document.hasFocus();"):
            break
        stops = engine.execute_script(TAB_STOPS)
        engine.chain([("key", "Tab")] * (stops + 1) + [("key", "Home"), ("click", 2, 2)])
        time.sleep(0.3)
    check(engine.execute_script("return document.hasFocus();"),
          f"{what}: the page never had the focus for the chains of clicks and keys")
    for seed in range(FOCUS_SEEDS):
        rnd = random.Random(seed)
        browser.load(engine, url)
        said = [rnd.choice(["thumb", "channel", "play", "stop", "Tab", "Tab", "Home"])
                for _ in range(rnd.randint(3, 10))]
        steps = [("key", s) if s in ("Tab", "Home") else ("click", *points[s]) for s in said]
        engine.chain(steps + [("move", 2, 2)])
        time.sleep(0.5)
        image = browser.canvas_rgb(engine)
        framed = [name for name, rect in controls.items() if dotted(image, rect)]
        keys = any(s in ("Tab", "Home") for s in said)
        check(len(framed) == (1 if keys else 0),
              f"{what}, seed {seed} ({' '.join(said)}): focus frames on {framed}")
        calls = engine.execute_script("return window.audioCalls;")
        plays = [i for i, s in enumerate(said) if s == "play"]
        if plays and "stop" in said[plays[-1]:]:
            check(browser.wait_for(lambda: engine.execute_script(
                "const c = window.audioCalls; return c.stopped >= c.started.length;"), 3),
                  f"{what}, seed {seed} ({' '.join(said)}): the stop left the commentary "
                  f"playing ({calls})")


def drive(engine, site, ui, native, recording, shots):
    """Every check on the served page and on the single file, in one engine."""
    single = os.path.abspath(os.path.join(site, "tarvelio.html"))
    for page in PAGES:
        what = f"{engine.name}, {page.what}"
        name = f"{engine.name.lower()}-{'http' if page.served else 'file'}"
        handles = [engine.before_load(language(page.tag)), engine.before_load(AUDIO_CALLS)]
        server = None
        try:
            if page.served:
                # A server of its own, on a port of its own: the page's offline app keeps the
                # first copy of the page its origin served, whatever was written into it.
                server = engine.serve(site) if engine.injects else browser.serve(site)
                url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
            else:
                url = engine.file_url(single) if engine.injects else "file://" + single
            frames(engine, url, native[page.tag], what, shots, name)
            drag_thumb(engine, url, ui, native[page.tag], what)
            commentary(engine, url, ui, recording, what)
            captions(engine, url, native[page.tag], what)
            guide(engine, url, page, what, shots, name)
            start_again(engine, url, ui, native[page.tag], page, what, shots, name)
            if page.served:
                one_focus(engine, url, ui, what)
        finally:
            if server:
                server.shutdown()
                server.server_close()
            for handle in handles:
                engine.forget(handle)


def engines():
    """(name, what is missing or None, how to start it) for each engine."""
    firefox_missing = ("python3-websocket" if bidi is None
                       else None if bidi.binary() else "firefox-esr")
    return (("Firefox", firefox_missing, lambda: bidi.Firefox(*PAGE)),
            ("WebKit", webkit.missing(), lambda: webkit.WebKit(*PAGE)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("render_screen")
    parser.add_argument("--shots")
    args = parser.parse_args()
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    ui = layout.load(args.render_screen)
    native = {page.tag: natives(args.render_screen, ui, page.locale) for page in PAGES}
    if native["cs-CZ"]["120"] == native["en-GB"]["120"]:
        print("test_engines: the desktop writes no decimal comma: is the cs_CZ.UTF-8 locale "
              "missing? (scripts/install-deps.sh makes it)", file=sys.stderr)
        return 1
    recording = wave_samples(os.path.join(ROOT, "assets", "komentar.wav"))
    missing = []
    for name, lack, start in engines():
        if lack:
            print(f"test_engines: {name} is not here: {lack} is not installed", file=sys.stderr)
            missing.append(name)
            continue
        began = time.monotonic()
        before = len(browser.checks.failures)
        try:
            engine = start()
        except Exception as error:  # a browser that does not start is a failure of its own
            browser.checks.fail(f"{name} did not start: {error}")
            continue
        try:
            drive(engine, args.site, ui, native, recording, args.shots)
        finally:
            engine.quit()
        print(f"test_engines: {name}, {len(browser.checks.failures) - before} failure(s) in "
              f"{time.monotonic() - began:.1f} s")
    print(f"test_engines: {len(browser.checks.failures)} failure(s)")
    return browser.checks.status() or (77 if missing else 0)


if __name__ == "__main__":
    sys.exit(main())
