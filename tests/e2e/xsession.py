"""A private X server with openbox as the window manager, one program run on it, and what the
checks read from them: the screen (Xvfb's framebuffer file), the window tree (xdotool,
xwininfo, xprop), input (xdotool) and the program's exit status.

Python's standard library only; the X tools are Debian's (xvfb, openbox, xdotool, x11-utils).
"""

import ctypes
import mmap
import multiprocessing
import os
import shutil
import signal
import struct
import subprocess
import time
import zlib

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
XVFB_STARTER = os.path.join(REPO, "scripts", "xvfb.sh")
TOOLS = ("bash", "Xvfb", "openbox", "xdotool", "xwininfo", "xprop")

# openbox with only the bindings the scenarios use. Alt+Middle on a window sends it a close
# request (WM_DELETE_WINDOW) whether or not it has the focus: the one way to ask the backdrop
# to close, since activating it hands the focus straight back to the main window.
OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press">
        <action name="Focus"/><action name="Raise"/>
      </mousebind>
      <mousebind button="A-Middle" action="Press"><action name="Close"/></mousebind>
    </context>
  </mouse>
</openbox_config>
"""


class SetupError(Exception):
    """The server, the window manager or the program could not be brought up at all."""


def missing_tools():
    return [tool for tool in TOOLS if shutil.which(tool) is None]


def wait_until(timeout_ms, condition, interval=0.05):
    """True as soon as condition() holds, False once timeout_ms have passed without it."""
    deadline = time.monotonic() + timeout_ms / 1000
    while True:
        if condition():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(interval)


def _running(pid):
    """Whether a process exists and has not ended (a zombie has ended)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rpartition(")")[2].split()[0] != "Z"
    except OSError:
        return False


def _tail(path, lines=20):
    try:
        with open(path, encoding="utf-8", errors="replace") as log:
            return "".join(log.readlines()[-lines:])
    except OSError:
        return ""


# ------------------------------------------------------------------------------ the screen


class Shot:
    """One copy of the screen. Colours are "RRGGBB" strings or (r, g, b) tuples."""

    def __init__(self, data, width, height, stride, lsb_first):
        self.data, self.width, self.height, self.stride = data, width, height, stride
        # Where red, green and blue sit in a 32-bit pixel of 0x00RRGGBB.
        self._rgb_at = (2, 1, 0) if lsb_first else (1, 2, 3)

    def rgb(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise ValueError(f"pixel ({x}, {y}) is off the {self.width}x{self.height} screen")
        at = y * self.stride + x * 4
        return tuple(self.data[at + i] for i in self._rgb_at)

    def colour(self, x, y):
        return "%02X%02X%02X" % self.rgb(x, y)

    def _rows(self, x, y, w, h):
        """Rows of the rectangle clipped to the screen, each as bytes R G B R G B ..."""
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + w, self.width), min(y + h, self.height)
        r, g, b = self._rgb_at
        for row in range(y0, y1):
            start = row * self.stride + x0 * 4
            pixels = self.data[start : start + (x1 - x0) * 4]
            rgb = bytearray(len(pixels) // 4 * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = pixels[r::4], pixels[g::4], pixels[b::4]
            yield bytes(rgb)

    def region(self, x, y, w, h):
        """The rectangle's pixels, for comparing two shots."""
        return b"".join(self._rows(x, y, w, h))

    def pixels(self, x, y, w, h):
        """Every (r, g, b) of the rectangle."""
        for row in self._rows(x, y, w, h):
            yield from zip(row[0::3], row[1::3], row[2::3])

    def save_png(self, path):
        def chunk(kind, body):
            crc = zlib.crc32(kind + body)
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)

        rows = b"".join(b"\0" + row for row in self._rows(0, 0, self.width, self.height))
        with open(path, "wb") as png:
            png.write(b"\x89PNG\r\n\x1a\n")
            # 8 bits a channel, colour type 2 (RGB), no interlace
            header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
            png.write(chunk(b"IHDR", header))
            png.write(chunk(b"IDAT", zlib.compress(rows, 1)))
            png.write(chunk(b"IEND", b""))


class Framebuffer:
    """The screen as Xvfb keeps it in its -fbdir file (XWD format), mapped into memory: a copy
    costs a few milliseconds and no round trip to the server or image tool."""

    def __init__(self, path):
        with open(path, "rb") as file:
            self._map = mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)
        # XWD header: 25 big-endian 32-bit fields, then the window name, then colour map
        # entries of 12 bytes each; the pixels follow.
        field = struct.unpack(">25I", self._map[:100])
        header_size, width, height, byte_order = field[0], field[4], field[5], field[7]
        bits_per_pixel, stride, masks, colours = field[11], field[12], field[14:17], field[19]
        if bits_per_pixel != 32 or masks != (0xFF0000, 0xFF00, 0xFF):
            raise SetupError(
                f"unexpected framebuffer: {bits_per_pixel} bits a pixel, masks {masks}"
            )
        self.width, self.height, self.stride = width, height, stride
        self.offset = header_size + colours * 12
        self.lsb_first = byte_order == 0

    def grab(self):
        data = self._map[self.offset : self.offset + self.stride * self.height]
        return Shot(data, self.width, self.height, self.stride, self.lsb_first)

    def pixel_offset(self, x, y):
        return self.offset + y * self.stride + x * 4


