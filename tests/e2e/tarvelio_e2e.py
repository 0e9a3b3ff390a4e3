#!/usr/bin/env python3
"""End-to-end checks of the real executable: a private Xvfb server with a desktop (openbox as
configured in xsession.py, or openbox with tint2, xfwm4 with xfce4-panel, none at all, or a
resizable Xephyr nested in Xvfb), input through xdotool, verdicts from the screen's pixels, the
window tree and the exit status. The program shows one full-screen native window; its main
window is found by its pixels. Each scenario runs on a server of its own and starts the program
afresh; a failed check names its scenario and its line here, says what was expected and what
was seen, and keeps its screenshot in the build directory (e2e-screenshots/).

Usage: tarvelio_e2e.py path/to/tarvelio [SCENARIO...]   (all scenarios when none is named)
Some scenarios need what CMake passes in the environment: TARVELIO_RENDER_SCREEN (the renderer
of a screen without a display, tests/tools), TARVELIO_BUILD_DIR (the build tree the package is
made from), TARVELIO_RECORDING (the commentary's recording).
Exit status 0 when every check passed, 1 when one failed, 77 when a tool is missing (outside
CI, where a missing tool is a missing install step and fails), 2 for a wrong command line.
"""

import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from xsession import NestedSession, SetupError, Session, missing_tools, wait_until

TITLE = "Lumiraks - Tarvelio"
WINDOW_COLOUR = "F7F7EF"
TOOLTIP_COLOUR = "FFFFE1"
ROW_TOPS = (88, 147, 206, 266, 325, 384)  # Fe Cu Zn Pb CuZn Al
OVERVIEW_LEFT, REFERENCE_LINE = 56, 256  # Shape4, drawn over the overview bars
DETAIL_LEFT, DETAIL_MARK = 312, 412  # Shape1, drawn over the detail bars

# Bar widths of the six rods; "." matches any width (the published values name only some rods).
AT_20, DETAIL_20 = "200 200 200 200 200 200", "100 100 100 100 100 100"
AT_MINUS_50, DETAIL_MINUS_50 = "195 194 190 197 193 191", "93 91 85 96 90 87"
AT_350, DETAIL_350 = "219 228 244 209 231 239", "129 142 166 114 147 159"


def thumb_x(celsius):
    """Thumb centre in client x: the channel starts 8 px into the 505-px slider and the thumb's
    centre travels over its 488 columns."""
    return 48 + 8 + ((celsius + 50) * 488 + 200) // 400


THUMB_Y = 464 + 12
READOUT = (576, 452, 224, 50)  # the temperature readout, client rectangle
WHOLE_WINDOW = (0, 0, 800, 600)
SLIDER = (48, 464, 505, 25)  # the slider's client rectangle; its dotted focus frame is its rim


class ScenarioAborted(Exception):
    """A failure already recorded that leaves nothing further to check in the scenario."""


class Scenario:
    """One scenario on its own server: the program's window, where its main window shows, and
    the verdicts."""

    def __init__(self, name, session, exe, shots_dir):
        self.name, self.session, self.exe, self.shots_dir = name, session, exe, shots_dir
        self.failures = 0
        self.native_id = None
        self.main_x = self.main_y = None

    # -------------------------------------------------------------- verdicts

    def fail(self, message):
        self.failures += 1
        shot = os.path.join(self.shots_dir, f"{self.name}-{self.failures}.png")
        try:
            self.session.grab().save_png(shot)
        except (OSError, ValueError, AttributeError) as error:
            shot = f"(no screenshot: {error})"
        print(f"  FAIL [{self.name}] {message}", flush=True)
        print(f"       at {_scenario_line()}\n       screenshot: {shot}", flush=True)

    def abort(self, message):
        self.fail(message)
        raise ScenarioAborted()

    def check(self, ok, message):
        if not ok:
            self.fail(message)
        return ok

    # -------------------------------------------------------------- the program

    def start_app(self, cwd=None, **env):
        """Starts the program and waits until its window is up with the keyboard focus, the
        800 x 600 main window shows in it and its picture has stopped changing."""
        self.session.xdotool("mousemove", "1", "1")  # away from every control: no hover, no tooltip
        defaults = {"SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy", "LC_ALL": "cs_CZ.UTF-8"}
        self.session.start_program(self.exe, {**defaults, **env}, cwd)
        if not wait_until(10000, lambda: self.session.program_windows(), 0.02):
            self.abort("no visible window of the program appeared within 10 s")
        self.native_id = self.session.program_windows()[0]
        if not wait_until(3000, lambda: self.session.focused_window() == self.native_id):
            self.abort(
                f"the program's window {self.native_id} did not get the keyboard focus after "
                f"start (it is on {self.session.focused_window()})"
            )
        box = None

        def main_window_shown():
            nonlocal box
            box = self.grab().box(WINDOW_COLOUR)
            return box is not None and box[2:] == (800, 600)

        if not wait_until(5000, main_window_shown):
            self.abort(f"no 800 x 600 area of the window colour on the screen (seen: {box})")
        self.main_x, self.main_y = box[:2]
        self._settle()

    def _settle(self):
        """The first frame may still be on its way in parts: wait (at most 2 s) until the
        window shows its colour and two shots a tenth of a second apart agree. What it then
        shows is for the checks to judge."""
        previous = None

        def settled():
            nonlocal previous
            shot = self.grab()
            current = self.region(shot, *WHOLE_WINDOW)
            x, y = self.client(700, 30)
            shown = not (0 <= x < shot.width and 0 <= y < shot.height)  # off a small screen
            shown = shown or shot.colour(x, y) == WINDOW_COLOUR
            done = current == previous and shown
            previous = current
            return done

        wait_until(2000, settled, 0.1)

    def expect_exit_zero(self, what, timeout_ms):
        status = self.session.wait_exit(timeout_ms)
        shown = "still running" if status is None else status
        self.check(
            status == 0, f"{what}: expected exit status 0 within {timeout_ms} ms, got: {shown}"
        )

    # -------------------------------------------------------------- input and screen

    def xdotool(self, *args):
        self.session.xdotool(*(str(arg) for arg in args))

    def keys(self, *names):
        self.xdotool("key", "--delay", 4, *names)

    def keys_reach_the_slider(self, moment):
        """End moves the slider to 350 °C (the readout changes, the bars follow) and Home to
        -50 °C: the keys reach the slider."""
        before = self.region(self.grab(), *READOUT)
        self.keys("End")
        shot = self.expect_widths(f"{moment}: End", AT_350, DETAIL_350)
        if shot is not None:
            self.check(
                self.region(shot, *READOUT) != before,
                f"{moment}: End did not change the temperature readout",
            )
        self.keys("Home")
        self.expect_widths(f"{moment}: Home", AT_MINUS_50, DETAIL_MINUS_50)

    def expect_covered(self, moment):
        """Every pixel outside the main window is black: no panel, frame or desktop shows."""
        time.sleep(0.4)
        uncovered = self.grab().not_black(outside=(self.main_x, self.main_y, 800, 600))
        self.check(
            uncovered == 0, f"{moment}: {uncovered} pixels outside the main window are not black"
        )

    def client(self, x, y):
        """Screen position of a client position of the main window."""
        return self.main_x + x, self.main_y + y

    def grab(self):
        return self.session.grab()

    def region(self, shot, x, y, w, h):
        """A client rectangle's pixels, for comparing shots."""
        return shot.region(self.main_x + x, self.main_y + y, w, h)

    def window_but_focus_frame(self, shot):
        """The whole main window's pixels except the slider's outermost 1-pixel ring, where the
        dotted focus frame appears after the first key the slider handles: for comparing a shot
        taken before any key with one taken after."""
        pixels = bytearray(self.region(shot, *WHOLE_WINDOW))
        left, top, width, height = SLIDER
        right, bottom = left + width - 1, top + height - 1
        ring = [(x, y) for x in range(left, right + 1) for y in (top, bottom)]
        ring += [(x, y) for y in range(top + 1, bottom) for x in (left, right)]
        for x, y in ring:
            offset = (y * 800 + x) * 3
            pixels[offset : offset + 3] = b"---"  # no colour: equal in both shots
        return bytes(pixels)

    def bar_widths(self, shot, left, mark):
        """The widths of the bars that start at client x = left, read on the middle row of each
        bar. A bar's last column is its black outline; after it the window colour begins. The
        mark drawn over the bars at x = mark is black too: a bar ending just before it is told
        apart from one ending on it by the column before the mark (outline black, or fill)."""
        window, black = bytes.fromhex(WINDOW_COLOUR), bytes(3)
        # Columns left of the screen (a window wider than the screen) count as neither colour.
        hidden = [b"?"] * max(0, -self.main_x)
        widths = []
        for top in ROW_TOPS:
            row = self.region(shot, 0, top + 15, 800, 1)
            colour = hidden + [row[i : i + 3] for i in range(0, len(row), 3)]
            colour += [b"?"] * (800 - len(colour))
            x = left
            while x < 800 and colour[x] != window:
                x += 1
            if x == 800:
                widths.append("none")
            elif colour[x - 1] != black:
                widths.append(f"no-outline@{x - 1}")
            elif x - 1 == mark and colour[mark - 1] == black:
                widths.append(str(mark - left))
            else:
                widths.append(str(x - left))
        return " ".join(widths)

    def expect_widths(self, label, overview, detail):
        """Waits (about 3 s at most) until both bar sets show the expected widths in two shots a
        tenth of a second apart: the repaint follows the input asynchronously, and a long key
        sequence passes through other widths on its way. Returns the last shot, or None after
        a failure that reports the widths last seen."""
        deadline = time.monotonic() + 3
        matched = 0
        while True:
            shot = self.grab()
            seen_overview = self.bar_widths(shot, OVERVIEW_LEFT, REFERENCE_LINE)
            seen_detail = self.bar_widths(shot, DETAIL_LEFT, DETAIL_MARK)
            if _widths_match(overview, seen_overview) and _widths_match(detail, seen_detail):
                matched += 1
                if matched == 2:
                    return shot
            else:
                matched = 0
                if time.monotonic() >= deadline:
                    break
            time.sleep(0.1)
        self.fail(
            f"{label}: overview bars expected [{overview}] seen [{seen_overview}]; "
            f"detail bars expected [{detail}] seen [{seen_detail}]"
        )
        return None

    def reddish_count(self, shot, x, y, w, h):
        """Pixels of a client rectangle whose red exceeds their blue by more than 80: the
        hovered (red-orange) button pictures; the idle ones are grey."""
        pixels = shot.pixels(self.main_x + x, self.main_y + y, w, h)
        return sum(1 for r, _, b in pixels if r - b > 80)


