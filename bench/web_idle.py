#!/usr/bin/python3
"""The page at rest: main-thread time and timers over 10 s with nothing happening, against
about:blank, in headless chromium at 800 x 600 (the page served from this machine).

usage: web_idle.py SITE_DIR [--seconds S] [--runs N]
Prints, per page, the medians over the runs of the main thread's busy time (Chromium's
TaskDuration) and of the timers the page set (timeouts, intervals, animation frames)."""
import argparse
import os
import shutil
import statistics
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# The page's timers are counted as the browser test counts them; served as the first-frame
# benchmark serves it.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "web"))
from test_web import TIMER_COUNT  # noqa: E402
from web_first_frame import serve  # noqa: E402


def busy_seconds(driver):
    metrics = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return next(m["value"] for m in metrics if m["name"] == "TaskDuration")


def at_rest(driver, url, seconds):
    driver.get(url)
    time.sleep(3)  # the first frame and whatever follows it are over
    busy, timers = busy_seconds(driver), driver.execute_script("return window.timersSet || 0;")
    time.sleep(seconds)
    return (busy_seconds(driver) - busy,
            driver.execute_script("return window.timersSet || 0;") - timers)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--force-device-scale-factor=1", "--window-size=800,600"):
        options.add_argument(arg)
    server = serve(args.site)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    try:
        driver.execute_cdp_cmd("Performance.enable", {})
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": TIMER_COUNT})
        pages = {"about:blank": "about:blank",
                 "the page": f"http://127.0.0.1:{server.server_address[1]}/index.html"}
        results = {name: [at_rest(driver, url, args.seconds) for _ in range(args.runs)]
                   for name, url in pages.items()}
    finally:
        driver.quit()
        server.shutdown()
    print(f"at rest for {args.seconds:g} s, medians of {args.runs}")
    for name, runs in results.items():
        busy = statistics.median(b for b, _ in runs)
        timers = statistics.median(t for _, t in runs)
        print(f"  {name}: main thread busy {busy:.3f} s, {timers:g} timers set")
    return 0


if __name__ == "__main__":
    sys.exit(main())
