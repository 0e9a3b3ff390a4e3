"""The window and the pointer: where the one native window and the main window in it show, on
every desktop and screen size and at other scales, what stays black around it, the backdrop,
closing, and what the pointer hovers, shows and closes."""

import math
import os
import subprocess
import time

from common.screens import differing_pixels, differing_places, render
from xsession import wait_until
from scenario import (AT_20, AT_350, DETAIL_20, DETAIL_350, TITLE, TOOLTIP_COLOUR, WINDOW_COLOUR,
                      Entry, check_one_window, colour_count, sounding, titled_windows)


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


def scenario_close_icon(s):
    s.start_app()
    s.xdotool("mousemove", *s.client(*s.ui.close_point), "click", 1)
    s.expect_exit_zero("click on the close icon", 2000)


def first_click_after_minimise(pressed):
    """A press held on a control while the window manager minimises the window, released while
    it is minimised, the window restored: the first click on the close icon then ends the
    program (the window system had the release, so the library still thought the button held
    and dropped the next press)."""

    def scenario(s):
        s.start_app(SDL_AUDIODRIVER="dummy")
        s.release_while_minimised(*s.client(*pressed(s.ui)))
        s.xdotool("mousemove", *s.client(*s.ui.close_point), "click", 1)
        s.expect_exit_zero("the first click on the close icon after the restore", 2000)

    return scenario


