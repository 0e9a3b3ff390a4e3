"""A Windows program under Debian's wine64 on a private Xvfb: the prefix it runs in, starting it,
waiting for its window, the screen, input and the exit status.

The X side is the end-to-end suite's session (tests/e2e/xsession.py: the shared Xvfb starter,
the screen read from Xvfb's framebuffer file, xdotool). What Wine adds, as measured here:
- Debian's wine64 is /usr/lib/wine/wine64, not on PATH. A new prefix takes ~35 s to make, so a
  prefix is made once (`wineboot -i`) and the cases of one run share it.
- Every wine command runs with the session's DISPLAY: one run without it leaves a display-less
  wineserver behind for a few seconds, and a program started meanwhile got "Invalid window"
  from SDL_GetWindowSurface. `wineserver -k` ends the prefix's processes between programs.
- Wine's DPI is the registry value HKCU\\Control Panel\\Desktop LogPixels, read when the
  wineserver starts.
"""

import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

from xsession import Session, SetupError, wait_until  # noqa: E402

WINE_DIR = "/usr/lib/wine"
WINE64 = os.path.join(WINE_DIR, "wine64")
WINESERVER = os.path.join(WINE_DIR, "wineserver")
TOOLS = ("Xvfb", "xdotool", "xwininfo", "xprop")


def missing_tools():
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    return missing + [path for path in (WINE64, WINESERVER) if not os.access(path, os.X_OK)]


