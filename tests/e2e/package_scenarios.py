"""The Debian package as a pupil meets it: built, unpacked, started as its launcher would."""

import os
import shutil
import subprocess

from scenario import Entry


PACKAGE_ID = "cz.lumiraks.Tarvelio"
ICON_SIZES = (256, 128, 64, 48, 32, 24, 22, 16)


def _icon_report(numbers):
    """Sizes of _NET_WM_ICON (width, height, then width * height ARGB pixels, for each size),
    whether every corner is transparent and every centre opaque."""
    sizes, corners, centres, i = [], "transparent", "opaque", 0
    while i < len(numbers):
        w, h = numbers[i], numbers[i + 1] if i + 1 < len(numbers) else 0
        p = i + 2
        if w <= 0 or h <= 0 or p + w * h > len(numbers):
            sizes.append("broken")
            break
        sizes.append(f"{w}x{h}")
        for corner in (p, p + w - 1, p + (h - 1) * w, p + h * w - 1):
            if numbers[corner] >> 24 != 0:
                corners = f"opaque at {w}"
        if numbers[p + (h // 2) * w + w // 2] >> 24 != 255:
            centres = f"see-through at {w}"
        i = p + w * h
    return f"{' '.join(sizes)}; corners {corners}; centres {centres}"


def scenario_package_unpacked(s):
    """The Debian package as a pupil meets it: built from the build tree (cpack), unpacked into
    a temporary root (dpkg-deb -x), the launcher's Exec found on that root's PATH, the program
    started from there as the launcher would (from the home directory, nothing on the command
    line). Its window carries the launcher's class and the icon in every size with transparent
    corners, and a click on the close icon ends it with status 0."""
    build = os.environ.get("TARVELIO_BUILD_DIR")
    if not build:
        s.abort("TARVELIO_BUILD_DIR is not set: no build tree to make the package from")
    out, root = os.path.join(s.session.work, "out"), os.path.join(s.session.work, "root")
    made = subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=build, capture_output=True,
                          text=True)
    debs = [name for name in os.listdir(out) if name.endswith(".deb")] if made.returncode == 0 \
        else []
    if len(debs) != 1:
        s.abort(f"cpack did not build one package ({debs}):\n{made.stdout}{made.stderr}")
    unpacked = subprocess.run(["dpkg-deb", "-x", os.path.join(out, debs[0]), root],
                              capture_output=True, text=True)
    if unpacked.returncode != 0:
        s.abort(f"dpkg-deb -x: {unpacked.stderr.strip()}")
    with open(os.path.join(root, "usr/share/applications", f"{PACKAGE_ID}.desktop")) as file:
        launcher = dict(line.rstrip("\n").split("=", 1) for line in file if "=" in line)
    program = shutil.which(launcher.get("Exec", "").split(" ")[0],
                           path=os.path.join(root, "usr/bin"))
    expected = os.path.join(root, "usr/bin/tarvelio")
    if not s.check(program == expected,
                   f"the launcher's Exec on the unpacked root's PATH: expected {expected}, "
                   f"saw {program}"):
        return
    s.exe = program
    s.start_app(cwd=os.path.expanduser("~"))
    wm_class = s.session.xprop(s.native_id, "WM_CLASS").split("= ", 1)[-1]
    want = f'"tarvelio", "{launcher.get("StartupWMClass")}"'
    s.check(wm_class == want, f"WM_CLASS (the launcher's StartupWMClass): expected {want}, "
            f"saw {wm_class}")
    icon = s.session.tool("xprop", "-len", "100000000", "-notype", "-id", s.native_id, "32c",
                          "_NET_WM_ICON").split("=", 1)[-1]
    try:
        numbers = [int(value) for value in icon.replace(" ", "").split(",")]
    except ValueError:
        numbers = []
    report = _icon_report(numbers)
    want = f"{' '.join(f'{n}x{n}' for n in ICON_SIZES)}; corners transparent; centres opaque"
    s.check(report == want, f"_NET_WM_ICON: expected '{want}', saw '{report}'")
    s.xdotool("mousemove", *s.client(*s.ui.close_point), "click", 1)
    s.expect_exit_zero("click on the close icon", 5000)


SCENARIOS = {
    "package_unpacked": Entry(scenario_package_unpacked, (1024, 768), "openbox", 300,
                              ("build_tree",), ("cpack", "dpkg-deb")),
}
