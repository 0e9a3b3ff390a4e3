"""The picture files the tests read: PPM (what render_screen writes) and XWD (what xwd writes
and what Xvfb keeps its screen in). Pixels come out as R G B bytes, or for a screen as the
4-byte pixels a shot of the X session reads."""

import re
import struct

# Red, green and blue of a 24-bit TrueColor pixel (0x00RRGGBB).
TRUE_COLOUR_MASKS = (0xFF0000, 0xFF00, 0xFF)


def read_ppm(path):
    """(width, height, R G B bytes) of a binary PPM with 8-bit channels."""
    with open(path, "rb") as f:
        data = f.read()
    # One whitespace byte ends the header: a pixel that reads as whitespace is still a pixel.
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if header is None:
        raise ValueError(f"{path}: not a binary PPM with 8-bit channels")
    width, height = int(header[1]), int(header[2])
    pixels = data[header.end() : header.end() + width * height * 3]
    if len(pixels) != width * height * 3:
        raise ValueError(f"{path}: {len(pixels)} bytes of pixels for {width} x {height}")
    return width, height, pixels


def write_ppm(path, image):
    """Writes (width, height, R G B bytes) as a binary PPM, for a person to look at."""
    width, height, rgb = image
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + rgb)


class Xwd:
    """An X window dump, from a file's bytes or a memory map of it: 25 big-endian 32-bit fields,
    the window's name, the colour map's entries of 12 bytes each, then the pixels, `stride`
    bytes a row, in the byte order the header names."""

    def __init__(self, data):
        field = struct.unpack(">25I", data[:100])
        header_size, colours = field[0], field[19]
        self.width, self.height = field[4], field[5]
        self.lsb_first = field[7] == 0
        self.bits, self.stride = field[11], field[12]
        self.masks = tuple(field[14:17])
        # Pixel value: 8-bit (r, g, b), for a colour-mapped screen; the map's channels are 16-bit.
        self.colour_map = {}
        for i in range(colours):
            pixel, red, green, blue = struct.unpack_from(">IHHH", data, header_size + i * 12)
            self.colour_map[pixel] = (red >> 8, green >> 8, blue >> 8)
        self.offset = header_size + colours * 12
        self.data = data

    def _row(self, y):
        start = self.offset + y * self.stride
        return self.data[start : start + self.stride]

    def values(self):
        """Rows of raw pixel values, for the screens of 8 and 32 bits a pixel."""
        if self.bits == 8:
            return [list(self._row(y)[: self.width]) for y in range(self.height)]
        if self.bits == 32:
            order = "<" if self.lsb_first else ">"
            return [struct.unpack(f"{order}{self.width}I", self._row(y)[: self.width * 4])
                    for y in range(self.height)]
        raise ValueError(f"{self.bits} bits a pixel not read here")

    def xrgb(self):
        """(pixels, stride, lsb_first): 4-byte pixels of 0x00RRGGBB, channels of 8 bits. A
        TrueColor screen of 32 bits a pixel as it is; any other the checks meet (24 bits, a
        colour map of 8 bits, wider channels) converted, least significant byte first."""
        if self.masks == TRUE_COLOUR_MASKS and self.bits == 32:
            return self.data[self.offset : self.offset + self.stride * self.height], \
                self.stride, self.lsb_first
        out = bytearray(self.width * self.height * 4)
        row_bytes = self.width * 4
        if self.masks == TRUE_COLOUR_MASKS and self.bits == 24:
            # Blue, green, red in memory whichever way round the header has them.
            at = (0, 1, 2) if self.lsb_first else (2, 1, 0)
            for y in range(self.height):
                row = self._row(y)[: self.width * 3]
                wide = memoryview(out)[y * row_bytes : (y + 1) * row_bytes]
                for i in range(3):
                    wide[at[i] :: 4] = row[i::3]
        elif self.bits == 8:
            table = {pixel: bytes((b, g, r, 0)) for pixel, (r, g, b) in self.colour_map.items()}
            for y, row in enumerate(self.values()):
                out[y * row_bytes : (y + 1) * row_bytes] = b"".join(table[p] for p in row)
        elif self.bits == 32:
            # Each channel scaled from its mask's width to 8 bits.
            shifts = [(mask, _low_bit(mask), mask.bit_length() - _low_bit(mask))
                      for mask in self.masks]
            for y, row in enumerate(self.values()):
                for x, p in enumerate(row):
                    r, g, b = (((p & mask) >> low) * 255 // ((1 << size) - 1)
                               for mask, low, size in shifts)
                    at = y * row_bytes + x * 4
                    out[at : at + 3] = bytes((b, g, r))
        else:
            raise ValueError(f"{self.bits} bits a pixel, masks {self.masks}, not read here")
        return bytes(out), row_bytes, True


def _low_bit(mask):
    return (mask & -mask).bit_length() - 1


def read_xwd(path):
    with open(path, "rb") as f:
        return Xwd(f.read())
