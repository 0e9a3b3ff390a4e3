#!/usr/bin/env python3
"""Checks of the Windows build, run on Linux.

  test_windows.py binary EXE          what the executable says of itself: only Windows' own
                                      DLLs, the GUI subsystem, the version, the manifest, the icon
  test_windows.py bare EXE            the bare SDL2 program under wine64 on a private Xvfb: its
                                      window, its pixels, the DPI Wine gives it, input, exit status
  test_windows.py packages SETUP ZIP  the zip's files, the teacher's guide among them; the
                                      installer run silently per user and for all users, its
                                      Start-menu entries, and its uninstaller; their statuses
                                      and logs where a write fails, over a running copy, and
                                      with an install for the other scope there
  test_windows.py program EXE RENDER_SCREEN RECORDING
                                      tarvelio.exe under wine64: its screen against the native
                                      renderer's at 1024 x 768 and at 144 dpi, the pointer, the
                                      keys, the commentary and its captions, the decimal
                                      separator, its exits

Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing; under CI that fails).
"""

import os
import struct
import sys
import tempfile
import time
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))  # common

import pe  # noqa: E402
import wine_session  # noqa: E402
from common import layout  # noqa: E402
from common.checks import Checks  # noqa: E402
from common.screens import differing_pixels, render  # noqa: E402
from common.sound import cue_times, wave_data  # noqa: E402

# Windows' own libraries the executables may load; a DLL of ours or of the compiler's runtime
# (libstdc++-6, libgcc_s_seh-1, libwinpthread-1, SDL2) would not be on a school's computer.
SYSTEM_DLLS = {
    "advapi32.dll", "cfgmgr32.dll", "comctl32.dll", "comdlg32.dll", "dinput8.dll", "dwmapi.dll",
    "gdi32.dll", "hid.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll",
    "oleaut32.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "uxtheme.dll",
    "version.dll", "winmm.dll", "ws2_32.dll",
}
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvelio"
PACKAGE_FILES = {"tarvelio.exe", "Pruvodce.html", "LICENSE.txt", "NOTICES.txt"}
GUIDE_LINK = "Tarvelio – průvodce pro učitele.lnk"


def skip_or_fail(reason):
    print(f"skip: {reason}")
    return 1 if os.environ.get("CI") else 77


# ------------------------------------------------------------------------------ binary


def built_version(artefact):
    """The version the build folder holding the artefact was configured with."""
    with open(os.path.join(os.path.dirname(os.path.abspath(artefact)), "version.txt"),
              encoding="utf-8") as f:
        return f.read().strip()


def check_binary(c, exe):
    version = built_version(exe)
    numeric = tuple(int(part) for part in version.split("."))
    with open(exe, "rb") as f:
        image = pe.PE(f.read())
    imports = [name.lower() for name in image.imports()]
    c.check(imports and set(imports) <= SYSTEM_DLLS, "imports only Windows' own DLLs",
            f"also {sorted(set(imports) - SYSTEM_DLLS)}")
    c.equal(image.subsystem, pe.SUBSYSTEM_GUI, "GUI subsystem (no console window)")
    c.check(image.dll_characteristics & pe.TERMINAL_SERVER_AWARE,
            "marked terminal-server aware (Remote Desktop Services gives it no shims)")

    versions = image.resources(pe.RT_VERSION)
    if c.equal(len(versions), 1, "one version resource"):
        (_, language), block = next(iter(versions.items()))
        info = pe.read_version(block)
        c.equal(info["file"], numeric, "numeric file version")
        c.equal(info["product"], numeric, "numeric product version")
        c.equal(info["translations"], [(0x0405, 1250)], "translation: Czech, code page 1250")
        c.equal(list(info["strings"]), ["040504E2"], "one string table, Czech in 1250")
        texts = next(iter(info["strings"].values()), {})
        c.equal(texts.get("FileVersion"), version, "file version text")
        c.equal(texts.get("ProductVersion"), "1.0.0.0", "product version text")
        others = {k: v for k, v in texts.items() if k not in ("FileVersion", "ProductVersion")}
        c.check(others and not any(others.values()), "every other text is empty", repr(others))

    manifests = list(image.resources(pe.RT_MANIFEST).items())
    if c.equal([key[0] for key, _ in manifests], [1], "one manifest, resource 1"):
        text = manifests[0][1].decode("utf-8")
        for needle in ('level="asInvoker"', ">PerMonitorV2", ">true/pm<",
                       'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
                       f'version="{version}"'):
            c.check(needle in text, f"manifest has {needle}")

    groups = image.resources(pe.RT_GROUP_ICON)
    names = [key[0] for key in groups]
    # The first group is the one Explorer and SDL's window class take.
    c.equal(names[:1], ["MAINICON"], "icon group MAINICON first")
    if groups:
        sizes = pe.icon_group_sizes(next(iter(groups.values())))
        c.equal(sorted(w for w, _, _ in sizes), [16, 22, 24, 32, 48, 64, 128, 256],
                "icon sizes 16 to 256 px")
        c.check(all(bits == 32 for _, _, bits in sizes), "every icon has 32 bits (alpha)")
        icons = image.resources(pe.RT_ICON)
        c.equal(len(icons), len(sizes), "an image for each size")
        drawn = read_argb(os.path.join(REPO, "assets", "application_icon.argb"))
        for (_, _), body in icons.items():
            if body[:4] == b"\x89PNG":
                continue  # the 256 px one, which Windows reads as it is
            size, rows = read_dib(body)
            c.check(drawn.get(size) == rows, f"{size} px icon has the Linux icon's pixels")


