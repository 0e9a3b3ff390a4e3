#!/usr/bin/env python3
"""Cuts the fonts a page embeds down to the characters the program writes: a page downloads
them inside its module before the first frame, and most of their glyphs are never drawn.

usage: page_fonts.py OUT_DIR FONT... -- SOURCE...

The characters are those of the SOURCEs (of a window description, *.form, the texts of its
string properties; of any other file, all its characters but line ends) and those the program
writes that no source holds (WRITTEN_BY_CODE). Each FONT is written to OUT_DIR under its own
name, with the list of characters as characters.txt; a file is rewritten only when its bytes
change, so an unchanged list relinks nothing.

The cut fonts must draw every kept character exactly as the whole ones: the layer hints with the
fonts' own TrueType instructions (vcl/font.cpp), so they keep them (fpgm, prep, cvt, the glyphs'
instructions, gasp), and every name record, where the copyright and licence are. Gone is what
FreeType does not read for the layer: the OpenType layout tables, the kerning (the layer places
glyphs by their advances alone) and the glyph names.

Needs fontTools (Debian: python3-fonttools).
"""
import io
import os
import re
import sys

from fontTools import subset

# What the program writes that no source holds: the readouts of model/readout_text.cpp
# ("-12,345 mm", "350 °C") with either decimal separator a platform may tell (a page learns its
# own from the browser's language), and vcl/font.cpp's stand-in for text that is not UTF-8, as
# neither font has U+FFFD.
WRITTEN_BY_CODE = "0123456789-,. mm°C" + "?"

# A property with a string value: `  Caption = 'Měď'`, '' for a quote.
STRING_PROPERTY = re.compile(r"\s*[A-Za-z_][A-Za-z0-9_.]*\s*=\s*'((?:[^']|'')*)'\s*(//.*)?")


def form_texts(path):
    texts = []
    with open(path, encoding="utf-8-sig") as form:
        for number, line in enumerate(form, 1):
            line = line.rstrip("\r\n")
            match = STRING_PROPERTY.fullmatch(line)
            if match:
                texts.append(match.group(1).replace("''", "'"))
            elif "'" in line.split("//", 1)[0]:
                # A string this reading misses would be a character the page cannot draw.
                sys.exit(f"{path}:{number}: a string this script does not read: {line.strip()}")
    return texts


def characters(sources):
    found = set(WRITTEN_BY_CODE)
    for path in sources:
        if path.endswith(".form"):
            texts = form_texts(path)
        else:
            with open(path, encoding="utf-8") as source:
                texts = [source.read().replace("\r", "").replace("\n", "")]
        for text in texts:
            found.update(text)
    return sorted(found)


def write_if_changed(path, data):
    try:
        with open(path, "rb") as old:
            if old.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path, "wb") as new:
        new.write(data)


def cut(font_path, kept):
    options = subset.Options()
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "kern", "FFTM"]
    options.layout_features = []
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    # A character the fonts lack would show as this box on the desktop too.
    options.notdef_outline = True
    options.ignore_missing_unicodes = False
    assert options.hinting and not options.glyph_names
    font = subset.load_font(font_path, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in kept])
    subsetter.subset(font)
    data = io.BytesIO()
    subset.save_font(font, data, options)
    return data.getvalue()


def main(argv):
    if "--" not in argv or argv.index("--") < 2:
        sys.exit(__doc__)
    split = argv.index("--")
    out_dir, fonts, sources = argv[0], argv[1:split], argv[split + 1:]
    kept = characters(sources)
    os.makedirs(out_dir, exist_ok=True)
    listing = "".join(f"U+{ord(c):04X}  # {c}\n" for c in kept)
    write_if_changed(os.path.join(out_dir, "characters.txt"), listing.encode("utf-8"))
    for font_path in fonts:
        write_if_changed(os.path.join(out_dir, os.path.basename(font_path)), cut(font_path, kept))


if __name__ == "__main__":
    main(sys.argv[1:])
