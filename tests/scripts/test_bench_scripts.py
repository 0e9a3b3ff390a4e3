#!/usr/bin/python3
"""The benchmark scripts as they are run, from the repository's root.

- bench/windows_startup.py starts there without PYTHONPATH (it answers no arguments with its
  usage and status 2, not a failed import).
- bench/web_first_frame.py's --gzip server sends what it compressed when it started: nothing is
  compressed while a download is served (compressing there would be timed as the page's), every
  file arrives whole with Content-Encoding gzip and the length of the compressed bytes, and a
  module still comes with a salt of its own on each download, right after its header.
Exit status 0 when all hold."""

import gzip
import importlib.util
import os
import subprocess
import sys
import tempfile
import urllib.request
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
MODULE_HEADER = b"\0asm\1\0\0\0"


def check_windows_startup(failures):
    done = subprocess.run([sys.executable, "bench/windows_startup.py"], cwd=ROOT,
                          capture_output=True, text=True, env={"PATH": os.environ["PATH"]})
    if done.returncode != 2 or "Usage: windows_startup.py" not in done.stderr:
        failures.append(f"windows_startup.py without arguments: status {done.returncode}, "
                        f"{done.stderr.strip().splitlines()[-1:]}")


def load_web_first_frame():
    found = importlib.util.spec_from_file_location(
        "web_first_frame", os.path.join(ROOT, "bench", "web_first_frame.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def fetch(url):
    request = urllib.request.Request(url, headers={"Accept-Encoding": "gzip"})
    with urllib.request.urlopen(request, timeout=10) as response:
        return response.headers, response.read()


def check_compressed_server(failures):
    bench = load_web_first_frame()
    files = {
        "index.html": b"<!doctype html><title>t</title>" + b"<p>text</p>" * 500,
        "sub/index.js": b"console.log('x');\n" * 300,
        "index.wasm": MODULE_HEADER + bytes(range(256)) * 40,
        "notes.txt": b"left as it is",
    }
    with tempfile.TemporaryDirectory() as site:
        for name, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(site, name)), exist_ok=True)
            with open(os.path.join(site, name), "wb") as f:
                f.write(data)
        server = bench.serve(site, compress=True)

        def refuse(*args, **kwargs):
            raise AssertionError("compressed while serving a download")

        saved = gzip.compress, zlib.compressobj, zlib.compress
        gzip.compress = zlib.compressobj = zlib.compress = refuse
        try:
            base = f"http://127.0.0.1:{server.server_address[1]}"
            salts = set()
            for name, data in files.items():
                for _ in range(2):
                    try:
                        headers, body = fetch(f"{base}/{name}?v=1")
                    except Exception as e:  # noqa: BLE001 - a broken download is what is tested
                        failures.append(f"{name}: no download ({e!r})")
                        break
                    encoding = headers.get("Content-Encoding")
                    if int(headers.get("Content-Length", -1)) != len(body):
                        failures.append(f"{name}: Content-Length {headers.get('Content-Length')} "
                                        f"for {len(body)} bytes")
                    if name.endswith(".txt"):
                        if encoding is not None or body != data:
                            failures.append(f"{name}: not sent as it is ({encoding})")
                        continue
                    if encoding != "gzip":
                        failures.append(f"{name}: Content-Encoding {encoding}")
                        continue
                    plain = gzip.decompress(body)  # checks the stream's CRC and length too
                    if not name.endswith(".wasm"):
                        if plain != data:
                            failures.append(f"{name}: arrived as {len(plain)} other bytes")
                        continue
                    salt_size = bench.SALT_SIZE
                    section = plain[8:8 + salt_size]
                    if (plain[:8] != MODULE_HEADER or plain[8 + salt_size:] != data[8:]
                            or section[:7] != bytes([0, salt_size - 2, 4]) + b"salt"):
                        failures.append(f"{name}: not the module with a salt section after its "
                                        f"header: {plain[:24]!r}")
                    salts.add(section)
            if len(salts) != 2:
                failures.append(f"two downloads of the module carried {len(salts)} different salts")
        finally:
            gzip.compress, zlib.compressobj, zlib.compress = saved
            server.shutdown()


def main():
    failures = []
    check_windows_startup(failures)
    check_compressed_server(failures)
    for failure in failures:
        print("FAIL:", failure)
    print("bench scripts:", "ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