def read_argb(path):
    """{size: [rows of 0xAARRGGBB little-endian bytes, top first]} of the icon set Linux uses."""
    with open(path, "rb") as f:
        data = f.read()
    images, at = {}, 0
    while at < len(data):
        width, height = struct.unpack_from("<II", data, at)
        at += 8
        images[width] = [data[at + 4 * width * y : at + 4 * width * (y + 1)] for y in range(height)]
        at += 4 * width * height
    return images


def read_dib(body):
    """(size, rows top first as B G R A bytes) of a 32-bit icon image: rows are stored bottom up,
    and the alpha is taken as stored (the AND mask below only matters where alpha is ignored)."""
    _, width, height2, _, bits = struct.unpack_from("<IiiHH", body)
    if bits != 32 or height2 != 2 * width:
        return width, None
    stride = 4 * width
    rows = [body[40 + stride * y : 40 + stride * (y + 1)] for y in range(width)]
    return width, rows[::-1]


# ------------------------------------------------------------------------------ bare


def check_bare(c, exe, work):
    name = os.path.basename(exe)
    with wine_session.WineSession(os.path.join(work, "s1024"), 1024, 768) as s:
        report = os.path.join(s.work, "report.txt")
        s.launch(exe, s.windows_path(report))
        window = s.wait_window(name)
        if c.check(window is not None, "the window shows at 1024 x 768", s.program_output()):
            c.equal(s.window_geometry(window), (0, 0, 1024, 768), "borderless at the display's bounds")
            c.check(s.wait_colour(512, 384, "F7F7EF", 20000), "first frame drawn")
            shot = s.grab()
            shot.save_png(os.path.join(work, "bare-1024x768.png"))
            face = (112, 84, 800, 600)
            c.equal(shot.box("F7F7EF"), face, "the face centred, 800 x 600")
            c.equal(shot.not_black(outside=face), 0, "black around it")
            c.equal(read_report(report), {"driver": "windows", "display": "0,0,1024,768",
                                          "dpi": "96", "format": "SDL_PIXELFORMAT_RGB888"}, "what SDL found")
            s.xdotool("mousemove", "600", "400", "click", "1")
            c.equal(s.wait_exit(20000), 11, "a click reaches it (status 10 + button)")

        s.launch(exe)
        if c.check(s.wait_window(name) is not None, "started again"):
            s.wait_colour(512, 384, "F7F7EF", 20000)
            s.xdotool("key", "alt+F4")
            c.equal(s.wait_exit(20000), 0, "Alt+F4 ends it with 0")

    with wine_session.WineSession(os.path.join(work, "s1920"), 1920, 1080) as s:
        s.set_dpi(144)
        report = os.path.join(s.work, "report.txt")
        s.launch(exe, s.windows_path(report))
        if c.check(s.wait_window(name) is not None, "the window shows at 1920 x 1080, 144 dpi"):
            c.check(s.wait_colour(960, 540, "F7F7EF", 20000), "first frame drawn at 144 dpi")
            s.grab().save_png(os.path.join(work, "bare-1920x1080-144dpi.png"))
            got = read_report(report)
            c.equal((got.get("dpi"), got.get("display")), ("144", "0,0,1920,1080"),
                    "Wine's LogPixels reaches the program, in pixels of a DPI-aware process")


