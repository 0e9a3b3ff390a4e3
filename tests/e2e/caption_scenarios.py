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

import sound_room
from common.screens import differing_places, render
from common.sound import cue_times, wave_data
from scenario import WINDOW_COLOUR, Entry
from xsession import wait_until

LOCALE = {"LC_ALL": "cs_CZ.UTF-8"}  # the program's, for the readouts' decimal separator
BEFORE_END_MS = 300  # the last grab of a cue's screen comes this long before the cue ends
CAPTION_BAND_HEIGHT = 76  # below the window at 100 % (vcl/caption_band.h)
# How near a sentence's start or end a look at the band is left unjudged: the room's recording
# comes a little late, a look takes a while, the band follows at the output's buffer's pace.
HEARD_TOLERANCE_MS = 300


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


def _band_of(screen, width, band):
    """The rows of a screen's R G B bytes that hold the band, as wide as the band."""
    x, y, w, h = band
    return b"".join(screen[((y + row) * width + x) * 3 : ((y + row) * width + x + w) * 3]
                    for row in range(h))


def scenario_captions_suspended_sink(s):
    """The commentary through a PulseAudio server whose one sink is a null sink, recorded as it
    plays: the sink suspended for 3 s during the second sentence pauses the sound, and the
    captions with it. Every look at the band shows the sentence of what the room has heard by
    then (a look within HEARD_TOLERANCE_MS of a sentence's start or end is left out): the second
    still after the suspension where the time since the click is past its end, and the last
    still where that time is past the last one's end, until the voice ends."""
    recording = os.environ.get("TARVELIO_RECORDING")
    if not recording:
        s.abort("TARVELIO_RECORDING is not set: no recording to find in what the room heard")
    sound = wave_data(recording)
    screens = Screens(s)
    cues = cue_times()
    room = sound_room.Room(s.session.work)
    try:
        room.start()
        s.start_app(**room.client_env)
        s.keys("c")
        band = (s.main_x, s.main_y + s.ui.window[3], s.ui.window[2], CAPTION_BAND_HEIGHT)
        # What the band shows with no sentence (0) and with each (1, 2, ...).
        shows = [_band_of(screens("C"), screens.width, band)]
        shows += [_band_of(screens("C", f"sound={_middle(cue)}"), screens.width, band)
                  for cue in cues]
        screens.expect("the captions on", ("C",), time.monotonic() + 2)

        def look():
            before = time.monotonic()
            seen = s.grab().region(*band)
            shown = shows.index(seen) if seen in shows else None
            return before, time.monotonic(), shown

        # Suspended 1.5 s into the second sentence as the band shows it; the looks go on until
        # a second after the band is empty again past the last.
        clicked = _click(s, *s.client(*s.ui.play_point))
        looks, second_seen, suspended, resumed, last_seen, ended = [], None, None, None, False, None
        deadline = _after(clicked, cues[-1][1] + 3000 + 6000)
        while time.monotonic() < deadline and (ended is None or time.monotonic() < ended + 1):
            looks.append(look())
            time.sleep(0.01)  # leaves the program the processor it needs to follow the sound
            shown, now = looks[-1][2], time.monotonic()
            last_seen = last_seen or shown == len(cues)
            if second_seen is None and shown == 2:
                second_seen = now
            elif second_seen is not None and suspended is None and now > second_seen + 1.5:
                room.suspend(True)
                suspended = time.monotonic()
            elif suspended is not None and resumed is None and now > suspended + 3:
                room.suspend(False)
                resumed = time.monotonic()
            elif ended is None and shown == 0 and last_seen:
                ended = now
        recorded, arrivals = room.recorded()
    finally:
        room.close()

    if resumed is None:
        s.abort("the second sentence never showed: the sink was not suspended")
    start = sound_room.where_in(recorded, sound)
    if start is None:
        s.abort(f"the room recorded {len(recorded) // 2} frames, none of them the commentary's")
    paused = sound_room.frames_by(arrivals, resumed - 0.2) - sound_room.frames_by(
        arrivals, suspended + 0.2)
    s.check(paused == 0, f"the room recorded {paused} frames while its sink was suspended")

    def heard_ms(moment):
        return (sound_room.frames_by(arrivals, moment) - start) * 1000 // sound_room.RATE

    def sentence_at(ms):
        return next((n for n, (begin, end) in enumerate(cues, 1) if begin <= ms < end), 0)

    def name(shown):
        return {None: "something else", 0: "no sentence"}.get(shown, f"sentence {shown}")

    edges = [edge for cue in cues for edge in cue]
    judged = {}
    for before, after, shown in looks:
        low, high = heard_ms(before) - HEARD_TOLERANCE_MS, heard_ms(after) + HEARD_TOLERANCE_MS
        if any(low <= edge <= high for edge in edges):
            continue
        due = sentence_at(heard_ms(before))
        judged[due] = judged.get(due, 0) + 1
        if shown != due:  # the first is enough to tell what went wrong
            s.fail(f"{before - clicked:.2f} s after the click, with {heard_ms(before)} ms of the "
                   f"commentary heard, the band showed {name(shown)} where {name(due)} was due")
            break
    print(f"# looks judged by the sentence heard: {judged}; {len(looks)} looks in all")
    # The moments the clock alone gets wrong were looked at: after the suspension, where the
    # time since the click is past the second sentence's end, and past the last one's.
    def shown_after(ms):
        return [shown for before, _, shown in looks
                if before > resumed and before - clicked > ms / 1000 + 0.5]

    s.check(2 in shown_after(cues[1][1]), "no look after the suspension, where the time since "
            "the click was past the second sentence's end, showed the second")
    s.check(len(cues) in shown_after(cues[-1][1]), "no look where the time since the click was "
            "past the last sentence's end showed the last: the band went before the voice")


# Name: (scenario, screen size, desktop).
SCENARIOS = {
    "captions_below_window": Entry(scenario_captions_below_window, (1280, 1024), "openbox"),
    "captions_fill_screen": Entry(scenario_captions_fill_screen, (800, 600), "openbox"),
    # The room's recording is judged against the commentary's.
    "captions_suspended_sink": Entry(scenario_captions_suspended_sink, (1280, 1024), "openbox",
                                     120, ("recording",), sound_room.TOOLS),
}