class WineSession(Session):
    """Xvfb with no window manager (Wine draws its own frames; the program's window is
    borderless) and a wine prefix in the work folder, made on start."""

    def __init__(self, work, width=1024, height=768, desktop="none"):
        super().__init__(work, width, height, desktop)
        self.prefix = os.path.join(work, "wine-prefix")
        self.env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        # Wine's user locale follows LANG; the tests set it where it matters.
        self.env.setdefault("LANG", "C.UTF-8")

    def start(self):
        super().start()
        began = time.monotonic()
        # No Mono or Gecko (the overrides above): nothing here needs .NET or a browser engine,
        # and their installers would ask.
        self.wine("wineboot", "-i", timeout=300)
        self.wineserver_wait()
        print(f"# wine prefix made in {time.monotonic() - began:.1f} s", flush=True)

    def close(self):
        self.kill_wine()
        super().close()

    def __enter__(self):
        os.makedirs(self.work, exist_ok=True)
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *_):
        self.close()

    # -------------------------------------------------------------- wine commands

    def wine(self, *args, timeout=120, env=None, check=True):
        """Runs a wine command to its end; its completed process."""
        done = subprocess.run(
            (WINE64,) + args,
            env={**self.env, **(env or {})},
            capture_output=True,
            text=True,
            errors="replace",
            timeout=timeout,
        )
        if check and done.returncode != 0:
            raise SetupError(f"wine64 {' '.join(args)} gave {done.returncode}: {done.stderr[-2000:]}")
        return done

    def status(self, program, *args, timeout=300):
        """A Windows program's exit status, whole: wine64's own is its low 8 bits (1603 comes
        back as 67), cmd's %ERRORLEVEL% has all of it. The program's path has no spaces."""
        line = " ".join((program,) + args)
        done = self.wine("cmd", "/v:on", "/c", f"{line} & echo exit status !ERRORLEVEL!",
                         check=False, timeout=timeout)
        found = [out.split()[-1] for out in done.stdout.splitlines()
                 if out.startswith("exit status ")]
        if not found:
            raise SetupError(f"no status from {line}: {done.stdout[-500:]} {done.stderr[-500:]}")
        return int(found[-1])

    def wineserver_wait(self, timeout=120):
        """Until every process of the prefix has ended (an NSIS uninstaller, for one, runs a copy
        of itself and returns at once)."""
        subprocess.run((WINESERVER, "-w"), env=self.env, timeout=timeout, check=False)

    def kill_wine(self):
        if os.path.isdir(self.prefix):
            subprocess.run((WINESERVER, "-k"), env=self.env, check=False, capture_output=True)
        self.program = None

    def set_dpi(self, dpi):
        """The desktop's DPI for the programs started after this (it restarts the wineserver)."""
        self.wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                  "REG_DWORD", "/d", str(dpi), "/f")
        self.kill_wine()

    def windows_path(self, unix_path):
        """The name a program in the prefix uses for a file here (Wine's Z: is /)."""
        return "Z:" + os.path.abspath(unix_path).replace("/", "\\")

    def unix_path(self, windows_path):
        """The file here a name on the prefix's C: or Z: stands for."""
        drive, rest = windows_path[:2].upper(), windows_path[2:].replace("\\", "/")
        roots = {"C:": os.path.join(self.prefix, "drive_c"), "Z:": "/"}
        if drive not in roots:
            raise ValueError(f"{windows_path} is on neither C: nor Z:")
        return os.path.normpath(roots[drive] + "/" + rest.lstrip("/"))

    def expand(self, *texts):
        """Texts with %VARIABLES% expanded as a program in the prefix sees them (one cmd for
        all: a wine command costs seconds on a loaded machine)."""
        line = " & ".join(f"echo {text}" for text in texts)
        out = self.wine("cmd", "/c", line).stdout.splitlines()
        return [text.strip().strip('"') for text in out[: len(texts)]]

    def reg_query(self, key):
        """The values under a registry key as {name: data}, or None when there is no such key."""
        done = self.wine("reg", "query", key, check=False)
        if done.returncode != 0:
            return None
        values = {}
        for line in done.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2] if len(parts) == 3 else ""
        return values

    # -------------------------------------------------------------- the program

    def launch(self, exe, *args, env=None):
        """Starts exe under wine64 and returns the moment it was started (monotonic seconds)."""
        self.stop_program()
        merged = {**self.env, **(env or {})}
        began = time.monotonic()
        with open(self.program_log, "a") as log:
            self.program = subprocess.Popen(
                (WINE64, exe) + args, env=merged, stdout=log, stderr=log
            )
        return began

    def stop_program(self):
        if self.program is not None:
            self.kill_wine()

    def kill_program(self):
        """Ends the program's process alone (wine64 becomes the Windows process), leaving the
        wineserver and Wine's own services running, as Windows' are."""
        if self.program is not None:
            self.program.kill()
            self.program.wait()
            self.program = None

    def keep_wineserver(self):
        """Keeps the wineserver running between programs (until kill_wine), so a start pays
        only for the program and not for Wine's own processes."""
        subprocess.run((WINESERVER, "-p"), env=self.env, check=False)

    def wait_window(self, exe_name, timeout_ms=60000):
        """The id of the program's visible window, found by the class Wine gives it (the
        executable's name), or None."""
        found = []

        def visible():
            ids = self.tool("xdotool", "search", "--onlyvisible", "--classname", exe_name).split()
            found[:] = ids
            return bool(ids)

        return found[-1] if wait_until(timeout_ms, visible, 0.1) else None

    def no_window_seen(self, exe_name):
        """What is known when the program's window did not come: whether its process still runs,
        the windows the display has, and a picture of the screen beside the prefix."""
        state = "running" if self.program and self.program.poll() is None else (
            f"ended with {self.program.returncode}" if self.program else "not started")
        names = [self.tool("xdotool", "getwindowname", wid).strip() or wid
                 for wid in self.tool("xdotool", "search", "--onlyvisible", "--name", "").split()]
        self.grab().save_png(os.path.join(self.work, f"no-window-{exe_name}.png"))
        return f"wine64 {state}; visible windows: {names or 'none'}"

    def wait_colour(self, x, y, colour, timeout_ms=60000):
        """Whether the screen shows the colour ("RRGGBB") at (x, y) within the time: how the
        first frame is seen, the same way for every program."""
        return wait_until(timeout_ms, lambda: self.grab().colour(x, y) == colour, 0.02)