def read_report(path):
    """What the bare program wrote of its display, once it has written all four lines (it
    writes them after its first frame, which is what the checks wait for)."""
    got = {}

    def complete():
        if os.path.exists(path):
            with open(path) as f:
                got.update(line.strip().split("=", 1) for line in f if "=" in line)
        return len(got) >= 4

    wine_session.wait_until(10000, complete, 0.1)
    return got


# ------------------------------------------------------------------------------ packages


def lnk_target_named(path, name):
    """Whether a shell link names the file (as ANSI or UTF-16 text in its binary form)."""
    with open(path, "rb") as f:
        data = f.read().lower()
    return name.encode() in data or name.encode("utf-16-le") in data


def guide_heading():
    """The Czech guide's first heading, as its page's title carries it."""
    with open(os.path.join(REPO, "docs", "ucitel.md"), encoding="utf-8") as f:
        heading = next((line[2:] for line in f if line.startswith("# ")), "")
    return heading.strip().replace("*", "").replace("_", "").replace("`", "")


def check_zip(c, zip_path):
    """The zip's files, flat; the bytes of the program and of the guide, for the installed
    copies to be compared with."""
    with zipfile.ZipFile(zip_path) as z:
        names = set(z.namelist())
        c.equal(names, PACKAGE_FILES,
                "the zip holds the program, the guide, its licence and the notices, flat")
        guide = z.read("Pruvodce.html").decode("utf-8") if "Pruvodce.html" in names else ""
        c.check('<html lang="cs">' in guide and f"<title>{guide_heading()}</title>" in guide,
                "Pruvodce.html is the Czech guide, titled with its heading", guide[:300])
        notices = z.read("NOTICES.txt").decode("utf-8-sig") if "NOTICES.txt" in names else ""
        for section in ("\r\nFreeType\r\n", "The FreeType Project LICENSE", "\r\nlibjpeg-turbo\r\n",
                        "Independent JPEG Group", "Simple DirectMedia Layer", "zlib",
                        "Liberation", "GNU GENERAL PUBLIC LICENSE", "winpthreads"):
            c.check(section in notices, f"NOTICES.txt has {section.strip()!r}")
        c.check("\n" not in notices.replace("\r\n", ""), "NOTICES.txt has Windows line ends")
        return {name: z.read(name) for name in ("tarvelio.exe", "Pruvodce.html") if name in names}


class Places:
    """Where an install for one user or for all puts its folder, its Start-menu shortcuts and its
    Uninstall entry, as the prefix names them (one cmd for all)."""

    def __init__(self, s, all_users):
        self.hive, self.other = ("HKLM", "HKCU") if all_users else ("HKCU", "HKLM")
        self.folder, self.programs = s.expand(
            r"%ProgramW6432%\Tarvelio" if all_users else r"%LOCALAPPDATA%\Programs\Tarvelio",
            r"%ProgramData%\Microsoft\Windows\Start Menu\Programs" if all_users
            else r"%APPDATA%\Microsoft\Windows\Start Menu\Programs")
        self.unix_folder = s.unix_path(self.folder)
        self.shortcut = os.path.join(s.unix_path(self.programs), "Tarvelio.lnk")
        self.guide_link = os.path.join(s.unix_path(self.programs), GUIDE_LINK)
        self.key = f"{self.hive}\\{UNINSTALL_KEY}"

    def files(self):
        return set(os.listdir(self.unix_folder)) if os.path.isdir(self.unix_folder) else set()

    def shortcuts(self):
        return [path for path in (self.shortcut, self.guide_link) if os.path.exists(path)]


