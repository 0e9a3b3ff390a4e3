"""A Wayland compositor of a scenario's own, the program run on it natively, and what the checks
read from them: the output's pixels, the compositor's view of the window, input, and the
program's exit status. Two compositors:

- sway, headless (wlroots' headless backend, the pixman renderer, no XWayland), run as an
  unprivileged user when the checker is root, since sway refuses root. Screenshots through
  grim (the output's exact pixels), the window as sway's tree shows it (swaymsg), keys through
  wtype, the pointer through tests/tools/wayland_pointer: headless sway has no input device of
  its own, so both are virtual devices made for it.
- weston on its X11 backend, in a private Xvfb whose screen is exactly the output (the pixman
  renderer draws into a window at 0, 0): the output's pixels are read from Xvfb's screen file,
  input goes through xdotool to that window. Headless weston would do without the X server,
  but it offers no wl_seat at all, and SDL 2.26 crashes on a compositor without one: the
  program must refuse it, which "weston-headless" checks, with an Xvfb beside it to fall back
  to.

Sizes are the output's in device pixels, as the program draws them: the logical size is that
divided by the output's integer scale. Neither compositor has a cursor plane here: both draw the
pointer into the output's pixels. It is parked on the output's bottom right pixel, where only
the few pixels of the arrow above and left of its hot spot show, over the backdrop
(pointer_area). Every process a session starts runs in a process group of its own and is ended
by close(), which also removes every directory the session made.

Python's standard library only; the tools are Debian's (sway, grim, wtype, util-linux's setpriv;
weston, xvfb, xdotool).
"""

import json
import os
import select
import shutil
import signal
import subprocess
import tempfile

from common.images import read_ppm
from xsession import ProgramRun, Session, SetupError, Shot, wait_until, _tail

# What each compositor runs besides python3.
DESKTOP_TOOLS = {
    "sway": ("sway", "swaymsg", "grim", "wtype", "setpriv"),
    "weston": ("weston", "bash", "Xvfb", "xdotool"),
    "weston-headless": ("weston", "bash", "Xvfb", "xdotool"),
}
APP_ID = "cz.lumiraks.Tarvelio"
# sway refuses to run as root: the checker, when root, runs it as nobody.
SWAY_USER = 65534
# Only the headless output, no XWayland: a program that fell back to X11 would find no server.
SWAY_CONFIG = "xwayland disable\noutput HEADLESS-1 resolution {width}x{height} scale {scale}\n"


class CompositorUnavailable(SetupError):
    """The compositor could not be brought up here at all: a missing install step in CI, a
    machine that cannot run it elsewhere."""


def missing_tools(desktop, extra=()):
    needed = DESKTOP_TOOLS[desktop] + tuple(extra)
    return [tool for tool in needed if shutil.which(tool) is None]


def shot_of_rgb(width, height, rgb):
    """A Shot (xsession.py) of a picture's R G B bytes, laid out as 4-byte pixels."""
    pixels = bytearray(width * height * 4)
    pixels[0::4], pixels[1::4], pixels[2::4] = rgb[2::3], rgb[1::3], rgb[0::3]
    return Shot(bytes(pixels), width, height, width * 4, True)


def shot_of_ppm(path):
    return shot_of_rgb(*read_ppm(path))


def _stop_group(process, grace=3):
    """Ends a process started as a group leader and everything left in its group: SIGTERM,
    then SIGKILL for what is still there after `grace` seconds."""
    if process is None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass
    if not wait_until(grace * 1000, lambda: not _group_members(process.pid), 0.05):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if process.poll() is None:
        process.kill()
    process.wait()


