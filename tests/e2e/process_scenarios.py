"""The process as a whole: signals while the X server does not answer, no process started and no
file created in a whole run, what it inherits (closed standard descriptors, a standard error
nobody reads, an address space too small), the X connection lost, and the error box of a failed
start on screens of every depth."""

import collections
import fcntl
import os
import signal
import subprocess
import termios
import time

from common.screens import differing_pixels, render
from xsession import shot_of, wait_until
from scenario import TITLE, WINDOW_COLOUR, Entry, sounding, titled_windows


def scenario_signals(s):
    """SIGTERM, SIGINT and SIGHUP end the program within a second with status 0, also while the
    X server does not answer (stopped with SIGSTOP): during the start, when the program waits
    for the server's first reply, and once its window is up. Closing the terminal it was
    started from (its controlling terminal hung up) ends it the same way."""
    # A caught SIGINT here is the default in the program: one ignored here would stay ignored
    # there, as in a shell's background jobs, and the program rightly keeps it so. The same
    # for SIGHUP under nohup.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    signal.signal(signal.SIGHUP, signal.SIG_DFL)
    server = s.session.xvfb_pid
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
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
    _terminal_closed(s)


def _terminal_closed(s):
    """The program started in a terminal of its own, as a launcher's shell would (its session's
    controlling terminal, its output there), and the terminal closed under it."""
    env = {**s.session.program_env, "SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy",
           "LC_ALL": "cs_CZ.UTF-8"}
    terminal, seat = os.openpty()

    def control_terminal():  # in the child, after its new session has begun
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    s.session.program = subprocess.Popen([s.exe], env=env, stdin=seat, stdout=seat, stderr=seat,
                                         start_new_session=True, preexec_fn=control_terminal)
    os.close(seat)
    try:
        if not wait_until(20000, lambda: s.session.program_windows(), 0.05):
            s.fail("terminal closed: the window did not appear")
            s.session.stop_program()
            return
        os.close(terminal)  # the kernel hangs the terminal up and signals its session
        terminal = None
        status = s.session.wait_exit(1000)
    finally:
        if terminal is not None:
            os.close(terminal)
    if status is None:
        s.fail("terminal closed: still running a second after")
        s.session.stop_program()
    else:
        s.check(status == 0, f"terminal closed: exit status {status}")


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
    if not _find_main_window(s, 10000):
        s.abort("the window or its 800 x 600 main window did not appear")
    for _ in range(2):
        s.xdotool("mousemove", *s.client(*s.ui.play_point), "click", 1, "mousemove", 1, 1)
        time.sleep(0.5)
    status = s.session.wait_exit(0)
    if not s.check(status is None, f"the clicks on Komentář ended the program: status {status}"):
        return
    s.xdotool("key", "alt+F4")
    s.expect_exit_zero("Alt+F4 after the clicks", 2000)


def scenario_connection_lost(s):
    """Losing the X connection ends the program as every other way out does, with status 0 and
    within a second: the server closing the connection (xdotool windowkill), and the server
    itself ending."""
    env = {"SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy", "LC_ALL": "cs_CZ.UTF-8"}
    for how in ("windowkill", "server ended"):
        s.session.start_program(s.exe, env)
        if not wait_until(10000, lambda: s.session.program_windows(), 0.05):
            s.abort(f"{how}: the window did not appear\n{s.session.program_output()}")
        time.sleep(0.5)
        if how == "windowkill":
            s.xdotool("windowkill", s.session.program_windows()[0])
        else:
            # The checker's own connection dies with the server, and closing it would meet
            # Xlib's exit in this process: it is left as it is.
            s.session.pointer = None
            os.kill(s.session.xvfb_pid, signal.SIGTERM)
        status = s.session.wait_exit(1000)
        s.check(status == 0, f"{how}: exit status {status} (None: still running after 1 s)\n"
                f"{s.session.program_output(5)}")
        if status is None:
            s.session.stop_program()


def _box_windows(s):
    """(id, width, height) of the windows titled as the program but not its full-screen or main
    window: the error box."""
    screen = (s.session.width, s.session.height)
    return [w for w in titled_windows(s) if w[1:] not in ((800, 600), screen)]