def scenario_side_buttons(s):
    """A side button (8, "back") clicked on the close icon does not end the program, and on the
    commentary button does not start the sound: only the left button presses."""
    audio = os.path.join(s.session.work, "audio.raw")
    s.start_app(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio)
    s.xdotool("mousemove", *s.client(*s.ui.close_point), "click", 8)
    s.check(s.session.wait_exit(700) is None, "button 8 on the close icon ended the program")
    s.xdotool("mousemove", *s.client(*s.ui.play_point), "click", 8)
    time.sleep(1.5)
    s.check(not sounding(audio), "button 8 on the commentary button started the sound")
    s.xdotool("click", 1)  # the left button still does
    s.check(wait_until(3000, lambda: sounding(audio)), "a left click did not start the sound")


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
    for button, (left, top, width, height) in (("commentary", s.ui.play), ("stop", s.ui.stop)):
        shot = s.grab()
        idle = s.region(shot, left, top, width, height)
        red = s.reddish_count(shot, left, top, width, height)
        s.check(
            red == 0, f"{button} button is red before the pointer comes ({red} red-orange pixels)"
        )
        s.xdotool("mousemove", *s.client(left + width // 2, top + height // 2))
        hovered = 0

        def red_orange():
            nonlocal shot, hovered
            shot = s.grab()
            hovered = s.reddish_count(shot, left, top, width, height)
            return hovered > 50

        if not wait_until(2000, red_orange):
            s.fail(
                f"{button} button under the pointer: expected more than 50 red-orange pixels, "
                f"{hovered} found"
            )
        last_row = s.region(shot, left, top + height - 1, width, 1)
        window_row = bytes.fromhex(WINDOW_COLOUR) * width
        s.check(
            last_row == window_row,
            f"{button} button under the pointer: "
            f"its last row (client y {top + height - 1}) is not the window colour",
        )
        s.xdotool("mousemove", *s.client(400, 30))
        s.check(
            wait_until(2000, lambda: s.region(s.grab(), left, top, width, height) == idle),
            f"{button} button did not return to its idle picture when the pointer left",
        )


def scenario_tooltip(s):
    """The slider's tooltip appears below the pointer resting on it, and goes when the pointer
    leaves."""
    s.start_app()
    px, py = s.client(s.ui.channel_point[0], s.ui.thumb_y)
    s.xdotool("mousemove", px, py)
    moved = time.monotonic()
    time.sleep(0.15)
    shot = s.grab()
    early = 0
    # judged only when the shot came well before the half second of rest
    if time.monotonic() - moved < 0.4:
        early = colour_count(shot, TOOLTIP_COLOUR, px - 20, py - 60, 320, 120)
    below = 0

    def tooltip_below():
        nonlocal shot, below
        shot = s.grab()
        below = colour_count(shot, TOOLTIP_COLOUR, px - 20, py + 1, 320, 60)
        return below > 300

    s.check(
        wait_until(3000, tooltip_below),
        f"no tooltip box ({TOOLTIP_COLOUR}) below the pointer resting on the slider: "
        f"{below} such pixels",
    )
    above = colour_count(shot, TOOLTIP_COLOUR, px - 20, py - 60, 320, 61)
    s.check(above == 0, f"{above} tooltip pixels at or above the pointer")
    s.check(
        early == 0, f"the tooltip appeared at once, before the pointer had rested ({early} pixels)"
    )
    s.xdotool("mousemove", *s.client(400, 30))
    def gone():
        return colour_count(s.grab(), TOOLTIP_COLOUR, px - 20, py + 1, 320, 60) == 0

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
    hand = shape_at(*s.ui.channel_point)  # the slider
    s.check(hand != arrow, f"the slider shows the same pointer as the empty window: {hand}")
    places = (
        ("close icon", *s.ui.close_point, hand),
        ("commentary button", *s.ui.play_point, hand),
        ("stop button", *s.ui.stop_point, hand),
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


def scenario_scale_hidpi(s):
    """A desktop at 200 % text scaling on a 1080p screen: the window takes the largest scale that
    fits (1.8), centred, and the screen shows exactly what the layer renders at 1.8."""
    box = _start_on_surface(s, dpi=192)
    s.check(box == (240, 0, 1440, 1080), f"main window expected at (240, 0, 1440, 1080), seen {box}")
    renderer = os.environ.get("TARVELIO_RENDER_SCREEN")
    if renderer:
        width, height, expected = render(renderer, 1920, 1080, 2)
        differing = differing_pixels(s.grab().region(0, 0, width, height), expected)
        s.check(differing == 0, f"{differing} screen pixels differ from the render at scale 1.8")
    else:
        s.fail("TARVELIO_RENDER_SCREEN is not set: nothing to compare the screen with")
    s.xdotool("mousemove", *_on_window(box, 1.8, *s.ui.close_point), "click", 1)
    s.expect_exit_zero("click on the scaled close icon", 2000)


def scenario_scale_low_dpi(s):
    """A desktop set below 96 dpi (72: a scale of 0.75) never takes the window below its design
    size: 800 x 600, centred."""
    box = _start_on_surface(s, dpi=72)
    s.check(box == (112, 84, 800, 600), f"main window expected at (112, 84, 800, 600), seen {box}")


def scenario_scale_small_screen(s):
    """A 640 x 480 screen: the window fits it (scale 0.8), and both commentary buttons and the
    close icon are on the screen and answer the pointer."""
    box = _start_on_surface(s)
    s.check(box == (0, 0, 640, 480), f"main window expected at (0, 0, 640, 480), seen {box}")
    for name, (x, y, w, h) in (("play", s.ui.play), ("stop", s.ui.stop)):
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
    s.xdotool("mousemove", *_on_window(box, 0.8, *s.ui.close_point), "click", 1)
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
    s.xdotool("mousemove", *s.client(*s.ui.play_point), "click", 1, "sleep", 0.3,
              "mousemove", *s.client(*s.ui.stop_point), "click", 1, "sleep", 0.2, "mousemove", 1, 1)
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
    design = s.ui.readout
    readout = (*_on_window(box, 0.8, design[0], design[1]),
               math.floor(design[2] * 0.8), math.floor(design[3] * 0.8))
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
    _, _, expected = render(renderer, 640, 480, 1)
    s.keys("Home", *["Right"] * 70)  # 20 °C, as at start
    slider = s.ui.slider
    left, top = _on_window(box, 0.8, slider[0], slider[1])
    right, bottom = _on_window(box, 0.8, slider[0] + slider[2], slider[1] + slider[3])
    differing = []

    def as_rendered():
        nonlocal differing
        differing = differing_places(s.grab().region(*screen), expected, 640)
        return all((x in (left, right - 1) and top <= y < bottom)
                   or (y in (top, bottom - 1) and left <= x < right) for x, y in differing)

    s.check(wait_until(3000, as_rendered, 0.2),
            f"at 640x480 and 20 °C, {len(differing)} screen pixels differ from the render at "
            f"scale 0.8 outside the slider's rim {(left, top, right - left, bottom - top)}, "
            f"first: {differing[:5]}")


# ------------------------------------------------------------------- displays of other depths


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
    if not wait_until(10000, lambda: titled_windows(s), 0.1):
        s.abort("8-bit display: no window and no report within 10 s")
    time.sleep(0.5)  # settled: the box is the only window, not the first of several
    boxes = titled_windows(s)
    screen = (s.session.width, s.session.height)
    if len(boxes) != 1 or boxes[0][1:] in ((800, 600), screen):
        s.abort(f"8-bit display: the program's windows appeared: {boxes}")
    s.xdotool("windowfocus", boxes[0][0], "key", "Return")
    status = s.session.wait_exit(5000)
    s.check(status is not None, "8-bit display: still running after the report was answered")
    s.check(status != 0, "8-bit display: the failed start ended with status 0")


def scenario_two_monitors(s):
    """Two monitors side by side (1024 x 768 and a 1280 x 1024 projector right of it), the
    program started with the pointer on the projector: the surface covers that monitor only,
    with the main window centred there. The projector unplugged: the surface moves to the
    monitor that stays and covers it, the main window centred and answering there."""
    s.session.plug("DUMMY1", 1280, 1024, right_of="DUMMY0")
    monitors = s.session.monitors()
    if [m[1:] for m in monitors] != [(0, 0, 1024, 768), (1024, 0, 1280, 1024)]:
        s.abort(f"the server's monitors are {monitors}")
    s.xdotool("mousemove", 1500, 500)
    env = {"SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy", "LC_ALL": "cs_CZ.UTF-8"}
    s.session.start_program(s.exe, env)
    for moment, surface in (("at start", (1024, 0, 1280, 1024)),
                            ("projector unplugged", (0, 0, 1024, 768))):
        if moment == "projector unplugged":
            s.session.unplug("DUMMY1")
        seen = None

        def covering():
            nonlocal seen
            seen = [s.session.window_geometry(w) for w in s.session.program_windows()]
            return seen == [surface]

        if not wait_until(5000, covering, 0.1):
            s.abort(f"{moment}: the program's visible windows cover {seen}, expected {surface}")
        x, y, width, height = surface
        main = (x + (width - 800) // 2, y + (height - 600) // 2, 800, 600)
        box = None

        def centred():
            nonlocal box
            box = s.grab().box(WINDOW_COLOUR)
            return box == main

        s.check(wait_until(5000, centred, 0.2),
                f"{moment}: the main window expected at {main}, seen at {box}")
    s.main_x, s.main_y = main[:2]
    s.xdotool("mousemove", *s.client(*s.ui.close_point), "click", 1)
    s.expect_exit_zero("click on the close icon on the monitor that stayed", 2000)


def scenario_display_depth_30(s):
    """A 30-bit display (10 bits a channel): the program runs full screen and the screen shows
    exactly the layer's render, each 8-bit channel v widened by the server to (v << 2) | (v >> 6).
    The window manager's close still ends it."""
    env = {"SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy", "LC_ALL": "cs_CZ.UTF-8"}
    s.session.start_program(s.exe, env)
    screen = (0, 0, s.session.width, s.session.height)
    if not wait_until(10000, lambda: any(
            s.session.window_geometry(w) == screen for w in s.session.program_windows())):
        s.abort(f"30-bit display: no window covering the screen\n{s.session.program_output()}")
    s.native_id = s.session.program_windows()[0]
    check_one_window(s)
    renderer = os.environ.get("TARVELIO_RENDER_SCREEN")
    if not renderer:
        s.abort("TARVELIO_RENDER_SCREEN is not set: nothing to compare the screen with")
    width, height, expected = render(renderer, s.session.width, s.session.height, 1)

    def widened(v):
        return (v << 2) | (v >> 6)

    differing = []

    def as_rendered():
        nonlocal differing
        screen = s.session.xwd()  # the raw 10-bit values: a Shot has 8 bits a channel
        if screen.bits != 32:
            s.abort(f"xwd gave {screen.bits} bits a pixel, expected 32")
        if (screen.width, screen.height) != (width, height):
            s.abort(f"30-bit display: the screen is {screen.width}x{screen.height}")
        masks = screen.masks
        shifts = [(mask, (mask & -mask).bit_length() - 1) for mask in masks]
        if [mask >> low for mask, low in shifts] != [0x3FF] * 3:
            s.abort(f"30-bit display: channel masks {[hex(m) for m in masks]}")
        differing = []
        for y, row in enumerate(screen.values()):
            for x, pixel in enumerate(row):
                at = (y * width + x) * 3
                want = tuple(widened(v) for v in expected[at:at + 3])
                got = tuple((pixel & mask) >> low for mask, low in shifts)
                if got != want and len(differing) < 1000:
                    differing.append((x, y, got, want))
        return not differing

    s.check(wait_until(5000, as_rendered, 0.3),
            f"30-bit display: {len(differing)}{'+' if len(differing) == 1000 else ''} pixels "
            f"differ from the render widened to 10 bits, first (x, y, seen, expected): "
            f"{differing[:3]}")
    s.xdotool("key", "alt+F4")
    s.expect_exit_zero("Alt+F4 on the 30-bit display", 2000)


# Centring depends on the screen: geometry once more on a larger one. The surface_* scenarios run
# on each desktop, resize in a resizable Xephyr nested in Xvfb; the scale_* ones are compared
# with the layer's own render.
SCENARIOS = {
    "geometry": Entry(scenario_geometry, (1024, 768), "openbox"),
    "backdrop_click": Entry(scenario_backdrop_click, (1024, 768), "openbox"),
    "close_icon": Entry(scenario_close_icon, (1024, 768), "openbox"),
    "backdrop_close": Entry(scenario_backdrop_close, (1024, 768), "openbox"),
    "hover": Entry(scenario_hover, (1024, 768), "openbox"),
    "tooltip": Entry(scenario_tooltip, (1024, 768), "openbox"),
    "cursor": Entry(scenario_cursor, (1024, 768), "openbox"),
    "geometry_1280x1024": Entry(scenario_geometry, (1280, 1024), "openbox"),
    "surface_bare": Entry(scenario_surface, (1024, 768), "none"),
    "surface_openbox_tint2": Entry(scenario_surface, (1024, 768), "openbox-tint2"),
    "surface_xfwm4_panel": Entry(scenario_surface, (1024, 768), "xfwm4-xfce4-panel"),
    "display_depth_16": Entry(scenario_display_depth_16, (1024, 768, 16), "none"),
    "display_depth_8": Entry(scenario_display_depth_8, (1024, 768, 8), "none"),
    "display_depth_30": Entry(scenario_display_depth_30, (1024, 768, 30), "none", tools=("xwd",)),
    "side_buttons": Entry(scenario_side_buttons, (1024, 768), "openbox"),
    "first_click_after_minimise_thumb": Entry(
        first_click_after_minimise(lambda ui: (ui.thumb_x(ui.start_celsius), ui.thumb_y)),
        (1024, 768), "openbox"),
    "first_click_after_minimise_channel": Entry(
        first_click_after_minimise(lambda ui: (ui.thumb_x(300), ui.thumb_y)), (1024, 768),
        "openbox"),
    "first_click_after_minimise_button": Entry(
        first_click_after_minimise(lambda ui: ui.play_point), (1024, 768), "openbox"),
    "scale_low_dpi": Entry(scenario_scale_low_dpi, (1024, 768), "openbox"),
    "scale_hidpi": Entry(scenario_scale_hidpi, (1920, 1080), "openbox"),
    "scale_small_screen": Entry(scenario_scale_small_screen, (640, 480), "openbox"),
    "scale_zoom_keys": Entry(scenario_scale_zoom_keys, (1920, 1080), "openbox"),
    "resize": Entry(scenario_resize, (1024, 768), "xephyr"),
    "two_monitors": Entry(scenario_two_monitors, (1024, 768), "xorg-dummy"),
    "two_monitors_openbox": Entry(scenario_two_monitors, (1024, 768), "xorg-dummy-openbox"),
}