def _group_members(group):
    """Pids of the live (not zombie) processes of a process group."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rpartition(")")[2].split()
        except OSError:
            continue
        if int(fields[2]) == group and fields[0] != "Z":
            members.append(int(entry))
    return members


class WaylandSession(ProgramRun):
    """What both compositors share: the program on the compositor's socket, its exit status,
    the output's size and scale, and the runtime directory the socket lives in."""

    POINTER_CORNER = 16  # device pixels: more than the arrow shows above and left of its tip

    def __init__(self, work, width, height, scale):
        self.work, self.width, self.height, self.scale = work, width, height, scale
        self.desktop = None
        self.runtime = None  # XDG_RUNTIME_DIR of the compositor and its clients
        self.socket = None
        self.program = None
        self.program_log = os.path.join(work, "app.log")
        self.compositor = None

    @property
    def pointer_area(self):
        """(x, y, width, height) of the output where the parked pointer may show."""
        size = self.POINTER_CORNER
        return self.width - size, self.height - size, size, size

    def park_pointer(self):
        self.move_pointer(self.width - 1, self.height - 1)

    @property
    def program_env(self):
        return self.client_env

    @property
    def client_env(self):
        """The environment of a client of the compositor: no X display to fall back to."""
        env = {name: value for name, value in os.environ.items()
               if name not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
        env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket)
        return env

    def _make_runtime(self, owner=None):
        """A runtime directory of mode 700 (outside the work directory when another user must
        reach it: the work directory is root's own)."""
        self.runtime = tempfile.mkdtemp(prefix="tarvelio-wayland.")
        if owner is not None:
            os.chown(self.runtime, owner, owner)

    def _wait_for_socket(self, what, log, timeout_ms=10000):
        """The compositor's socket once it listens; CompositorUnavailable when the compositor
        ended or nothing came within the timeout."""
        def listening():
            if self.compositor.poll() is not None:
                return True
            names = [name for name in os.listdir(self.runtime)
                     if name.startswith("wayland-") and not name.endswith(".lock")]
            self.socket = names[0] if names else None
            return self.socket is not None

        if not wait_until(timeout_ms, listening) or self.compositor.poll() is not None:
            raise CompositorUnavailable(f"{what} did not start:\n{_tail(log)}")

    # -------------------------------------------------------------- the program

    def end_compositor(self):
        """Ends the compositor under the running program, as the end of a desktop session
        does."""
        _stop_group(self.compositor)
        self.compositor = None

    def close(self):
        self.stop_program()
        self.end_compositor()
        if self.runtime is not None:
            shutil.rmtree(self.runtime, ignore_errors=True)
            self.runtime = None


