#!/usr/bin/env python3
"""End-to-end checks of the real executable: a private Xvfb server with a desktop (openbox as
configured in xsession.py, or openbox with tint2, xfwm4 with xfce4-panel, none at all, or a
resizable Xephyr nested in Xvfb), input through xdotool, verdicts from the screen's pixels, the
window tree and the exit status. The program shows one full-screen native window; its main
window is found by its pixels. Each scenario runs on a server of its own and starts the program
afresh; a failed check names its scenario, its file and line, says what was expected and what
was seen, and keeps its screenshot in the build directory (e2e-screenshots/).

The scenarios live in modules by theme (window_scenarios.py: the window and the pointer;
slider_scenarios.py; sound_scenarios.py; process_scenarios.py: signals and what the process
starts; package_scenarios.py) over scenario.py and xsession.py; this file runs them.

Usage: tarvelio_e2e.py path/to/tarvelio [SCENARIO...]   (all scenarios when none is named)
       tarvelio_e2e.py --list    (for CMake: a line a scenario, "NAME TIMEOUT [NEED...]")
Every scenario aims at the controls through the program's own layout, printed by the renderer
of a screen without a display (tests/tools/render_screen --layout): TARVELIO_RENDER_SCREEN, or
tests/render_screen beside the executable. The scale scenarios also compare the screen with its
render. A NEED names what else CMake passes in the environment: "recording" is
TARVELIO_RECORDING (the commentary's recording), "build_tree" is TARVELIO_BUILD_DIR (the build
tree the package is made from).
Exit status 0 when every check passed, 1 when one failed, 77 when a tool is missing (outside
CI, where a missing tool is a missing install step and fails), 2 for a wrong command line.
"""

import os
import signal
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import layout
import package_scenarios
import process_scenarios
import slider_scenarios
import sound_scenarios
import window_scenarios
from scenario import Scenario, ScenarioAborted
from xsession import NestedSession, SetupError, Session, missing_tools


def _merged(*modules):
    """The modules' scenarios in one table; a name two modules use would hide one of them."""
    merged = {}
    for module in modules:
        twice = sorted(merged.keys() & module.SCENARIOS.keys())
        if twice:
            raise SystemExit(f"{module.__name__}: scenarios named again: {' '.join(twice)}")
        merged.update(module.SCENARIOS)
    return merged


# Name: Entry (scenario.py). CTest lists them in this order.
SCENARIOS = _merged(window_scenarios, slider_scenarios, sound_scenarios, process_scenarios,
                    package_scenarios)


def run_scenario(name, exe, shots_dir, ui):
    """True when every check of the scenario passed."""
    entry = SCENARIOS[name]
    function, (width, height, *depth), desktop = entry.function, entry.screen, entry.desktop
    for old in os.listdir(shots_dir):
        if old.startswith(f"{name}-") and old.endswith(".png"):
            os.remove(os.path.join(shots_dir, old))
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="tarvelio-e2e.") as work:
        if desktop == "xephyr":
            session = NestedSession(work, width, height)
        else:
            session = Session(work, width, height, desktop, *depth)
        scenario = Scenario(name, session, exe, shots_dir, ui)
        try:
            session.start()
            function(scenario)
        except ScenarioAborted:
            pass
        except SetupError as error:
            scenario.fail(str(error))
        finally:
            output = session.program_output()
            session.close()
    if scenario.failures == 0:
        print(f"ok   {name} ({(time.monotonic() - started) * 1000:.0f} ms)", flush=True)
        return True
    print(f"FAIL {name}")
    for line in output.splitlines():
        print(f"       app: {line}")
    return False


def list_scenarios():
    for name, entry in SCENARIOS.items():
        print(" ".join([name, str(entry.timeout), *entry.needs]))
    return 0


def find_renderer(exe):
    renderer = os.environ.get("TARVELIO_RENDER_SCREEN")
    if renderer:
        return renderer
    return os.path.join(os.path.dirname(exe), "tests", "render_screen")


