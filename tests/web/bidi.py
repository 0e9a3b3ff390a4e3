"""Firefox driven over WebDriver BiDi, with no geckodriver: firefox-esr runs headless on a fresh
profile with its remote agent on a free port of this machine, and this module speaks the
protocol's JSON over that WebSocket (python3-websocket).

Firefox gives the page object the calls the browser tests make of a selenium driver (get,
execute_script, quit), so browser.py's page helpers work on it, and the few a test needs beyond
them: scripts run before the page's own, the pointer and keys as a person's, a screenshot."""
import base64
import itertools
import json
import os
import re
import shutil
import subprocess
import tempfile
import time

import websocket

# What a fresh profile needs to start quietly and in the same state every time; the remote agent
# sets its own automation preferences on top.
PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    # Audible play blocked until a person acts, as Firefox ships: the commentary must start
    # within the click that asks for it.
    "media.autoplay.default": 1,
}

# WebDriver's code points for the keys the tests press.
KEYS = {"End": "\ue010", "Escape": "\ue00c", "Home": "\ue011", "Tab": "\ue004"}


class BidiError(Exception):
    """The browser answered a command with an error, or a script threw."""


class Connection:
    """One WebSocket to the remote agent: a command sent, its answer waited for. Nothing is
    subscribed to, so the only messages that come are answers."""

    def __init__(self, url, timeout=60):
        # The agent refuses a handshake that names an origin it was not told to allow.
        self.socket = websocket.create_connection(url, timeout=timeout, suppress_origin=True)
        self.ids = itertools.count(1)

    def command(self, method, **params):
        number = next(self.ids)
        self.socket.send(json.dumps({"id": number, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") != number:
                continue
            if message.get("type") == "error":
                raise BidiError(f"{method}: {message.get('error')}: {message.get('message')}")
            return message["result"]

    def close(self):
        self.socket.close()


def local_value(value):
    """A Python value as BiDi's serialized argument."""
    if value is None:
        return {"type": "null"}
    if isinstance(value, bool):
        return {"type": "boolean", "value": value}
    if isinstance(value, (int, float)):
        return {"type": "number", "value": value}
    if isinstance(value, str):
        return {"type": "string", "value": value}
    if isinstance(value, (list, tuple)):
        return {"type": "array", "value": [local_value(v) for v in value]}
    raise TypeError(f"no BiDi value for {value!r}")


def python_value(remote):
    """A serialized result as a Python value: what a JSON answer to a script would hold."""
    kind, value = remote["type"], remote.get("value")
    if kind in ("undefined", "null"):
        return None
    if kind == "number" and isinstance(value, str):  # NaN, -0, Infinity
        return float(value.replace("Infinity", "inf"))
    if kind in ("string", "number", "boolean"):
        return value
    if kind in ("array", "set"):
        return [python_value(v) for v in value]
    if kind in ("object", "map"):
        return {k if isinstance(k, str) else python_value(k): python_value(v) for k, v in value}
    raise BidiError(f"a script returned a {kind}, which the tests do not read")


def binary():
    return shutil.which("firefox-esr") or shutil.which("firefox")


class Firefox:
    """Headless firefox-esr on a profile of its own with one tab, the viewport width x height
    CSS pixels at a device pixel ratio of 1."""

    name = "Firefox"
    injects = False  # its scripts before the page's own go through the protocol

    def __init__(self, width, height, start_timeout=60):
        self.profile = tempfile.mkdtemp(prefix="tarvelio-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w", encoding="utf-8") as f:
            for key, value in PREFERENCES.items():
                f.write(f"user_pref({json.dumps(key)}, {json.dumps(value)});\n")
        self.log_path = os.path.join(self.profile, "firefox.log")
        with open(self.log_path, "wb") as log:
            # Port 0: the agent takes a free one and says which on its output.
            self.process = subprocess.Popen(
                [binary(), "--headless", "--no-remote", "--profile", self.profile,
                 "--remote-debugging-port", "0", "about:blank"],
                stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        try:
            url = self._agent_url(start_timeout)
            self.bidi = Connection(url + "/session")
            self.bidi.command("session.new", capabilities={})
            self.context = self.bidi.command("browsingContext.getTree")["contexts"][0]["context"]
            self.bidi.command("browsingContext.setViewport", context=self.context,
                              viewport={"width": width, "height": height}, devicePixelRatio=1)
        except BaseException:
            self._stop()
            raise

    def _agent_url(self, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                said = re.search(r"WebDriver BiDi listening on (ws://\S+)", f.read())
            if said:
                return said[1]
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            raise BidiError(f"firefox's remote agent did not start: {f.read()[-2000:]}")

    # ------------------------------------------------------------ what selenium's driver has

    def get(self, url):
        self.bidi.command("browsingContext.navigate", context=self.context, url=url,
                          wait="complete")

    def execute_script(self, body, *args):
        """Runs body as a function's, with `arguments`, and returns what it returns."""
        answer = self.bidi.command(
            "script.callFunction", functionDeclaration=f"function () {{ {body}\n}}",
            target={"context": self.context}, arguments=[local_value(a) for a in args],
            awaitPromise=False, resultOwnership="none")
        if answer["type"] == "exception":
            raise BidiError(f"the script threw: {answer['exceptionDetails'].get('text')}")
        return python_value(answer["result"])

    def quit(self):
        try:
            self.bidi.command("browser.close")
        except (BidiError, OSError, websocket.WebSocketException):
            pass
        self.bidi.close()
        self._stop()

    def _stop(self):
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    # ------------------------------------------------------------ beyond it

    def before_load(self, script):
        """Runs the script in every document of the tab before any of the page's own; returns
        what forget() takes."""
        return self.bidi.command("script.addPreloadScript",
                                 functionDeclaration=f"() => {{ {script}\n}}",
                                 contexts=[self.context])["script"]

    def forget(self, handle):
        self.bidi.command("script.removePreloadScript", script=handle)

    def _pointer(self, steps):
        self.bidi.command("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": steps}])

    def click(self, x, y):
        self._pointer([{"type": "pointerMove", "x": int(x), "y": int(y)},
                       {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}])

    def drag(self, points):
        """Presses at the first point, moves through the others and lets go at the last."""
        (x, y), rest = points[0], points[1:]
        self._pointer([{"type": "pointerMove", "x": int(x), "y": int(y)},
                       {"type": "pointerDown", "button": 0}]
                      + [{"type": "pointerMove", "x": int(x), "y": int(y), "duration": 20}
                         for x, y in rest]
                      + [{"type": "pointerUp", "button": 0}])

    def key(self, name):
        code = KEYS[name]
        self.bidi.command("input.performActions", context=self.context, actions=[{
            "type": "key", "id": "keyboard",
            "actions": [{"type": "keyDown", "value": code}, {"type": "keyUp", "value": code}]}])

    def chain(self, steps):
        """Clicks ("click", x, y), moves ("move", x, y) and keys ("key", name) in one chain of
        actions, in the order given: each tick of one source is a pause in the other."""
        pointer, keys = [], []
        for step in steps:
            if step[0] in ("click", "move"):
                pointer.append({"type": "pointerMove", "x": int(step[1]), "y": int(step[2])})
                if step[0] == "click":
                    pointer += [{"type": "pointerDown", "button": 0},
                                {"type": "pointerUp", "button": 0}]
                keys += [{"type": "pause"}] * (len(pointer) - len(keys))
            else:
                code = KEYS[step[1]]
                keys += [{"type": "keyDown", "value": code}, {"type": "keyUp", "value": code}]
                pointer += [{"type": "pause"}] * 2
        self.bidi.command("input.performActions", context=self.context, actions=[
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
             "actions": pointer},
            {"type": "key", "id": "keyboard", "actions": keys}])

    def screenshot(self, path):
        data = self.bidi.command("browsingContext.captureScreenshot", context=self.context)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