def _widths_match(expected, seen):
    seen = seen.split()
    return all(want in (".", got) for want, got in zip(expected.split(), seen))


def _colour_count(shot, colour, x, y, w, h):
    """Pixels of a screen rectangle with the given colour."""
    rgb = tuple(int(colour[i : i + 2], 16) for i in (0, 2, 4))
    return sum(1 for pixel in shot.pixels(x, y, w, h) if pixel == rgb)


def _scenario_line():
    """file:line of the innermost scenario function on the stack: where the failed check is."""
    frame = sys._getframe(1)
    while frame is not None and not frame.f_code.co_name.startswith("scenario_"):
        frame = frame.f_back
    if frame is None:
        return "(outside a scenario)"
    code = frame.f_code
    return f"{os.path.basename(code.co_filename)}:{frame.f_lineno} in {code.co_name}"


# ---------------------------------------------------------------------------------- scenarios


def scenario_geometry(s):
    """Centred 800 x 600 on a black backdrop, in one frameless window over the whole screen: the
    one top-level window of the process, the one taskbar entry, titled with the application's
    title; the main window's first frame already has the window colour (never the design
    white)."""
    width, height = s.session.width, s.session.height
    x, y = (width - 800) // 2, (height - 600) // 2
    root = s.grab().colour(x + 700, y + 30)  # no program yet: the bare root window
    watcher = s.session.watch_pixel(x + 700, y + 30)
    try:
        s.check(wait_until(5000, watcher.started), "the pixel watcher did not start")
        s.start_app()
        time.sleep(0.5)  # the window is up with the focus: the start has settled
    finally:
        seen = watcher.stop()
    after_root = seen[1:] if seen[:1] == [root] else seen
    if after_root[:1] != [WINDOW_COLOUR] or len(seen) < 2 or seen[-1] != WINDOW_COLOUR:
        s.fail(
            f"client (700,30) from start on: expected {root} (the root window), then "
            f"{WINDOW_COLOUR} from the first frame on and at the end; "
            f"seen in order: {' '.join(seen)}"
        )
    elif seen != [root, WINDOW_COLOUR]:
        # Not a fault the checks above name, but the first frame is composed whole: worth seeing.
        print(f"  note: client (700,30) from start on: {' '.join(seen)}")

    s.check(
        (s.main_x, s.main_y) == (x, y),
        f"main window at {s.main_x},{s.main_y}, expected centred at {x},{y}",
    )
    shot = s.grab()
    around = [(x - 1, y - 1), (x + 800, y + 600), (x - 1, y + 300), (x + 400, y + 600), (0, 0)]
    around.append((width - 1, height - 1))
    outside = [shot.colour(*point) for point in around]
    s.check(
        outside == ["000000"] * 6,
        f"pixels around the main window and in the screen corners {around} expected black, "
        f"seen: {outside}",
    )
    corners = [(x, y), (x + 799, y), (x, y + 599), (x + 799, y + 599)]
    inside = [shot.colour(*point) for point in corners]
    s.check(
        inside == [WINDOW_COLOUR] * 4,
        f"the main window's corner pixels expected {WINDOW_COLOUR}, seen: {inside}",
    )
    check_one_window(s)
    extents = s.session.xprop(s.native_id, "_NET_FRAME_EXTENTS")
    s.check(extents.endswith("= 0, 0, 0, 0"), f"the window has a frame: {extents}")
    state = s.session.xprop(s.native_id, "_NET_WM_STATE")
    s.check(
        "_NET_WM_STATE_SKIP_TASKBAR" not in state,
        f"the window, the program's taskbar entry, skips the taskbar: {state}",
    )
    s.expect_widths("start", AT_20, DETAIL_20)


def check_one_window(s):
    """One top-level window of the process, mapped, over the whole screen, titled with the
    application's title and the only window of that name; full screen to a window manager."""
    every = s.session.program_windows(only_visible=False)
    s.check(every == [s.native_id], f"expected one window of the process, found: {every}")
    name = s.session.tool("xdotool", "getwindowname", s.native_id).strip()
    s.check(name == TITLE, f"the window is titled '{name}', not '{TITLE}'")
    titled = s.session.windows_titled(TITLE)
    s.check(titled == 1, f"expected one window titled '{TITLE}' in the tree, found {titled}")
    screen = (0, 0, s.session.width, s.session.height)
    geometry = s.session.window_geometry(s.native_id)
    s.check(geometry == screen, f"the window covers {geometry}, not the whole screen {screen}")
    if s.session.desktop != "none":  # where a window manager reads it
        state = s.session.xprop(s.native_id, "_NET_WM_STATE")
        s.check(
            "_NET_WM_STATE_FULLSCREEN" in state, f"the window is not shown full screen: {state}"
        )


