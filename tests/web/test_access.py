#!/usr/bin/python3
"""The page for a screen reader and a keyboard, in headless chromium at 880 x 600: what the
browser's accessibility tree holds, where Tab goes, and that the page's own slider and buttons
drive the program as the canvas does (the canvas compared with the desktop's frames); the
page's captions switch, and the key C.

usage: test_access.py SITE_DIR RENDER_SCREEN
Exits 0 when every check passes, 1 with the failures listed, 77 when the browser is missing."""
import os
import re
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]  # the browser helpers beside it, and common
import browser  # noqa: E402  (the browser, page and pixel helpers)
from common import layout  # noqa: E402

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

check = browser.check


def ax_nodes(driver):
    """The browser's accessibility tree: nodes by id, each with its role, name, value, parent."""
    nodes = {}
    for node in driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]:
        if node.get("ignored"):
            continue
        field = lambda key: (node.get(key) or {}).get("value")
        nodes[node["nodeId"]] = {
            "role": field("role"),
            "name": field("name") or "",
            "value": field("value"),
            "description": field("description") or "",
            "parent": node.get("parentId"),
            "properties": {p["name"]: p["value"].get("value") for p in node.get("properties", [])},
        }
    return nodes


def commentary_text():
    """The recording's words as one paragraph: its captions' sentences, where the assets have
    them, else its text."""
    assets = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
    captions = os.path.join(assets, "komentar.titulky")
    if os.path.exists(captions):
        with open(captions, encoding="utf-8") as f:
            words = " ".join(line.rstrip("\n").split("\t", 2)[2] for line in f if line.strip())
    else:
        with open(os.path.join(assets, "komentar.txt"), encoding="utf-8") as f:
            words = f.read()
    return " ".join(words.split())


def live_text(nodes):
    """What the polite live region holds, as the tree reads it."""
    regions = [i for i, n in nodes.items() if n["properties"].get("live") == "polite" and n["role"] == "status"
               and n["properties"].get("atomic")]
    texts = []
    for i, node in nodes.items():
        if node["role"] != "StaticText":
            continue
        up = node["parent"]
        while up is not None and up not in regions:
            up = nodes.get(up, {}).get("parent")
        if up is not None:
            texts.append(node["name"])
    return " ".join(texts)


def focused(driver):
    """The focused element, as role and name: the page's own tree of elements beside the canvas."""
    return driver.execute_script(
        "const e = document.activeElement;"
        "if (!e || e === document.body) return 'out';"
        "return (e.type === 'range' ? 'slider ' + e.getAttribute('aria-label') + ' ' + e.value"
        " : e.tagName.toLowerCase() + ' ' + (e.getAttribute('aria-label') || e.textContent));")


def value_text(driver):
    return driver.execute_script(
        "return document.querySelector('#access input[type=range]').getAttribute('aria-valuetext');")


def with_dotted_frame(image, rect):
    """The picture with a focus frame at scale 1 around the rectangle: black dots one pixel
    apart along each edge, from its corners."""
    width, height, rgb = image
    pixels = bytearray(rgb)
    x, y, w, h = rect
    dots = ([(x + i, row) for i in range(0, w, 2) for row in (y, y + h - 1)] +
            [(column, y + j) for j in range(0, h, 2) for column in (x, x + w - 1)])
    for px, py in dots:
        pixels[(py * width + px) * 3:(py * width + px) * 3 + 3] = b"\0\0\0"
    return width, height, bytes(pixels)


def press(driver, key):
    ActionChains(driver).send_keys(key).perform()
    time.sleep(0.3)


