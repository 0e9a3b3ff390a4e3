"""One end-to-end scenario as the checks see it: the program started on a session of
xsession.py, where its main window shows on the screen, the verdicts (a failed check names its
scenario and its line, says what was expected and what was seen, and keeps a screenshot), and
what several themes read from the screen: the bars' widths, the readout, the buttons' colours.
Where the controls are comes from the program's own layout (common/layout.py); colours and the
bar widths the published values give are the checks' own.
"""

import collections
import os
import sys
import time

from common.checks import Checks
from xsession import SetupError, wait_until

TITLE = "Lumiraks - Tarvelio"
WINDOW_COLOUR = "F7F7EF"
TOOLTIP_COLOUR = "FFFFE1"

# Bar widths of the six rods; "." matches any width (the published values name only some rods).
AT_20, DETAIL_20 = "200 200 200 200 200 200", "100 100 100 100 100 100"
AT_MINUS_50, DETAIL_MINUS_50 = "195 194 190 197 193 191", "93 91 85 96 90 87"
AT_350, DETAIL_350 = "219 228 244 209 231 239", "129 142 166 114 147 159"

# A scenario as the entry point runs it and CMake registers it: the function, the screen (width,
# height and a depth where it is not 24 bits; on a Wayland compositor the output's size in device
# pixels and its scale), the desktop, CTest's timeout in seconds, what it
# needs from the build (see tarvelio_e2e.py's --list) and the tools besides its desktop's.
Entry = collections.namedtuple(
    "Entry", "function screen desktop timeout needs tools", defaults=(120, (), ()))


class ScenarioAborted(Exception):
    """A failure already recorded that leaves nothing further to check in the scenario."""


class Scenario(Checks):
    """One scenario on its own server: the program's window, where its main window shows, and
    the verdicts."""

    def __init__(self, name, session, exe, shots_dir, ui):
        super().__init__()
        self.name, self.session, self.exe, self.shots_dir = name, session, exe, shots_dir
        self.ui = ui  # where the main window's controls are (common/layout.py)
        self.native_id = None
        self.main_x = self.main_y = None

    # -------------------------------------------------------------- verdicts

    def report(self, message):
        """With the scenario's line and the screen as the failure left it."""
        shot = os.path.join(self.shots_dir, f"{self.name}-{len(self.failures)}.png")
        try:
            self.session.grab().save_png(shot)
        except (OSError, ValueError, AttributeError, SetupError) as error:
            shot = f"(no screenshot: {error})"
        print(f"  FAIL [{self.name}] {message}", flush=True)
        print(f"       at {_scenario_line()}\n       screenshot: {shot}", flush=True)

    def abort(self, message):
        self.fail(message)
        raise ScenarioAborted()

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
            return box is not None and box[2:] == self.ui.window[2:]

        if not wait_until(5000, main_window_shown):
            width, height = self.ui.window[2:]
            self.abort(f"no {width} x {height} area of the window colour on the screen "
                       f"(seen: {box})")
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
            current = self.region(shot, *self.ui.window)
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

    def release_while_minimised(self, x, y):
        """Left pressed at the screen point, the window minimised by the window manager while it
        is held, released meanwhile (elsewhere: the window is not there), and the window brought
        back with the focus."""
        self.xdotool("mousemove", x, y, "mousedown", 1, "sleep", 0.3)
        self.xdotool("windowminimize", self.native_id)
        time.sleep(0.3)
        self.xdotool("mouseup", 1)
        time.sleep(0.2)
        self.xdotool("windowactivate", self.native_id)
        if not wait_until(3000, lambda: self.session.focused_window() == self.native_id):
            self.abort("the window did not come back with the focus after windowactivate")
        time.sleep(0.3)

    def xdotool(self, *args):
        self.session.xdotool(*(str(arg) for arg in args))

    def keys(self, *names):
        self.xdotool("key", "--delay", 4, *names)

    def keys_reach_the_slider(self, moment):
        """End moves the slider to 350 °C (the readout changes, the bars follow) and Home to
        -50 °C: the keys reach the slider."""
        before = self.region(self.grab(), *self.ui.readout)
        self.keys("End")
        shot = self.expect_widths(f"{moment}: End", AT_350, DETAIL_350)
        if shot is not None:
            self.check(
                self.region(shot, *self.ui.readout) != before,
                f"{moment}: End did not change the temperature readout",
            )
        self.keys("Home")
        self.expect_widths(f"{moment}: Home", AT_MINUS_50, DETAIL_MINUS_50)

    def expect_covered(self, moment):
        """Every pixel outside the main window is black: no panel, frame or desktop shows."""
        time.sleep(0.4)
        uncovered = self.grab().not_black(outside=(self.main_x, self.main_y, *self.ui.window[2:]))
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
        pixels = bytearray(self.region(shot, *self.ui.window))
        window_width = self.ui.window[2]
        left, top, width, height = self.ui.slider
        right, bottom = left + width - 1, top + height - 1
        ring = [(x, y) for x in range(left, right + 1) for y in (top, bottom)]
        ring += [(x, y) for y in range(top + 1, bottom) for x in (left, right)]
        for x, y in ring:
            offset = (y * window_width + x) * 3
            pixels[offset : offset + 3] = b"---"  # no colour: equal in both shots
        return bytes(pixels)

    def bar_widths(self, shot, bars, mark):
        """The widths of the bars, each (left, row) from the layout: where it starts and the row
        it is read on. A bar's last column is its black outline; after it the window colour
        begins. The mark drawn over the bars at x = mark is black too: a bar ending just before
        it is told apart from one ending on it by the column before the mark (outline black, or
        fill)."""
        window, black = bytes.fromhex(WINDOW_COLOUR), bytes(3)
        # Columns left of the screen (a window wider than the screen) count as neither colour.
        hidden = [b"?"] * max(0, -self.main_x)
        widths = []
        width = self.ui.window[2]
        for left, y in bars:
            row = self.region(shot, 0, y, width, 1)
            colour = hidden + [row[i : i + 3] for i in range(0, len(row), 3)]
            colour += [b"?"] * (width - len(colour))
            x = left
            while x < width and colour[x] != window:
                x += 1
            if x == width:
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
            seen_overview = self.bar_widths(shot, self.ui.overview_bars, self.ui.reference_line)
            seen_detail = self.bar_widths(shot, self.ui.detail_bars, self.ui.detail_mark)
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


def colour_count(shot, colour, x, y, w, h):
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


def sounding(audio):
    """Whether the disk sound driver's file holds anything but silence yet."""
    try:
        with open(audio, "rb") as file:
            return file.read().strip(b"\0") != b""
    except OSError:
        return False


def titled_windows(s):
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
