#!/usr/bin/env python3
"""Times the commentary's captions from the recording itself.

    caption_times.py komentar.wav komentar.txt komentar.titulky

Writes one line per sentence of the text, "start_ms<TAB>end_ms<TAB>sentence", in the order
spoken. The sentences are found in the recording by the pauses between them: the voice pauses
far longer between sentences than anywhere inside one, so the quiet stretches of at least
SENTENCE_PAUSE_MS split the speech into exactly as many spans as the text has sentences. When
they do not (a new text, a different voice or tempo), this stops with what it found instead of
pairing sentences with the wrong stretch of speech.
"""

import array
import math
import re
import sys
import wave

WINDOW_MS = 10
# A 10 ms window is speech when its RMS reaches -50 dBFS (104 of 32767). In the pauses between
# sentences the windows stay at 36 or less but where a word fades out (up to 93), and four
# windows in five of the voice are at -30 dBFS or louder; the level only decides by a window or
# so where a fading word ends.
SPEECH_RMS = 32767 * 10 ** (-50 / 20)
# The pauses between the sentences last 380 ms; inside a sentence no quiet stretch passes 70 ms.
# 200 ms is well clear of both.
SENTENCE_PAUSE_MS = 200
# The caption comes up this much before the first speech window: the closure and breath before
# a sentence's first plosive ("Pevné", "Prodloužení", "Posuvníkem") stay under the speech level
# for a window or so, and the reader should have the words no later than the voice.
LEAD_MS = 30


def read_samples(path):
    with wave.open(path, "rb") as recording:
        shape = (recording.getnchannels(), recording.getsampwidth())
        if shape != (1, 2):
            sys.exit(f"{path}: expected mono 16-bit samples, found {shape[0]} channel(s) of "
                     f"{8 * shape[1]} bits")
        rate = recording.getframerate()
        samples = array.array("h", recording.readframes(recording.getnframes()))
    if sys.byteorder == "big":
        samples.byteswap()
    return samples, rate


def sentences_of(text):
    words = " ".join(text.split())
    sentences = [s for s in re.split(r"(?<=\.) ", words) if s]
    if not sentences or not sentences[-1].endswith("."):
        sys.exit("the text must be whole sentences, each ending with a full stop")
    return sentences


def speech_windows(samples, rate):
    """Whether each WINDOW_MS of the recording is speech (the last window may be shorter)."""
    size = rate * WINDOW_MS // 1000
    if size * 1000 != rate * WINDOW_MS:
        sys.exit(f"{rate} Hz does not divide into {WINDOW_MS} ms windows")
    loud = []
    for begin in range(0, len(samples), size):
        window = samples[begin:begin + size]
        rms = math.sqrt(sum(s * s for s in window) / len(window))
        loud.append(rms >= SPEECH_RMS)
    return loud


def speech_spans(loud):
    """The speech between pauses of at least SENTENCE_PAUSE_MS, as (first, past last) windows,
    and the quiet runs inside the speech as lengths in windows (for the message and the log)."""
    if True not in loud:
        sys.exit("the recording holds no speech")
    first = loud.index(True)
    last = len(loud) - loud[::-1].index(True)
    spans, pauses = [], []
    start = first
    index = first
    while index < last:
        if loud[index]:
            index += 1
            continue
        quiet_from = index
        while not loud[index]:
            index += 1
        pauses.append(index - quiet_from)
        if (index - quiet_from) * WINDOW_MS >= SENTENCE_PAUSE_MS:
            spans.append((start, quiet_from))
            start = index
    spans.append((start, last))
    return spans, pauses


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    wav_path, text_path, out_path = sys.argv[1:]
    samples, rate = read_samples(wav_path)
    with open(text_path, encoding="utf-8") as text:
        sentences = sentences_of(text.read())
    spans, pauses = speech_spans(speech_windows(samples, rate))
    long_pauses = sorted((p * WINDOW_MS for p in pauses if p * WINDOW_MS >= SENTENCE_PAUSE_MS))
    short_pauses = [p * WINDOW_MS for p in pauses if p * WINDOW_MS < SENTENCE_PAUSE_MS]
    longest_short = max(short_pauses, default=0)
    if len(spans) != len(sentences):
        sys.exit(f"{wav_path}: {len(spans)} stretch(es) of speech between pauses of "
                 f"{SENTENCE_PAUSE_MS} ms or more (those pauses: {long_pauses} ms; the longest "
                 f"shorter one {longest_short} ms), but {text_path} has {len(sentences)} "
                 f"sentence(s)")
    lines = []
    previous_end = 0
    for (first, past_last), sentence in zip(spans, sentences):
        start = max(first * WINDOW_MS - LEAD_MS, previous_end)
        end = min(past_last * WINDOW_MS, len(samples) * 1000 // rate)
        lines.append(f"{start}\t{end}\t{sentence}\n")
        previous_end = end
    with open(out_path, "w", encoding="utf-8", newline="\n") as out:
        out.writelines(lines)
    print(f"sentence pauses {long_pauses} ms, longest pause inside a sentence {longest_short} ms")
    sys.stdout.write("".join(lines))


if __name__ == "__main__":
    main()