def check_installer(c, s, setup, zipped, all_users):
    mode = "for all users" if all_users else "per user"
    args = ["/S", "/AllUsers"] if all_users else ["/S"]
    local_programs = s.unix_path(s.expand(r"%LOCALAPPDATA%\Programs")[0])
    made_programs = not all_users and not os.path.exists(local_programs)
    done = s.wine(s.windows_path(setup), *args, check=False, timeout=300)
    s.wineserver_wait()
    c.equal(done.returncode, 0, f"silent install {mode} succeeds")

    at = Places(s, all_users)
    folder, programs, unix_folder = at.folder, at.programs, at.unix_folder
    shortcut, guide_link, hive, other = at.shortcut, at.guide_link, at.hive, at.other
    present = at.files()
    c.equal(present, PACKAGE_FILES | {"uninstall.exe"}, f"files in {folder}")
    for name, what in (("tarvelio.exe", "program"), ("Pruvodce.html", "guide")):
        if name in present:
            with open(os.path.join(unix_folder, name), "rb") as f:
                c.check(f.read() == zipped.get(name), f"the installed {what} is the zip's")
    c.check(os.path.isfile(shortcut) and lnk_target_named(shortcut, "tarvelio.exe"),
            f"Start-menu shortcut {programs}\\Tarvelio.lnk to the program")
    c.check(os.path.isfile(guide_link) and lnk_target_named(guide_link, "pruvodce.html"),
            f"Start-menu shortcut {programs}\\{GUIDE_LINK} to the guide")
    entry = s.reg_query(f"{hive}\\{UNINSTALL_KEY}") or {}
    c.equal(entry.get("DisplayName"), "Tarvelio", f"uninstall entry in {hive}")
    c.equal(entry.get("DisplayVersion"), built_version(setup), "its version")
    c.equal(entry.get("UninstallString"), f'"{folder}\\uninstall.exe"', "its uninstaller")
    c.equal(entry.get("DisplayIcon"), f"{folder}\\tarvelio.exe,0", "its icon")
    c.equal(s.reg_query(f"{other}\\{UNINSTALL_KEY}"), None, f"nothing in {other}")

    # The uninstaller copies itself away and returns at once; the wineserver knows when it ends.
    done = s.wine(f"{folder}\\uninstall.exe", "/S", check=False, timeout=300)
    s.wineserver_wait()
    c.equal(done.returncode, 0, f"silent uninstall {mode} starts")
    c.check(not os.path.exists(unix_folder), "the program's folder is gone",
            str(os.listdir(unix_folder)) if os.path.isdir(unix_folder) else "")
    c.check(not os.path.exists(shortcut), "the shortcut is gone")
    c.check(not os.path.exists(guide_link), "the guide's shortcut is gone")
    c.equal(s.reg_query(f"{hive}\\{UNINSTALL_KEY}"), None, "the uninstall entry is gone")
    if made_programs:
        c.check(not os.path.exists(local_programs),
                r"%LOCALAPPDATA%\Programs, which the install made, is gone")


def check_installer_folder(c, s, setup):
    """/D= last and unquoted, with spaces, into folders that do not exist yet (as a school's IT
    types it at a command prompt): the program goes there, and the uninstall takes the empty
    folders the install made with it, but none that was there before."""
    kept = s.unix_path("C:\\Skola")
    os.makedirs(os.path.join(kept, "Ucitele"), exist_ok=True)
    folder = r"C:\Skola\Nove programy\Fyzika\Tarvelio"
    made = [s.unix_path(r"C:\Skola\Nove programy\Fyzika"), s.unix_path(r"C:\Skola\Nove programy")]
    # cmd passes the rest of its line on as it stands: unquoted, as typed.
    done = s.wine("cmd", "/c", f"{s.windows_path(setup)} /S /D={folder}", check=False, timeout=300)
    s.wineserver_wait()
    c.equal(done.returncode, 0, "silent install into a /D= folder with spaces succeeds")
    unix_folder = s.unix_path(folder)
    present = set(os.listdir(unix_folder)) if os.path.isdir(unix_folder) else set()
    c.equal(present, PACKAGE_FILES | {"uninstall.exe"}, f"files in {folder}")
    done = s.wine(f"{folder}\\uninstall.exe", "/S", check=False, timeout=300)
    s.wineserver_wait()
    c.equal(done.returncode, 0, "its silent uninstall starts")
    c.check(not any(os.path.exists(path) for path in [unix_folder] + made),
            "the folder and the empty ones the install made above it are gone",
            str([path for path in [unix_folder] + made if os.path.exists(path)]))
    c.check(os.path.isdir(os.path.join(kept, "Ucitele")), "a folder that was there before stays")


def log_text(s, name):
    """The installer's or the uninstaller's log in %TEMP% (UTF-16 with a byte-order mark, for
    Notepad), or "" when there is none."""
    path = os.path.join(s.unix_path(s.expand("%TEMP%")[0]), name)
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-16")
    except FileNotFoundError:
        return ""


def run_setup(s, setup, *args, wait=True):
    """The installer's exit status; wait=False where a program the test started still runs
    (the wineserver would wait for it too)."""
    status = s.status(s.windows_path(setup), *args)
    if wait:
        s.wineserver_wait()
    return status


def uninstall(s, at):
    """The uninstaller as Apps & features runs it: it starts its copy in %TEMP% and returns."""
    done = s.wine(f"{at.folder}\\uninstall.exe", "/S", check=False, timeout=300)
    s.wineserver_wait()
    return done.returncode


