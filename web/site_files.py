#!/usr/bin/env python3
"""The site's files that depend on others, written by the build (web/CMakeLists.txt).

  site_files.py notices OUT FREETYPE_SOURCE LIBJPEG_SOURCE FONTS_COPYRIGHT GPL2 LICENSE
      notices.html: what the WebAssembly carries, from the sources and packages it was built
      from: FreeType's credit and licence, libjpeg-turbo's and the Independent JPEG Group's,
      the fonts' licence (Debian's Liberation fonts: the GPL version 2 with a font exception,
      whose text is left out where the system has none), and ours.
  site_files.py single OUT PAGE NOSIMD_MODULE NOTICES GUIDE_CS GUIDE_EN [NAME=FILE...]
      tarvelio.html: the single file as emscripten linked it, with its module taken out of the
      program's JavaScript into an element of its own, the module without SIMD beside it as
      the changes that make it from the first (see module_delta), each file of what the module
      leaves out in an element of its own (id "later-NAME", NAME the file's in the site,
      decoded only when the program asks for it), the notices as a section of its own
      page, shown by its licence link, and the teacher's guide in both languages, each page
      whole in an element of its own (id "guide-cs", "guide-en"), written into the section
      that shows it when it is first opened.
  site_files.py pack OUT FILE...
      A set of pictures fetched as one: the files' bytes back to back, in the order given. The
      page's loader knows where each lies (web/CMakeLists.txt writes it in) and checks the
      whole file's length.
  site_files.py page OUT TEMPLATE MODULE...
      index.html: the page with each module's size in bytes, as the loader's progress counts
      them (a compressing server's Content-Length is the compressed size, or there is none),
      and a digest of the modules and their JavaScript that the loader asks for them by.
  site_files.py service-worker OUT TEMPLATE FILE...
      sw.js: its cache named after a digest of what it holds, so a new build is a new cache, and
      each FILE's SHA-256 by its name in the site, so that it keeps no other build's copy.
"""

import base64
import hashlib
import json
import os
import re
import sys


def html_text(path):
    # Bytes in and out: the licences' texts are copied as they are, whatever their encoding.
    with open(path, "rb") as f:
        text = f.read()
    return text.replace(b"&", b"&amp;").replace(b"<", b"&lt;").replace(b">", b"&gt;")


def notices(out, freetype, libjpeg, fonts_copyright, gpl2, license_path):
    # The credit names the year of the FreeType release that is compiled in.
    with open(os.path.join(freetype, "include", "freetype", "freetype.h"), "rb") as f:
        year = re.search(rb"Copyright \(C\) [0-9]*-([0-9]+)", f.read())
    if not year:
        sys.exit(f"site_files: no copyright year in {freetype}'s freetype.h")
    parts = [b"""<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Lumiraks - Tarvelio: notices</title></head>
<body>
<h1>Notices</h1>
<p>This program in the browser contains FreeType, libjpeg-turbo and the Liberation fonts.</p>
<h2>FreeType</h2>
<p>Portions of this software are copyright &copy; """ + year.group(1) + b""" The FreeType Project
(www.freetype.org). All rights reserved.</p>
<pre>
""", html_text(os.path.join(freetype, "docs", "FTL.TXT")), b"</pre>\n",
             b"<h2>libjpeg-turbo</h2>\n",
             b"<p>This software is based in part on the work of the Independent JPEG Group.</p>\n",
             b"<pre>\n", html_text(os.path.join(libjpeg, "LICENSE.md")), b"</pre>\n",
             b"<h2>The Independent JPEG Group&#39;s software</h2>\n",
             b"<pre>\n", html_text(os.path.join(libjpeg, "README.ijg")), b"</pre>\n",
             b"<h2>The Liberation fonts</h2>\n",
             # The licence asks modified files to say so: the page's copies are cut down.
             b"<p>Liberation Sans and Liberation Sans Narrow 1.07 as Debian ships them, modified "
             b"(December 2026): cut down to the characters this program writes "
             b"(assets/page_fonts.py in its sources); the glyphs kept, their hinting and the "
             b"names are unchanged.</p>\n",
             b"<pre>\n", html_text(fonts_copyright), b"</pre>\n"]
    if os.path.isfile(gpl2):
        parts += [b"<h3>GNU General Public License, version 2</h3>\n",
                  b"<pre>\n", html_text(gpl2), b"</pre>\n"]
    parts += [b"<h2>Tarvelio</h2>\n", b"<pre>\n", html_text(license_path), b"</pre>\n",
              b"</body>\n", b"</html>\n"]
    write(out, b"".join(parts))


# How emscripten's single file carries its module: a data: address in its JavaScript.
INLINE_MODULE = re.compile(r'wasmBinaryFile="data:application/octet-stream;base64,([A-Za-z0-9+/=]*)"')


