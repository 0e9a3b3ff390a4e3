"""The program on a Wayland compositor (wayland_session.py), natively: with WAYLAND_DISPLAY set
and no X display it must come up as a full-screen xdg toplevel drawn in the output's device
pixels, so the output shows exactly what the layer renders for the output's pixel size and
scale (render_screen), and go on doing so after keys and after the output changes its scale or
size under it. The pointer is aimed through the main window as the screen shows it, so a click
lands where a pupil's would. Each check waits for the picture to settle: the compositor shows
a frame some time after the program commits it. On a compositor it cannot use (no seat) the
program must say why, or take X11 where there is an X display."""

import math
import os
import signal
import time

from common.screens import render
from scenario import TITLE, WINDOW_COLOUR, Entry
from wayland_session import APP_ID, shot_of_rgb
from xsession import wait_until

# The locale picks the readouts' decimal separator: the render must be made under the program's.
LOCALE = {"LC_ALL": "cs_CZ.UTF-8"}
# The video driver is the program's own choice unless a scenario names one.
PROGRAM_ENV = {"SDL_VIDEODRIVER": None, "SDL_AUDIODRIVER": "dummy", **LOCALE}


def start(s, **env):
    """Starts the program and waits until the output shows the start screen."""
    s.session.start_program(s.exe, {**PROGRAM_ENV, **env})
    if not expect_screen(s, "at start", timeout_ms=15000):
        status = s.session.wait_exit(0)
        s.abort("no start screen to go on from" if status is None
                else f"no start screen: the program ended with status {status}")


def expect_screen(s, moment, *keys, timeout_ms=5000):
    """Waits until the whole output equals the render at its current size and scale after the
    keys, in two shots in a row; True then. Otherwise fails, naming how many pixels differ and
    where, and keeps the render beside the screenshot. Pixels where the compositor draws its
    pointer are left out; the render must be black there, or they would hide a fault."""
    renderer = os.environ.get("TARVELIO_RENDER_SCREEN")
    if not renderer:
        s.abort("TARVELIO_RENDER_SCREEN is not set: nothing to compare the screen with")
    width, height, scale = s.session.width, s.session.height, s.session.scale
    _, _, expected = render(renderer, width, height, scale, *keys, env=LOCALE)
    pointer = s.session.pointer_area
    if _rgb_region(expected, width, *pointer).strip(b"\0"):
        s.abort(f"the render is not black under the compositor's pointer at {pointer}")
    seen = None
    matched = 0
    deadline = time.monotonic() + timeout_ms / 1000
    while True:
        shot = s.grab()
        seen = _without_pointer(shot, pointer) if (shot.width, shot.height) == (width, height) \
            else None
        if seen == expected:
            matched += 1
            if matched == 2:
                return True
        else:
            matched = 0
            if time.monotonic() >= deadline:
                break
        time.sleep(0.1)
    where = f"at {width}x{height}, scale {scale}" + (f", after {' '.join(keys)}" if keys else "")
    if seen is None:
        s.fail(f"{moment}: the output's picture is {shot.width}x{shot.height}, expected "
               f"{width}x{height}")
    else:
        count, box = _difference(seen, expected, width)
        s.fail(f"{moment}: {count} pixels differ from the render {where}, within {box} "
               f"(x, y, width, height); the main window's colour shows within "
               f"{shot.box(WINDOW_COLOUR)}")
    shot_of_rgb(width, height, expected).save_png(
        os.path.join(s.shots_dir, f"{s.name}-{len(s.failures)}-render.png"))
    return False


def _rgb_region(rgb, width, x, y, w, h):
    return b"".join(rgb[((y + row) * width + x) * 3 : ((y + row) * width + x + w) * 3]
                    for row in range(h))


def _without_pointer(shot, pointer):
    """The shot's R G B bytes, black where the compositor's pointer may show."""
    pixels = bytearray(shot.region(0, 0, shot.width, shot.height))
    x, y, w, h = pointer
    for row in range(y, y + h):
        at = (row * shot.width + x) * 3
        pixels[at : at + w * 3] = bytes(w * 3)
    return bytes(pixels)