def _answering_box(s, timeout_ms):
    """The box's window once it is on the screen and holds the input focus (it takes the focus
    itself once mapped), or None when that did not come: the box is titled in the window tree
    before the window manager maps it, and a key sent then goes elsewhere."""
    found = None

    def answering():
        nonlocal found
        focus = s.session.focused_window()
        for window, _, _ in _box_windows(s):
            state = s.session.tool("xwininfo", "-id", window)
            if "IsViewable" in state and focus.isdigit() and int(focus) == int(window, 16):
                found = window
                return True
        return False

    return found if wait_until(timeout_ms, answering, 0.1) else None


def _check_error_box_pixels(s, label, window):
    """The box shows its error icon (red with white inside it), dark text on a light face, and
    the OK button's label dark on the button's light face: judged on the screen's pixels, at
    whatever depth, and kept as a screenshot to look at."""
    shot = shot_of(s.session.xwd())  # at any depth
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
    return left, titled_windows(s)


def scenario_error_box_depth_8(s):
    """On an 8-bit screen (which the program cannot draw on) the failed start shows the error
    box, readable (icon, dark text on a light face), writes the report to standard error as
    well, and SIGTERM while the box is up ends the process and takes the box with it."""
    env = {"SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy", "LC_ALL": "cs_CZ.UTF-8"}
    s.session.start_program(s.exe, env)
    window = _answering_box(s, 10000)
    if window is None:
        s.abort(f"8-bit display: no error box within 10 s\n{s.session.program_output()}")
    time.sleep(0.3)  # painted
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
        window = _answering_box(s, 10000)
        if window is None:
            s.abort("30-bit display: the box did not appear within 10 s")
        time.sleep(0.3)  # painted
        return window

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



def _peak_address_space(s, env):
    """The program's peak address space in bytes (VmPeak) once its first frame is out."""
    s.session.start_program(s.exe, env)
    if not _find_main_window(s, 10000):
        s.abort(f"the window did not appear without a limit\n{s.session.program_output()}")
    with open(f"/proc/{s.session.program.pid}/status") as status:
        peak = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmPeak:"))
    s.session.stop_program()
    return peak


def _run_output(s, offset):
    with open(s.session.program_log, encoding="utf-8", errors="replace") as log:
        log.seek(offset)
        return log.read()


def _report_of(s, label, output):
    """The run's report on standard error, checked to be a sentence of the program's own (in
    Czech, as every start failure is): never the exception's name or the system's English."""
    # "error:" where not even the title could be stored.
    lines = [line.split(": ", 1)[1] for line in output.splitlines()
             if line.startswith((f"{TITLE}: ", "error: "))]
    if not s.check(len(lines) == 1, f"{label}: expected one report on standard error:\n{output}"):
        return None
    report = lines[0]
    s.check(report.startswith("Nelze ") and report.endswith(".") and
            not any(word in report for word in ("std::", "bad_alloc", "Out of memory")),
            f"{label}: the report is not worded as a start failure: {report!r}")
    return report