def main(argv):
    if argv[1:] == ["--list"]:
        return list_scenarios()
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    exe = os.path.realpath(argv[1])
    if not os.access(exe, os.X_OK):
        print(f"not an executable: {exe}", file=sys.stderr)
        return 2
    names = argv[2:] or list(SCENARIOS)
    unknown = [name for name in names if name not in SCENARIOS]
    if unknown:
        known = " ".join(SCENARIOS)
        print(f"unknown scenario {' '.join(unknown)}; known: {known}", file=sys.stderr)
        return 2
    missing = sorted({tool for name in names
                      for tool in missing_tools(SCENARIOS[name].desktop, SCENARIOS[name].tools)})
    if missing:
        # In CI a missing tool is a missing install step, not a reason to skip.
        if os.environ.get("CI"):
            print(f"FAIL: not installed: {' '.join(missing)}")
            return 1
        print(f"SKIP: not installed: {' '.join(missing)}")
        return 77
    try:
        ui = layout.load(find_renderer(exe))
    except layout.LayoutError as error:
        print(f"FAIL: no layout of the main window to aim at: {error}")
        return 1
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))  # still stop the servers
    shots_dir = os.path.join(os.path.dirname(exe), "e2e-screenshots")
    os.makedirs(shots_dir, exist_ok=True)
    failed = [name for name in names if not run_scenario(name, exe, shots_dir, ui)]
    print(f"{len(names) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


# ======================================================================================
# The process against what it inherits, and the error box on screens of every depth. A block
# of its own: its scenarios, helpers and registrations below.

import struct  # noqa: E402  (the block keeps its own imports)

from xsession import Shot  # noqa: E402


def _proc_descriptor(pid, number):
    try:
        return os.readlink(f"/proc/{pid}/fd/{number}")
    except OSError as error:
        return f"({error.strerror})"


def scenario_closed_descriptors(s):
    """Started with standard input, output and error closed, the program finds them open on
    /dev/null once its window is up: the X connection and the sound device did not take their
    numbers, where a library's complaint would go into the display's socket."""
    s.session.start_program(s.exe, {"SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy",
                                     "LC_ALL": "cs_CZ.UTF-8"},
                            wrapper=("sh", "-c", 'exec "$0" <&- >&- 2>&-'))
    if not wait_until(10000, lambda: s.session.program_windows(), 0.05):
        s.abort("with closed standard descriptors the window did not appear")
    pid = s.session.program.pid
    seen = {number: _proc_descriptor(pid, number) for number in (0, 1, 2)}
    s.check(all(target == "/dev/null" for target in seen.values()),
            f"descriptors 0, 1, 2 expected on /dev/null, seen: {seen}")
    s.check(s.session.wait_exit(0) is None, "the program ended by itself")


def scenario_broken_pipe(s):
    """Standard error is a pipe whose reader has gone (a pager closed, `| head -c 40`) and the
    sound library writes its complaint there (ALSA with no sound card, at each click on
    "Komentář"): the program carries on, and ends with 0 on Alt+F4, not killed by SIGPIPE."""
    env = {**s.session.env, "SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "alsa",
           "LC_ALL": "cs_CZ.UTF-8"}
    s.session.xdotool("mousemove", "1", "1")
    reader, writer = os.pipe()
    os.close(reader)
    with open(s.session.program_log, "a") as log:
        s.session.program = subprocess.Popen([s.exe], env=env, stdout=log, stderr=writer)
    os.close(writer)
    if not wait_until(10000, lambda: s.session.program_windows(), 0.05):
        s.abort("the window did not appear")
    box = None

    def shown():
        nonlocal box
        box = s.grab().box(WINDOW_COLOUR)
        return box is not None and box[2:] == (800, 600)

    if not wait_until(5000, shown):
        s.abort(f"no 800 x 600 main window (seen: {box})")
    s.main_x, s.main_y = box[:2]
    for _ in range(2):
        s.xdotool("mousemove", *s.client(60, 573), "click", 1, "mousemove", 1, 1)
        time.sleep(0.5)
    status = s.session.wait_exit(0)
    if not s.check(status is None, f"the clicks on Komentář ended the program: status {status}"):
        return
    s.xdotool("key", "alt+F4")
    s.expect_exit_zero("Alt+F4 after the clicks", 2000)


def _xwd_shot(s):
    """The screen at any depth (8-bit colour-mapped, 24, 30 bits) through xwd, as a Shot."""
    path = os.path.join(s.session.work, "screen.xwd")
    subprocess.run(["xwd", "-root", "-silent", "-out", path], env=s.session.env, check=True)
    with open(path, "rb") as file:
        data = file.read()
    field = struct.unpack(">25I", data[:100])
    header_size, width, height, byte_order = field[0], field[4], field[5], field[7]
    bits, stride, masks, colours = field[11], field[12], field[14:17], field[19]
    table = {}
    for i in range(colours):
        pixel, red, green, blue = struct.unpack(">IHHH", data[header_size + i * 12:][:10])
        table[pixel] = bytes((blue >> 8, green >> 8, red >> 8, 0))
    start = header_size + colours * 12
    out = bytearray(width * height * 4)
    order = "<" if byte_order == 0 else ">"
    if bits == 8:
        for y in range(height):
            row = data[start + y * stride:][:width]
            out[y * width * 4:(y + 1) * width * 4] = b"".join(table[p] for p in row)
    elif bits == 32:
        shifts = [(mask, (mask & -mask).bit_length() - 1, mask.bit_length() - (mask & -mask).bit_length() + 1)
                  for mask in masks]
        for y in range(height):
            row = struct.unpack(f"{order}{width}I", data[start + y * stride:][:width * 4])
            for x, p in enumerate(row):
                r, g, b = (((p & mask) >> low) * 255 // ((1 << size) - 1) for mask, low, size in shifts)
                at = (y * width + x) * 4
                out[at:at + 3] = bytes((b, g, r))
    else:
        raise SetupError(f"xwd: {bits} bits a pixel not read here")
    return Shot(bytes(out), width, height, width * 4, True)


def _box_windows(s):
    """(id, width, height) of the windows titled as the program but not its full-screen or main
    window: the error box."""
    screen = (s.session.width, s.session.height)
    return [w for w in _titled_windows(s) if w[1:] not in ((800, 600), screen)]


def _check_error_box_pixels(s, label, window):
    """The box shows its error icon (red with white inside it), dark text on a light face, and
    the OK button's label dark on the button's light face: judged on the screen's pixels, at
    whatever depth, and kept as a screenshot to look at."""
    shot = _xwd_shot(s)
    shot.save_png(os.path.join(s.shots_dir, f"{s.name}-box.png"))
    x, y, w, h = s.session.window_geometry(window)
    pixels = list(shot.pixels(x, y, w, h))
    red = sum(1 for r, g, b in pixels if r > 170 and g < 110 and b < 110)
    light = sum(1 for r, g, b in pixels if min(r, g, b) > 200)
    dark = sum(1 for r, g, b in pixels if max(r, g, b) < 80)
    # The icon, top left: a red disc of 32 px with a white cross in it.
    icon = list(shot.pixels(x + 16, y + 8, 32, h - 60))
    icon_red = sum(1 for r, g, b in icon if r > 170 and g < 110 and b < 110)
    icon_white = sum(1 for r, g, b in icon if min(r, g, b) > 240)
    s.check(icon_red > 400 and icon_white > 20,
            f"{label}: no error icon (red {icon_red}, white {icon_white} of the icon's area)")
    s.check(light > len(pixels) // 2, f"{label}: the face is not light ({light} of {len(pixels)})")
    s.check(dark > 150, f"{label}: hardly any dark text pixels ({dark})")
    # The button, bottom right: its label's dark pixels on its light face.
    button = list(shot.pixels(x + w - 16 - 88, y + h - 48, 88, 32))
    label_dark = sum(1 for r, g, b in button if max(r, g, b) < 80)
    face = sum(1 for r, g, b in button if min(r, g, b) > 180)
    s.check(label_dark > 10 and face > len(button) // 2,
            f"{label}: the OK label is not dark on a light button (dark {label_dark}, light {face})")
    return red


def _no_program_left(s):
    """No process running the program's executable, and no window titled as it."""
    left = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == s.exe:
                    left.append(entry)
            except OSError:
                pass
    return left, _titled_windows(s)


def scenario_error_box_depth_8(s):
    """On an 8-bit screen (which the program cannot draw on) the failed start shows the error
    box, readable (icon, dark text on a light face), writes the report to standard error as
    well, and SIGTERM while the box is up ends the process and takes the box with it."""
    env = {"SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy", "LC_ALL": "cs_CZ.UTF-8"}
    s.session.start_program(s.exe, env)
    if not wait_until(10000, lambda: _box_windows(s), 0.1):
        s.abort(f"8-bit display: no error box within 10 s\n{s.session.program_output()}")
    time.sleep(0.5)  # painted
    window = _box_windows(s)[0][0]
    _check_error_box_pixels(s, "8-bit display", window)
    report = s.session.program_output()
    s.check(f"{TITLE}: Nelze kreslit do okna" in report,
            f"8-bit display: the report is not on standard error:\n{report}")
    s.session.program.send_signal(signal.SIGTERM)
    status = s.session.wait_exit(2000)
    s.check(status is not None, "8-bit display: still running 2 s after SIGTERM")
    time.sleep(0.3)
    processes, windows = _no_program_left(s)
    s.check(not processes and not windows,
            f"8-bit display: after SIGTERM processes {processes} and windows {windows} remain")


def scenario_error_box_depth_30(s):
    """On a 30-bit screen the box's colours are right (the red icon red, the text dark on a light
    face), shown by the platform's box on its own; it is then answered in every way it
    accepts, and ignores a click beside its button."""
    tool = os.environ.get("TARVELIO_SHOW_ERROR_BOX")
    if not tool:
        s.abort("TARVELIO_SHOW_ERROR_BOX is not set (CMake passes it)")
    message = ("Nelze kreslit do okna: příliš žluťoučký kůň úpěl ďábelské ódy, a proto se tato "
               "dlouhá zpráva zalomí do několika řádků.")
    env = {**s.session.env, "LC_ALL": "cs_CZ.UTF-8"}

    def start():
        s.session.program = subprocess.Popen([tool, TITLE, message], env=env)
        if not wait_until(10000, lambda: _box_windows(s), 0.1):
            s.abort("30-bit display: the box did not appear within 10 s")
        time.sleep(0.3)
        return _box_windows(s)[0][0]

    window = start()
    _check_error_box_pixels(s, "30-bit display", window)
    # Answers: keys (to the box, which took the focus), a click on OK, the window manager's close.
    answers = [("Return", ("key", "Return")), ("Escape", ("key", "Escape")),
               ("Space", ("key", "space")), ("keypad Enter", ("key", "KP_Enter")),
               ("a click on OK", None), ("Alt+F4 (window manager's close)", ("key", "alt+F4"))]
    for label, action in answers:
        if window is None:
            window = start()
        x, y, w, h = s.session.window_geometry(window)
        if action is None:
            s.xdotool("mousemove", x + w - 30, y + h - 25, "click", 1)
        else:
            s.xdotool(*action)
        status = s.session.wait_exit(2000)
        s.check(status == 0, f"30-bit display: {label} did not close the box (status {status})")
        if status is None:
            s.session.stop_program()
        window = None
    window = start()
    x, y, w, h = s.session.window_geometry(window)
    s.xdotool("mousemove", x + 20, y + h - 25, "click", 1)  # beside the button
    s.check(s.session.wait_exit(500) is None, "30-bit display: a click beside OK closed the box")
    s.session.stop_program()


SCENARIOS.update({
    "closed_descriptors": (scenario_closed_descriptors, (1024, 768), "none"),
    "broken_pipe": (scenario_broken_pipe, (1024, 768), "none"),
    "error_box_depth_8": (scenario_error_box_depth_8, (1024, 768, 8), "none"),
    "error_box_depth_30": (scenario_error_box_depth_30, (1024, 768, 30), "openbox"),
})
SCENARIO_TOOLS.update({"error_box_depth_8": ("xwd",), "error_box_depth_30": ("xwd",)})


if __name__ == "__main__":
    sys.exit(main(sys.argv))
