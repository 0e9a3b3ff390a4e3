"""Captions of the commentary: the key C, the sentence the commentary is at in the band below
the main window, following the sound with no input, gone after a stop, and the window fitted
smaller above the band where the black below it is too narrow. Each state is the whole screen
against render_screen's of it (C for the captions on, sound=MS for the commentary that far).

A screen of a given moment of the commentary is judged from the middle of its sentence's cue
up to shortly before its end: the clock starts when the click reaches the program, a little
after the checker's own, and a loaded machine takes a while to grab and compare a screen. A
screen without a sentence after a stop is looked at again where the commentary, had it gone
on, would be in the middle of one: the pauses between sentences show none either.
"""

import math
import os
import time

from common.screens import differing_places, render
from common.sound import cue_times
from scenario import WINDOW_COLOUR, Entry
from xsession import wait_until

LOCALE = {"LC_ALL": "cs_CZ.UTF-8"}  # the program's, for the readouts' decimal separator
BEFORE_END_MS = 300  # the last grab of a cue's screen comes this long before the cue ends


def _middle(cue):
    return (cue[0] + cue[1]) // 2


class Screens:
    """The renders a scenario compares its screen with, made before anything is timed."""

    def __init__(self, s):
        renderer = os.environ.get("TARVELIO_RENDER_SCREEN")
        if not renderer:
            s.abort("TARVELIO_RENDER_SCREEN is not set: nothing to compare the screen with")
        self.s, self.renderer = s, renderer
        self.width, self.height = s.session.width, s.session.height
        self._made = {}

    def __call__(self, *keys):
        if keys not in self._made:
            self._made[keys] = render(self.renderer, self.width, self.height, 1, *keys,
                                      env=LOCALE)[2]
        return self._made[keys]

    def expect(self, moment, keys, until):
        """Whether the screen comes to equal the render after the keys by the monotonic time
        `until` (one look when it has passed); a failure says how many pixels differ, where."""
        expected, seen = self(*keys), b""

        def shown():
            nonlocal seen
            seen = self.s.grab().region(0, 0, self.width, self.height)
            return seen == expected

        if wait_until(max(0, until - time.monotonic()) * 1000, shown):
            return True
        places = differing_places(seen, expected, self.width)
        xs, ys = [x for x, _ in places], [y for _, y in places]
        where = f"within x {min(xs)}-{max(xs)}, y {min(ys)}-{max(ys)}" if places else ""
        self.s.fail(f"{moment}: {len(places)} screen pixels differ from the render "
                    f"[{' '.join(keys) or 'no keys'}] {where}")
        return False


def _click(s, x, y):
    """Left click at a screen point, the pointer then in the backdrop's corner, where nothing
    hovers; the moment of the click."""
    s.xdotool("mousemove", x, y, "click", 1)
    clicked = time.monotonic()
    s.xdotool("mousemove", 1, 1)
    return clicked


def _after(start, ms):
    return start + ms / 1000


def _sleep_until(moment):
    time.sleep(max(0, moment - time.monotonic()))


def scenario_captions_below_window(s):
    """1280 x 1024, where the band fits in the black below the window: C alone changes nothing
    on the screen (no sound, no sentence; the window stays). Komentář shows the first sentence
    below the window, the second follows with the sound, the stop button takes it away. With the
    captions off the commentary shows none; C while it plays brings its sentence at once."""
    screens = Screens(s)
    first, second = cue_times()[:2]
    s.start_app()
    play, stop = s.client(*s.ui.play_point), s.client(*s.ui.stop_point)
    screens.expect("at start", (), time.monotonic() + 2)
    s.keys("c")
    time.sleep(0.5)
    screens.expect("C with no sound", (), time.monotonic())

    clicked = _click(s, *play)
    for number, cue in ((1, first), (2, second)):
        _sleep_until(_after(clicked, _middle(cue)))
        screens.expect(f"sentence {number} of the commentary", ("C", f"sound={_middle(cue)}"),
                       _after(clicked, cue[1] - BEFORE_END_MS))
    _click(s, *stop)
    screens.expect("the stop button", ("C",), time.monotonic() + 2)

    s.keys("c")
    clicked = _click(s, *play)
    _sleep_until(_after(clicked, first[0] + 800))
    screens.expect("the commentary with the captions off", (), time.monotonic())
    s.keys("c")
    screens.expect("C while the commentary plays", ("C", f"sound={_middle(first)}"),
                   _after(clicked, first[1] - BEFORE_END_MS))
    _click(s, *stop)
    if screens.expect("the stop button again", ("C",), time.monotonic() + 2):
        _sleep_until(_after(clicked, _middle(second)))
        screens.expect("where the stopped commentary would be at sentence 2", ("C",),
                       time.monotonic())


def scenario_captions_fill_screen(s):
    """800 x 600, which the window fills: Ctrl+C and Alt+C leave the captions off; Shift+C
    turns them on and fits the window smaller above the band. Komentář, on that smaller window,
    shows its first sentence, though SDL has no audio driver of that name and so no device; C
    then gives the window the whole screen back. After a stop, C shows the band empty."""
    screens = Screens(s)
    first, second = cue_times()[:2]
    s.start_app(SDL_AUDIODRIVER="no-such-driver")
    screens.expect("at start", (), time.monotonic() + 2)
    s.keys("ctrl+c", "alt+c")
    time.sleep(0.5)
    screens.expect("Ctrl+C and Alt+C", (), time.monotonic())
    s.keys("shift+c")
    if not screens.expect("Shift+C", ("C",), time.monotonic() + 3):
        return
    box = s.grab().box(WINDOW_COLOUR)
    scale = box[2] / s.ui.window[2]

    def on_window(x, y):
        return box[0] + math.floor(x * scale + 0.5), box[1] + math.floor(y * scale + 0.5)

    clicked = _click(s, *on_window(*s.ui.play_point))
    _sleep_until(_after(clicked, _middle(first)))
    screens.expect("sentence 1 of the commentary", ("C", f"sound={_middle(first)}"),
                   _after(clicked, first[1] - BEFORE_END_MS))
    s.keys("c")
    screens.expect("C while the commentary plays", (), time.monotonic() + 3)
    _click(s, *s.client(*s.ui.stop_point))
    s.keys("c")
    if screens.expect("C after the stop button", ("C",), time.monotonic() + 3):
        _sleep_until(_after(clicked, _middle(second)))
        screens.expect("where the stopped commentary would be at sentence 2", ("C",),
                       time.monotonic())


# Name: (scenario, screen size, desktop).
SCENARIOS = {
    "captions_below_window": Entry(scenario_captions_below_window, (1280, 1024), "openbox"),
    "captions_fill_screen": Entry(scenario_captions_fill_screen, (800, 600), "openbox"),
}
