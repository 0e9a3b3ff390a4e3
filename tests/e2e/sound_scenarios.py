"""The commentary: started by its button (also from the button's lowest row), stopped or played
to its end, after which the program is idle again, and Alt+F4 while it plays."""

import os
import time

from common.sound import wave_data
from xsession import wait_until
from scenario import Entry, sounding


def scenario_alt_f4_while_playing(s):
    """Alt+F4 ends the process at once with status 0, also while the commentary plays (its
    audio thread is running then)."""
    audio = os.path.join(s.session.work, "audio.raw")
    s.start_app(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio)
    s.xdotool("mousemove", *s.client(*s.ui.play_point), "click", 1, "mousemove", 1, 1)

    s.check(
        wait_until(3000, lambda: sounding(audio)),
        f"the commentary did not start playing (only silence in {audio})",
    )
    s.xdotool("key", "alt+F4")
    s.expect_exit_zero("Alt+F4", 2000)


def scenario_button_lowest_row(s):
    """The hovered commentary picture is a row shorter than the idle one. Along the button's
    lowest row it stays red at every step, and a click there starts the commentary."""
    audio = os.path.join(s.session.work, "audio.raw")
    s.start_app(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio)
    button = s.ui.play
    row = button[1] + button[3] - 1
    for x in (button[0] + dx for dx in (4, 5, 6, 14, 15, 34, 35, 36, 64, 89)):
        s.xdotool("mousemove", *s.client(x, row))
        time.sleep(0.15)
        red = s.reddish_count(s.grab(), *button)
        s.check(
            red > 50,
            f"pointer on the lowest row at client x {x}: {red} red-orange pixels, "
            "expected the hovered picture",
        )
    s.xdotool("click", 1)

    s.check(
        wait_until(3000, lambda: sounding(audio)),
        "a click on the red button's lowest row did not start the commentary",
    )
    s.xdotool("mousemove", *s.client(button[0] + 89, row + 1))
    s.check(
        wait_until(2000, lambda: s.reddish_count(s.grab(), *button) == 0),
        "the button stayed red with the pointer a row below it",
    )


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

    click(*s.ui.play_point)  # the commentary
    s.check(wait_until(5000, lambda: sounding(audio)), "the commentary did not start playing")
    click(*s.ui.stop_point)
    check_idle("a stop")

    click(*s.ui.play_point)
    s.check(wait_until(5000, lambda: sounding(audio)), "the commentary did not start again")
    # Played to its end: the file stops growing (the recording lasts about 17 s).
    recording_bytes = len(wave_data(recording))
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


SCENARIOS = {
    "alt_f4_while_playing": Entry(scenario_alt_f4_while_playing, (1024, 768), "openbox"),
    "button_lowest_row": Entry(scenario_button_lowest_row, (1024, 768), "openbox"),
    # Measured against the recording's length.
    "sound_idle": Entry(scenario_sound_idle, (1024, 768), "none", 180, ("recording",)),
}
