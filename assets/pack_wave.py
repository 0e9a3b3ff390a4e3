#!/usr/bin/env python3
"""Packs a 16-bit PCM WAVE without loss into the program's own recording format, which
vcl/packed_wave.cpp reads: the recording is the larger part of what a page downloads, and speech
made at 16 kHz and played at 44.1 kHz predicts well.

usage: pack_wave.py IN.wav OUT.tvpk

The format: "TVPK", a version byte (1), the channels (1 or 2), the rate and the frames (32-bit
little-endian). Then blocks of 4096 frames (the last one shorter), in each a part per channel: the
order p (0-4) of the fixed polynomial predictor that fits the block best, the Rice parameter k,
the first p samples as they are (16-bit little-endian), and the rest as residuals from the
prediction, zigzag-mapped and Rice-coded (the quotient in unary as ones ended by a zero, then k
bits, most significant bit first), padded to a whole byte.
"""
import struct
import sys
import wave

BLOCK = 4096
MAX_ORDER = 4


def residuals(samples, order):
    s = samples
    if order == 0:
        return list(s)
    if order == 1:
        return [s[i] - s[i - 1] for i in range(1, len(s))]
    if order == 2:
        return [s[i] - 2 * s[i - 1] + s[i - 2] for i in range(2, len(s))]
    if order == 3:
        return [s[i] - 3 * s[i - 1] + 3 * s[i - 2] - s[i - 3] for i in range(3, len(s))]
    return [s[i] - 4 * s[i - 1] + 6 * s[i - 2] - 4 * s[i - 3] + s[i - 4] for i in range(4, len(s))]


def zigzag(values):
    return [(v << 1) if v >= 0 else ((-v << 1) - 1) for v in values]


def rice_bits(mapped, k):
    return sum(v >> k for v in mapped) + len(mapped) * (k + 1)


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, value, width):
        self.acc = (self.acc << width) | value
        self.count += width
        while self.count >= 8:
            self.count -= 8
            self.out.append((self.acc >> self.count) & 0xFF)
        self.acc &= (1 << self.count) - 1

    def finish(self):
        if self.count:
            self.put(0, 8 - self.count)
        return bytes(self.out)


def pack_part(samples):
    best = None
    for order in range(min(MAX_ORDER, len(samples)) + 1):
        mapped = zigzag(residuals(samples, order))
        mean = sum(mapped) / len(mapped) if mapped else 0
        guess = max(0, int(mean).bit_length() - 1)
        for k in range(max(0, guess - 1), min(24, guess + 2) + 1):
            size = rice_bits(mapped, k)
            if best is None or size < best[0]:
                best = (size, order, k, mapped)
    _, order, k, mapped = best
    bits = Bits()
    for v in mapped:
        q = v >> k
        bits.put((1 << (q + 1)) - 2, q + 1)  # q ones, then a zero
        if k:
            bits.put(v & ((1 << k) - 1), k)
    head = bytes([order, k]) + b"".join(struct.pack("<h", x) for x in samples[:order])
    return head + bits.finish()


def main():
    source, target = sys.argv[1:3]
    with wave.open(source, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() not in (1, 2):
            sys.exit(f"{source}: only 16-bit mono or stereo PCM is packed")
        channels, rate, frames = w.getnchannels(), w.getframerate(), w.getnframes()
        raw = w.readframes(frames)
    samples = list(struct.unpack(f"<{frames * channels}h", raw))
    out = bytearray(b"TVPK" + bytes([1, channels]) + struct.pack("<II", rate, frames))
    for start in range(0, frames, BLOCK):
        end = min(frames, start + BLOCK)
        for c in range(channels):
            out += pack_part(samples[start * channels + c:end * channels:channels])
    with open(target, "wb") as f:
        f.write(out)
    print(f"{target}: {len(out)} bytes from {len(raw)} of samples")


if __name__ == "__main__":
    main()