def scenario_keys(s):
    """Keys on the focused slider, in sequence. The four published truncation cases sit between
    whole pixels, so a width computed in other arithmetic lands one pixel off."""
    s.start_app()
    steps = (
        ("19 °C (Left)", ["Left"], "199 . . . . .", "99 . . . . ."),
        ("350 °C (End)", ["End"], AT_350, DETAIL_350),
        ("-50 °C (Home)", ["Home"], AT_MINUS_50, DETAIL_MINUS_50),
        ("-30 °C (Right x20)", ["Right"] * 20, "196 . . . . 193", "95 . . . . 90"),
        (
            "-5 °C (Down x10, Page Down x15)",
            ["Down"] * 10 + ["Page_Down"] * 15,
            ". . . . . 196",
            ". . . . . 95",
        ),
        (
            "220 °C (End, Left x100, Up x20, Page Up x10)",
            ["End"] + ["Left"] * 100 + ["Up"] * 20 + ["Page_Up"] * 10,
            ". . . . 218 .",
            ". . . . 128 .",
        ),
        (
            "100 °C (Home, Page Down x150)",
            ["Home"] + ["Page_Down"] * 150,
            "204 . 210 . . .",
            "107 . 116 . . .",
        ),
    )
    previous = s.region(s.grab(), *READOUT)
    for step, keys, overview, detail in steps:
        s.keys(*keys)
        shot = s.expect_widths(step, overview, detail)
        if shot is None:
            continue
        readout = s.region(shot, *READOUT)
        s.check(readout != previous, f"{step}: the temperature readout did not change")
        previous = readout


def scenario_separator(s):
    """Back at 20 °C the window is exactly as at start where the decimal separator is a comma;
    where it is a point, the start captions still show the literal comma and only the readouts
    change once the slider has moved."""
    start_cs = None
    for locale in ("cs_CZ.UTF-8", "C"):
        s.start_app(LC_ALL=locale)
        shot = s.grab()
        start = s.window_but_focus_frame(shot)
        bars_start = s.region(shot, 0, 64, 560, 380)
        if locale == "C":
            s.check(
                start == start_cs,
                "LC_ALL=C: the start window differs from the one under cs_CZ "
                "(start captions are literal)",
            )
        start_cs = start
        s.keys("End", "Home", *["Right"] * 70)
        shot = s.expect_widths(f"{locale}: back to 20 °C", AT_20, DETAIL_20)
        if shot is None:
            continue
        back = s.window_but_focus_frame(shot)
        if locale == "C":
            s.check(back != start, "LC_ALL=C: readouts kept the comma after a move")
            s.check(
                s.region(shot, 0, 64, 560, 380) == bars_start,
                "LC_ALL=C: back at 20 °C the bars differ from the start",
            )
        else:
            s.check(back == start, f"{locale}: back at 20 °C the window differs from the start")


def scenario_drag(s):
    """A drag follows the pointer also outside the window; ending it at 350 °C leaves the same
    window as the End key (a repeated position changes nothing)."""
    s.start_app()
    face = s.grab().colour(*s.client(thumb_x(20), THUMB_Y))
    s.xdotool("mousemove", *s.client(thumb_x(20), THUMB_Y), "mousedown", 1, "sleep", 0.1,
              "mousemove_relative", 100, 0, "sleep", 0.1,
              "mousemove", *s.client(850, THUMB_Y + 40), "sleep", 0.1, "mouseup", 1)
    s.xdotool("mousemove", 1, 1)
    shot = s.expect_widths("dragged right past the window", AT_350, DETAIL_350)
    if shot is None:
        return
    thumb = shot.colour(*s.client(thumb_x(350), THUMB_Y))
    s.check(
        thumb == face,
        f"no thumb at its 350 °C place (client x {thumb_x(350)}): "
        f"expected the thumb face {face}, seen {thumb}",
    )
    dragged = s.window_but_focus_frame(shot)
    s.keys("End")
    time.sleep(0.3)
    s.check(
        s.window_but_focus_frame(s.grab()) == dragged,
        "End after dragging to 350 °C changed the window",
    )
    s.xdotool("mousemove", *s.client(thumb_x(350), THUMB_Y), "mousedown", 1, "sleep", 0.1,
              "mousemove", 3, s.main_y + THUMB_Y, "sleep", 0.1, "mouseup", 1)
    s.xdotool("mousemove", 1, 1)
    s.expect_widths("dragged left past the window", AT_MINUS_50, DETAIL_MINUS_50)


def scenario_backdrop_click(s):
    """A click on the backdrop raises it; the main window must come back in front with the
    focus."""
    s.start_app()
    before = s.region(s.grab(), 0, 0, 800, 440)
    s.xdotool("mousemove", 5, 5, "click", 1)
    if not wait_until(2000, lambda: s.session.focused_window() == s.native_id):
        s.fail(
            f"after a click on the backdrop the focus is on {s.session.focused_window()}, "
            f"not the program's window {s.native_id}"
        )
    time.sleep(0.3)
    s.check(
        s.region(s.grab(), 0, 0, 800, 440) == before,
        "after a click on the backdrop the main window is not fully in front",
    )
    s.keys("End")  # the keys still reach the slider
    s.expect_widths("End after the backdrop click", AT_350, DETAIL_350)


def _sounding(audio):
    """Whether the disk audio driver's file holds anything but silence yet."""
    try:
        with open(audio, "rb") as file:
            return file.read().strip(b"\0") != b""
    except OSError:
        return False


def scenario_alt_f4_while_playing(s):
    """Alt+F4 ends the process at once with status 0, also while the commentary plays (its
    audio thread is running then)."""
    audio = os.path.join(s.session.work, "audio.raw")
    s.start_app(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio)
    s.xdotool("mousemove", *s.client(60, 573), "click", 1, "mousemove", 1, 1)

    s.check(
        wait_until(3000, lambda: _sounding(audio)),
        f"the commentary did not start playing (only silence in {audio})",
    )
    s.xdotool("key", "alt+F4")
    s.expect_exit_zero("Alt+F4", 2000)


def scenario_close_icon(s):
    s.start_app()
    s.xdotool("mousemove", *s.client(780, 12), "click", 1)
    s.expect_exit_zero("click on the close icon", 2000)


def scenario_backdrop_close(s):
    """openbox's Alt+Middle binding sends a WM_DELETE_WINDOW to the window under the pointer (see
    xsession.py), here the one window where it shows the backdrop: a close request to the
    active form, the main window, which ends the program with status 0."""
    s.start_app()
    s.xdotool("mousemove", 5, 5, "keydown", "alt", "click", 2, "keyup", "alt")
    s.expect_exit_zero("close request over the backdrop", 3000)


