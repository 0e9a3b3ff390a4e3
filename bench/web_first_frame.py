#!/usr/bin/python3
"""Navigation to the first full picture: the page against a bare emscripten page that puts one
800 x 600 frame with putImageData from a tiny module, in headless chromium at 800 x 600, cache
disabled, both served from this machine, runs interleaved; prints the medians and their ratio.
Beside them the floor of each page's module: a page that only downloads and compiles it, then
puts the same frame as the bare page.

Every visit is a first visit: before each the browser forgets the page's service worker, Cache
Storage and local storage, the server forbids storing anything (Cache-Control: no-store) and
gives every download of a module a section of its own with random bytes, as the browser would
otherwise take the module compiled in an earlier run from memory (it keeps compiled modules by
their bytes). --returning keeps local storage, where the page remembers how the browser's
language writes decimals. --installed keeps everything, as for a class that opens the page every
lesson: its service worker serves it from its cache, with the code the browser compiled for it on
an earlier visit. --devtools turns the HTTP cache off through DevTools' network domain instead,
as the first measurements did.

As a class would see it: --gzip serves the pages, scripts and modules compressed (gzip level 6,
a web server's usual setting; compressed once as the server starts, as a server that keeps its
files compressed has them ready, so that the time to compress is not counted), --link KBITS,MS throttles the link (a thirtieth of a school's
20 Mbit/s: 700,40), --cpu N slows the processor N times (an old tablet: 4). Beside each page's
time, the bytes it took over the wire before its first frame (the page and what had arrived
by then, headers included).

usage: web_first_frame.py SITE_DIR [--runs N] [--page NAME ...] [--devtools]
                         [--returning | --installed] [--gzip] [--link KBITS,MS] [--cpu N]
The bare page is compiled here with emcc (EM_CACHE as scripts/web.sh leaves it in build-web/)."""
import argparse
import functools
import gzip
import http.server
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

BARE_C = r"""
#include <emscripten.h>
#include <stdint.h>
#include <stdlib.h>

int main(void) {
  enum { kWidth = 800, kHeight = 600 };
  uint32_t* pixels = malloc(kWidth * kHeight * 4);
  for (int i = 0; i < kWidth * kHeight; ++i) pixels[i] = 0xFF000000u | (uint32_t)(i * 2654435761u >> 8);
  EM_ASM({
    const canvas = document.getElementById('canvas');
    canvas.width = $1;
    canvas.height = $2;
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, $0, $1 * $2 * 4), $1, $2);
    canvas.getContext('2d').putImageData(image, 0, 0);
  }, pixels, kWidth, kHeight);
  return 0;
}
"""
BARE_SHELL = """<!doctype html>
<html><head><meta charset="utf-8"><title>bare</title>
<style>html, body { margin: 0; background: #000; } canvas { display: block; }</style></head>
<body><canvas id="canvas"></canvas>
<script>var Module = { canvas: document.getElementById('canvas') };</script>
{{{ SCRIPT }}}
</body></html>
"""
# The moment the putImageData calls have covered the canvas once: the first full picture.
HOOK = """
(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  let covered = 0;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    put.call(this, image, ...rest);
    covered += image.width * image.height;
    if (window.firstFrame === undefined && covered >= this.canvas.width * this.canvas.height) {
      window.firstFrame = performance.now();
    }
  };
})();
"""

