"""A private PulseAudio server whose one sink is a null sink, "room", and what the room hears:
recorded from the sink's monitor as it comes, each arrival timed, so that a check knows how
much of a sound had been heard at any moment. The server runs headless as the checker's own
user with a runtime folder of its own; `pactl suspend-sink room 1` pauses what plays through it
(PulseAudio keeps the stream and its samples, and the monitor records nothing meanwhile).

Debian's pulseaudio and pulseaudio-utils (pactl, pacat).
"""

import os
import subprocess
import threading
import time

from xsession import SetupError, end_process, wait_until

TOOLS = ("pulseaudio", "pactl", "pacat")
RATE = 44100  # the commentary's, so that the room records it sample for sample


class Room:
    """The server and the recording of its sink; close() ends both."""

    def __init__(self, work):
        runtime = os.path.join(work, "pulse-runtime")
        os.makedirs(runtime, mode=0o700)
        home = os.path.join(work, "pulse-home")
        os.makedirs(home)
        self.env = {**os.environ, "XDG_RUNTIME_DIR": runtime, "HOME": home,
                    "DBUS_SESSION_BUS_ADDRESS": "disabled:"}
        self.env.pop("PULSE_SERVER", None)
        # For the program: the server's socket, which takes any client of this user's.
        self.client_env = {"PULSE_SERVER": f"unix:{runtime}/pulse/native",
                           "SDL_AUDIODRIVER": "pulseaudio"}
        self._log_path = os.path.join(work, "pulseaudio.log")
        self._server = self._recorder = None
        self._arrivals = []  # (monotonic time, frames recorded by then)
        self._data = bytearray()
        self._lock = threading.Lock()

    def start(self):
        with open(self._log_path, "w") as log:
            self._server = subprocess.Popen(
                ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                 "-L", "module-native-protocol-unix auth-anonymous=1",
                 "-L", "module-null-sink sink_name=room", "-L", "module-always-sink"],
                env=self.env, stdout=log, stderr=log)
        if not wait_until(10000, self._answers, 0.1):
            raise SetupError(f"pulseaudio did not answer within 10 s: {self._log_tail()}")
        self._recorder = subprocess.Popen(
            ["pacat", "--record", "--raw", "--device=room.monitor", f"--rate={RATE}",
             "--channels=1", "--format=s16le", "--latency-msec=10"],
            env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        threading.Thread(target=self._record, daemon=True).start()

    def _answers(self):
        if self._server.poll() is not None:
            raise SetupError(f"pulseaudio ended with status {self._server.returncode}: "
                             f"{self._log_tail()}")
        return self.pactl("list", "short", "sinks", check=False).count("room") > 0

    def _log_tail(self):
        with open(self._log_path, errors="replace") as log:
            return " / ".join(log.read().strip().splitlines()[-3:])

    def _record(self):
        while True:
            chunk = self._recorder.stdout.read1(4096)
            if not chunk:
                return
            arrived = time.monotonic()
            with self._lock:
                self._data.extend(chunk)
                self._arrivals.append((arrived, len(self._data) // 2))

    def pactl(self, *args, check=True):
        done = subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True,
                              timeout=10)
        if check and done.returncode != 0:
            raise SetupError(f"pactl {' '.join(args)}: {done.stderr.strip()}")
        return done.stdout

    def suspend(self, suspended):
        self.pactl("suspend-sink", "room", "1" if suspended else "0")

    def recorded(self):
        """(the samples recorded so far as little-endian bytes, their arrivals)."""
        with self._lock:
            return bytes(self._data), list(self._arrivals)

    def close(self):
        for process in (self._recorder, self._server):
            if process is not None:
                end_process(process)
        self._recorder = self._server = None


def frames_by(arrivals, moment):
    """How many frames the room had recorded by the monotonic time `moment`."""
    low, high = 0, len(arrivals)
    while low < high:
        middle = (low + high) // 2
        if arrivals[middle][0] <= moment:
            low = middle + 1
        else:
            high = middle
    return arrivals[low - 1][1] if low else 0


def where_in(recorded, sound, probe_frames=512):
    """The frame of the recording where the sound's first frame fell, found by a stretch of
    the sound sample for sample (the room's path changes no sample at a rate the sound has):
    the stretch from the first sample louder than a whisper. None when it is not there."""
    loud = next((i for i in range(0, len(sound) - 1, 2)
                 if abs(int.from_bytes(sound[i : i + 2], "little", signed=True)) > 1000), None)
    if loud is None:
        return None
    at = recorded.find(sound[loud : loud + 2 * probe_frames])
    while at >= 0 and at % 2:
        at = recorded.find(sound[loud : loud + 2 * probe_frames], at + 1)
    return None if at < 0 else (at - loud) // 2