def check_blocked_folder(c, s, setup):
    """A file where the program's folder goes: nothing can be written there (a read-only folder
    does not stop root, which the tests run as). The install fails, says so in its log, and
    leaves no entry or shortcut pointing at nothing."""
    at = Places(s, all_users=False)
    os.makedirs(os.path.dirname(at.unix_folder), exist_ok=True)
    with open(at.unix_folder, "w") as f:
        f.write("not a folder\n")
    try:
        c.equal(run_setup(s, setup, "/S"), 1603,
                "a silent install into a folder it cannot make fails")
        log = log_text(s, "tarvelio-setup.log")
        c.check(any(at.folder in line and "1603" in line for line in log.splitlines()),
                r"%TEMP%\tarvelio-setup.log names the folder and the status", log)
        c.equal(s.reg_query(at.key), None, "no uninstall entry")
        c.equal(at.shortcuts(), [], "no Start-menu shortcuts")
    finally:
        os.remove(at.unix_folder)


def check_running_copy(c, s, setup):
    """Over a copy that runs, neither the installer nor the uninstaller changes anything: the
    program, an older guide and an older version in the entry stay as they were."""
    at = Places(s, all_users=False)
    c.equal(run_setup(s, setup, "/S"), 0, "installed per user, to run")
    s.wine("reg", "add", at.key, "/v", "DisplayVersion", "/t", "REG_SZ", "/d", "1.0.0.1", "/f")
    with open(os.path.join(at.unix_folder, "Pruvodce.html"), "wb") as f:
        f.write(b"older guide")

    def contents(name):
        path = os.path.join(at.unix_folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                return f.read()
        return None

    program, installed = contents("tarvelio.exe"), at.files()

    def unchanged(what):
        c.check(contents("tarvelio.exe") == program, f"{what}: the program is the one that runs")
        c.check(contents("Pruvodce.html") == b"older guide", f"{what}: the older guide stays")
        c.equal(at.files(), installed, f"{what}: every file stays")
        c.equal((s.reg_query(at.key) or {}).get("DisplayVersion"), "1.0.0.1",
                f"{what}: the entry keeps the older version")
        c.equal(len(at.shortcuts()), 2, f"{what}: the shortcuts stay")

    s.launch(f"{at.folder}\\tarvelio.exe")
    if c.check(s.wait_window("tarvelio.exe") is not None, "the installed program runs",
               s.program_output()):
        c.equal(run_setup(s, setup, "/S", wait=False), 32, "a silent install over it ends with 32")
        log = log_text(s, "tarvelio-setup.log")
        c.check(any("tarvelio.exe" in line and "32" in line for line in log.splitlines()),
                "the setup log says the program runs", log)
        unchanged("install over it")

        # The copy in %TEMP% that Apps & features' command starts writes the log's last line.
        s.wine("cmd", "/c", r"del %TEMP%\tarvelio-uninstall.log", check=False)
        s.wine(f"{at.folder}\\uninstall.exe", "/S", check=False)
        def logged():
            return "status 32" in log_text(s, "tarvelio-uninstall.log")

        c.check(wine_session.wait_until(60000, logged, 0.5),
                "a silent uninstall while it runs logs status 32",
                log_text(s, "tarvelio-uninstall.log"))
        unchanged("uninstall while it runs")
        c.equal(s.status(f"{at.folder}\\uninstall.exe", "/S", f"_?={at.folder}"), 32,
                "the uninstaller run in place (_?=) ends with 32")
        unchanged("uninstall in place while it runs")
    s.kill_program()
    uninstall(s, at)
    c.check(not os.path.exists(at.unix_folder), "with the program closed, the uninstall removes it")


def check_both_scopes(c, s, setup):
    """One install at a time: a per-user install beside an all-users one changes nothing, and an
    all-users install takes the user's own one away, so that the program is listed once."""
    mine, everyone = Places(s, all_users=False), Places(s, all_users=True)
    c.equal(run_setup(s, setup, "/S", "/AllUsers"), 0, "installed for all users")
    c.equal(run_setup(s, setup, "/S"), 1638, "a per-user install beside it ends with 1638")
    log = log_text(s, "tarvelio-setup.log")
    c.check(any("1638" in line for line in log.splitlines()), "the setup log says why", log)
    c.equal((s.reg_query(mine.key), mine.files(), mine.shortcuts()), (None, set(), []),
            "no per-user entry, folder or shortcut")
    c.equal((s.reg_query(everyone.key) or {}).get("DisplayName"), "Tarvelio",
            "the all-users entry stays")
    uninstall(s, everyone)

    c.equal(run_setup(s, setup, "/S"), 0, "installed per user")
    c.equal(run_setup(s, setup, "/S", "/AllUsers"), 0, "then for all users")
    c.equal((s.reg_query(mine.key), mine.files(), mine.shortcuts()), (None, set(), []),
            "the per-user entry, folder and shortcuts are gone")
    c.equal((everyone.files(), len(everyone.shortcuts())), (PACKAGE_FILES | {"uninstall.exe"}, 2),
            "the all-users files and shortcuts are there")
    c.equal((s.reg_query(everyone.key) or {}).get("DisplayName"), "Tarvelio", "the all-users entry")
    uninstall(s, everyone)
    c.check(not os.path.exists(everyone.unix_folder), "its uninstall removes it")


def check_packages(c, setup, zip_path, work):
    zipped = check_zip(c, zip_path)
    with wine_session.WineSession(os.path.join(work, "install"), 1024, 768) as s:
        for all_users in (False, True):
            check_installer(c, s, setup, zipped, all_users)
        check_installer_folder(c, s, setup)
        check_blocked_folder(c, s, setup)
        check_running_copy(c, s, setup)
        check_both_scopes(c, s, setup)


# ------------------------------------------------------------------------------ program


def native(render_screen, width, height, scale, *keys, locale="C.UTF-8"):
    """The native renderer's screen as R G B bytes; its decimal separator follows the locale."""
    return render(render_screen, width, height, scale, *keys,
                  env={"LC_ALL": locale, "LANG": locale})[2]


def shows(s, expected, timeout_ms=20000):
    """Whether the screen comes to equal the picture; the last difference in pixels. Counted
    once at the end: on a screen that differs the count takes longer than a look."""
    seen = []

    def equal():
        shot = s.grab()
        seen[:] = [shot.region(0, 0, shot.width, shot.height)]
        return seen[0] == expected

    wine_session.wait_until(max(0, timeout_ms), equal, 0.1)
    return differing_pixels(seen[0], expected) if seen else None


def start(c, s, exe, what, locale="C.UTF-8", **env):
    """Starts the program in the user locale given (Wine takes it from LANG and LC_ALL).
    Once in CI a first start in a new prefix showed no window in a minute, silently, where it
    takes 4-6 s; the next start was normal. What was seen is printed, and it is started once
    more: a second start with no window fails."""
    name = os.path.basename(exe)
    for attempt in (1, 2):
        s.launch(exe, env={"LANG": locale, "LC_ALL": locale, **env})
        window = s.wait_window(name)
        if window is not None or attempt == 2:
            break
        print(f"# {what}: no window in 60 s ({s.no_window_seen(name)}, output "
              f"{s.program_output()!r}); starting it once more", flush=True)
    seen = "" if window else f"{s.no_window_seen(name)}, output {s.program_output()!r}"
    return c.check(window is not None, f"{what}: the window shows", seen) and window


def disk_samples(path):
    """What SDL's disk driver has written so far; nothing before it opened the file (a loaded
    machine starts the device late)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return b""
    return data[: len(data) // 2 * 2]


def from_first_sound(data):
    """The 16-bit samples from the first that is not silent."""
    for at in range(0, len(data) - 1, 2):
        if data[at:at + 2] != b"\0\0":
            return data[at:]
    return b""


def check_start_failure_box(c, s, exe, work):
    """No display driver the program can use: started from Explorer it has no console, so the
    failure shows in the system's error box (which needs no display), then it ends with 1."""
    s.launch(exe, env={"SDL_VIDEODRIVER": "none-such"})
    boxes = []

    def box_shows():
        boxes[:] = s.tool("xdotool", "search", "--onlyvisible", "--name", "^Lumiraks - Tarvelio$").split()
        return bool(boxes)

    if not c.check(wine_session.wait_until(30000, box_shows, 0.1),
                   "a start-up failure shows a box titled Lumiraks - Tarvelio", s.program_output()):
        s.kill_program()
        return
    time.sleep(0.5)
    s.grab().save_png(os.path.join(work, "start-failure-box.png"))
    c.check("Nelze se připojit k obrazovce" in s.program_output(),
            "the report also goes to standard error, in Czech", s.program_output())
    # No window manager here to activate it: the keyboard focus is given to the box itself.
    s.xdotool("windowfocus", "--sync", boxes[-1], "key", "Return")
    c.equal(s.wait_exit(20000), 1, "OK ends the program with 1")


def check_captions(c, s, render_screen, play, stop, work):
    """The captions' key as Windows sends it: Shift+C turns them on, and Komentář shows its
    first sentence below the window (judged from the middle of the sentence to shortly before
    its end, by the checker's clock from the click); C turns them off while it plays."""
    start_ms, end_ms = cue_times()[0]
    middle = (start_ms + end_ms) // 2
    captioned = native(render_screen, 1024, 768, 1, "C", f"sound={middle}")
    plain = native(render_screen, 1024, 768, 1)
    s.xdotool("key", "shift+c")
    s.xdotool("mousemove", *play, "click", "1")
    clicked = time.monotonic()
    s.xdotool("mousemove", "1", "1")  # the backdrop: nothing hovered
    time.sleep(max(0, clicked + middle / 1000 - time.monotonic()))
    left_ms = (clicked - time.monotonic()) * 1000 + end_ms - 300
    c.equal(shows(s, captioned, left_ms), 0,
            f"Shift+C: the first sentence below the window, as render_screen's C sound={middle}, "
            "pixels differing")
    s.grab().save_png(os.path.join(work, "program-1024x768-caption.png"))
    s.xdotool("key", "c")
    c.equal(shows(s, plain, 5000), 0, "C while it plays: no caption, pixels differing")
    s.xdotool("mousemove", *stop, "click", "1", "mousemove", "1", "1")


def check_program(c, exe, render_screen, recording, work):
    ui = layout.load(render_screen)
    main_x, main_y = (1024 - ui.window[2]) // 2, (768 - ui.window[3]) // 2

    def at(point):
        return str(main_x + point[0]), str(main_y + point[1])

    def readouts(shot):
        x, y, w, h = ui.readouts
        return shot.region(main_x + x, main_y + y, w, h)

    with wine_session.WineSession(os.path.join(work, "s1024"), 1024, 768) as s:
        s.keep_wineserver()
        audio = os.path.join(s.work, "commentary.raw")
        window = start(c, s, exe, "1024 x 768", SDL_AUDIODRIVER="disk",
                       SDL_DISKAUDIOFILE=s.windows_path(audio))
        if window:
            c.equal(s.window_geometry(window), (0, 0, 1024, 768), "one surface at the screen's bounds")
            c.equal(shows(s, native(render_screen, 1024, 768, 1)), 0,
                    "the first frame equals render_screen's, pixels differing")
            s.grab().save_png(os.path.join(work, "program-1024x768.png"))
            s.xdotool("key", "End")
            c.equal(shows(s, native(render_screen, 1024, 768, 1, "End")), 0,
                    "after End it equals render_screen's, pixels differing")

            # The pointer: each of these moves the slider, and so the readouts.
            before = readouts(s.grab())
            s.xdotool("mousemove", *at(ui.channel_point), "click", "1")
            c.check(wine_session.wait_until(5000, lambda: readouts(s.grab()) != before),
                    "a press in the channel changes the readouts")
            before = readouts(s.grab())
            thumb = (ui.thumb_x(0), ui.thumb_y)
            s.xdotool("key", "Home")
            wine_session.wait_until(5000, lambda: readouts(s.grab()) != before)
            before = readouts(s.grab())
            s.xdotool("mousemove", *at((ui.thumb_x(ui.slider_min), ui.thumb_y)), "mousedown", "1")
            s.xdotool("mousemove", *at(thumb), "mouseup", "1")
            c.check(wine_session.wait_until(5000, lambda: readouts(s.grab()) != before),
                    "a drag of the thumb changes the readouts")
            before = readouts(s.grab())
            s.xdotool("mousemove", *at(ui.channel_point), "click", "5")
            c.check(wine_session.wait_until(5000, lambda: readouts(s.grab()) != before),
                    "the wheel changes the readouts")

            # Hover, then the commentary through SDL's disk driver, from the button.
            x, y, w, h = ui.play

            def red():
                return sum(1 for r, _, b in s.grab().pixels(main_x + x, main_y + y, w, h) if r - b > 80)

            c.check(red() == 0, "the play button is grey before the pointer comes")
            s.xdotool("mousemove", *at(ui.play_point))
            c.check(wine_session.wait_until(5000, lambda: red() > 50), "hover turns it red")
            s.xdotool("click", "1")
            c.check(wine_session.wait_until(10000, lambda: from_first_sound(disk_samples(audio)) != b""),
                    "the commentary starts")
            time.sleep(3)
            s.xdotool("mousemove", *at(ui.stop_point), "click", "1")
            time.sleep(1)  # what the device held when stop came
            stopped = len(disk_samples(audio))
            time.sleep(2)
            later = disk_samples(audio)
            c.check(later[stopped:].strip(b"\0") == b"", "stop silences it",
                    f"{len(later[stopped:].strip(bytes(1)))} sounding bytes after the stop")
            played = from_first_sound(later[:stopped]).rstrip(b"\0")
            wanted = from_first_sound(wave_data(recording))
            c.check(len(played) > 44100 and played == wanted[:len(played)],
                    "the commentary equals the recording from its first sample",
                    f"{len(played)} bytes played")

            s.xdotool("mousemove", *at(ui.close_point), "click", "1")
            c.equal(s.wait_exit(20000), 0, "the close icon ends it with 0")

        captioned = os.path.join(s.work, "captioned.raw")
        if start(c, s, exe, "again", SDL_AUDIODRIVER="disk",
                 SDL_DISKAUDIOFILE=s.windows_path(captioned)):
            shows(s, native(render_screen, 1024, 768, 1))
            check_captions(c, s, render_screen, at(ui.play_point), at(ui.stop_point), work)
            s.xdotool("key", "alt+F4")
            c.equal(s.wait_exit(20000), 0, "Alt+F4 ends it with 0")

        check_start_failure_box(c, s, exe, work)

        # The separator follows the user's Windows locale, not the C library's. At End the
        # readouts have decimals to show it.
        renders = {}
        for locale, what in (("cs_CZ.UTF-8", "commas"), ("C.UTF-8", "points")):
            renders[locale] = native(render_screen, 1024, 768, 1, "End", locale=locale)
            if start(c, s, exe, locale, locale=locale):
                s.xdotool("key", "End")
                c.equal(shows(s, renders[locale]), 0, f"a {locale} user sees {what}, pixels differing")
                s.kill_program()
        c.check(renders["cs_CZ.UTF-8"] != renders["C.UTF-8"], "the two locales' renders differ")

    with wine_session.WineSession(os.path.join(work, "s1920"), 1920, 1080) as s:
        s.set_dpi(144)
        window = start(c, s, exe, "1920 x 1080 at 144 dpi")
        if window:
            expected = native(render_screen, 1920, 1080, 1.5)
            c.equal(shows(s, expected), 0, "at 144 dpi it equals render_screen's at 1.5, pixels differing")
            shot = s.grab()
            shot.save_png(os.path.join(work, "program-1920x1080-144dpi.png"))
            face = (360, 90, 1200, 900)
            c.equal(shot.not_black(outside=face), 0, "black around a 1200 x 900 window, centred")
            c.check(all(shot.colour(x, y) != "000000" for x, y in ((360, 90), (1559, 989))),
                    "the window reaches its corners")
            s.xdotool("key", "alt+F4")
            c.equal(s.wait_exit(20000), 0, "Alt+F4 ends it with 0 at 144 dpi")


# ------------------------------------------------------------------------------ main


def main(argv):
    if len(argv) < 3 or argv[1] not in ("binary", "bare", "packages", "program"):
        print(__doc__, file=sys.stderr)
        return 2
    c = Checks(show_passes=True)
    if argv[1] == "binary":
        check_binary(c, argv[2])
    else:
        missing = wine_session.missing_tools()
        if missing:
            return skip_or_fail(f"missing {', '.join(missing)}")
        keep = os.environ.get("TARVELIO_WINDOWS_SHOTS")
        with tempfile.TemporaryDirectory(prefix="tarvelio-wine-") as work:
            try:
                if argv[1] == "bare":
                    check_bare(c, os.path.abspath(argv[2]), work)
                elif argv[1] == "program":
                    check_program(c, os.path.abspath(argv[2]), os.path.abspath(argv[3]),
                                  os.path.abspath(argv[4]), work)
                else:
                    check_packages(c, os.path.abspath(argv[2]), os.path.abspath(argv[3]), work)
            finally:
                if keep:
                    os.makedirs(keep, exist_ok=True)
                    for name in os.listdir(work):
                        if name.endswith(".png"):
                            os.replace(os.path.join(work, name), os.path.join(keep, name))
    print(f"{len(c.failures)} failed" if c.failures else "all passed")
    return c.status()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