def scenario_out_of_memory(s):
    """Under an address-space limit (prlimit --as) at every step of half a megabyte below the
    program's own peak, down to where the system cannot even load its libraries: the program
    either runs whole (its screen, at start and after End, the layer's render) or says in Czech
    that there is not memory enough, in its error box and on standard error, and ends with
    status 1 once the box is answered. It never carries on after a report, never crashes, and
    never reports std::bad_alloc or the media library's English."""
    env = {"SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy", "LC_ALL": "cs_CZ.UTF-8"}
    renderer = os.environ.get("TARVELIO_RENDER_SCREEN")
    if not renderer:
        s.abort("TARVELIO_RENDER_SCREEN is not set: nothing to compare the screen with")
    size = (s.session.width, s.session.height)
    expected = {keys: render(renderer, *size, 1, *keys, env={"LC_ALL": "cs_CZ.UTF-8"})[2]
                for keys in ((), ("End",))}
    peak = _peak_address_space(s, env)
    step = 512 * 1024
    outcomes = collections.Counter()
    loader_refused = 0
    limit = peak + 8 * 1024 * 1024  # room above the peak: it must run there
    while loader_refused < 2 and limit > peak // 2:
        label = f"limit {limit // 1024} KB (peak {peak // 1024} KB)"
        s.session.xdotool("mousemove", "1", "1")
        offset = os.path.getsize(s.session.program_log)
        s.session.start_program(s.exe, env, wrapper=("prlimit", f"--as={limit}"))
        shown = {"box": None, "window": False}

        def settled():
            if s.session.program.poll() is not None:
                return True
            boxes = _box_windows(s)
            if boxes:
                shown["box"] = boxes[0][0]
                return True
            box = s.grab().box(WINDOW_COLOUR)
            shown["window"] = box is not None and box[2:] == (800, 600)
            return shown["window"]

        wait_until(20000, settled, 0.05)
        status = s.session.program.poll()
        if status is None and shown["box"] is not None:
            window = _answering_box(s, 5000)
            if window is None:
                s.fail(f"{label}: the error box does not take the keyboard")
                s.session.stop_program()
            else:
                time.sleep(0.2)
                s.xdotool("key", "Return")
                outcomes["box answered"] += 1
                status = s.session.wait_exit(2000)
                s.check(status is not None, f"{label}: the program went on after its error box")
                if status is None:
                    s.session.stop_program()
        elif status is None and shown["window"]:
            for keys in ((), ("End",)):
                if keys:
                    s.xdotool("key", *keys)
                seen = None

                def as_rendered():
                    nonlocal seen
                    seen = s.grab().region(0, 0, *size)
                    return seen == expected[keys] or s.session.program.poll() is not None

                wait_until(3000, as_rendered)
                status = s.session.program.poll()
                if status is not None:
                    break
                s.check(seen == expected[keys],
                        f"{label}: it runs, but {differing_pixels(seen, expected[keys])} "
                        f"pixels differ from the render after {keys or 'the start'}")
            if status is None:
                outcomes["ran"] += 1
                s.session.stop_program()
                s.check(not _run_output(s, offset).strip(),
                        f"{label}: it ran and wrote:\n{_run_output(s, offset)}")
                limit -= step
                continue
        elif status is None:
            s.fail(f"{label}: neither a window, a box nor an end within 20 s")
            s.session.stop_program()
            limit -= step
            continue
        output = _run_output(s, offset)
        if status == 127 and "error while loading shared libraries" in output:
            loader_refused += 1  # the system's loader, before any of the program's code
            outcomes["loader"] += 1
        elif s.check(status == 1, f"{label}: exit status {status}\n{output}"):
            report = _report_of(s, label, output)
            if report is not None:
                outcomes["out of memory" if "nedostatek paměti" in report else report] += 1
        limit -= step
    print(f"  out_of_memory: {dict(outcomes)}", flush=True)
    s.check(outcomes["ran"] > 0, f"it did not run at any limit, even above its peak: {outcomes}")
    s.check(outcomes["out of memory"] > 0, f"no limit gave the out-of-memory report: {outcomes}")
    s.check(outcomes["loader"] > 0, f"no limit was too tight for the libraries: {outcomes}")
    s.check(outcomes["box answered"] > 0, f"no limit showed the error box: {outcomes}")


SCENARIOS = {
    "signals": Entry(scenario_signals, (1024, 768), "none", 180),
    "no_processes": Entry(scenario_no_processes, (1024, 768), "none", 180,
                          tools=("strace", "dbus-daemon")),
    "connection_lost": Entry(scenario_connection_lost, (1024, 768), "none"),
    "closed_descriptors": Entry(scenario_closed_descriptors, (1024, 768), "none"),
    "broken_pipe": Entry(scenario_broken_pipe, (1024, 768), "none"),
    "error_box_depth_8": Entry(scenario_error_box_depth_8, (1024, 768, 8), "none", tools=("xwd",)),
    # The sanitizers reserve more address space than any limit the program itself runs in.
    "out_of_memory": Entry(scenario_out_of_memory, (1024, 768), "none", 300,
                           needs=("unsanitized",), tools=("prlimit",)),
    "error_box_depth_30": Entry(scenario_error_box_depth_30, (1024, 768, 30), "openbox",
                                needs=("error_box_tool",), tools=("xwd",)),
}