def _watch_pixel(path, offset, lsb_first, history_path, seconds):
    """Writes each new colour of one pixel to history_path, reading about every millisecond."""
    at = (2, 1, 0) if lsb_first else (1, 2, 3)
    previous = None
    stop = time.monotonic() + seconds
    with open(path, "rb") as file, open(history_path, "w") as history:
        while time.monotonic() < stop:
            pixel = os.pread(file.fileno(), 4, offset)
            colour = "%02X%02X%02X" % tuple(pixel[i] for i in at)
            if colour != previous:
                history.write(colour + "\n")
                history.flush()
                previous = colour
            time.sleep(0.001)


class PixelWatcher:
    """The colours one screen pixel takes, in order, read from the framebuffer file about every
    millisecond: catches a flash of a few milliseconds that screenshots taken tenths of a
    second apart would miss. Runs in a process of its own so that nothing the checker does
    delays a read; stops by itself after `seconds`."""

    def __init__(self, framebuffer, path, x, y, history_path, seconds=12):
        self.history_path = history_path
        open(history_path, "w").close()
        self._process = multiprocessing.Process(
            target=_watch_pixel,
            args=(
                path,
                framebuffer.pixel_offset(x, y),
                framebuffer.lsb_first,
                history_path,
                seconds,
            ),
            daemon=True,
        )
        self._process.start()

    def started(self):
        return os.path.getsize(self.history_path) > 0

    def stop(self):
        """The colours seen so far, oldest first."""
        self._process.terminate()
        self._process.join()
        with open(self.history_path) as history:
            return history.read().split()


class _CursorImage(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_short),
        ("y", ctypes.c_short),
        ("width", ctypes.c_ushort),
        ("height", ctypes.c_ushort),
        ("xhot", ctypes.c_ushort),
        ("yhot", ctypes.c_ushort),
        ("cursor_serial", ctypes.c_ulong),
        ("pixels", ctypes.POINTER(ctypes.c_ulong)),
        ("atom", ctypes.c_ulong),
        ("name", ctypes.c_char_p),
    ]


class PointerControl:
    """A connection of the checker's own to the server, for what only XFixes tells or does.

    Xvfb draws the pointer into its framebuffer (screenshots through the server leave it out):
    hiding it keeps it out of every pixel read here for as long as this client stays
    connected. The program still gets every motion and crossing event, and the shape it sets
    can still be read."""

    def __init__(self, display):
        try:
            xlib = ctypes.CDLL("libX11.so.6")
            xfixes = ctypes.CDLL("libXfixes.so.3")
        except OSError as error:
            raise SetupError(f"cannot load Xlib or XFixes: {error}") from error
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XFree.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xfixes.XFixesQueryVersion.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 2
        xfixes.XFixesHideCursor.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
        xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self._xlib, self._xfixes = xlib, xfixes
        self._display = xlib.XOpenDisplay(display.encode())
        if not self._display:
            raise SetupError(f"cannot open display {display}")
        major, minor = ctypes.c_int(4), ctypes.c_int(0)  # hiding came with version 4
        known = xfixes.XFixesQueryVersion(self._display, ctypes.byref(major), ctypes.byref(minor))
        if not known or major.value < 4:
            raise SetupError(f"XFixes {major.value}.{minor.value} cannot hide the pointer")

    def hide(self):
        self._xfixes.XFixesHideCursor(self._display, self._xlib.XDefaultRootWindow(self._display))
        self._xlib.XSync(self._display, 0)

    def shape(self):
        """The current pointer shape as size, hot spot and a checksum of its pixels: two
        shapes compare equal exactly when they look the same."""
        image = self._xfixes.XFixesGetCursorImage(self._display)
        if not image:
            raise SetupError("XFixes gave no pointer image")
        try:
            c = image.contents
            count = c.width * c.height
            pixels = struct.pack(f"{count}I", *(c.pixels[i] & 0xFFFFFFFF for i in range(count)))
            return f"{c.width}x{c.height}+{c.xhot}+{c.yhot}:{zlib.crc32(pixels):08x}"
        finally:
            self._xlib.XFree(image)

    def close(self):
        if self._display:
            self._xlib.XCloseDisplay(self._display)
            self._display = None


# ------------------------------------------------------------------------------ the session


