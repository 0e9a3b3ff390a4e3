"""WebKit, Safari's engine, as Debian has it: WebKitGTK's MiniBrowser driven through
WebKitWebDriver (selenium's remote driver), on a private X server, as this MiniBrowser has no
headless mode.

WebKit gives the page object the calls the browser tests make of a selenium driver (get,
execute_script, quit), so browser.py's page helpers work on it, and the same few beyond them as
bidi.Firefox. Classic WebDriver cannot run a script before the page's own, so those scripts are
written into the page itself: into every HTML page its server() serves, and into a copy of a
file opened through file_url()."""
import functools
import glob
import http.server
import itertools
import os
import shutil
import signal
import subprocess
import tempfile
import threading

from selenium import webdriver
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.webkitgtk.service import Service

# libwebkit2gtk-4.1-0's, in the machine's multiarch folder.
MINIBROWSER = next(iter(glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser")), "")
XVFB_SH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "xvfb.sh")

# MiniBrowser's --help-all in WebKitGTK 2.50 lists two canvas settings:
# enable-accelerated-2d-canvas, deprecated since 2.32 and without effect, and
# enable-2d-canvas-acceleration, the one that draws a 2D canvas through GL. Through Xvfb's
# software GL the accelerated canvas has taken the web process down (not in every run); off,
# the canvas is drawn on the CPU, the same on every machine.
BROWSER_ARGS = ["--automation", "--enable-2d-canvas-acceleration=false"]


def missing():
    """What of the engine is not installed here, or None."""
    for what, there in (
            ("webkit2gtk-driver (WebKitWebDriver)", shutil.which("WebKitWebDriver")),
            ("MiniBrowser (libwebkit2gtk-4.1-0)", MINIBROWSER and os.access(MINIBROWSER, os.X_OK)),
            ("xvfb", shutil.which("Xvfb"))):
        if not there:
            return what
    return None


def inject(page, scripts):
    """The HTML page's bytes with the scripts first after its charset, before any of its own."""
    if not scripts:
        return page
    charset = b'<meta charset="utf-8">'
    at = page.find(charset)
    if at < 0:
        raise ValueError("the page has no <meta charset=\"utf-8\"> to put scripts after")
    at += len(charset)
    tag = "<script>" + "\n".join(scripts) + "</script>"
    return page[:at] + tag.encode("utf-8") + page[at:]


class WebKit:
    """MiniBrowser at a viewport of width x height CSS pixels, device pixel ratio 1."""

    name = "WebKit"
    injects = True

    def __init__(self, width, height):
        self.work = tempfile.mkdtemp(prefix="tarvelio-webkit-")
        self.scripts = {}  # handle: script, in the order given
        self.handles = itertools.count(1)
        self.xvfb = self.service = self.driver = None
        try:
            shown = subprocess.run(["bash", XVFB_SH, self.work, "1024x768x24"], check=True,
                                   capture_output=True, text=True).stdout.split()
            display, self.xvfb = shown[0], int(shown[1])
            self.service = Service(shutil.which("WebKitWebDriver"),
                                   log_path=os.path.join(self.work, "driver.log"),
                                   env={**os.environ, "DISPLAY": display})
            self.service.start()
            options = webdriver.WebKitGTKOptions()
            options.binary_location = MINIBROWSER
            for arg in BROWSER_ARGS:
                options.add_argument(arg)
            self.driver = webdriver.Remote(command_executor=self.service.service_url,
                                           options=options)
            # The window holds MiniBrowser's toolbar above the page: the page gets what is left.
            self.driver.set_window_size(width, height)
            inner = self.driver.execute_script("return [innerWidth, innerHeight];")
            self.driver.set_window_size(2 * width - inner[0], 2 * height - inner[1])
        except BaseException:
            self.quit()
            raise

    # ------------------------------------------------------------ what selenium's driver has

    def get(self, url):
        self.driver.get(url)

    def execute_script(self, body, *args):
        return self.driver.execute_script(body, *args)

    def quit(self):
        if self.driver:
            self.driver.quit()
        if self.service:
            self.service.stop()
        if self.xvfb:
            os.kill(self.xvfb, signal.SIGTERM)
        shutil.rmtree(self.work, ignore_errors=True)

    # ------------------------------------------------------------ beyond it

    def before_load(self, script):
        handle = next(self.handles)
        self.scripts[handle] = script
        return handle

    def forget(self, handle):
        del self.scripts[handle]

    def serve(self, site):
        """The site on a free port of this machine, its HTML pages with the scripts given so
        far."""
        scripts = list(self.scripts.values())

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.translate_path(self.path)
                if not (path.endswith(".html") and os.path.isfile(path)):
                    return super().do_GET()
                with open(path, "rb") as f:
                    page = inject(f.read(), scripts)
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)

        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=site))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        return server

    def file_url(self, path):
        """A file:// address of the page with the scripts: a copy of it, as the page holds all
        it needs (the single file)."""
        copy = os.path.join(self.work, os.path.basename(path))
        with open(path, "rb") as f:
            page = inject(f.read(), list(self.scripts.values()))
        with open(copy, "wb") as f:
            f.write(page)
        return "file://" + copy

    def _pointer(self):
        return ActionBuilder(self.driver, duration=20)

    def click(self, x, y):
        actions = self._pointer()
        actions.pointer_action.move_to_location(int(x), int(y)).pointer_down().pointer_up()
        actions.perform()

    def drag(self, points):
        actions = self._pointer()
        (x, y), rest = points[0], points[1:]
        pointer = actions.pointer_action.move_to_location(int(x), int(y)).pointer_down()
        for x, y in rest:
            pointer.move_to_location(int(x), int(y))
        pointer.pointer_up()
        actions.perform()

    def key(self, name):
        actions = ActionBuilder(self.driver)
        actions.key_action.send_keys(getattr(Keys, name.upper()))
        actions.perform()

    def chain(self, steps):
        """Clicks ("click", x, y), moves ("move", x, y) and keys ("key", name) in one chain of
        actions, in the order given: each tick of one source is a pause in the other."""
        actions = self._pointer()
        pointer, keys = actions.pointer_action, actions.key_action
        for step in steps:
            if step[0] in ("click", "move"):
                pointer.move_to_location(int(step[1]), int(step[2]))
                keys.pause(0)
                if step[0] == "click":
                    pointer.pointer_down().pointer_up()
                    keys.pause(0).pause(0)
            else:
                key = getattr(Keys, step[1].upper())
                keys.key_down(key).key_up(key)
                pointer.pause(0).pause(0)
        actions.perform()

    def screenshot(self, path):
        self.driver.save_screenshot(path)