def page_for_everyone(driver, base, args):
    native = {keys: browser.native_render(args.render_screen, *keys)
              for keys in [(), ("Tab",), ("Tab", "Right"), ("Tab", "End")]}
    url = base + "/index.html"
    browser.load(driver, url)

    # The tree: the slider with its label and value, the buttons, the canvas described.
    nodes = ax_nodes(driver).values()
    found = lambda role, name: [n for n in nodes if n["role"] == role and n["name"] == name]
    # Chromium's tree through CDP carries the slider's number but not its aria-valuetext (on a
    # bare page neither, for an input or a div slider): the text is read from the element.
    sliders = found("slider", "Teplota tyče")
    check(len(sliders) == 1 and sliders[0]["value"] == 20 and
          sliders[0]["properties"].get("valuemin") == -50 and
          sliders[0]["properties"].get("valuemax") == 350, f"the tree's slider: {sliders}")
    check(value_text(driver) == "20 °C", f"the slider reads {value_text(driver)!r}")
    # Each button once; Komentář described by the whole commentary, read after its name on
    # focus, and no other button by anything.
    for name, description in (("Komentář", commentary_text()), ("Zastavit komentář", ""),
                              ("Zavřít", "")):
        buttons = found("button", name)
        check(len(buttons) == 1, f"the tree has no single button {name!r}")
        said = " ".join(buttons[0]["description"].split()) if buttons else None
        check(said == description, f"the button {name!r} is described as {said!r}")
    pictures = [n for n in nodes if n["role"] in ("image", "img") and n["name"].startswith("Tepelná roztažnost")]
    check(len(pictures) == 1, "the canvas is not an image described in Czech")

    # Tab from the page's start: every item once, in the window's order, then the page's own
    # controls, the captions switch first.
    # The canvas shows the focus cue on the item the page's focus is on: the slider's own, and
    # around each button the frame the slider draws (the desktop, where they take no focus,
    # never shows it).
    ui = layout.load(args.render_screen)
    cues = {0: ("the slider", native[("Tab",)]),
            1: ("Komentář", with_dotted_frame(native[()], ui.play)),
            2: ("Zastavit komentář", with_dotted_frame(native[()], ui.stop)),
            3: ("Zavřít", with_dotted_frame(native[()], ui.close_icon))}
    walk = []
    for step in range(5):
        press(driver, Keys.TAB)
        walk.append(focused(driver))
        if step in cues:
            what, expected = cues[step]
            browser.compare_with_native(browser.canvas_rgb(driver), expected,
                                    f"the frame with {what} focused", None, "")
    expected = ["slider Teplota tyče 20", "button Komentář", "button Zastavit komentář",
                "button Zavřít", "button Captions"]
    check(walk == expected, f"Tab walks {walk}, not {expected}")
    print(f"test_access: Tab walks {walk}")

    # A key on the page's slider moves the program's slider once; End settles the change and
    # the live region announces it.
    browser.load(driver, url)
    press(driver, Keys.TAB)
    press(driver, Keys.ARROW_RIGHT)
    browser.compare_with_native(browser.canvas_rgb(driver), native[("Tab", "Right")],
                            "the frame after Right on the page's slider", None, "")
    check(focused(driver) == "slider Teplota tyče 21", f"after Right: {focused(driver)}")
    press(driver, Keys.END)
    said = live_text(ax_nodes(driver))
    print(f"test_access: the live region after End says {said!r}")
    # In the readouts' own formatting: the browser's language decides the decimal separator.
    check(re.match(r"350 °C: železo 1003[,.]960 mm, .*zinek 1008[,.]910 mm, ", said),
          f"the live region after End: {said!r}")

    # A screen reader sets the value itself: the canvas follows, the tree reads the new value.
    browser.load(driver, url)
    press(driver, Keys.TAB)
    driver.execute_script(
        "const s = document.querySelector('#access input[type=range]');"
        "s.value = 350; s.dispatchEvent(new Event('input', {bubbles: true}));")
    time.sleep(0.3)
    browser.compare_with_native(browser.canvas_rgb(driver), native[("Tab", "End")],
                            "the frame after the page's slider was set to 350", None, "")
    sliders = [n for n in ax_nodes(driver).values() if n["role"] == "slider"]
    check([s["value"] for s in sliders] == [350] and value_text(driver) == "350 °C",
          f"the slider after 350: {sliders}, {value_text(driver)!r}")

    # The commentary from the keyboard alone: Enter on Komentář plays, Space on the stop stops.
    press(driver, Keys.TAB)
    press(driver, Keys.ENTER)
    heard = lambda: driver.execute_script("return window.tapped.findIndex((s) => s !== 0);") >= 0
    check(browser.wait_for(heard, 5), "Enter on Komentář played nothing")
    press(driver, Keys.TAB)
    press(driver, Keys.SPACE)
    driver.execute_script("window.tapped = [];")
    time.sleep(0.5)
    loud = driver.execute_script("return window.tapped.filter((s) => s !== 0).length;")
    check(loud == 0, f"after Space on the stop button, {loud} samples still sound")

    captions_switch(driver, base, args)
    captions_on_the_canvas(driver, base, args)