class Session:
    """Xvfb (through the project's shared starter) with openbox, and one program at a time."""

    def __init__(self, work, width, height):
        self.work, self.width, self.height = work, width, height
        self.env = dict(os.environ)
        self.xvfb_pid = None
        self.wm = None
        self.program = None
        self.program_log = os.path.join(work, "app.log")
        self.framebuffer = None
        self.pointer = None

    # -------------------------------------------------------------- server and window manager

    def start(self):
        started = subprocess.run(
            ["bash", XVFB_STARTER, self.work, f"{self.width}x{self.height}x24", self.work],
            capture_output=True,
            text=True,
        )
        if started.returncode != 0:
            raise SetupError(f"the shared Xvfb starter failed:\n{started.stderr}")
        display, pid = started.stdout.split()
        self.xvfb_pid = int(pid)
        self.env["DISPLAY"] = display
        self.framebuffer_path = os.path.join(self.work, "Xvfb_screen0")
        self.framebuffer = Framebuffer(self.framebuffer_path)
        self.pointer = PointerControl(display)
        self.pointer.hide()

        rc = os.path.join(self.work, "rc.xml")
        with open(rc, "w") as file:
            file.write(OPENBOX_RC)
        wm_log = os.path.join(self.work, "openbox.log")
        with open(wm_log, "w") as log:
            command = ["openbox", "--sm-disable", "--config-file", rc]
            self.wm = subprocess.Popen(command, env=self.env, stdout=log, stderr=log)
        def managed():
            return "window id" in self.xprop_root("_NET_SUPPORTING_WM_CHECK")

        if not wait_until(10000, managed):
            raise SetupError(f"openbox did not start:\n{_tail(wm_log)}")
        print(f"# display {display} at {self.width}x{self.height}", flush=True)

    def close(self):
        self.stop_program()
        if self.pointer is not None:
            self.pointer.close()
            self.pointer = None
        if self.wm is not None:
            self.wm.terminate()
            self.wm.wait()
            self.wm = None
        if self.xvfb_pid is not None:
            # The starter's child, not ours: gone once the signal has been delivered.
            try:
                os.kill(self.xvfb_pid, signal.SIGTERM)
                wait_until(3000, lambda: not _running(self.xvfb_pid), 0.02)
            except ProcessLookupError:
                pass
            self.xvfb_pid = None

    # -------------------------------------------------------------- tools

    def tool(self, *args):
        """A tool's standard output; a failing tool gives an empty string (a window that went
        away between a search and a query is an ordinary outcome here)."""
        done = subprocess.run(args, env=self.env, capture_output=True, text=True)
        return done.stdout if done.returncode == 0 else ""

    def xdotool(self, *args):
        done = subprocess.run(("xdotool",) + args, env=self.env, capture_output=True, text=True)
        if done.returncode != 0:
            raise SetupError(f"xdotool {' '.join(args)} failed: {done.stderr.strip()}")

    def focused_window(self):
        return self.tool("xdotool", "getwindowfocus").strip()

    def xprop(self, window, prop):
        return self.tool("xprop", "-id", window, prop).strip()

    def xprop_root(self, prop):
        return self.tool("xprop", "-root", prop).strip()

    def visible_windows(self, title):
        """(id, x, y, width, height) of each mapped window named exactly `title`."""
        found = []
        search = ("xdotool", "search", "--onlyvisible", "--name", f"^{title}$")
        for window in self.tool(*search).split():
            info = {}
            for line in self.tool("xwininfo", "-id", window).splitlines():
                key, _, value = line.strip().partition(":")
                info[key] = value.strip()
            try:
                geometry = tuple(
                    int(info[key])
                    for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
                )
            except (KeyError, ValueError):
                continue  # gone again
            found.append((window,) + geometry)
        return found

    def grab(self):
        return self.framebuffer.grab()

    def watch_pixel(self, x, y):
        history = os.path.join(self.work, "pixel_history")
        return PixelWatcher(self.framebuffer, self.framebuffer_path, x, y, history)

    # -------------------------------------------------------------- the program

    def start_program(self, exe, env):
        self.stop_program()
        with open(self.program_log, "a") as log:
            self.program = subprocess.Popen([exe], env={**self.env, **env}, stdout=log, stderr=log)

    def wait_exit(self, timeout_ms):
        """The program's exit status, or None while it still runs after timeout_ms."""
        try:
            status = self.program.wait(timeout=timeout_ms / 1000)
        except subprocess.TimeoutExpired:
            return None
        self.program = None
        return status

    def stop_program(self):
        if self.program is None:
            return
        self.program.terminate()
        if self.wait_exit(2000) is None:
            self.program.kill()
            self.program.wait()
            self.program = None

    def program_output(self, lines=20):
        return _tail(self.program_log, lines)
