#!/usr/bin/python3
"""The teacher's guide as one page that needs nothing else: its Markdown written out as HTML
with the style inside, to read on a tablet or print on A4.

usage: make_guide.py GUIDE.md OUT.html LANGUAGE

Debian's python3-markdown (with its tables extension) does the conversion. Every build that
ships the guide calls this script: the page's site, the Debian package and the Windows
packages carry the same page."""

import html
import os
import re
import sys

try:
    import markdown
except ImportError:
    sys.exit("make_guide: python3-markdown is not installed (scripts/install-deps.sh installs it)")

# Light on white whatever the reader's theme: the page is also the printed handout. Lines no
# longer than a reader's eye follows on a tablet held either way; on paper the browser's own
# margins are replaced by A4's, and a heading stays with what follows it.
STYLE = """
:root { color-scheme: light; }
html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body { margin: 0 auto; max-width: 44em; padding: 1.5em 1.25em 3em; background: #fff; color: #111;
  font: 18px/1.55 "Liberation Sans", Arial, Helvetica, sans-serif; overflow-wrap: break-word; }
h1 { font-size: 1.75em; line-height: 1.2; margin: 0 0 0.8em; }
h2 { font-size: 1.3em; line-height: 1.25; margin: 1.6em 0 0.5em; padding-bottom: 0.2em;
  border-bottom: 1px solid #bbb; }
h3 { font-size: 1.1em; margin: 1.3em 0 0.4em; }
p, ul, ol, table, pre, blockquote { margin: 0 0 0.9em; }
li { margin: 0.2em 0; }
table { border-collapse: collapse; max-width: 100%; }
th, td { border: 1px solid #999; padding: 0.35em 0.6em; text-align: left; vertical-align: top; }
th { background: #eee; }
code { font-family: "Liberation Mono", "Courier New", monospace; font-size: 0.9em;
  background: #f0f0f0; padding: 0 0.2em; border-radius: 3px; }
pre { background: #f0f0f0; padding: 0.6em 0.8em; overflow-x: auto; }
pre code { padding: 0; }
blockquote { border-left: 4px solid #bbb; padding-left: 0.8em; color: #333; }
img { max-width: 100%; height: auto; }
a { color: #1c4e9a; }
@page { size: A4; margin: 18mm 16mm; }
@media print {
  body { max-width: none; padding: 0; font-size: 11pt; }
  h1, h2, h3 { break-after: avoid; page-break-after: avoid; }
  tr, li, pre, blockquote { break-inside: avoid; page-break-inside: avoid; }
  a { color: inherit; text-decoration: none; }
}
"""


def title_of(text):
    """The first top-level heading's words, without their Markdown; the page's title."""
    for line in text.splitlines():
        found = re.match(r"#\s+(.+?)\s*#*\s*$", line)
        if found:
            return re.sub(r"[*_`]", "", found.group(1)).strip()
    return "Tarvelio"


def page(text, language):
    body = markdown.markdown(text, extensions=["tables", "sane_lists"], output_format="html")
    return (f'<!doctype html>\n<html lang="{html.escape(language)}">\n<head>\n'
            '<meta charset="utf-8">\n'
            '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
            f"<title>{html.escape(title_of(text))}</title>\n"
            # An empty icon: without one the browser asks the site for /favicon.ico, which it
            # has not got, and the guide would be the one page that fetches anything.
            '<link rel="icon" href="data:,">\n'
            f"<style>{STYLE}</style>\n</head>\n<body>\n{body}\n</body>\n</html>\n")


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    with open(argv[1], encoding="utf-8") as f:
        text = f.read()
    # Written whole or not at all, as the site's other made files.
    with open(argv[2] + ".tmp", "w", encoding="utf-8") as f:
        f.write(page(text, argv[3]))
    os.replace(argv[2] + ".tmp", argv[2])


if __name__ == "__main__":
    main(sys.argv)