def _difference(a, b, width):
    """How many pixels differ between two pictures of the same size, and the smallest
    rectangle holding them."""
    count, top, bottom, left, right = 0, None, None, width, -1
    row_bytes = width * 3
    for y in range(len(a) // row_bytes):
        row = slice(y * row_bytes, (y + 1) * row_bytes)
        row_a, row_b = a[row], b[row]
        if row_a == row_b:
            continue
        columns = [x for x in range(width) if row_a[x * 3 : x * 3 + 3] != row_b[x * 3 : x * 3 + 3]]
        count += len(columns)
        top = y if top is None else top
        bottom = y
        left, right = min(left, columns[0]), max(right, columns[-1])
    return count, (left, top, right - left + 1, bottom - top + 1) if count else None


def click_on_main_window(s, x, y):
    """Clicks a design point of the main window where the screen shows it: found by its
    colour, at the zoom its width gives."""
    box = s.grab().box(WINDOW_COLOUR)
    if box is None:
        s.abort("no main window on the screen to click on")
    zoom = box[2] / s.ui.window[2]
    s.session.click(box[0] + math.floor(x * zoom + 0.5), box[1] + math.floor(y * zoom + 0.5))


def check_sway_window(s):
    """The process has one window in sway's tree: an xdg toplevel with the application's id
    and title, full screen over the whole output, with the focus."""
    nodes = s.session.program_nodes()
    if len(nodes) != 1:
        s.fail(f"expected one window of the process in sway's tree, found {len(nodes)}: "
               f"{[node.get('name') for node in nodes]}")
        return
    node = nodes[0]
    output = {"x": 0, "y": 0, "width": s.session.width // s.session.scale,
              "height": s.session.height // s.session.scale}
    expected = {"shell": "xdg_shell", "app_id": APP_ID, "name": TITLE, "fullscreen_mode": 1,
                "rect": output, "focused": True}
    seen = {key: node.get(key) for key in expected}
    wrong = {key: seen[key] for key in expected if seen[key] != expected[key]}
    s.check(not wrong, f"the window in sway's tree: expected {expected}", f"seen {wrong}")


def scenario_start(s):
    """The start screen is the render at the output's pixels and scale: the main window centred
    on black, nothing of the desktop (sway's grey, weston's panel) left showing. On sway the
    tree shows the one window as it should be. A click on the close icon ends the program with
    status 0: the pointer's position reaches the program in the output's pixels."""
    start(s)
    if s.session.desktop == "sway":
        check_sway_window(s)
    click_on_main_window(s, *s.ui.close_point)
    s.expect_exit_zero("a click on the close icon", 3000)


def scenario_keys(s):
    """Keys and the wheel reach the program: each changes the screen to the render after the same
    keys. The program draws into buffers that take turns, each brought up to date only where it
    is behind the other: several changes in a row use each buffer more than once."""
    start(s)
    pressed = []
    for key in ("End", "Home", "Right", "Right"):
        s.session.keys(key)
        pressed.append(key)
        expect_screen(s, f"after {' '.join(pressed)}", *pressed)
    # The wheel moves the slider a degree a notch, as Right does toward the user and Left away.
    for notches, keys in ((2, ("Right", "Right")), (-1, ("Left",))):
        s.session.wheel(notches)
        pressed.extend(keys)
        expect_screen(s, f"after the wheel's {notches:+d}", *pressed)


def scenario_output_change(s):
    """The output changes under the running program: its scale from 2 to 1, its size, then the
    scale back to 2 on an output whose logical size is smaller than the main window, which then
    shrinks to fit. Each time the screen recomposes as the render of the new output, and a
    click on the close icon, aimed at where it now shows, ends the program with status 0."""
    start(s)
    for words in (("scale", "1"), ("resolution", "1920x1080"), ("scale", "2")):
        change = " ".join(words)
        if not s.session.set_output(*words):
            s.abort(f"sway did not take 'output {change}'")
        print(f"# output {change}: {s.session.width}x{s.session.height}, scale "
              f"{s.session.scale}", flush=True)
        if not expect_screen(s, f"after 'output {change}'"):
            s.abort("the screen did not follow the output")
    click_on_main_window(s, *s.ui.close_point)
    s.expect_exit_zero("a click on the close icon after the changes", 3000)


def scenario_named_driver(s):
    """SDL's Wayland driver named explicitly (SDL_VIDEODRIVER=wayland) shows the same screen,
    and SIGTERM ends the program with status 0."""
    start(s, SDL_VIDEODRIVER="wayland")
    check_sway_window(s)
    s.session.program.send_signal(signal.SIGTERM)
    s.expect_exit_zero("SIGTERM", 2000)


def scenario_ways_out(s):
    """What the compositor does to end the program ends it as every other way out does, with
    status 0 within two seconds: its close request (swaymsg kill: xdg_toplevel's close event),
    and the compositor itself ending, as with the end of the desktop session."""
    for how in ("close request", "compositor ended"):
        start(s)
        if how == "close request":
            answer = s.session.swaymsg(f"[app_id={APP_ID}]", "kill")
            if not answer or not all(reply.get("success") for reply in answer):
                s.abort(f"swaymsg kill did not find the window: {answer}")
        else:
            s.session.end_compositor()
        s.expect_exit_zero(how, 2000)


def scenario_no_seat(s):
    """A compositor without a seat (headless weston: no input device at all), where SDL 2.26's
    Wayland driver crashes as it starts. Without an X display, and with that driver asked for by
    name, the start fails within seconds with a status above 0 (a crash gives a signal) and a
    report that names the missing seat. With an X display as well, the program takes X11: its
    window shows there with the main window in it, and SIGTERM ends it with status 0."""
    for moment, env in (("no X display", {}),
                        ("SDL_VIDEODRIVER=wayland", {"SDL_VIDEODRIVER": "wayland"})):
        reported = os.path.getsize(s.session.program_log) \
            if os.path.exists(s.session.program_log) else 0
        s.session.start_program(s.exe, {**PROGRAM_ENV, **env})
        status = s.session.wait_exit(10000)
        if status is None:
            s.fail(f"{moment}: still running 10 s after its start")
            s.session.stop_program()
            continue
        s.check(status > 0, f"{moment}: expected a failed start, status above 0; got {status}")
        with open(s.session.program_log, encoding="utf-8", errors="replace") as log:
            report = log.read()[reported:]
        s.check("wl_seat" in report, f"{moment}: the report does not name the missing seat",
                repr(report))

    host = s.session.host
    s.session.start_program(s.exe, {**PROGRAM_ENV, "DISPLAY": host.env["DISPLAY"]})

    def window():
        return host.tool("xdotool", "search", "--onlyvisible", "--pid", str(s.session.program.pid))

    if not wait_until(10000, window):
        s.abort(f"with an X display too: no window on it within 10 s, status "
                f"{s.session.wait_exit(0)}")
    box = None

    def main_window():
        nonlocal box
        box = host.grab().box(WINDOW_COLOUR)
        return box is not None and box[2:] == s.ui.window[2:]

    s.check(wait_until(5000, main_window),
            f"with an X display too: no main window on the X screen (its colour within {box})")
    s.session.program.send_signal(signal.SIGTERM)
    s.expect_exit_zero("SIGTERM on X11", 2000)


# Name: Entry; the screen is the output's size in device pixels and its scale. weston's output
# at scale 2 is exactly as high as the main window at that scale (1200 pixels).
SCENARIOS = {
    "wayland_sway_start": Entry(scenario_start, (1280, 1024, 1), "sway", 60, ("wayland_pointer",)),
    "wayland_sway_start_scale_2": Entry(scenario_start, (2560, 1600, 2), "sway", 60,
                                        ("wayland_pointer",)),
    "wayland_weston_start": Entry(scenario_start, (1024, 768, 1), "weston", 60),
    "wayland_weston_start_scale_2": Entry(scenario_start, (1920, 1200, 2), "weston", 60),
    "wayland_sway_keys": Entry(scenario_keys, (2560, 1600, 2), "sway", 60, ("wayland_pointer",)),
    "wayland_sway_output_change": Entry(scenario_output_change, (2560, 1600, 2), "sway", 90,
                                        ("wayland_pointer",)),
    "wayland_sway_named_driver": Entry(scenario_named_driver, (1280, 1024, 1), "sway", 60,
                                       ("wayland_pointer",)),
    "wayland_sway_ways_out": Entry(scenario_ways_out, (1280, 1024, 1), "sway", 60,
                                   ("wayland_pointer",)),
    "wayland_no_seat": Entry(scenario_no_seat, (1024, 768, 1), "weston-headless", 60),
}