def scenario_hover(s):
    """Both buttons turn red-orange under the pointer, one row shorter (the hovered pictures are
    26 rows high, the idle ones 27), and come back exactly when it leaves."""
    s.start_app()
    for button, left, width in (("commentary", 16, 94), ("stop", 128, 25)):
        shot = s.grab()
        idle = s.region(shot, left, 560, width, 27)
        red = s.reddish_count(shot, left, 560, width, 27)
        s.check(
            red == 0, f"{button} button is red before the pointer comes ({red} red-orange pixels)"
        )
        s.xdotool("mousemove", *s.client(left + width // 2, 573))
        hovered = 0

        def red_orange():
            nonlocal shot, hovered
            shot = s.grab()
            hovered = s.reddish_count(shot, left, 560, width, 27)
            return hovered > 50

        if not wait_until(2000, red_orange):
            s.fail(
                f"{button} button under the pointer: expected more than 50 red-orange pixels, "
                f"{hovered} found"
            )
        last_row = s.region(shot, left, 586, width, 1)
        window_row = bytes.fromhex(WINDOW_COLOUR) * width
        s.check(
            last_row == window_row,
            f"{button} button under the pointer: "
            "its 27th row (client y 586) is not the window colour",
        )
        s.xdotool("mousemove", *s.client(400, 30))
        s.check(
            wait_until(2000, lambda: s.region(s.grab(), left, 560, width, 27) == idle),
            f"{button} button did not return to its idle picture when the pointer left",
        )


def scenario_tooltip(s):
    """The slider's tooltip appears below the pointer resting on it, and goes when the pointer
    leaves."""
    s.start_app()
    px, py = s.client(300, THUMB_Y)
    s.xdotool("mousemove", px, py)
    moved = time.monotonic()
    time.sleep(0.15)
    shot = s.grab()
    early = 0
    # judged only when the shot came well before the half second of rest
    if time.monotonic() - moved < 0.4:
        early = _colour_count(shot, TOOLTIP_COLOUR, px - 20, py - 60, 320, 120)
    below = 0

    def tooltip_below():
        nonlocal shot, below
        shot = s.grab()
        below = _colour_count(shot, TOOLTIP_COLOUR, px - 20, py + 1, 320, 60)
        return below > 300

    s.check(
        wait_until(3000, tooltip_below),
        f"no tooltip box ({TOOLTIP_COLOUR}) below the pointer resting on the slider: "
        f"{below} such pixels",
    )
    above = _colour_count(shot, TOOLTIP_COLOUR, px - 20, py - 60, 320, 61)
    s.check(above == 0, f"{above} tooltip pixels at or above the pointer")
    s.check(
        early == 0, f"the tooltip appeared at once, before the pointer had rested ({early} pixels)"
    )
    s.xdotool("mousemove", *s.client(400, 30))
    def gone():
        return _colour_count(s.grab(), TOOLTIP_COLOUR, px - 20, py + 1, 320, 60) == 0

    s.check(wait_until(2000, gone), "the tooltip stayed after the pointer left the slider")


def scenario_cursor(s):
    """The pointer's shape over the program: a hand over the slider, the close icon and both
    commentary buttons, the ordinary arrow elsewhere."""
    s.start_app()

    def shape_at(x, y):  # once the program has had time to set it
        s.xdotool("mousemove", *s.client(x, y))
        time.sleep(0.3)
        return s.session.pointer.shape()

    arrow = shape_at(700, 300)
    hand = shape_at(300, 476)  # the slider
    s.check(hand != arrow, f"the slider shows the same pointer as the empty window: {hand}")
    places = (
        ("close icon", 780, 12, hand),
        ("commentary button", 40, 572, hand),
        ("stop button", 140, 572, hand),
        ("empty window again", 700, 520, arrow),
        ("a bar (not a control that takes the pointer)", 150, 100, arrow),
    )
    for place, x, y, expected in places:
        seen = shape_at(x, y)
        s.check(
            seen == expected, f"{place} (client {x},{y}): expected pointer {expected}, saw {seen}"
        )


# ------------------------------------------------------------------- scaled main window


def _main_window_box(shot):
    """(x, y, w, h) of everything on the screen that is not black: the main window, which the
    black backdrop surrounds (its border pixels are the window colour)."""
    top = bottom = left = right = None
    for y in range(shot.height):
        row = shot.region(0, y, shot.width, 1)
        stripped = row.lstrip(b"\0")
        if not stripped:
            continue
        first = (len(row) - len(stripped)) // 3
        last = (len(row.rstrip(b"\0")) - 1) // 3
        top = y if top is None else top
        bottom = y
        left = first if left is None else min(left, first)
        right = last if right is None else max(right, last)
    if top is None:
        return None
    return left, top, right - left + 1, bottom - top + 1


def _start_on_surface(s, dpi=None):
    """Starts the program (after merging an Xft.dpi into the server's resources, if given)
    and returns the main window's box once two shots a tenth of a second apart agree."""
    if dpi is not None:
        merged = subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True,
                                env=s.session.env, capture_output=True)
        if merged.returncode != 0:
            s.abort(f"xrdb -merge failed: {merged.stderr.strip()}")
    s.session.xdotool("mousemove", "1", "1")
    env = {"SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy", "LC_ALL": "cs_CZ.UTF-8"}
    s.session.start_program(s.exe, env)
    screen = (0, 0, s.session.width, s.session.height)
    if not wait_until(10000, lambda: any(
            s.session.window_geometry(w) == screen for w in s.session.program_windows())):
        s.abort(f"no window of the program covering the screen within 10 s")
    return _settled_box(s)


def _settled_box(s, timeout_ms=3000):
    """The main window's box, once the screen has stopped changing."""
    previous, box = None, None

    def settled():
        nonlocal previous, box
        shot = s.grab()
        current = shot.region(0, 0, shot.width, shot.height)
        done = current == previous
        previous = current
        box = _main_window_box(shot) if done else None
        return done and box is not None

    wait_until(timeout_ms, settled, 0.1)
    return box


def _on_window(box, scale, x, y):
    """Screen position of a design position of the main window shown at `scale`."""
    return box[0] + math.floor(x * scale + 0.5), box[1] + math.floor(y * scale + 0.5)


def _read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    return width, height, fields[4][-width * height * 3:]


def scenario_scale_hidpi(s):
    """A desktop at 200 % text scaling on a 1080p screen: the window takes the largest scale that
    fits (1.8), centred, and the screen shows exactly what the layer renders at 1.8."""
    box = _start_on_surface(s, dpi=192)
    s.check(box == (240, 0, 1440, 1080), f"main window expected at (240, 0, 1440, 1080), seen {box}")
    renderer = os.environ.get("TARVELIO_RENDER_SCREEN")
    if renderer:
        with tempfile.TemporaryDirectory() as work:
            ppm = os.path.join(work, "screen.ppm")
            subprocess.run([renderer, "1920", "1080", "2", ppm], check=True)
            width, height, expected = _read_ppm(ppm)
        shot = s.grab()
        seen = shot.region(0, 0, width, height)
        differing = sum(1 for i in range(0, len(seen), 3) if seen[i:i + 3] != expected[i:i + 3])
        s.check(differing == 0, f"{differing} screen pixels differ from the render at scale 1.8")
    else:
        s.fail("TARVELIO_RENDER_SCREEN is not set: nothing to compare the screen with")
    s.xdotool("mousemove", *_on_window(box, 1.8, 780, 12), "click", 1)
    s.expect_exit_zero("click on the scaled close icon", 2000)


def scenario_scale_small_screen(s):
    """A 640 x 480 screen: the window fits it (scale 0.8), and both commentary buttons and the
    close icon are on the screen and answer the pointer."""
    box = _start_on_surface(s)
    s.check(box == (0, 0, 640, 480), f"main window expected at (0, 0, 640, 480), seen {box}")
    for name, (x, y, w, h) in (("play", (16, 560, 94, 27)), ("stop", (128, 560, 25, 27))):
        left, top = _on_window(box, 0.8, x, y)
        right, bottom = _on_window(box, 0.8, x + w, y + h)
        s.check(right <= 640 and bottom <= 480, f"the {name} button reaches past the screen")
        s.xdotool("mousemove", (left + right) // 2, (top + bottom) // 2)

        def hovered():
            pixels = s.grab().pixels(left, top, right - left, bottom - top)
            return sum(1 for r, _, b in pixels if r - b > 80) > 20

        s.check(wait_until(2000, hovered), f"the {name} button does not turn red under the pointer")
        s.xdotool("click", 1)
    s.check(s.session.wait_exit(200) is None, "the program ended after the commentary buttons")
    s.xdotool("mousemove", *_on_window(box, 0.8, 780, 12), "click", 1)
    s.expect_exit_zero("click on the close icon at 640 x 480", 2000)


def scenario_scale_zoom_keys(s):
    """Ctrl+plus zooms in one step, Ctrl+0 goes back to the default, F11 fills the screen."""
    box = _start_on_surface(s)
    s.check(box == (560, 240, 800, 600), f"at 100 % expected (560, 240, 800, 600), seen {box}")
    for keys, expected, what in (
            ("ctrl+plus", (460, 165, 1000, 750), "Ctrl+plus: 125 %"),
            ("ctrl+0", (560, 240, 800, 600), "Ctrl+0: the default"),
            ("F11", (240, 0, 1440, 1080), "F11: the screen filled"),
            ("F11", (560, 240, 800, 600), "F11 again: the default")):
        s.xdotool("key", keys)
        seen = None

        def arrived():
            nonlocal seen
            seen = _settled_box(s, 1000)
            return seen == expected

        s.check(wait_until(3000, arrived), f"{what}: expected {expected}, seen {seen}")
    s.xdotool("key", "alt+F4")
    s.expect_exit_zero("Alt+F4", 2000)


def scenario_surface(s):
    """On the desktop of the session (none, or a window manager with its panel): the one window
    covers the screen and nothing but black shows around the main window, at start, after
    clicks on the black area, after Alt+Tab and after the commentary buttons, while the keys
    still reach the slider; Alt+F4 ends the program with status 0. Then another client destroys
    the window (XDestroyWindow): a close as well, never Xlib's exit with status 1."""
    s.start_app()
    check_one_window(s)
    centred = ((s.session.width - 800) // 2, (s.session.height - 600) // 2)
    s.check(
        (s.main_x, s.main_y) == centred,
        f"the main window is at {s.main_x},{s.main_y}, not centred at {centred}",
    )
    s.expect_covered("at start")
    s.keys_reach_the_slider("at start")
    s.xdotool("mousemove", 5, 5, "click", 1, "sleep", 0.2,
              "mousemove", s.session.width - 24, s.session.height - 68, "click", 1, "sleep", 0.2,
              "mousemove", s.main_x - 3, 400, "click", 1)
    s.expect_covered("after clicks on the black area")
    s.keys_reach_the_slider("after clicks on the black area")
    s.xdotool("key", "alt+Tab")
    time.sleep(0.5)
    s.expect_covered("after Alt+Tab")
    s.keys_reach_the_slider("after Alt+Tab")
    s.xdotool("mousemove", *s.client(60, 573), "click", 1, "sleep", 0.3,
              "mousemove", *s.client(140, 573), "click", 1, "sleep", 0.2, "mousemove", 1, 1)
    s.expect_covered("after the commentary buttons")
    s.xdotool("key", "alt+F4")
    s.expect_exit_zero("Alt+F4", 3000)

    s.start_app()
    s.xdotool("windowclose", s.native_id)
    s.expect_exit_zero("the window destroyed by another client (xdotool windowclose)", 5000)


def scenario_resize(s):
    """The screen changes size while the program runs (a resizable Xephyr): the window follows
    and covers the new screen, black all around the main window, which is centred again; on a
    screen smaller than it, the main window shrinks to fit (640 x 480: scale 0.8) and shows
    what the layer renders at that size. The keys still reach the slider."""
    s.start_app()
    for width, height in ((1280, 1024), (800, 600), (640, 480)):
        if not s.session.resize(width, height):
            s.abort(f"Xephyr's screen did not take the size {width}x{height}")
        if (width, height) == (640, 480):
            _resized_to_fit(s)
            continue
        x, y = (width - 800) // 2, (height - 600) // 2
        shown = (x, y, 800, 600)
        screen = (0, 0, width, height)
        geometry = box = None
        uncovered = -1

        def followed():
            nonlocal geometry, box, uncovered
            geometry = s.session.window_geometry(s.native_id)
            shot = s.grab()
            box = shot.box(WINDOW_COLOUR)
            uncovered = shot.not_black(outside=shown)
            return geometry == screen and box == shown and uncovered == 0

        if not wait_until(5000, followed, 0.1):
            s.fail(
                f"at {width}x{height}: expected the window over {screen}, the main window's "
                f"colour within {shown} and only black outside it; seen the window over "
                f"{geometry}, the colour within {box}, {uncovered} pixels not black outside"
            )
            continue
        s.main_x, s.main_y = x, y
        s._settle()
        s.keys_reach_the_slider(f"at {width}x{height}")


def _resized_to_fit(s):
    """At 640 x 480 the main window fills the screen at scale 0.8. End and Home still reach the
    slider (End changes the readout and the bars, Home brings back the screen as it was), and
    back at 20 °C the screen is the layer's own render of a 640 x 480 screen but for the
    slider's dotted focus frame, which the keys have brought."""
    screen = (0, 0, 640, 480)
    geometry = box = None

    def followed():
        nonlocal geometry, box
        geometry = s.session.window_geometry(s.native_id)
        box = _settled_box(s, 1000)
        return geometry == screen and box == screen

    if not wait_until(5000, followed, 0.1):
        s.fail(f"at 640x480: expected the window and the main window at {screen} (scale 0.8); "
               f"seen the window over {geometry}, the main window at {box}")
        return
    readout = (*_on_window(box, 0.8, READOUT[0], READOUT[1]),
               math.floor(READOUT[2] * 0.8), math.floor(READOUT[3] * 0.8))
    bars = (*_on_window(box, 0.8, 0, 64), 448, 304)  # design (0, 64, 560, 380)
    before = s.grab()
    s.keys("End")
    changed = None

    def moved():
        nonlocal changed
        shot = s.grab()
        changed = [name for name, area in (("readout", readout), ("bars", bars))
                   if shot.region(*area) != before.region(*area)]
        return len(changed) == 2

    s.check(wait_until(3000, moved, 0.1),
            f"at 640x480: End changed only {changed} of the readout and the bars")
    s.keys("Home")
    s.check(wait_until(3000, lambda: s.grab().region(*screen) == before.region(*screen), 0.1),
            "at 640x480: Home after End did not bring back the screen as it was")
    renderer = os.environ.get("TARVELIO_RENDER_SCREEN")
    if not renderer:
        s.fail("TARVELIO_RENDER_SCREEN is not set: nothing to compare the screen with")
        return
    with tempfile.TemporaryDirectory() as work:
        ppm = os.path.join(work, "screen.ppm")
        subprocess.run([renderer, "640", "480", "1", ppm], check=True)
        _, _, expected = _read_ppm(ppm)
    s.keys("Home", *["Right"] * 70)  # 20 °C, as at start
    left, top = _on_window(box, 0.8, SLIDER[0], SLIDER[1])
    right, bottom = _on_window(box, 0.8, SLIDER[0] + SLIDER[2], SLIDER[1] + SLIDER[3])
    differing = []

    def as_rendered():
        nonlocal differing
        seen = s.grab().region(*screen)
        differing = [(i // 3 % 640, i // 3 // 640) for i in range(0, len(seen), 3)
                     if seen[i:i + 3] != expected[i:i + 3]]
        return all((x in (left, right - 1) and top <= y < bottom)
                   or (y in (top, bottom - 1) and left <= x < right) for x, y in differing)

    s.check(wait_until(3000, as_rendered, 0.2),
            f"at 640x480 and 20 °C, {len(differing)} screen pixels differ from the render at "
            f"scale 0.8 outside the slider's rim {(left, top, right - left, bottom - top)}, "
            f"first: {differing[:5]}")


# ------------------------------------------------------------------- slider and buttons


def thumb_centre(s, shot):
    """Client column of the thumb's centre, read on a row below the channel that only the thumb
    covers; None when no thumb is there."""
    left, top, width, _ = SLIDER
    row = s.region(shot, left, top + 17, width, 1)
    window = bytes.fromhex(WINDOW_COLOUR)
    covered = [i // 3 for i in range(0, len(row), 3) if row[i : i + 3] != window]
    if not covered:
        return None
    return left + (covered[0] + covered[-1]) / 2


def focus_frame(s, shot):
    """The slider's dotted focus frame, black dots on its outermost pixels: "shown", "hidden",
    or what a broken frame looks like."""
    left, top, width, height = SLIDER
    right, bottom = left + width - 1, top + height - 1
    points = ((left, top), (left + 200, top), (left, top + 12), (right, top + 12),
              (left + 200, bottom))
    seen = [shot.colour(*s.client(x, y)) for x, y in points]
    if seen == ["000000"] * 5:
        return "shown"
    if seen == [WINDOW_COLOUR] * 5:
        return "hidden"
    return f"broken: {' '.join(seen)}"


def expect_thumb_at(s, label, celsius):
    """Waits (3 s at most) until the thumb stands at a temperature."""
    want, seen = thumb_x(celsius), None

    def there():
        nonlocal seen
        seen = thumb_centre(s, s.grab())
        return seen == want

    if not wait_until(3000, there):
        s.fail(f"{label}: thumb centre expected at client x {want} ({celsius} °C), seen at {seen}")


def scenario_slider_right_click_during_press(s):
    """Left pressed on the channel far right of the thumb pages toward the pointer; a right
    click in the middle of it must not keep the paging going once the left button is up. Only
    the mouse was used, so no focus frame; the first key brings it."""
    s.start_app()
    frame = focus_frame(s, s.grab())
    s.check(frame == "hidden", f"at start: focus frame {frame}, expected hidden")
    y = s.main_y + SLIDER[1] + 12
    s.xdotool("mousemove", s.main_x + thumb_x(300), y, "mousedown", 1, "sleep", 0.8,
              "click", 3, "sleep", 0.3, "mouseup", 1)
    time.sleep(0.2)
    released = thumb_centre(s, s.grab())
    s.check(
        released is not None and thumb_x(21) < released < thumb_x(290),
        f"after the press: thumb centre at {released}, expected between 21 and 290 °C",
    )
    time.sleep(1.5)
    shot = s.grab()
    later = thumb_centre(s, shot)
    s.check(
        later == released,
        f"the thumb moved on after the left button was released: client x {released}, "
        f"1.5 s later {later}",
    )
    frame = focus_frame(s, shot)
    s.check(frame == "hidden", f"after mouse use only: focus frame {frame}, expected hidden")
    if later is None:
        return
    # The next press starts afresh: a click left of the thumb pages one degree (a pixel or two).
    s.xdotool("mousemove", s.main_x + SLIDER[0] + 10, y, "click", 1)
    wait_until(2000, lambda: thumb_centre(s, s.grab()) != later)
    time.sleep(0.6)
    shot = s.grab()
    after = thumb_centre(s, shot)
    s.check(
        after is not None and 1 <= later - after <= 2,
        f"a click left of the thumb at client x {later} moved it to {after}, "
        "expected one degree left",
    )
    frame = focus_frame(s, shot)
    s.check(frame == "hidden", f"after mouse use only: focus frame {frame}, expected hidden")
    s.keys("Right")
    s.check(
        wait_until(2000, lambda: focus_frame(s, s.grab()) == "shown"),
        f"after the Right key: focus frame {focus_frame(s, s.grab())}, expected shown",
    )


def scenario_slider_keypad(s):
    """The keypad's Home, End, Page Up and Page Down, once as KP_Home etc. (xdotool sends them
    with NumLock off) and once as the digits 7, 1, 9, 3 (sent with NumLock on)."""
    s.start_app()
    for key, celsius in (("KP_Home", -50), ("KP_Next", -49), ("KP_End", 350), ("KP_Prior", 349),
                         ("KP_7", -50), ("KP_3", -49), ("KP_1", 350), ("KP_9", 349)):
        s.xdotool("key", key)
        expect_thumb_at(s, key, celsius)
    frame = focus_frame(s, s.grab())
    s.check(frame == "shown", f"after keypad keys: focus frame {frame}, expected shown")


def scenario_button_lowest_row(s):
    """The hovered commentary picture is a row shorter than the idle one. Along the button's
    lowest row it stays red at every step, and a click there starts the commentary."""
    audio = os.path.join(s.session.work, "audio.raw")
    s.start_app(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio)
    row = 560 + 26
    for x in (20, 21, 22, 30, 31, 50, 51, 52, 80, 105):
        s.xdotool("mousemove", *s.client(x, row))
        time.sleep(0.15)
        red = s.reddish_count(s.grab(), 16, 560, 94, 27)
        s.check(
            red > 50,
            f"pointer on the lowest row at client x {x}: {red} red-orange pixels, "
            "expected the hovered picture",
        )
    s.xdotool("click", 1)

    s.check(
        wait_until(3000, lambda: _sounding(audio)),
        "a click on the red button's lowest row did not start the commentary",
    )
    s.xdotool("mousemove", *s.client(105, row + 1))
    s.check(
        wait_until(2000, lambda: s.reddish_count(s.grab(), 16, 560, 94, 27) == 0),
        "the button stayed red with the pointer a row below it",
    )


# ------------------------------------------------------------------- displays of other depths


def _titled_windows(s):
    """(id, width, height) of each window of the tree titled as the program."""
    found = []
    for line in s.session.tool("xwininfo", "-root", "-tree").splitlines():
        if f'"{TITLE}"' not in line:
            continue
        fields = line.split()
        for field in fields:
            size = field.split("+")[0]
            if "x" in size and field.count("+") + field.count("-") >= 2:
                width, _, height = size.partition("x")
                if width.isdigit() and height.isdigit():
                    found.append((fields[0], int(width), int(height)))
                    break
    return found


def scenario_display_depth_16(s):
    """A 16-bit display works: the one window of the process comes up over the whole screen,
    titled as the program, and the program keeps running."""
    env = {"SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy", "LC_ALL": "cs_CZ.UTF-8"}
    s.session.start_program(s.exe, env)
    if not wait_until(20000, lambda: s.session.program_windows(), 0.05):
        s.abort("16-bit display: the window did not appear")
    time.sleep(0.5)
    s.native_id = s.session.program_windows()[0]
    check_one_window(s)
    s.check(s.session.wait_exit(0) is None, "16-bit display: the program ended by itself")


def scenario_display_depth_8(s):
    """A display the program cannot draw on (8 bits a pixel: no window surface) fails the start
    with the standard report, SDL's message box under the application's title, and a non-zero
    exit status once the box is closed, never blank windows and no word. The box blocks until
    answered: it is found by its title in the window tree (xdotool's name search does not read
    its UTF-8 title on this server) and answered with Return."""
    env = {"SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy", "LC_ALL": "cs_CZ.UTF-8"}
    s.session.start_program(s.exe, env)
    if not wait_until(10000, lambda: _titled_windows(s), 0.1):
        s.abort("8-bit display: no window and no report within 10 s")
    time.sleep(0.5)  # settled: the box is the only window, not the first of several
    boxes = _titled_windows(s)
    screen = (s.session.width, s.session.height)
    if len(boxes) != 1 or boxes[0][1:] in ((800, 600), screen):
        s.abort(f"8-bit display: the program's windows appeared: {boxes}")
    s.xdotool("windowfocus", boxes[0][0], "key", "Return")
    status = s.session.wait_exit(5000)
    s.check(status is not None, "8-bit display: still running after the report was answered")
    s.check(status != 0, "8-bit display: the failed start ended with status 0")


# ------------------------------------------------------------------- the Debian package


PACKAGE_ID = "cz.lumiraks.Tarvelio"
ICON_SIZES = (256, 128, 64, 48, 32, 24, 22, 16)


def _icon_report(numbers):
    """Sizes of _NET_WM_ICON (width, height, then width * height ARGB pixels, for each size),
    whether every corner is transparent and every centre opaque."""
    sizes, corners, centres, i = [], "transparent", "opaque", 0
    while i < len(numbers):
        w, h = numbers[i], numbers[i + 1] if i + 1 < len(numbers) else 0
        p = i + 2
        if w <= 0 or h <= 0 or p + w * h > len(numbers):
            sizes.append("broken")
            break
        sizes.append(f"{w}x{h}")
        for corner in (p, p + w - 1, p + (h - 1) * w, p + h * w - 1):
            if numbers[corner] >> 24 != 0:
                corners = f"opaque at {w}"
        if numbers[p + (h // 2) * w + w // 2] >> 24 != 255:
            centres = f"see-through at {w}"
        i = p + w * h
    return f"{' '.join(sizes)}; corners {corners}; centres {centres}"


def scenario_package_unpacked(s):
    """The Debian package as a pupil meets it: built from the build tree (cpack), unpacked into
    a temporary root (dpkg-deb -x), the launcher's Exec found on that root's PATH, the program
    started from there as the launcher would (from the home directory, nothing on the command
    line). Its window carries the launcher's class and the icon in every size with transparent
    corners, and a click on the close icon ends it with status 0."""
    build = os.environ.get("TARVELIO_BUILD_DIR")
    if not build:
        s.abort("TARVELIO_BUILD_DIR is not set: no build tree to make the package from")
    out, root = os.path.join(s.session.work, "out"), os.path.join(s.session.work, "root")
    made = subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=build, capture_output=True,
                          text=True)
    debs = [name for name in os.listdir(out) if name.endswith(".deb")] if made.returncode == 0 \
        else []
    if len(debs) != 1:
        s.abort(f"cpack did not build one package ({debs}):\n{made.stdout}{made.stderr}")
    unpacked = subprocess.run(["dpkg-deb", "-x", os.path.join(out, debs[0]), root],
                              capture_output=True, text=True)
    if unpacked.returncode != 0:
        s.abort(f"dpkg-deb -x: {unpacked.stderr.strip()}")
    with open(os.path.join(root, "usr/share/applications", f"{PACKAGE_ID}.desktop")) as file:
        launcher = dict(line.rstrip("\n").split("=", 1) for line in file if "=" in line)
    program = shutil.which(launcher.get("Exec", "").split(" ")[0],
                           path=os.path.join(root, "usr/bin"))
    expected = os.path.join(root, "usr/bin/tarvelio")
    if not s.check(program == expected,
                   f"the launcher's Exec on the unpacked root's PATH: expected {expected}, "
                   f"saw {program}"):
        return
    s.exe = program
    s.start_app(cwd=os.path.expanduser("~"))
    wm_class = s.session.xprop(s.native_id, "WM_CLASS").split("= ", 1)[-1]
    want = f'"tarvelio", "{launcher.get("StartupWMClass")}"'
    s.check(wm_class == want, f"WM_CLASS (the launcher's StartupWMClass): expected {want}, "
            f"saw {wm_class}")
    icon = s.session.tool("xprop", "-len", "100000000", "-notype", "-id", s.native_id, "32c",
                          "_NET_WM_ICON").split("=", 1)[-1]
    try:
        numbers = [int(value) for value in icon.replace(" ", "").split(",")]
    except ValueError:
        numbers = []
    report = _icon_report(numbers)
    want = f"{' '.join(f'{n}x{n}' for n in ICON_SIZES)}; corners transparent; centres opaque"
    s.check(report == want, f"_NET_WM_ICON: expected '{want}', saw '{report}'")
    s.xdotool("mousemove", *s.client(780, 12), "click", 1)
    s.expect_exit_zero("click on the close icon", 5000)


# ------------------------------------------------------------------- the process as a whole


def scenario_signals(s):
    """SIGTERM and SIGINT end the program within a second with status 0, also while the X
    server does not answer (stopped with SIGSTOP): during the start, when the program waits for
    the server's first reply, and once its window is up."""
    # A caught SIGINT here is the default in the program: one ignored here would stay ignored
    # there, as in a shell's background jobs, and the program rightly keeps it so.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    server = s.session.xvfb_pid
    for number in (signal.SIGTERM, signal.SIGINT):
        for moment in ("starting", "running"):
            name = f"{signal.Signals(number).name} while the X server is stopped, {moment}"
            s.session.start_program(s.exe, {"SDL_AUDIODRIVER": "dummy"})
            if moment == "running" and not wait_until(
                    20000, lambda: s.session.program_windows(), 0.05):
                s.fail(f"{name}: the window did not appear")
                s.session.stop_program()
                continue
            os.kill(server, signal.SIGSTOP)
            try:
                if moment == "starting":
                    time.sleep(0.5)  # the program is now waiting for the server's reply
                s.session.program.send_signal(number)
                status = s.session.wait_exit(1000)
            finally:
                os.kill(server, signal.SIGCONT)
            if status is None:
                s.fail(f"{name}: still running a second after the signal")
                s.session.stop_program()
            else:
                s.check(status == 0, f"{name}: exit status {status}\n{s.session.program_output()}")


def _audible(path):
    """Whether the disk sound driver's file holds anything but silence."""
    try:
        with open(path, "rb") as file:
            return file.read().strip(b"\0") != b""
    except OSError:
        return False


def _find_main_window(s, timeout_ms):
    """Waits for the program's window by its title (the process id it carries is not the one
    started when a tracer runs it) and for the 800 x 600 main window in it; sets where the main
    window shows. False when either did not come."""
    def titled():
        return s.session.tool("xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$")

    if not wait_until(timeout_ms, titled, 0.05):
        return False
    box = None

    def shown():
        nonlocal box
        box = s.grab().box(WINDOW_COLOUR)
        return box is not None and box[2:] == (800, 600)

    if not wait_until(5000, shown):
        return False
    s.main_x, s.main_y = box[:2]
    time.sleep(0.5)  # the first frame is out
    return True


def scenario_no_processes(s):
    """The program starts no other process and creates no file: a whole run that plays the
    commentary, under `strace -f`, shows no execve but its own, no clone that makes a process
    rather than a thread, and no open with O_CREAT but the disk sound driver's file. Once with
    no session bus (where the message bus library would launch one) and once with one
    running."""
    work = s.session.work
    audio, trace, home = (os.path.join(work, name) for name in ("audio.raw", "trace", "home"))

    def run_traced(name, bus_env):
        for path in (trace, audio):
            if os.path.exists(path):
                os.remove(path)
        # A home of its own, so whatever would be written there is written where we look. The
        # leak checker cannot run under ptrace: off in sanitizer builds.
        asan = os.environ.get("ASAN_OPTIONS")
        env = {**bus_env, "HOME": home, "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio,
               "ASAN_OPTIONS": f"{asan}:detect_leaks=0" if asan else "detect_leaks=0"}
        strace = ["strace", "-f", "-qq", "-o", trace,
                  "-e", "trace=execve,execveat,fork,vfork,clone,clone3,open,openat,creat"]
        s.session.start_program(s.exe, env, wrapper=strace)
        if not _find_main_window(s, 30000):
            s.fail(f"{name}: the window did not appear")
            s.session.stop_program()
            return
        s.xdotool("mousemove", *s.client(50, 573), "sleep", 0.2, "click", 1, "sleep", 0.2,
                  "mousemove", *s.client(700, 520))
        s.check(wait_until(5000, lambda: _audible(audio)),
                f"{name}: the commentary did not start playing")
        time.sleep(1)
        s.xdotool("mousemove", *s.client(780, 12), "sleep", 0.2, "click", 1)  # the close icon
        s.expect_exit_zero(f"{name}: the close icon", 10000)
        with open(trace) as file:
            calls = [line.split(None, 1)[1] for line in file if len(line.split(None, 1)) == 2]
        execs = [call for call in calls if call.startswith(("execve(", "execveat("))]
        processes = [call for call in calls if call.startswith(("fork(", "vfork(", "clone("))
                     or call.startswith("clone3(")]
        processes = [call for call in processes if "CLONE_THREAD" not in call]
        created = [call for call in calls if call.startswith(("open(", "openat(", "creat("))
                   and ("O_CREAT" in call or call.startswith("creat("))
                   and f'"{audio}"' not in call]
        newline = "\n"
        s.check(len(execs) == 1, f"{name}: {len(execs)} execve calls:\n{newline.join(execs)}")
        s.check(not processes, f"{name}: processes started:\n{newline.join(processes)}")
        s.check(not created, f"{name}: files created:\n{newline.join(created)}")
        s.check(not os.path.exists(home), f"{name}: something was written under the home folder")
        s.check(any(f'"{audio}"' in call for call in calls),
                f"{name}: the trace does not show the sound file opened")

    # No bus: libdbus would look for one in the runtime folder, then launch one.
    run_traced("no session bus", {"DBUS_SESSION_BUS_ADDRESS": None, "XDG_RUNTIME_DIR": None})
    bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                          "--print-pid=1", "--nopidfile"], capture_output=True, text=True)
    lines = bus.stdout.split()
    if bus.returncode != 0 or len(lines) != 2:
        s.abort(f"dbus-daemon did not start: {bus.stderr.strip()}")
    address, pid = lines[0], int(lines[1])
    try:
        run_traced("a session bus running", {"DBUS_SESSION_BUS_ADDRESS": address})
    finally:
        os.kill(pid, signal.SIGTERM)


def scenario_sound_idle(s):
    """Once the commentary is stopped, and once it has played to its end, the program is idle
    again: no processor time over 10 s (utime + stime from /proc/<pid>/stat) and the disk sound
    driver's file no longer grows, because the audio device is closed."""
    recording = os.environ.get("TARVELIO_RECORDING")
    if not recording:
        s.abort("TARVELIO_RECORDING is not set: no recording to measure the commentary by")
    audio = os.path.join(s.session.work, "audio.raw")
    s.start_app(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio)
    pid = s.session.program.pid

    def size():
        return os.path.getsize(audio) if os.path.exists(audio) else 0

    def ticks():
        with open(f"/proc/{pid}/stat") as file:
            fields = file.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def click(x, y):  # then the pointer rests where nothing reacts to it (no hover, no tooltip)
        s.xdotool("mousemove", *s.client(x, y), "sleep", 0.2, "click", 1, "sleep", 0.2,
                  "mousemove", *s.client(700, 520))

    def check_idle(after):
        time.sleep(1)  # the pointer's last move and the close settle
        ticks_before, size_before = ticks(), size()
        time.sleep(10)
        used, grown = ticks() - ticks_before, size() - size_before
        print(f"# after {after}: {used} ticks in 10 s, disk audio file grew by {grown} bytes")
        s.check(used == 0, f"after {after} the idle program used {used} ticks in 10 s")
        s.check(grown == 0, f"after {after} the disk audio file grew by {grown} bytes in 10 s")

    click(50, 573)  # the commentary
    s.check(wait_until(5000, lambda: _audible(audio)), "the commentary did not start playing")
    click(140, 573)  # stop
    check_idle("a stop")

    click(50, 573)
    s.check(wait_until(5000, lambda: _audible(audio)), "the commentary did not start again")
    # Played to its end: the file stops growing (the recording lasts about 17 s).
    recording_bytes = os.path.getsize(recording) - 44
    last = -1
    for _ in range(120):
        time.sleep(0.5)
        now = size()
        if now == last and now > 0:
            break
        last = now
    s.check(size() >= recording_bytes,
            f"the file holds {size()} bytes, less than the recording's {recording_bytes}")
    check_idle("the commentary's end")


# Name: (scenario, screen size, desktop), the size with a depth where it is not 24 bits.
# Centring depends on the screen: geometry once more on a larger one.
SCENARIOS = {
    "geometry": (scenario_geometry, (1024, 768), "openbox"),
    "keys": (scenario_keys, (1024, 768), "openbox"),
    "separator": (scenario_separator, (1024, 768), "openbox"),
    "drag": (scenario_drag, (1024, 768), "openbox"),
    "backdrop_click": (scenario_backdrop_click, (1024, 768), "openbox"),
    "alt_f4_while_playing": (scenario_alt_f4_while_playing, (1024, 768), "openbox"),
    "close_icon": (scenario_close_icon, (1024, 768), "openbox"),
    "backdrop_close": (scenario_backdrop_close, (1024, 768), "openbox"),
    "hover": (scenario_hover, (1024, 768), "openbox"),
    "tooltip": (scenario_tooltip, (1024, 768), "openbox"),
    "cursor": (scenario_cursor, (1024, 768), "openbox"),
    "geometry_1280x1024": (scenario_geometry, (1280, 1024), "openbox"),
    "surface_bare": (scenario_surface, (1024, 768), "none"),
    "surface_openbox_tint2": (scenario_surface, (1024, 768), "openbox-tint2"),
    "surface_xfwm4_panel": (scenario_surface, (1024, 768), "xfwm4-xfce4-panel"),
    "resize": (scenario_resize, (1024, 768), "xephyr"),
    "scale_hidpi": (scenario_scale_hidpi, (1920, 1080), "openbox"),
    "scale_small_screen": (scenario_scale_small_screen, (640, 480), "openbox"),
    "scale_zoom_keys": (scenario_scale_zoom_keys, (1920, 1080), "openbox"),
    "slider_right_click_during_press": (
        scenario_slider_right_click_during_press, (1024, 768), "openbox"),
    "slider_keypad": (scenario_slider_keypad, (1024, 768), "openbox"),
    "button_lowest_row": (scenario_button_lowest_row, (1024, 768), "openbox"),
    "display_depth_16": (scenario_display_depth_16, (1024, 768, 16), "none"),
    "display_depth_8": (scenario_display_depth_8, (1024, 768, 8), "none"),
    "package_unpacked": (scenario_package_unpacked, (1024, 768), "openbox"),
    "signals": (scenario_signals, (1024, 768), "none"),
    "no_processes": (scenario_no_processes, (1024, 768), "none"),
    "sound_idle": (scenario_sound_idle, (1024, 768), "none"),
}
# Tools a scenario needs besides its desktop's.
SCENARIO_TOOLS = {
    "package_unpacked": ("cpack", "dpkg-deb"),
    "no_processes": ("strace", "dbus-daemon"),
}


def run_scenario(name, exe, shots_dir):
    """True when every check of the scenario passed."""
    function, (width, height, *depth), desktop = SCENARIOS[name]
    for old in os.listdir(shots_dir):
        if old.startswith(f"{name}-") and old.endswith(".png"):
            os.remove(os.path.join(shots_dir, old))
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="tarvelio-e2e.") as work:
        if desktop == "xephyr":
            session = NestedSession(work, width, height)
        else:
            session = Session(work, width, height, desktop, *depth)
        scenario = Scenario(name, session, exe, shots_dir)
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


def main(argv):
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
                      for tool in missing_tools(SCENARIOS[name][2], SCENARIO_TOOLS.get(name, ()))})
    if missing:
        # In CI a missing tool is a missing install step, not a reason to skip.
        if os.environ.get("CI"):
            print(f"FAIL: not installed: {' '.join(missing)}")
            return 1
        print(f"SKIP: not installed: {' '.join(missing)}")
        return 77
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))  # still stop the servers
    shots_dir = os.path.join(os.path.dirname(exe), "e2e-screenshots")
    os.makedirs(shots_dir, exist_ok=True)
    failed = [name for name in names if not run_scenario(name, exe, shots_dir)]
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
