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


def heard_against(heard, recording, window=32, reach=16384):
    """Lays what a tap heard (16-bit values, from its first sounding sample) along the
    recording's samples (from its first sounding one). Where they part, the next sound heard is
    found again in the recording nearby: the heard run that came between, less the recording's
    own, is silence put in (a gap, the sound waiting for its samples); a run of the recording
    passed over is lost (a block the tap itself missed on a busy machine). Returns the gaps and
    the losses, in samples, and how far into the recording the heard sound reached."""
    packed = struct.pack(f"<{len(recording)}h", *recording)
    gaps, lost, i, j = [], [], 0, 0
    while i < len(heard) and j < len(recording):
        if heard[i] == recording[j]:
            i, j = i + 1, j + 1
            continue
        parted_i, parted_j = i, j
        while i < len(heard) and heard[i] == 0:
            i += 1
        if len(heard) - i < window:
            break
        wanted = struct.pack(f"<{window}h", *heard[i:i + window])
        start = max(0, parted_j - reach)
        found = packed.find(wanted, 2 * start, 2 * (parted_j + reach + window))
        while found >= 0 and found % 2:
            found = packed.find(wanted, found + 1, 2 * (parted_j + reach + window))
        if found < 0:
            i, j = i + 1, parted_j + (i + 1 - parted_i)
            continue
        k = found // 2
        drift = (i - parted_i) - (k - parted_j)
        if drift > 0:
            gaps.append(drift)
        elif drift < 0:
            lost.append(-drift)
        j = k
    return gaps, lost, j