def switch_state(driver):
    """The captions switch as the accessibility tree has it: (role, name, pressed), None when
    there is none."""
    for node in ax_nodes(driver).values():
        if node["name"] in ("Titulky", "Captions"):
            return node["role"], node["name"], node["properties"].get("pressed")
    return None


def switch_toggled(driver, before, timeout=3.0):
    """Whether the switch's pressed state came to differ from `before` (waited for)."""
    return browser.wait_for(lambda: (switch_state(driver) or (None,) * 3)[2] != before[2], timeout)


# A key pressed on the page (dispatched on the window, where the program listens): whether its
# default was prevented.
KEY_ON_PAGE = """
const [key, modifiers] = arguments;
const down = new KeyboardEvent('keydown', {key, ...modifiers, bubbles: true, cancelable: true});
window.dispatchEvent(down);
window.dispatchEvent(new KeyboardEvent('keyup', {key, ...modifiers, bubbles: true, cancelable: true}));
return down.defaultPrevented;
"""


def captions_switch(driver, base, args):
    """The page's captions switch, where the corner has room (1024 x 600): a button named in the
    browser's language, not pressed at the start and pressed with ?titulky=1, on the served
    page and on the single file from disk; after the window's items for Tab; a click by the
    pointer turns the captions on and gives the keyboard back to the canvas, Enter on it turns
    them off and keeps the focus. The key C turns them on and off too and is the program's;
    with Ctrl, Alt or Meta it is the browser's and turns nothing."""
    single = "file://" + os.path.abspath(os.path.join(args.site, "tarvelio.html"))
    browser.page_at(driver, 1024, 600, 1)
    czech = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": (
        "Object.defineProperty(navigator, 'language', {get: () => 'cs-CZ', configurable: true});")})
    try:
        for url, name, pressed in ((base + "/index.html", "Titulky", "false"),
                                   (base + "/index.html?titulky=1", "Titulky", "true"),
                                   (single, "Titulky", "false"),
                                   (single + "?titulky=1", "Titulky", "true")):
            browser.load(driver, url)
            state = switch_state(driver)
            check(state == ("button", name, pressed), f"{url}: the captions switch is {state}")
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", czech)
        czech = None

        browser.load(driver, base + "/index.html")
        check(switch_state(driver) == ("button", "Captions", "false"),
              f"in English the captions switch is {switch_state(driver)}")
        box = driver.execute_script(
            "const b = document.getElementById('captions').getBoundingClientRect();"
            "return [b.left + b.width / 2, b.top + b.height / 2];")
        browser.click(driver, *box)
        check(switch_toggled(driver, ("button", "Captions", "false")),
              f"a click on the captions switch left it {switch_state(driver)}")
        check(driver.execute_script("return document.activeElement.id;") == "canvas",
              "after a click on the captions switch the canvas does not have the keyboard")

        walk = []
        for _ in range(5):
            press(driver, Keys.TAB)
            walk.append(focused(driver))
        check(walk[4] == "button Captions", f"Tab walks {walk}")
        before = switch_state(driver)
        press(driver, Keys.ENTER)
        check(switch_toggled(driver, before), f"Enter on the captions switch left it {switch_state(driver)}")
        check(focused(driver) == "button Captions", f"after Enter the focus is on {focused(driver)}")

        for key, modifiers, toggles in (("c", {}, True), ("C", {"shiftKey": True}, True),
                                        ("c", {"ctrlKey": True}, False),
                                        ("c", {"altKey": True}, False),
                                        ("c", {"metaKey": True}, False)):
            what = "+".join([m[:-3].capitalize() for m in modifiers] + [key])
            before = switch_state(driver)
            taken = driver.execute_script(KEY_ON_PAGE, key, modifiers)
            check(taken == toggles, f"{what}: {'taken from' if taken else 'left to'} the browser")
            check(switch_toggled(driver, before, 3.0 if toggles else 1.0) == toggles,
                  f"{what}: the captions switch went from {before} to {switch_state(driver)}")
    finally:
        if czech:
            driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", czech)
        browser.page_at(driver, browser.PAGE_WIDTH, browser.PAGE_HEIGHT, 1)