class SwaySession(WaylandSession):
    """Headless sway with one output, HEADLESS-1, a virtual keyboard and a virtual pointer that
    stay for the whole session: a client binds its wl_keyboard and wl_pointer only when the
    seat gains them, and an event sent before that is lost."""

    def __init__(self, work, width, height, scale, pointer_tool):
        super().__init__(work, width, height, scale)
        self.desktop = "sway"
        self.pointer_tool = pointer_tool
        self.output = "HEADLESS-1"
        self.ipc = None
        self.keyboard = None  # wtype sleeping: the seat keeps a keyboard
        self.pointer = None

    def start(self):
        owner = SWAY_USER if os.geteuid() == 0 else None
        self._make_runtime(owner)
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as file:
            file.write(SWAY_CONFIG.format(width=self.width, height=self.height, scale=self.scale))
        command = ["sway", "-c", config]
        if owner is not None:
            os.chown(config, owner, owner)
            command = ["setpriv", f"--reuid={owner}", f"--regid={owner}", "--clear-groups",
                       *command]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime,
               "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        log = os.path.join(self.work, "sway.log")
        with open(log, "w") as out:
            self.compositor = subprocess.Popen(command, env=env, stdout=out, stderr=out,
                                               start_new_session=True)
        self._wait_for_socket("sway", log)

        def answering():
            ipc = [name for name in os.listdir(self.runtime) if name.startswith("sway-ipc.")]
            self.ipc = os.path.join(self.runtime, ipc[0]) if ipc else None
            return self.ipc is not None and self._outputs() is not None

        if not wait_until(10000, answering):
            raise CompositorUnavailable(f"sway's IPC did not answer:\n{_tail(log)}")
        if self.output_mode() != (self.width, self.height, self.scale):
            raise SetupError(f"sway's output is {self.output_mode()}, not "
                             f"{self.width}x{self.height} at scale {self.scale}")
        self._start_input()
        print(f"# sway on {self.socket} at {self.width}x{self.height}, scale {self.scale}",
              flush=True)

    def _start_input(self):
        self.keyboard = subprocess.Popen(["wtype", "-s", "3600000"], env=self.client_env,
                                         stderr=subprocess.DEVNULL, start_new_session=True)
        self.pointer = subprocess.Popen([self.pointer_tool], env=self.client_env, text=True,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        answer = self._pointer_answer(10)
        if answer != "ready":
            raise SetupError(f"wayland_pointer did not start: {answer}")
        self.park_pointer()

    def _pointer_answer(self, seconds):
        ready, _, _ = select.select([self.pointer.stdout], [], [], seconds)
        line = self.pointer.stdout.readline().strip() if ready else ""
        return line or f"no answer within {seconds} s"

    def pointer_command(self, line):
        self.pointer.stdin.write(line + "\n")
        self.pointer.stdin.flush()
        answer = self._pointer_answer(5)
        if answer != "ok":
            raise SetupError(f"wayland_pointer '{line}': {answer}")

    # -------------------------------------------------------------- the compositor's view

    def swaymsg(self, *args):
        """swaymsg's JSON answer, or None when it failed."""
        done = subprocess.run(["swaymsg", "-r", *args], env={**self.client_env,
                              "SWAYSOCK": self.ipc}, capture_output=True, text=True)
        if done.returncode != 0:
            return None
        try:
            return json.loads(done.stdout)
        except json.JSONDecodeError:
            return None

    def _outputs(self):
        return self.swaymsg("-t", "get_outputs")

    def output_mode(self):
        """(width, height, scale) of the output as sway reports it, or None."""
        for output in self._outputs() or []:
            if output.get("name") == self.output:
                mode = output.get("current_mode") or {}
                scale = float(output.get("scale", 0))
                return mode.get("width"), mode.get("height"), \
                    int(scale) if scale.is_integer() else scale
        return None

    def set_output(self, *words):
        """Changes the output (swaymsg output HEADLESS-1 WORDS...) and takes its new size and
        scale once sway reports them; False when it did not take them within 5 s."""
        answer = self.swaymsg("output", self.output, *words)
        if not answer or not all(reply.get("success") for reply in answer):
            raise SetupError(f"swaymsg output {self.output} {' '.join(words)}: {answer}")
        before = (self.width, self.height, self.scale)
        mode = None

        def changed():
            nonlocal mode
            mode = self.output_mode()
            return mode is not None and mode != before

        if not wait_until(5000, changed):
            return False
        self.width, self.height, self.scale = mode
        self.park_pointer()  # it kept its logical place, now elsewhere on the output
        return True

    def program_nodes(self):
        """The nodes of sway's tree that belong to the program's process."""
        found = []

        def walk(node):
            if self.program is not None and node.get("pid") == self.program.pid:
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.swaymsg("-t", "get_tree") or {})
        return found

    # -------------------------------------------------------------- screen and input

    def grab(self):
        if self.socket is None:
            raise ValueError("sway never listened: no screen to take")
        path = os.path.join(self.work, "screen.ppm")
        done = subprocess.run(["grim", "-t", "ppm", path], env=self.client_env,
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise SetupError(f"grim failed: {done.stderr.strip()}")
        return shot_of_ppm(path)

    def keys(self, *names):
        args = [arg for name in names for arg in ("-k", name)]
        done = subprocess.run(["wtype", *args], env=self.client_env, capture_output=True,
                              text=True)
        if done.returncode != 0:
            raise SetupError(f"wtype {' '.join(args)} failed: {done.stderr.strip()}")

    def move_pointer(self, x, y):
        """To a device pixel of the output. The virtual pointer moves by its share of the
        layout, which is the one output: device pixels and size say the same as logical ones,
        and land on the device pixel."""
        self.pointer_command(f"move {x} {y} {self.width} {self.height}")

    def click(self, x, y):
        """A left click at a device pixel of the output."""
        self.move_pointer(x, y)
        self.pointer_command("press")
        self.pointer_command("release")

    def wheel(self, notches):
        """A mouse wheel's notches where the pointer is, positive toward the user."""
        self.pointer_command(f"wheel {notches}")

    def close(self):
        if self.pointer is not None:
            try:
                self.pointer.stdin.close()  # its end: it takes its device away
            except BrokenPipeError:
                pass
            try:
                self.pointer.wait(timeout=3)
            except subprocess.TimeoutExpired:
                self.pointer.kill()
                self.pointer.wait()
            self.pointer.stdout.close()
            self.pointer = None
        if self.keyboard is not None:
            self.keyboard.terminate()
            self.keyboard.wait()
            self.keyboard = None
        super().close()


class WestonSession(WaylandSession):
    """weston with its desktop shell on its X11 backend, its one window filling a private
    Xvfb; or on its headless backend, without a seat, the Xvfb beside it (host)."""

    def __init__(self, work, width, height, scale, backend="x11"):
        super().__init__(work, width, height, scale)
        self.desktop = "weston" if backend == "x11" else f"weston-{backend}"
        self.backend = backend
        self.host = Session(work, width, height, "none")

    def start(self):
        self.host.start()
        self._make_runtime()
        if self.scale != int(self.scale) or self.width % self.scale or self.height % self.scale:
            raise SetupError("weston takes an integer scale that divides the output's size")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime,
               "XDG_RUNTIME_DIR": self.runtime, "DISPLAY": self.host.env["DISPLAY"]}
        log = os.path.join(self.work, "weston.log")
        command = ["weston", "--no-config", f"--backend={self.backend}-backend.so", "--use-pixman",
                   f"--width={self.width // self.scale}", f"--height={self.height // self.scale}",
                   f"--scale={self.scale}", "--idle-time=0", "--socket=wayland-0",
                   f"--log={log}"]
        with open(os.path.join(self.work, "weston.out"), "w") as out:
            self.compositor = subprocess.Popen(command, env=env, stdout=out, stderr=out,
                                               start_new_session=True)
        self._wait_for_socket("weston", log)
        if self.backend == "x11":
            # weston has repainted its output once (black: the desktop shell fades in after it):
            # it takes clients, and knows its output's place for the pointer (park_pointer).
            if not wait_until(10000, lambda: self.grab().data.strip(b"\0") != b"", 0.1):
                raise CompositorUnavailable(f"weston drew nothing on its window:\n{_tail(log)}")
            self.park_pointer()
        print(f"# weston on {self.socket} ({self.backend} backend, X server "
              f"{self.host.env['DISPLAY']}) at {self.width}x{self.height}, scale {self.scale}",
              flush=True)

    def grab(self):
        return self.host.grab()

    def park_pointer(self):
        """Parks the pointer, then makes weston learn where it is. weston 10's X11 backend
        takes the pointer's place from an EnterNotify through the output's inverse matrix,
        which it first works out at the output's first repaint, and its window maps under the
        X pointer before that: the place comes out NaN (a debugger shows notify_pointer_focus
        given -nan), so weston's pointer sits at (0, 0), where it draws the arrow a client
        sets. Motion reaches it as moves from the last place (the first one NaN too), clamped
        to the output, so it never catches up with the X pointer and a click lands off. A
        crossing after the first frame gives it an EnterNotify it converts right."""
        super().park_pointer()
        self.host.pointer.cross(self.width - 1, self.height - 1)

    def move_pointer(self, x, y):
        """To a device pixel of the output: a pixel of weston's window."""
        self.host.xdotool("mousemove", str(x), str(y))

    def click(self, x, y):
        self.host.xdotool("mousemove", str(x), str(y), "click", "1")

    def close(self):
        super().close()
        self.host.close()


def make_session(desktop, work, width, height, scale, pointer_tool):
    if desktop == "sway":
        return SwaySession(work, width, height, scale, pointer_tool)
    return WestonSession(work, width, height, scale, desktop.partition("weston-")[2] or "x11")

