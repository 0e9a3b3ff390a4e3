"""The commentary's recording, a RIFF WAVE file of 16-bit samples, as the tests compare it
with what the program plays, and the times of its captions."""

import os
import struct

CAPTIONS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__)))), "assets", "komentar.titulky")


def wave_data(path):
    """The bytes of the data chunk: the samples as stored, little-endian."""
    with open(path, "rb") as f:
        data = f.read()
    at = 12  # past "RIFF", the size and "WAVE"
    while at + 8 <= len(data):
        tag, size = data[at : at + 4], struct.unpack_from("<I", data, at + 4)[0]
        if tag == b"data":
            return data[at + 8 : at + 8 + size]
        at += 8 + size + (size & 1)  # chunks are padded to an even length
    raise ValueError(f"no data chunk in {path}")


def wave_samples(path):
    """The samples as numbers from -1 to 1, as a Web Audio buffer holds them."""
    data = wave_data(path)
    count = len(data) // 2
    return [s / 32768 for s in struct.unpack_from(f"<{count}h", data)]


def cue_times(path=CAPTIONS):
    """(start_ms, end_ms) of each sentence of a captions file (start, end and text a line,
    separated by tabs), in the file's order."""
    with open(path, encoding="utf-8") as f:
        return [tuple(int(field) for field in line.split("\t")[:2]) for line in f if line.strip()]
