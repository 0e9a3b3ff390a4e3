"""A private X server with a desktop on it (openbox as the scenarios configure it, openbox with a
tint2 panel, xfwm4 with xfce4-panel, or none at all), one program run on it, and what the
checks read from them: the screen (Xvfb's framebuffer file), the window tree (xdotool,
xwininfo, xprop), input (xdotool) and the program's exit status. A nested session runs the
program inside a resizable Xephyr whose window sits on a bare Xvfb: the one way here to change
a screen's size while a program runs. Two monitors side by side come from Xorg's dummy driver
(run as root), whose outputs xrandr switches on and off as a projector plugged in and out.

Python's standard library only; the X tools are Debian's (xvfb, openbox, xdotool, x11-utils,
and for some scenarios tint2, xfwm4, xfce4-panel, dbus-x11, xserver-xephyr,
xserver-xorg-video-dummy).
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

from common.images import TRUE_COLOUR_MASKS, Xwd, read_xwd

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
XVFB_STARTER = os.path.join(REPO, "scripts", "xvfb.sh")
TOOLS = ("bash", "Xvfb", "xdotool", "xwininfo", "xprop")
# What each desktop runs besides the tools every session needs.
DESKTOP_TOOLS = {
    "none": (),
    "openbox": ("openbox",),
    "openbox-tint2": ("openbox", "tint2"),
    "xfwm4-xfce4-panel": ("xfwm4", "xfce4-panel", "dbus-launch"),
    "xephyr": ("Xephyr",),
    "xorg-dummy": ("Xorg", "xrandr", "xwd"),
    "xorg-dummy-openbox": ("Xorg", "xrandr", "xwd", "openbox"),
}
XFCE_PANEL_LAYOUT = "/etc/xdg/xfce4/panel/default.xml"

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


def missing_tools(desktop, extra=()):
    needed = TOOLS + DESKTOP_TOOLS[desktop] + tuple(extra)
    return [tool for tool in needed if shutil.which(tool) is None]


def wait_until(timeout_ms, condition, interval=0.05):
    """True as soon as condition() holds, False once timeout_ms have passed without it."""
    deadline = time.monotonic() + timeout_ms / 1000
    while True:
        if condition():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(interval)


def end_process(process, grace=3):
    """Ends a child process: SIGTERM, then SIGKILL when it is still there after `grace` seconds."""
    process.terminate()
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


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

    def box(self, colour):
        """(x, y, width, height) of the smallest rectangle holding every pixel of the colour, or
        None where there is none. Reads the pixels as they sit in memory: a few milliseconds."""
        rgb = bytes.fromhex(colour)
        # The colour's three bytes in memory order, and where in its pixel's four they start.
        pattern, start = (rgb[::-1], 0) if self._rgb_at == (2, 1, 0) else (rgb, 1)
        top = bottom = left = right = None
        for y in range(self.height):
            row = self.data[y * self.stride : y * self.stride + self.width * 4]
            first = row.find(pattern)
            while first >= 0 and first % 4 != start:
                first = row.find(pattern, first + 1)
            if first < 0:
                continue
            last = row.rfind(pattern)
            while last % 4 != start:  # stops at the latest at `first`
                last = row.rfind(pattern, 0, last + len(pattern) - 1)
            top = y if top is None else top
            bottom = y
            left = first // 4 if left is None else min(left, first // 4)
            right = last // 4 if right is None else max(right, last // 4)
        if top is None:
            return None
        return left, top, right - left + 1, bottom - top + 1

    def not_black(self, outside=None):
        """How many pixels of the screen are not black, leaving out the rectangle `outside`
        (x, y, width, height) when given."""
        x0, y0, x1, y1 = 0, 0, 0, 0
        if outside is not None:
            x0, y0 = outside[0], outside[1]
            x1, y1 = x0 + outside[2], y0 + outside[3]
        count = 0
        for y, row in enumerate(self._rows(0, 0, self.width, self.height)):
            parts = [row]
            if y0 <= y < y1:
                parts = [row[: max(x0, 0) * 3], row[max(x1, 0) * 3 :]]
            for part in parts:
                if part.count(0) == len(part):
                    continue
                count += sum(1 for i in range(0, len(part), 3) if part[i : i + 3] != b"\0\0\0")
        return count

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
        screen = Xwd(self._map)
        if screen.bits != 32 or screen.masks != TRUE_COLOUR_MASKS:
            raise SetupError(
                f"unexpected framebuffer: {screen.bits} bits a pixel, masks {screen.masks}"
            )
        self.width, self.height, self.stride = screen.width, screen.height, screen.stride
        self.offset = screen.offset
        self.lsb_first = screen.lsb_first

    def grab(self, x=0, y=0, width=None, height=None):
        """The screen, or the rectangle of it that shows a nested server's screen."""
        width = self.width - x if width is None else width
        height = self.height - y if height is None else height
        start = self.pixel_offset(x, y)
        data = self._map[start : start + self.stride * height]
        return Shot(data, width, height, self.stride, self.lsb_first)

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
    """A connection of the checker's own to the server, for what only XFixes tells or does,
    and for crossing events made on purpose.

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
        xlib.XCreateWindow.restype = ctypes.c_ulong
        xlib.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 \
            + [ctypes.c_uint] * 3 + [ctypes.c_int, ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong,
                                     ctypes.c_void_p]
        for name in ("XMapWindow", "XDestroyWindow"):
            getattr(xlib, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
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

    def cross(self, x, y):
        """Crossing events for the window under the pointer, standing at the pixel (x, y): an
        input-only window (no pixels) of this connection's own is mapped over that pixel and
        taken away again, so that window gets a LeaveNotify and then an EnterNotify at the
        pointer's place, as if the pointer had left it and come back."""
        root = self._xlib.XDefaultRootWindow(self._display)
        input_only = 2  # the window class: nothing drawn, nothing exposed under it
        window = self._xlib.XCreateWindow(self._display, root, x, y, 1, 1, 0, 0, input_only,
                                          None, 0, None)
        self._xlib.XMapWindow(self._display, window)
        self._xlib.XSync(self._display, 0)
        self._xlib.XDestroyWindow(self._display, window)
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