def captions_on_the_canvas(driver, base, args):
    """With the captions on from the address, a click on Komentář shows each sentence below
    the window as the recording reaches it, as the desktop draws it at that point of the sound,
    and the stop button takes it away. Meanwhile the live region says nothing new, though the
    slider moves; it says the new reading once the sound has stopped."""
    ui = layout.load(args.render_screen)
    # The window with its band leaves the page's controls room beside it: the program has the
    # whole page.
    page = (browser.PAGE_WIDTH, browser.PAGE_HEIGHT)
    quiet = browser.native_render(args.render_screen, "C", size=page)
    sentences = [browser.native_render(args.render_screen, "C", f"sound={ms}", size=page)
                 for ms in (1000, 6000)]
    # The rows the captions are drawn in: where either sentence differs from the band without one.
    rows = [y for y in range(page[1]) for image in sentences
            if browser.region(image, 0, y, page[0], 1) != browser.region(quiet, 0, y, page[0], 1)]
    if not check(rows, "the desktop with captions on draws no caption at 1 s or 6 s of the sound"):
        return
    band = lambda image: browser.region(image, 0, min(rows), page[0], max(rows) + 1 - min(rows))
    shown = lambda expected: band(browser.canvas_rgb(driver)) == band(expected)
    # The window as the captions leave it room, to aim the pointer at its buttons.
    left, top, width, _ = browser.window_on_screen(quiet)
    scale = width / ui.window[2]
    at = lambda point: (left + point[0] * scale, top + point[1] * scale)

    browser.load(driver, base + "/index.html?titulky=1")
    browser.compare_with_native(browser.canvas_rgb(driver), quiet, "the first frame with the captions on",
                            None, "")
    said = live_text(ax_nodes(driver))
    browser.click(driver, *at(ui.play_point))
    check(browser.wait_for(lambda: shown(sentences[0]), 4),
          "the first sentence is not below the window as the desktop draws it at 1 s")
    driver.execute_script(
        "const s = document.querySelector('#access input[type=range]');"
        "s.value = 350; s.dispatchEvent(new Event('input', {bubbles: true}));")
    heard = []
    check(browser.wait_for(lambda: heard.append(live_text(ax_nodes(driver))) or shown(sentences[1]), 10),
          "the second sentence is not below the window as the desktop draws it at 6 s")
    check(set(heard) == {said}, f"while the commentary plays the live region says {set(heard)}, not {said!r}")
    browser.click(driver, *at(ui.stop_point))
    check(browser.wait_for(lambda: shown(quiet), 2), "after the stop button a caption stays below the window")
    check(browser.wait_for(lambda: live_text(ax_nodes(driver)).startswith("350 °C: "), 2),
          f"after the stop the live region says {live_text(ax_nodes(driver))!r}")


if __name__ == "__main__":
    sys.exit(browser.run("test_access", page_for_everyone))
