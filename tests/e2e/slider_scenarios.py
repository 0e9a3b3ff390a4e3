"""The slider: its keys, the keypad, a drag also outside the window, presses with more than one
button and presses that end over the black area or while the window is minimised, the thumb's place and the focus frame that waits for the keyboard, and the readouts
that follow it in either decimal separator."""

import os
import time

from xsession import wait_until
from scenario import (AT_20, AT_350, AT_MINUS_50, DETAIL_20, DETAIL_350, DETAIL_MINUS_50,
                      WINDOW_COLOUR, Entry, sounding)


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
    previous = s.region(s.grab(), *s.ui.readout)
    for step, keys, overview, detail in steps:
        s.keys(*keys)
        shot = s.expect_widths(step, overview, detail)
        if shot is None:
            continue
        readout = s.region(shot, *s.ui.readout)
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
    face = s.grab().colour(*s.client(s.ui.thumb_x(20), s.ui.thumb_y))
    s.xdotool("mousemove", *s.client(s.ui.thumb_x(20), s.ui.thumb_y), "mousedown", 1,
              "sleep", 0.1,
              "mousemove_relative", 100, 0, "sleep", 0.1,
              "mousemove", *s.client(850, s.ui.thumb_y + 40), "sleep", 0.1, "mouseup", 1)
    s.xdotool("mousemove", 1, 1)
    shot = s.expect_widths("dragged right past the window", AT_350, DETAIL_350)
    if shot is None:
        return
    thumb = shot.colour(*s.client(s.ui.thumb_x(350), s.ui.thumb_y))
    s.check(
        thumb == face,
        f"no thumb at its 350 °C place (client x {s.ui.thumb_x(350)}): "
        f"expected the thumb face {face}, seen {thumb}",
    )
    dragged = s.window_but_focus_frame(shot)
    s.keys("End")
    time.sleep(0.3)
    s.check(
        s.window_but_focus_frame(s.grab()) == dragged,
        "End after dragging to 350 °C changed the window",
    )
    s.xdotool("mousemove", *s.client(s.ui.thumb_x(350), s.ui.thumb_y), "mousedown", 1,
              "sleep", 0.1,
              "mousemove", 3, s.main_y + s.ui.thumb_y, "sleep", 0.1, "mouseup", 1)
    s.xdotool("mousemove", 1, 1)
    s.expect_widths("dragged left past the window", AT_MINUS_50, DETAIL_MINUS_50)


# ------------------------------------------------------------------- slider and buttons


