#!/usr/bin/python3
"""From a tap on Komentář to the first sound, and the gaps in it, on the page's first visits over a
school's link: once where the tap comes with the first frame, while the recording is still on its
way, and once where the recording has come before the tap. Headless chromium at 800 x 600, every
visit a first visit (the browser forgets the page's service worker and storage, the server
forbids storing), served with gzip as web_first_frame.py serves it; prints medians.

The tap is a press and release on the button as a finger gives it; its moment is the release's
(the button acts on it), on the page's clock. The first sound is the first sounding sample a tap
between the page's audio and the speakers hears (small blocks: 256 samples, about 5 ms), less the
recording's own silence before its first sounding sample. The gaps are read from what the page
scheduled, once the recording has all come: a part of the sound that started later than the one
before it ended (a tap this fine misses blocks on a busy machine, so what it hears would show
gaps that never played); with --no-gaps they are not reported.

usage: web_commentary.py SITE_DIR [--render-screen PATH] [--runs N] [--link KBITS,MS] [--no-gaps]"""
import argparse
import os
import shutil
import statistics
import sys
import time
import wave

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, ".."))
sys.path.insert(0, here)
from tests.common import layout  # noqa: E402
from web_first_frame import serve  # noqa: E402

# Every AudioContext the page makes plays through this tap; it notes when it first heard a sound.
# The release that ends a tap is noted as it reaches the page, before the program hears of it.
HOOKS = """
(() => {
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(options) {
      super(options);
      const tap = this.createScriptProcessor(256, 1, 1);
      tap.onaudioprocess = (e) => {
        const heard = e.inputBuffer.getChannelData(0);
        if (window.firstHeard === undefined && heard.some((s) => s !== 0)) {
          // The block's start is when its first sample played: count on to the sounding one.
          const at = heard.findIndex((s) => s !== 0);
          window.firstHeard = performance.now() + 1000 * (at - heard.length) / this.sampleRate;
        }
        e.outputBuffer.getChannelData(0).set(heard);
      };
      tap.connect(super.destination);
      this.tap = tap;
    }
    get destination() { return this.tap; }
  };
  addEventListener('pointerup', (e) => { if (window.tapped === undefined) window.tapped = e.timeStamp; },
                   true);
})();
"""


def leading_silence_ms(wav_path):
    with wave.open(wav_path, "rb") as w:
        frames = w.readframes(w.getnframes())
        width, rate = w.getsampwidth(), w.getframerate()
    samples = (int.from_bytes(frames[i:i + width], "little", signed=True)
               for i in range(0, len(frames), width))
    first = next(i for i, s in enumerate(samples) if s != 0)
    return 1000 * first / rate


# The gaps in what the page scheduled, in seconds: each part of a sound that comes in parts starts
# where the last ended unless it came too late (web_audio_output.js keeps them); a sound handed
# over whole has none.
GAPS = """(() => {
const parts = (window.Module && Module.tarvelioSound && Module.tarvelioSound.parts) || [];
const gaps = [];
for (let k = 1; k < parts.length; ++k) {
  const late = parts[k].start - (parts[k - 1].start + parts[k - 1].seconds);
  if (late > 1e-6) gaps.push(late);
}
return gaps;
})()"""


def page_value(driver, script):
    return driver.execute_script(f"return {script};")


def wait(driver, script, seconds):
    began = time.monotonic()
    while time.monotonic() - began < seconds:
        value = page_value(driver, script)
        if value:
            return value
        time.sleep(0.01)
    raise RuntimeError(f"not within {seconds} s: {script}")


ARRIVED = ("(performance.getEntriesByType('resource').find((e) => e.name.endsWith('.tvpk'))"
           " || {}).responseEnd")
DRAWN = "performance.getEntriesByName('tarvelio-frame').length > 0"


def one_tap(driver, url, origin, point, recording_first, whole):
    driver.get("about:blank")
    driver.execute_cdp_cmd("Storage.clearDataForOrigin", {
        "origin": origin, "storageTypes": "service_workers,cache_storage,local_storage,indexeddb"})
    driver.get(url)
    wait(driver, DRAWN, 120)
    if recording_first:
        wait(driver, ARRIVED, 120)
    coming = page_value(driver, ARRIVED) is None
    x, y = point
    for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
        driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})
    wait(driver, "window.firstHeard !== undefined", 120)
    tapped, heard = page_value(driver, "window.tapped"), page_value(driver, "window.firstHeard")
    arrived = wait(driver, ARRIVED, 120)
    if not whole:
        return coming, heard - tapped, arrived - tapped, None
    # Every part is scheduled once the recording has all come and the program has heard of it.
    time.sleep(0.5)
    return coming, heard - tapped, arrived - tapped, [1000 * g for g in page_value(driver, GAPS)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("--render-screen", default=os.path.join(here, "..", "build", "tests", "render_screen"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--link", default="700,40", help="KBITS,MS: the link's speed and latency")
    parser.add_argument("--no-gaps", action="store_true", help="wait only for the first sound")
    args = parser.parse_args()
    ui = layout.load(args.render_screen)
    silence = leading_silence_ms(os.path.join(here, "..", "assets", "komentar.wav"))

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--force-device-scale-factor=1", "--window-size=800,600",
                "--autoplay-policy=user-gesture-required"):
        options.add_argument(arg)
    server = serve(os.path.abspath(args.site), compress=True)
    origin = f"http://127.0.0.1:{server.server_address[1]}"
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    results = {False: [], True: []}
    try:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 800, "height": 600, "deviceScaleFactor": 1, "mobile": False})
        kbits, latency = (float(v) for v in args.link.split(","))
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": latency, "downloadThroughput": kbits * 1000 / 8,
            "uploadThroughput": kbits * 1000 / 8})
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": HOOKS})
        for _ in range(args.runs):
            for recording_first in (False, True):
                results[recording_first].append(
                    one_tap(driver, f"{origin}/index.html", origin, ui.play_point, recording_first,
                            not args.no_gaps))
    finally:
        driver.quit()
        server.shutdown()

    print(f"tap on Komentář to its first sound, medians of {args.runs} first visits "
          f"(gzip, link {args.link.replace(',', ' kbit/s, ')} ms; the recording's own "
          f"{silence:.0f} ms of silence before its first sound taken off)")

    def gaps_said(runs):
        if args.no_gaps:
            return ""
        every = [g for r in runs for g in r[3]]
        return (f"; gaps: {len(every)} in {len(runs)} runs"
                + (f", longest {max(every):.0f} ms, {sum(every) / len(runs):.0f} ms a run" if every else ""))

    coming = [r for r in results[False] if r[0]]
    if coming:
        print(f"  tapped with the first frame, the recording on its way ({len(coming)} of {args.runs}): "
              f"{statistics.median(r[1] for r in coming) - silence:.0f} ms; the recording came "
              f"{statistics.median(r[2] for r in coming):.0f} ms after the tap{gaps_said(coming)}")
    print(f"  tapped once the recording had come: "
          f"{statistics.median(r[1] for r in results[True]) - silence:.0f} ms{gaps_said(results[True])}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
