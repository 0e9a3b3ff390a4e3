#!/usr/bin/env python3
"""End-to-end checks of the real executable: a private Xvfb server with a desktop (openbox as
configured in xsession.py, or openbox with tint2, xfwm4 with xfce4-panel, none at all, or a
resizable Xephyr nested in Xvfb), input through xdotool, verdicts from the screen's pixels, the
window tree and the exit status. The program shows one full-screen native window; its main
window is found by its pixels. Each scenario runs on a server of its own and starts the program
afresh; a failed check names its scenario, its file and line, says what was expected and what
was seen, and keeps its screenshot in the build directory (e2e-screenshots/). The Wayland
scenarios run the program natively on a compositor of their own instead (headless sway,
weston on its X11 backend, headless weston without a seat: wayland_session.py), the output's
pixels compared with the render.

The scenarios live in modules by theme (window_scenarios.py: the window and the pointer;
slider_scenarios.py; sound_scenarios.py; caption_scenarios.py: the commentary's captions;
process_scenarios.py: signals and what the process starts; package_scenarios.py;
wayland_scenarios.py) over scenario.py, xsession.py, wayland_session.py and sound_room.py
(a private PulseAudio server, for the captions) and what every suite shares (tests/common);
this file runs them.

Usage: tarvelio_e2e.py path/to/tarvelio [SCENARIO...]   (all scenarios when none is named)
       tarvelio_e2e.py --list    (for CMake: a line a scenario, "NAME TIMEOUT [NEED...]")
Every scenario aims at the controls through the program's own layout, printed by the renderer
of a screen without a display (tests/tools/render_screen --layout): TARVELIO_RENDER_SCREEN, or
tests/render_screen beside the executable. The scale scenarios also compare the screen with its
render. A NEED names what else CMake passes in the environment: "recording" is
TARVELIO_RECORDING (the commentary's recording), "build_tree" is TARVELIO_BUILD_DIR (the build
tree the package is made from), "wayland_pointer" is TARVELIO_WAYLAND_POINTER (the virtual
pointer for headless sway, tests/wayland_pointer beside the executable when not set);
"unsanitized" passes nothing, but CMake registers the scenario only in a build without the
sanitizers.
Exit status 0 when every check passed, 1 when one failed, 77 when a tool is missing or a
Wayland compositor cannot start here (outside CI, where either is a missing install step and
fails), 2 for a wrong command line.
"""

import os
import signal
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))  # common
import caption_scenarios
import package_scenarios
import process_scenarios
import slider_scenarios
import sound_scenarios
import wayland_scenarios
import wayland_session
import window_scenarios
from common import layout
from scenario import Scenario, ScenarioAborted
from xsession import NestedSession, SetupError, Session, XorgDummySession
from xsession import missing_tools as x11_missing_tools


def _merged(*modules):
    """The modules' scenarios in one table; a name two modules use would hide one of them."""
    merged = {}
    for module in modules:
        twice = sorted(merged.keys() & module.SCENARIOS.keys())
        if twice:
            raise SystemExit(f"{module.__name__}: scenarios named again: {' '.join(twice)}")
        merged.update(module.SCENARIOS)
    return merged


# Name: Entry (scenario.py). CTest lists them in this order.
SCENARIOS = _merged(window_scenarios, slider_scenarios, sound_scenarios, caption_scenarios,
                    process_scenarios, package_scenarios, wayland_scenarios)


def missing_tools(entry):
    if entry.desktop in wayland_session.DESKTOP_TOOLS:
        return wayland_session.missing_tools(entry.desktop, entry.tools)
    return x11_missing_tools(entry.desktop, entry.tools)


def run_scenario(name, exe, shots_dir, ui):
    """True when every check of the scenario passed, None when its Wayland compositor cannot
    start here (outside CI)."""
    entry = SCENARIOS[name]
    function, (width, height, *depth), desktop = entry.function, entry.screen, entry.desktop
    for old in os.listdir(shots_dir):
        if old.startswith(f"{name}-") and old.endswith(".png"):
            os.remove(os.path.join(shots_dir, old))
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="tarvelio-e2e.") as work:
        if desktop in wayland_session.DESKTOP_TOOLS:
            session = wayland_session.make_session(desktop, work, width, height, *depth or (1,),
                                                   pointer_tool=find_pointer_tool(exe))
        elif desktop == "xephyr":
            session = NestedSession(work, width, height)
        elif desktop.startswith("xorg-dummy"):
            session = XorgDummySession(work, width, height, desktop.partition("xorg-dummy-")[2]
                                       or "none")
        else:
            session = Session(work, width, height, desktop, *depth)
        scenario = Scenario(name, session, exe, shots_dir, ui)
        try:
            session.start()
            function(scenario)
        except ScenarioAborted:
            pass
        except wayland_session.CompositorUnavailable as error:
            # In CI a compositor that cannot start is a missing install step, not a reason to skip.
            if os.environ.get("CI"):
                scenario.fail(str(error))
            else:
                print(f"SKIP {name}: {error}", flush=True)
                return None
        except SetupError as error:
            scenario.fail(str(error))
        finally:
            output = session.program_output()
            session.close()
    if not scenario.failures:
        print(f"ok   {name} ({(time.monotonic() - started) * 1000:.0f} ms)", flush=True)
        return True
    print(f"FAIL {name}")
    for line in output.splitlines():
        print(f"       app: {line}")
    return False


def list_scenarios():
    for name, entry in SCENARIOS.items():
        print(" ".join([name, str(entry.timeout), *entry.needs]))
    return 0


def find_renderer(exe):
    renderer = os.environ.get("TARVELIO_RENDER_SCREEN")
    if renderer:
        return renderer
    return os.path.join(os.path.dirname(exe), "tests", "render_screen")


def find_pointer_tool(exe):
    return os.environ.get("TARVELIO_WAYLAND_POINTER") or os.path.join(
        os.path.dirname(exe), "tests", "wayland_pointer")


def main(argv):
    if argv[1:] == ["--list"]:
        return list_scenarios()
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    exe = os.path.realpath(argv[1])
    if not os.access(exe, os.X_OK):
        print(f"not an executable: {exe}", file=sys.stderr)
        return 2
    names = argv[2:] or list(SCENARIOS)
    unknown = [name for name in names if name not in SCENARIOS]
    if unknown:
        known = " ".join(SCENARIOS)
        print(f"unknown scenario {' '.join(unknown)}; known: {known}", file=sys.stderr)
        return 2
    missing = sorted({tool for name in names for tool in missing_tools(SCENARIOS[name])})
    if missing:
        # In CI a missing tool is a missing install step, not a reason to skip.
        if os.environ.get("CI"):
            print(f"FAIL: not installed: {' '.join(missing)}")
            return 1
        print(f"SKIP: not installed: {' '.join(missing)}")
        return 77
    try:
        ui = layout.load(find_renderer(exe))
    except layout.LayoutError as error:
        print(f"FAIL: no layout of the main window to aim at: {error}")
        return 1
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))  # still stop the servers
    shots_dir = os.path.join(os.path.dirname(exe), "e2e-screenshots")
    os.makedirs(shots_dir, exist_ok=True)
    results = {name: run_scenario(name, exe, shots_dir, ui) for name in names}
    failed = [name for name, passed in results.items() if passed is False]
    skipped = [name for name, passed in results.items() if passed is None]
    print(f"{len(names) - len(failed) - len(skipped)} passed, {len(failed)} failed, "
          f"{len(skipped)} skipped")
    if failed:
        return 1
    return 77 if skipped else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