def thumb_centre(s, shot):
    """Client column of the thumb's centre, read on a row below the channel that only the thumb
    covers; None when no thumb is there."""
    left, _, width, _ = s.ui.slider
    row = s.region(shot, left, s.ui.thumb_only_row, width, 1)
    window = bytes.fromhex(WINDOW_COLOUR)
    covered = [i // 3 for i in range(0, len(row), 3) if row[i : i + 3] != window]
    if not covered:
        return None
    return left + (covered[0] + covered[-1]) / 2


def focus_frame(s, shot):
    """The slider's dotted focus frame, black dots on its outermost pixels: "shown", "hidden",
    or what a broken frame looks like."""
    left, top, width, height = s.ui.slider
    right, bottom = left + width - 1, top + height - 1
    # A corner and the middle of each side, on a dot: they fall on every other pixel counted
    # from the top left corner.
    middle_x, middle_y = left + width // 4 * 2, top + height // 4 * 2
    points = ((left, top), (middle_x, top), (left, middle_y), (right, middle_y),
              (middle_x, bottom))
    seen = [shot.colour(*s.client(x, y)) for x, y in points]
    if seen == ["000000"] * 5:
        return "shown"
    if seen == [WINDOW_COLOUR] * 5:
        return "hidden"
    return f"broken: {' '.join(seen)}"


def expect_thumb_at(s, label, celsius):
    """Waits (3 s at most) until the thumb stands at a temperature."""
    want, seen = s.ui.thumb_x(celsius), None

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
    y = s.main_y + s.ui.thumb_y
    s.xdotool("mousemove", s.main_x + s.ui.thumb_x(300), y, "mousedown", 1, "sleep", 0.8,
              "click", 3, "sleep", 0.3, "mouseup", 1)
    time.sleep(0.2)
    released = thumb_centre(s, s.grab())
    s.check(
        released is not None and s.ui.thumb_x(21) < released < s.ui.thumb_x(290),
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
    s.xdotool("mousemove", s.main_x + s.ui.thumb_x(s.ui.slider_min), y, "click", 1)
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


def _thumb_stays(s, label, seconds=1.5):
    """The thumb stands still for `seconds`: no press left behind pages or drags it. Returns
    where it stands."""
    before = thumb_centre(s, s.grab())
    time.sleep(seconds)
    after = thumb_centre(s, s.grab())
    s.check(before is not None and after == before,
            f"{label}: the thumb moved on its own from client x {before} to {after}")
    return after


def scenario_slider_release_over_black(s):
    """A drag of the thumb, a right click during it, and the left button released over the black
    area: the drag follows the pointer until then and ends there. Moves afterwards, also across the slider, leave the thumb where
    the drag left it."""
    s.start_app()
    x, y = s.client(s.ui.thumb_x(20), s.ui.thumb_y)
    s.xdotool("mousemove", x, y, "mousedown", 1, "sleep", 0.1, "mousemove", x + 49, y,
              "sleep", 0.1, "click", 3, "sleep", 0.1, "mousemove", 20, 20, "sleep", 0.1,
              "mouseup", 1)
    time.sleep(0.3)
    # The right click leaves the drag going: it follows the pointer left of the window, to -50 °C.
    dragged = thumb_centre(s, s.grab())
    s.check(dragged == s.ui.thumb_x(-50),
            f"the drag ended at client x {dragged}, expected {s.ui.thumb_x(-50)} (-50 °C)")
    for point in ((x + 150, y - 100), (x + 350, y - 260), (x + 250, y)):
        s.xdotool("mousemove", *point)
        time.sleep(0.3)
        seen = thumb_centre(s, s.grab())
        s.check(seen == dragged,
                f"the bare pointer at {point} moved the thumb from client x {dragged} to {seen}")


def scenario_slider_paging_released_over_black(s):
    """Left pressed in the channel right of the thumb, a right click, the left button released
    over the black area: no paging goes on afterwards, and the next click on the commentary
    button reaches it (the sound starts)."""
    audio = os.path.join(s.session.work, "audio.raw")
    s.start_app(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio)
    y = s.main_y + s.ui.thumb_y
    s.xdotool("mousemove", s.main_x + s.ui.thumb_x(300), y, "mousedown", 1, "sleep", 0.5,
              "click", 3, "sleep", 0.2, "mousemove", 20, 20, "sleep", 0.1, "mouseup", 1)
    time.sleep(0.3)
    _thumb_stays(s, "after the release over the black area")
    s.xdotool("mousemove", *s.client(*s.ui.play_point), "click", 1, "mousemove", 1, 1)
    s.check(wait_until(3000, lambda: sounding(audio)),
            "the click on the commentary button after the press did not start the sound")
    _thumb_stays(s, "after the click on the commentary button", 0.5)


def scenario_slider_paging_minimised(s):
    """Left held in the channel while the window manager minimises the window, released while
    it is minimised, the window restored: the paging ended with the minimising, and the slider
    stands still afterwards."""
    s.start_app()
    s.release_while_minimised(*s.client(s.ui.thumb_x(300), s.ui.thumb_y))
    stood = _thumb_stays(s, "restored after a press released while minimised")
    s.check(stood is not None and stood < s.ui.thumb_x(300),
            f"the thumb reached the pressed place (client x {stood}): the paging went on "
            "while minimised")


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


SCENARIOS = {
    "keys": Entry(scenario_keys, (1024, 768), "openbox"),
    "separator": Entry(scenario_separator, (1024, 768), "openbox"),
    "drag": Entry(scenario_drag, (1024, 768), "openbox"),
    "slider_right_click_during_press": Entry(
        scenario_slider_right_click_during_press, (1024, 768), "openbox"),
    "slider_keypad": Entry(scenario_slider_keypad, (1024, 768), "openbox"),
    "slider_release_over_black": Entry(scenario_slider_release_over_black, (1024, 768), "openbox"),
    "slider_paging_released_over_black": Entry(
        scenario_slider_paging_released_over_black, (1024, 768), "openbox"),
    "slider_paging_minimised": Entry(scenario_slider_paging_minimised, (1024, 768), "openbox"),
}