class ProgramRun:
    """One program at a time on a session, X or Wayland: started with the session's environment
    for programs (`program_env`) and env over it, its exit status and its output. The session
    sets `program` to None and `program_log` to a file in its work directory."""

    def start_program(self, exe, env, cwd=None, wrapper=()):
        """Starts exe (under a wrapper command such as a tracer, if given) with the session's
        environment and env over it; a variable given as None is left out."""
        self.stop_program()
        merged = {name: value for name, value in {**self.program_env, **env}.items()
                  if value is not None}
        with open(self.program_log, "a") as log:
            self.program = subprocess.Popen(
                [*wrapper, exe], env=merged, stdout=log, stderr=log, cwd=cwd
            )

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


class Session(ProgramRun):
    """Xvfb (through the project's shared starter) with a desktop, and one program at a time."""

    def __init__(self, work, width, height, desktop="openbox", depth=24):
        self.work, self.width, self.height, self.desktop = work, width, height, desktop
        self.depth = depth
        self.env = dict(os.environ)
        self.xvfb_pid = None
        self.desktop_processes = []
        self.dbus_pid = None
        self.program = None
        self.program_log = os.path.join(work, "app.log")
        self.framebuffer = None
        self.pointer = None

    @property
    def program_env(self):
        return self.env

    # -------------------------------------------------------------- server and desktop

    def start(self):
        self._start_xvfb(self.width, self.height)
        self._start_desktop()
        where = f"{self.env['DISPLAY']} at {self.width}x{self.height}"
        print(f"# {self.desktop} on {where}", flush=True)

    def _start_xvfb(self, width, height):
        """The server keeps its screen as a file for grab() at depth 24 only: the checks read
        32-bit pixels; on other depths they judge the window tree and the exit status."""
        keep_screen = [self.work] if self.depth == 24 else []
        started = subprocess.run(
            ["bash", XVFB_STARTER, self.work, f"{width}x{height}x{self.depth}"] + keep_screen,
            capture_output=True,
            text=True,
        )
        if started.returncode != 0:
            raise SetupError(f"the shared Xvfb starter failed:\n{started.stderr}")
        display, pid = started.stdout.split()
        self.xvfb_pid = int(pid)
        self.env["DISPLAY"] = display
        if keep_screen:
            self.framebuffer_path = os.path.join(self.work, "Xvfb_screen0")
            self.framebuffer = Framebuffer(self.framebuffer_path)
        self.pointer = PointerControl(display)
        self.pointer.hide()

    def _run_in_background(self, command, log_name):
        with open(os.path.join(self.work, log_name), "a") as log:
            process = subprocess.Popen(command, env=self.env, stdout=log, stderr=log)
        self.desktop_processes.append(process)

    def _start_desktop(self):
        if self.desktop == "none":
            return
        # A home of its own: no settings of the user's, nothing left behind in theirs.
        home = os.path.join(self.work, "home")
        self.env["HOME"], self.env["XDG_CONFIG_HOME"] = home, os.path.join(home, ".config")
        os.makedirs(self.env["XDG_CONFIG_HOME"], exist_ok=True)
        if self.desktop == "openbox":
            rc = os.path.join(self.work, "rc.xml")
            with open(rc, "w") as file:
                file.write(OPENBOX_RC)
            self._run_in_background(["openbox", "--sm-disable", "--config-file", rc], "wm.log")
        elif self.desktop == "openbox-tint2":
            # openbox as installed (Alt+Tab switches windows), with its usual panel.
            self._run_in_background(["openbox", "--sm-disable"], "wm.log")
            self._run_in_background(["tint2"], "panel.log")
        elif self.desktop == "xfwm4-xfce4-panel":
            # The panel's own default layout, so that it shows no first-start dialog.
            channels = os.path.join(self.env["XDG_CONFIG_HOME"], "xfce4/xfconf/xfce-perchannel-xml")
            os.makedirs(channels)
            shutil.copy(XFCE_PANEL_LAYOUT, os.path.join(channels, "xfce4-panel.xml"))
            bus = self.tool("dbus-launch", "--sh-syntax")
            for line in bus.splitlines():
                name, _, value = line.partition("=")
                value = value.rstrip(";").strip("'")
                if name == "DBUS_SESSION_BUS_ADDRESS":
                    self.env[name] = value
                elif name == "DBUS_SESSION_BUS_PID":
                    self.dbus_pid = int(value)
            if self.dbus_pid is None:
                raise SetupError(f"dbus-launch started no session bus: {bus!r}")
            self._run_in_background(["xfwm4"], "wm.log")
            self._run_in_background(["xfce4-panel"], "panel.log")

        def managed():
            return "window id" in self.xprop_root("_NET_SUPPORTING_WM_CHECK")

        if not wait_until(10000, managed) or not self._window_manager_maps():
            raise SetupError(f"the window manager did not start:\n{_tail(self._log('wm.log'))}")
        if self.desktop != "openbox":
            # The panel is drawn: a check that none of it shows would mean nothing before.
            if not wait_until(30000, lambda: self.grab().not_black() > 1000, 0.1):
                raise SetupError(f"the panel never appeared:\n{_tail(self._log('panel.log'))}")
            time.sleep(1)  # the panel's own start-up drawing settles

    def _window_manager_maps(self):
        """Whether the window manager shows a window asked to show, within 10 s. It announces
        itself before it is done starting, and openbox drops a request to map a window that comes
        in that gap: the window never shows. Probe windows of the checker's own, a new one every
        half second, wait the gap out."""
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
        xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 \
            + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        for name in ("XMapWindow", "XDestroyWindow"):
            getattr(xlib, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = xlib.XOpenDisplay(self.env["DISPLAY"].encode())
        if not display:
            raise SetupError(f"cannot open display {self.env['DISPLAY']}")
        try:
            for _ in range(20):
                probe = xlib.XCreateSimpleWindow(display, xlib.XDefaultRootWindow(display),
                                                 0, 0, 16, 16, 0, 0, 0)
                xlib.XMapWindow(display, probe)
                xlib.XSync(display, 0)
                shown = wait_until(500, lambda: "IsViewable" in self.tool(
                    "xwininfo", "-id", hex(probe)), 0.02)
                xlib.XDestroyWindow(display, probe)
                xlib.XSync(display, 0)
                if shown:
                    return True
            return False
        finally:
            xlib.XCloseDisplay(display)

    def _log(self, name):
        return os.path.join(self.work, name)

    def close(self):
        self.stop_program()
        if self.pointer is not None:
            self.pointer.close()
            self.pointer = None
        for process in reversed(self.desktop_processes):
            end_process(process)
        self.desktop_processes = []
        for pid_name in ("dbus_pid", "xvfb_pid"):
            pid = getattr(self, pid_name)
            if pid is None:
                continue
            # Not our child: gone once the signal has been delivered.
            try:
                os.kill(pid, signal.SIGTERM)
                wait_until(3000, lambda: not _running(pid), 0.02)
            except ProcessLookupError:
                pass
            setattr(self, pid_name, None)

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

    def program_windows(self, only_visible=True):
        """The ids of the program's windows (by the process id they carry), the mapped ones or
        all of them."""
        if self.program is None:
            return []
        search = ["xdotool", "search"] + (["--onlyvisible"] if only_visible else [])
        return self.tool(*search, "--pid", str(self.program.pid)).split()

    def window_geometry(self, window):
        """(x, y, width, height) of a window on the screen, or None once it has gone."""
        info = {}
        for line in self.tool("xwininfo", "-id", window).splitlines():
            key, _, value = line.strip().partition(":")
            info[key] = value.strip()
        try:
            keys = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
            return tuple(int(info[key]) for key in keys)
        except (KeyError, ValueError):
            return None

    def windows_titled(self, title):
        """How many windows of the whole tree carry exactly this name."""
        tree = self.tool("xwininfo", "-root", "-tree")
        return sum(1 for line in tree.splitlines() if f' "{title}": ' in line)

    def grab(self):
        if self.framebuffer is None:
            raise ValueError(f"no copy of the screen kept at depth {self.depth}")
        return self.framebuffer.grab()

    def xwd(self):
        """The screen through xwd, at any depth, as the X server gives it (common/images.py):
        where no framebuffer file is kept, or the raw pixel values are wanted."""
        path = self._log("screen.xwd")
        subprocess.run(["xwd", "-root", "-silent", "-out", path], env=self.env, check=True)
        return read_xwd(path)

    def watch_pixel(self, x, y):
        history = os.path.join(self.work, "pixel_history")
        return PixelWatcher(self.framebuffer, self.framebuffer_path, x, y, history)


class NestedSession(Session):
    """The program's server is a resizable Xephyr whose window sits on a bare Xvfb (nothing
    there holds that window's size): resizing the window resizes the nested screen, and the
    host's framebuffer file shows what the nested server draws."""

    HOST_SIZE = (1280, 1024)

    def __init__(self, work, width, height):
        super().__init__(work, width, height, "none")
        self.xephyr = None
        self.host_env = None
        self.host_window = None
        self.origin = (0, 0)

    def start(self):
        self._start_xvfb(*self.HOST_SIZE)
        self.host_env = dict(self.env)
        read, write = os.pipe()
        with open(self._log("xephyr.log"), "w") as log:
            # -noreset: an X server resets when its last client leaves, and a client that comes
            # during the reset is refused — the check below would otherwise leave the program a
            # server in reset ("x11 not available", twice under load).
            command = ["Xephyr", "-resizeable", "-noreset", "-screen", f"{self.width}x{self.height}"]
            command += ["-nolisten", "tcp", "-displayfd", str(write)]
            self.xephyr = subprocess.Popen(
                command, env=self.host_env, pass_fds=(write,), stdout=log, stderr=log
            )
        os.close(write)
        with os.fdopen(read, "rb") as pipe:
            number = pipe.readline().strip()  # empty when Xephyr ended before it was ready
        if not number.isdigit():
            raise SetupError(f"Xephyr did not start:\n{_tail(self._log('xephyr.log'))}")
        self.env["DISPLAY"] = f":{number.decode()}"

        def host_window():
            found = self._host_tool("xdotool", "search", "--onlyvisible", "--class", "Xephyr")
            self.host_window = found.split()[0] if found.split() else None
            return self.host_window is not None

        if not wait_until(10000, host_window):
            raise SetupError("Xephyr's window did not appear on the host server")

        def accepts_clients():
            return subprocess.run(["xdpyinfo"], env=self.env, capture_output=True).returncode == 0

        if not wait_until(10000, accepts_clients):
            raise SetupError(f"Xephyr takes no clients:\n{_tail(self._log('xephyr.log'))}")
        self.origin = self._host_geometry()[:2]
        print(f"# Xephyr {self.env['DISPLAY']} at {self.width}x{self.height}", flush=True)

    def _host_tool(self, *args):
        done = subprocess.run(args, env=self.host_env, capture_output=True, text=True)
        return done.stdout if done.returncode == 0 else ""

    def _host_geometry(self):
        saved, self.env = self.env, self.host_env
        try:
            return self.window_geometry(self.host_window)
        finally:
            self.env = saved

    def screen_size(self):
        """The nested screen's size as its server reports it."""
        size = {}
        for line in self.tool("xwininfo", "-root").splitlines():
            key, _, value = line.strip().partition(":")
            if key in ("Width", "Height"):
                size[key] = int(value)
        return size.get("Width"), size.get("Height")

    def resize(self, width, height):
        """Resizes the nested screen by resizing its window on the host; False when the nested
        server did not follow within 5 s."""
        done = subprocess.run(
            ["xdotool", "windowsize", self.host_window, str(width), str(height)],
            env=self.host_env,
            capture_output=True,
            text=True,
        )
        if done.returncode != 0:
            raise SetupError(f"xdotool windowsize on the host failed: {done.stderr.strip()}")
        if not wait_until(5000, lambda: self.screen_size() == (width, height)):
            return False
        self.width, self.height = width, height
        return True

    def grab(self):
        return self.framebuffer.grab(*self.origin, self.width, self.height)

    def close(self):
        self.stop_program()
        if self.xephyr is not None:
            end_process(self.xephyr)
            self.xephyr = None
        super().close()


# A screen wide enough for both monitors; the dummy driver's frame buffer must hold it.
XORG_DUMMY_CONF = """Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2048
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
"""


def shot_of(screen):
    """A Shot of a screen read through xwd, whatever its depth."""
    try:
        pixels, stride, lsb_first = screen.xrgb()
    except ValueError as error:
        raise SetupError(f"unexpected xwd image: {error}") from error
    return Shot(pixels, screen.width, screen.height, stride, lsb_first)


class XorgDummySession(Session):
    """Xorg with the dummy video driver: its outputs are RandR outputs, the one way SDL 2.26 sees
    two monitors. The first monitor (DUMMY0) gets the session's size; plug() adds another to its
    right, unplug() switches one off. The screen is read through xwd."""

    def __init__(self, work, width, height, desktop="none"):
        super().__init__(work, width, height, desktop)
        self.xorg = None

    def start(self):
        if os.geteuid() != 0:
            raise SetupError("Xorg with the dummy driver runs only as root here")
        conf = self._log("xorg.conf")
        with open(conf, "w") as file:
            file.write(XORG_DUMMY_CONF)
        read, write = os.pipe()
        with open(self._log("xorg.out"), "w") as log:
            command = ["Xorg", "-config", conf, "-noreset", "-nolisten", "tcp",
                       "-logfile", self._log("xorg.log"), "-displayfd", str(write)]
            self.xorg = subprocess.Popen(command, pass_fds=(write,), stdout=log, stderr=log)
        os.close(write)
        with os.fdopen(read, "rb") as pipe:
            number = pipe.readline().strip()
        if not number.isdigit():
            raise SetupError(f"Xorg did not start:\n{_tail(self._log('xorg.log'))}")
        self.env["DISPLAY"] = f":{number.decode()}"
        self.xrandr("--output", "DUMMY0", "--mode", f"{self.width}x{self.height}")
        self.pointer = PointerControl(self.env["DISPLAY"])
        self.pointer.hide()
        self._start_desktop()
        print(f"# Xorg dummy with {self.desktop} on {self.env['DISPLAY']} at "
              f"{self.width}x{self.height}", flush=True)

    def xrandr(self, *args):
        done = subprocess.run(("xrandr",) + args, env=self.env, capture_output=True, text=True)
        if done.returncode != 0:
            raise SetupError(f"xrandr {' '.join(args)} failed: {done.stderr.strip()}")

    def plug(self, output, width, height, right_of):
        self.xrandr("--addmode", output, f"{width}x{height}")
        self.xrandr("--output", output, "--mode", f"{width}x{height}", "--right-of", right_of)

    def unplug(self, output):
        self.xrandr("--output", output, "--off")

    def monitors(self):
        """(name, x, y, width, height) of each active monitor, as xrandr lists them."""
        found = []
        for line in self.tool("xrandr", "--listmonitors").splitlines()[1:]:
            fields = line.split()
            if len(fields) < 4:
                continue
            size, _, place = fields[2].partition("+")
            width, height = (int(part.split("/")[0]) for part in size.split("x"))
            x, y = (int(part) for part in place.split("+"))
            found.append((fields[3], x, y, width, height))
        return found

    def grab(self):
        return shot_of(self.xwd())

    def close(self):
        super().close()
        if self.xorg is not None:
            end_process(self.xorg, grace=5)
            self.xorg = None
