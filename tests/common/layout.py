"""Where the main window's controls are, in design pixels (client coordinates at scale 1), as the
program itself loads them from its window description: `render_screen --layout` prints them,
with where the slider puts its thumb at each value and the row each bar is read on. The
end-to-end, browser and Windows checks aim the pointer and read pixel areas through this, so a
control moved in the description moves the checks with it. Which control plays which part (the
slider, the readout, the buttons) is said here once.
"""

import json
import subprocess


class LayoutError(Exception):
    """The renderer gave no usable description of the main window."""


class Layout:
    def __init__(self, description):
        try:
            self.window = tuple(description["form"]["client"])
            self._controls = {c["name"]: c for c in description["controls"]}
            # The bar rows from top to bottom, in the material table's order.
            self._bars = [(bar["rod"], bar["overview"], bar["detail"])
                          for bar in description["bars"]]
        except (KeyError, TypeError) as error:
            raise LayoutError(f"not a window layout: missing {error}") from error
        # Fail here, once, rather than in the middle of a scenario.
        missing = [name for name in self._roles() if name not in self._controls]
        if missing:
            raise LayoutError(f"the main window has no control named {' '.join(missing)}")
        try:
            self._thumb_centres = self._controls["teplota"]["thumb_centres"]
            self._thumb_rect = tuple(self._controls["teplota"]["thumb_rect"])
        except KeyError as error:
            raise LayoutError(f"the slider's layout has no {error}") from error
        if len(self._thumb_centres) != self.slider_max - self.slider_min + 1:
            raise LayoutError(f"{len(self._thumb_centres)} thumb places for the slider's "
                              f"{self.slider_min} to {self.slider_max}")

    @property
    def rods(self):
        return tuple(rod for rod, _, _ in self._bars)

    def _roles(self):
        return (["teplota", "teplota_udaj", "Image1", "Image21", "Image22", "Shape4", "Shape1"]
                + [f"{kind}{rod}" for rod in self.rods for kind in ("l", "Dl")])

    def rect(self, name):
        """(x, y, width, height) of a control."""
        return tuple(self._controls[name]["rect"])

    # ---------------------------------------------------------------- the slider

    @property
    def slider(self):
        """The slider's rectangle; its dotted focus frame is its rim."""
        return self.rect("teplota")

    @property
    def slider_min(self):
        return self._controls["teplota"]["min"]

    @property
    def slider_max(self):
        return self._controls["teplota"]["max"]

    @property
    def start_celsius(self):
        """Where the slider stands when the window opens."""
        return self._controls["teplota"]["position"]

    @property
    def thumb_y(self):
        """The thumb's middle row, through the channel."""
        _, top, _, height = self._thumb_rect
        return top + height // 2

    @property
    def thumb_only_row(self):
        """A row that only the thumb covers, whatever the value: halfway between the channel's
        lowest row and the thumb's."""
        _, channel_top, _, channel_height = self._controls["teplota"]["channel"]
        _, top, _, height = self._thumb_rect
        return (channel_top + channel_height - 1 + top + height - 1) // 2

    def thumb_x(self, celsius):
        """Client column of the thumb's centre at a temperature, as the slider places it."""
        if not self.slider_min <= celsius <= self.slider_max:
            raise ValueError(f"{celsius} °C is off the slider")
        return self._thumb_centres[celsius - self.slider_min]

    @property
    def channel_point(self):
        """The middle of the slider's channel."""
        return _middle(self._controls["teplota"]["channel"])

    # ---------------------------------------------------------------- readouts and bars

    @property
    def readout(self):
        """The temperature readout: from its label to the window's right edge, as the label's
        text grows to the right with longer values."""
        x, y, _, height = self.rect("teplota_udaj")
        return x, y, self.window[2] - x, height

    @property
    def readouts(self):
        """The lengths and elongations of the six rods: the smallest rectangle holding them."""
        return _union([self.rect(f"{kind}{rod}") for rod in self.rods for kind in ("l", "Dl")])

    @property
    def overview_bars(self):
        """(left, row) of each overview bar, top first: where it starts and the row its width
        is read on."""
        return [(overview["rect"][0], overview["row"]) for _, overview, _ in self._bars]

    @property
    def detail_bars(self):
        return [(detail["rect"][0], detail["row"]) for _, _, detail in self._bars]

    @property
    def reference_line(self):
        """The 1000 mm line drawn over the overview bars."""
        return self.rect("Shape4")[0]

    @property
    def detail_mark(self):
        """The 1000 mm mark drawn over the detail bars."""
        return self.rect("Shape1")[0]

    # ---------------------------------------------------------------- what takes clicks

    @property
    def play(self):
        """The commentary button (its idle picture)."""
        return self.rect("Image21")

    @property
    def stop(self):
        return self.rect("Image22")

    @property
    def close_icon(self):
        return self.rect("Image1")

    # Where the pointer goes to press each: the middle.
    @property
    def play_point(self):
        return _middle(self.play)

    @property
    def stop_point(self):
        return _middle(self.stop)

    @property
    def close_point(self):
        return _middle(self.close_icon)


def _middle(rect):
    x, y, width, height = rect
    return x + width // 2, y + height // 2


def _union(rects):
    left = min(r[0] for r in rects)
    top = min(r[1] for r in rects)
    right = max(r[0] + r[2] for r in rects)
    bottom = max(r[1] + r[3] for r in rects)
    return left, top, right - left, bottom - top


def load(render_screen):
    """The layout the renderer (tests/tools/render_screen) prints."""
    try:
        done = subprocess.run([render_screen, "--layout"], capture_output=True, text=True,
                              timeout=60)
    except OSError as error:
        raise LayoutError(f"cannot run {render_screen}: {error}") from error
    if done.returncode != 0:
        raise LayoutError(f"{render_screen} --layout failed: {done.stderr.strip()}")
    try:
        return Layout(json.loads(done.stdout))
    except json.JSONDecodeError as error:
        raise LayoutError(f"{render_screen} --layout printed no JSON: {error}") from error