def single(out, page_path, nosimd_path, notices_path, guide_cs, guide_en, *later):
    with open(notices_path, encoding="utf-8") as f:
        text = f.read()
    body = text[text.index("<body>") + len("<body>") : text.index("</body>")]
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    for marker in ("<!--notices-->", "<!--modules-->"):
        if page.count(marker) != 1:
            sys.exit(f"site_files: {page_path} has no single place for {marker}")
    found = INLINE_MODULE.findall(page)
    if len(found) != 1:
        sys.exit(f"site_files: {page_path} holds {len(found)} inline modules, not one")
    module = base64.b64decode(found[0])
    with open(nosimd_path, "rb") as f:
        delta = module_delta(module, f.read())
    # The loader instantiates the module itself (Module.instantiateWasm): the program's own
    # address is left empty rather than the module being carried twice.
    page = INLINE_MODULE.sub('wasmBinaryFile="data:application/octet-stream;base64,"', page)
    data = ('<script type="application/octet-stream" id="module">' + found[0] + "</script>\n"
            '<script type="application/octet-stream" id="module-nosimd">'
            + base64.b64encode(delta).decode("ascii") + "</script>")
    # Base64 like the module: a page's text may hold anything, "</script>" too.
    for language, path in (("cs", guide_cs), ("en", guide_en)):
        with open(path, "rb") as f:
            data += ('\n<script type="application/octet-stream" id="guide-' + language + '">'
                     + base64.b64encode(f.read()).decode("ascii") + "</script>")
    for pair in later:
        name, path = pair.split("=", 1)
        with open(path, "rb") as f:
            data += ('\n<script type="application/octet-stream" id="later-' + name + '">'
                     + base64.b64encode(f.read()).decode("ascii") + "</script>")
    page = page.replace("<!--modules-->", data).replace("<!--notices-->", body)
    write(out, page.encode("utf-8"))


def pack(out, files):
    parts = []
    for path in files:
        with open(path, "rb") as f:
            parts.append(f.read())
    write(out, b"".join(parts))


def varint(value):
    out = bytearray()
    while value > 0x7F:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def module_delta(base, target, block=8):
    """The changes that make target from base, for web/start.js's patched(): the target's
    length, then pieces of [literal length, literal bytes, copy length, and where the copy
    has a length, its start in base less the end of the previous copy, zigzag-coded]. The two
    modules differ only where FreeType flattens curves, so nearly all of target is copies."""
    starts = {}
    for at in range(len(base) - block + 1):
        starts.setdefault(base[at:at + block], at)
    out = bytearray(varint(len(target)))
    literal = bytearray()
    at, copied_to = 0, 0
    while at < len(target):
        start = starts.get(target[at:at + block]) if at + block <= len(target) else None
        if start is None:
            literal.append(target[at])
            at += 1
            continue
        length = block
        while (at + length < len(target) and start + length < len(base)
               and base[start + length] == target[at + length]):
            length += 1
        move = start - copied_to
        out += varint(len(literal)) + literal + varint(length)
        out += varint(move * 2 if move >= 0 else -move * 2 - 1)
        literal = bytearray()
        at += length
        copied_to = start + length
    out += varint(len(literal)) + literal + varint(0)
    return bytes(out)


def page(out, template, modules):
    sizes = {os.path.splitext(os.path.basename(path))[0]: os.path.getsize(path) for path in modules}
    # The build of the programs, by their bytes (each module and its JavaScript beside it).
    build = hashlib.sha256()
    for path in modules:
        for part in (path, os.path.splitext(path)[0] + ".js"):
            with open(part, "rb") as f:
                build.update(f.read())
    with open(template, encoding="utf-8") as f:
        text = f.read()
    for marker in ("{{MODULE_SIZES}}", "{{BUILD}}"):
        if text.count(marker) != 1:
            sys.exit(f"site_files: {template} has no single place for {marker}")
    text = text.replace("{{MODULE_SIZES}}", json.dumps(sizes))
    write(out, text.replace("{{BUILD}}", build.hexdigest()[:16]).encode("utf-8"))


def service_worker(out, template, files):
    digest = hashlib.sha256()
    each = {}
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        digest.update(data)
        each[os.path.basename(path)] = hashlib.sha256(data).hexdigest()
    with open(template, encoding="utf-8") as f:
        text = f.read()
    for marker in ("@CACHE_VERSION@", "@FILE_DIGESTS@"):
        if marker not in text:
            sys.exit(f"site_files: {template} has no {marker}")
    text = text.replace("@CACHE_VERSION@", digest.hexdigest()[:16])
    write(out, text.replace("@FILE_DIGESTS@", json.dumps(each, sort_keys=True)).encode("utf-8"))


def write(out, data):
    # Written whole or not at all: a build stopped halfway leaves no half file that looks done.
    with open(out + ".tmp", "wb") as f:
        f.write(data)
    os.replace(out + ".tmp", out)


def main(argv):
    if len(argv) == 8 and argv[1] == "notices":
        notices(*argv[2:])
    elif len(argv) >= 8 and argv[1] == "single" and all("=" in pair for pair in argv[8:]):
        single(*argv[2:])
    elif len(argv) >= 4 and argv[1] == "pack":
        pack(argv[2], argv[3:])
    elif len(argv) >= 5 and argv[1] == "page":
        page(argv[2], argv[3], argv[4:])
    elif len(argv) >= 5 and argv[1] == "service-worker":
        service_worker(argv[2], argv[3], argv[4:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