# A page that downloads and compiles a module, runs none of it, and puts the bare page's frame.
FLOOR_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>floor</title>
<style>html, body { margin: 0; background: #000; } canvas { display: block; }</style></head>
<body><canvas id="canvas"></canvas>
<script>
WebAssembly.compileStreaming(fetch('MODULE')).then(() => {
  performance.mark('tarvelio-compiled');
  const canvas = document.getElementById('canvas');
  canvas.width = 800;
  canvas.height = 600;
  const pixels = new Uint8ClampedArray(800 * 600 * 4);
  for (let i = 0; i < pixels.length; i += 4) pixels[i + 3] = 255;
  canvas.getContext('2d').putImageData(new ImageData(pixels, 800, 600), 0, 0);
});
</script></body></html>
"""


def build_bare(where):
    with open(os.path.join(where, "bare.c"), "w") as f:
        f.write(BARE_C)
    with open(os.path.join(where, "shell.html"), "w") as f:
        f.write(BARE_SHELL)
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
    subprocess.run(["emcc", "-O2", "bare.c", "-o", "index.html", "--shell-file", "shell.html",
                    "-sENVIRONMENT=web", "-sMINIFY_HTML=0"], cwd=where, check=True, env=env)
    return os.path.getsize(os.path.join(where, "index.wasm"))


# A custom section (id 0) named "salt" with 16 random bytes, right after the module's header.
SALT_SIZE = 2 + 1 + 4 + 16


def salted(module):
    return module[:8] + bytes([0, SALT_SIZE - 2, 4]) + b"salt" + os.urandom(16) + module[8:]


# What a school's server compresses: the page, its scripts and its modules.
COMPRESSED = (".html", ".js", ".wasm", ".tvpk")
GZIP_HEADER = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff"  # deflate; no name, time or OS


class Precompressed:
    """A file compressed once, ahead, as a server that keeps its files compressed serves them: no
    download waits for the server to compress (gzip level 6 of the module takes longer than its
    download from this machine). A module still gets a salt of its own on each download: its
    header and the salt go first as a stored deflate block, then the rest of the module as it was
    compressed ahead, in one gzip stream; only the checksum is counted anew."""

    def __init__(self, data, module):
        self.module = module
        if not module:
            self.body = gzip.compress(data, 6)
            return
        self.head, self.rest = data[:8], data[8:]
        packer = zlib.compressobj(6, zlib.DEFLATED, -15)  # raw deflate, for the gzip stream below
        self.packed_rest = packer.compress(self.rest) + packer.flush()

    def body_to_send(self):
        if not self.module:
            return self.body
        prefix = salted(self.head)
        stored = b"\x00" + struct.pack("<HH", len(prefix), len(prefix) ^ 0xFFFF) + prefix
        crc = zlib.crc32(self.rest, zlib.crc32(prefix))
        size = (len(prefix) + len(self.rest)) & 0xFFFFFFFF
        return GZIP_HEADER + stored + self.packed_rest + struct.pack("<II", crc, size)


def precompress(directory):
    """Every file of the directory that a school's server compresses, compressed, by its path."""
    files = {}
    for folder, _, names in os.walk(directory, followlinks=True):
        for name in names:
            if name.endswith(COMPRESSED):
                path = os.path.normpath(os.path.join(folder, name))
                with open(path, "rb") as f:
                    files[path] = Precompressed(f.read(), name.endswith(".wasm"))
    return files


def serve(directory, compress=False):
    compressed = precompress(directory) if compress else {}

    class FirstVisit(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            path = os.path.normpath(self.translate_path(self.path))
            ready = compressed.get(path)
            if ready is None:
                return super().do_GET()
            body = ready.body_to_send()
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            # Past this class's own, which counts the salt into a module's plain length.
            http.server.SimpleHTTPRequestHandler.send_header(self, "Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def is_module(self):
            return self.path.split("?")[0].endswith(".wasm")

        def send_header(self, keyword, value):
            if keyword == "Content-Length" and self.is_module():
                value = str(int(value) + SALT_SIZE)
            super().send_header(keyword, value)

        def end_headers(self):
            self.send_header("Cache-Control", "no-store")
            super().end_headers()

        def copyfile(self, source, outputfile):
            if self.is_module():
                outputfile.write(salted(source.read()))
            else:
                super().copyfile(source, outputfile)

    class Server(http.server.ThreadingHTTPServer):
        def handle_error(self, request, client_address):
            pass  # a download the browser gave up (the next navigation) is no fault of the page

    server = Server(("127.0.0.1", 0), functools.partial(FirstVisit, directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def first_frame(driver, url, forget):
    driver.get("about:blank")
    # What the page left in the browser on the last visit: its service worker (which would serve
    # the next visit from its own cache) and, for a first visit, what it stored.
    if forget:
        origin = "/".join(url.split("/")[:3])
        driver.execute_cdp_cmd("Storage.clearDataForOrigin", {"origin": origin, "storageTypes": forget})
    driver.get(url)
    began = time.monotonic()
    while time.monotonic() - began < 60:
        at = driver.execute_script("return window.firstFrame;")
        if at is not None:
            steps = driver.execute_script(
                "const e = performance.getEntriesByType('resource').find((r) => r.name.split('?')[0].endsWith('.wasm'));"
                "const steps = {downloaded: e ? e.responseEnd : null};"
                "for (const m of performance.getEntriesByType('mark')) steps[m.name.replace('tarvelio-', '')] = m.startTime;"
                "const navigation = performance.getEntriesByType('navigation')[0];"
                "steps.bytes = (navigation ? navigation.transferSize : 0) + performance"
                "  .getEntriesByType('resource').filter((r) => r.responseEnd <= window.firstFrame)"
                "  .reduce((sum, r) => sum + r.transferSize, 0);"
                "return steps;")
            return at, steps
        time.sleep(0.02)
    raise RuntimeError(f"{url}: no full frame within 60 s")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--page", action="append", help="page of the site to measure (index.html)")
    parser.add_argument("--devtools", action="store_true", help="cache off by DevTools, not by the server")
    visits = parser.add_mutually_exclusive_group()
    visits.add_argument("--returning", action="store_true",
                        help="keep what the page stored (its local storage) from one visit to the next")
    visits.add_argument("--installed", action="store_true",
                        help="keep everything: the page's service worker serves it from its cache")
    parser.add_argument("--gzip", action="store_true", help="serve compressed, as a school's server")
    parser.add_argument("--link", help="KBITS,MS: the link's speed and latency")
    parser.add_argument("--cpu", type=float, help="the processor slowed this many times")
    parser.add_argument("--eager", action="store_true",
                        help="the browser compiles every module whole and optimised before it runs: "
                             "what is left after the page's start is the program's own work")
    args = parser.parse_args()
    forget = {"returning": "service_workers,cache_storage", "installed": "",
              "first": "service_workers,cache_storage,local_storage,indexeddb"}[
        "returning" if args.returning else "installed" if args.installed else "first"]
    pages = args.page or ["index.html"]
    cache = os.path.join(os.path.dirname(os.path.abspath(args.site)), "emscripten-cache")
    if os.path.isdir(cache):
        os.environ.setdefault("EM_CACHE", cache)

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--force-device-scale-factor=1", "--window-size=800,600"):
        options.add_argument(arg)
    if args.eager:
        options.add_argument("--js-flags=--no-wasm-lazy-compilation --no-liftoff")
    with tempfile.TemporaryDirectory() as bare_dir, tempfile.TemporaryDirectory() as site_dir:
        bare_size = build_bare(bare_dir)
        # The site under site/, each page's floor beside it.
        os.symlink(os.path.abspath(args.site), os.path.join(site_dir, "site"))
        floors = [n for n, page in enumerate(pages)
                  if os.path.exists(os.path.join(args.site, os.path.dirname(page), "index.wasm"))]
        for n in floors:
            module = os.path.join("site", os.path.dirname(pages[n]), "index.wasm")
            with open(os.path.join(site_dir, f"floor-{n}.html"), "w") as f:
                f.write(FLOOR_PAGE.replace("MODULE", module))
        bare_server, site_server = serve(bare_dir, args.gzip), serve(site_dir, args.gzip)
        driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        try:
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": 800, "height": 600, "deviceScaleFactor": 1, "mobile": False})
            if args.devtools:
                driver.execute_cdp_cmd("Network.enable", {})
                driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
                driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
            if args.link:
                kbits, latency = (float(v) for v in args.link.split(","))
                driver.execute_cdp_cmd("Network.enable", {})
                driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                    "offline": False, "latency": latency, "downloadThroughput": kbits * 1000 / 8,
                    "uploadThroughput": kbits * 1000 / 8})
            if args.cpu:
                driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": args.cpu})
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": HOOK})
            urls = {"bare": f"http://127.0.0.1:{bare_server.server_address[1]}/index.html"}
            site = f"http://127.0.0.1:{site_server.server_address[1]}"
            for n, page in enumerate(pages):
                urls[page] = f"{site}/site/{page}"
                if n in floors:
                    urls[f"floor-{n}"] = f"{site}/floor-{n}.html"
            times = {name: [] for name in urls}
            for name, url in urls.items():  # one unmeasured round warms the browser
                first_frame(driver, url, forget)
            for _ in range(args.runs):
                for name, url in urls.items():
                    times[name].append(first_frame(driver, url, forget))
        finally:
            driver.quit()
            bare_server.shutdown()
            site_server.shutdown()
    bare = statistics.median(t for t, _ in times["bare"])
    cache_off = "by DevTools" if args.devtools else "by the server, modules salted"
    visit = "returning visits" if args.returning else "visits with the service worker" if args.installed else "first visits"
    served = ", gzip" if args.gzip else ""
    link = f", link {args.link.replace(',', ' kbit/s, ')} ms" if args.link else ""
    cpu = f", processor slowed {args.cpu:g} times" if args.cpu else ""
    eager = ", modules compiled whole before they run" if args.eager else ""
    print(f"first full frame at 800 x 600, medians of {args.runs} {visit} (cache off {cache_off}, "
          f"local server{served}{link}{cpu}{eager})")

    def wire(name):
        return statistics.median(s["bytes"] for _, s in times[name]) / 1000

    print(f"  bare emscripten page ({bare_size} B module): {bare:.0f} ms, {wire('bare'):.0f} kB over the wire")
    for n, page in enumerate(pages):
        frame = statistics.median(t for t, _ in times[page])
        print(f"  {page}: {frame:.0f} ms, ratio {frame / bare:.2f}, {wire(page):.0f} kB over the wire")
        if n in floors:
            floor = statistics.median(t for t, _ in times[f"floor-{n}"])
            print(f"    floor, its module downloaded and compiled, then the bare frame: {floor:.0f} ms, "
                  f"ratio {floor / bare:.2f}")
        # Where the time went: the median moment of each step the page marks.
        steps = ["downloaded", "compiled", "instantiated", "runtime"]
        steps += sorted({k for _, s in times[page] for k in s if k not in steps and k != "bytes"})
        for step in steps:
            at = [s[step] for _, s in times[page] if s.get(step) is not None]
            if at:
                print(f"    {step}: {statistics.median(at):.0f} ms")
        # The floor of this module: up and ready before the program has done anything, against
        # the whole of the bare page; the rest is the program's own start.
        ready = [s["runtime"] for _, s in times[page] if s.get("runtime") is not None]
        if ready:
            floor = statistics.median(ready)
            print(f"    the module alone, ready to run: ratio {floor / bare:.2f}; "
                  f"the program's start to its first frame: {frame - floor:.0f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
