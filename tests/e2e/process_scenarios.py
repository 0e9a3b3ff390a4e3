"""The process as a whole: signals while the X server does not answer, and no process started and
no file created in a whole run."""

import os
import signal
import subprocess
import time

from xsession import wait_until
from scenario import TITLE, WINDOW_COLOUR, Entry, sounding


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
        s.xdotool("mousemove", *s.client(*s.ui.play_point), "sleep", 0.2, "click", 1, "sleep", 0.2,
                  "mousemove", *s.client(700, 520))
        s.check(wait_until(5000, lambda: sounding(audio)),
                f"{name}: the commentary did not start playing")
        time.sleep(1)
        s.xdotool("mousemove", *s.client(*s.ui.close_point), "sleep", 0.2, "click", 1)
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


SCENARIOS = {
    "signals": Entry(scenario_signals, (1024, 768), "none", 180),
    "no_processes": Entry(scenario_no_processes, (1024, 768), "none", 180,
                          tools=("strace", "dbus-daemon")),
}
