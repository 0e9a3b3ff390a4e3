#!/usr/bin/env python3
"""The commentary's captions against the recording they go with:

    test_captions.py [komentar.wav komentar.titulky komentar.txt]

(the committed files in assets/ when no paths are given). Each caption must be on screen over
speech, from the start of its sentence's voice to its end, and nothing may be spoken while no
caption is up; the captions together must say the text, in order. Exit status 0 when all hold,
otherwise 1 with a line for each failure."""

import math
import os
import re
import sys

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
# The recording is read as the script that measured it reads it; what is checked is the times.
sys.path.insert(0, ASSETS)
sys.dont_write_bytecode = True  # nothing written into the source tree
from caption_times import read_samples  # noqa: E402

# Levels of 16-bit samples, measured in the committed recording. Between and around the
# sentences no sample passes 274 and the RMS of a pause is at most 19; the voice's first and last
# 200 ms of each sentence have an RMS of 2056 or more, and 10 ms into the voice from either side
# of a pause there are already peaks above 2000. So a caption up before or after its voice by
# 10 ms or more leaves a peak above QUIET_PEAK in a gap, and one that starts or ends 200 ms off
# the voice has a head or tail below SPEECH_RMS.
QUIET_PEAK = 500  # -36 dBFS
QUIET_RMS = 50  # -56 dBFS
SPEECH_RMS = 1000  # -30 dBFS
EDGE_MS = 200
# Inside a sentence no stretch stays under QUIET_PEAK for more than 90 ms; the pauses between
# sentences last 380 ms. A quiet gap this long can only be such a pause, so captions cannot take
# in a piece of the next sentence and meet it with no gap.
MIN_GAP_MS = 150

CUE = re.compile(r"(0|[1-9][0-9]*)\t(0|[1-9][0-9]*)\t(\S(?:.*\S)?)")


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples))


def read_cues(path, failures):
    with open(path, "rb") as file:
        data = file.read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        failures.append(f"{path} is not UTF-8: {error}")
        return []
    if not text.endswith("\n"):
        failures.append(f"{path} does not end with a newline")
    cues = []
    for number, line in enumerate(text.split("\n")[:-1] if text.endswith("\n")
                                  else text.split("\n"), 1):
        match = CUE.fullmatch(line)
        if not match:
            failures.append(f"line {number} is not start_ms<TAB>end_ms<TAB>text: {line!r}")
            continue
        cues.append((int(match[1]), int(match[2]), match[3]))
    if not cues:
        failures.append(f"{path} holds no captions")
    return cues


def check(wav_path, cues_path, text_path):
    failures = []
    cues = read_cues(cues_path, failures)
    samples, rate = read_samples(wav_path)
    length_ms = len(samples) * 1000 // rate

    with open(text_path, encoding="utf-8") as text:
        spoken = " ".join(text.read().split())
    shown = " ".join(" ".join(text for _, _, text in cues).split())
    if shown != spoken:
        failures.append(f"the captions say\n  {shown}\nbut the text is\n  {spoken}")

    previous_end = 0
    for start, end, text in cues:
        if not previous_end <= start < end <= length_ms:
            failures.append(f"{start}-{end} ms is not after {previous_end} ms and within the "
                            f"recording's {length_ms} ms")
        previous_end = max(previous_end, end)
    if failures:
        return failures

    def part(begin_ms, end_ms):
        return samples[begin_ms * rate // 1000:end_ms * rate // 1000]

    for start, end, text in cues:
        label = f"{start}-{end} ms ({text[:20]}...)"
        edge = min(EDGE_MS, end - start)
        for name, span in (("first", part(start, start + edge)), ("last", part(end - edge, end))):
            level = rms(span)
            if level < SPEECH_RMS:
                failures.append(f"{label}: its {name} {edge} ms have an RMS of {level:.0f}, "
                                f"not speech (below {SPEECH_RMS})")

    bounds = [0] + [t for start, end, _ in cues for t in (start, end)] + [length_ms]
    for index, (begin, end) in enumerate(zip(bounds[::2], bounds[1::2])):
        between_cues = 0 < index < len(cues)
        if between_cues and end - begin < MIN_GAP_MS:
            failures.append(f"the gap at {begin}-{end} ms is shorter than the pause between "
                            f"two sentences ({MIN_GAP_MS} ms)")
        if end <= begin:
            continue
        gap = part(begin, end)
        level, loudest = rms(gap), max(abs(s) for s in gap)
        if loudest > QUIET_PEAK or level > QUIET_RMS:
            failures.append(f"{begin}-{end} ms has no caption but is not quiet: RMS "
                            f"{level:.0f}, peak {loudest}")
    return failures


def main():
    if len(sys.argv) == 4:
        paths = sys.argv[1:]
    elif len(sys.argv) == 1:
        paths = [os.path.join(ASSETS, name)
                 for name in ("komentar.wav", "komentar.titulky", "komentar.txt")]
    else:
        sys.exit(__doc__)
    failures = check(*paths)
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print("the captions follow the recording")
    return 0


if __name__ == "__main__":
    sys.exit(main())
