#!/usr/bin/env bash
# Remakes the program's pictures, its spoken commentary and the times of its captions in this
# folder. Run by hand after changing a drawing or the text (komentar.txt); the build only embeds
# the files that this leaves behind.
#
# Needs: python3, ImageMagick, librsvg2-bin, fonts-liberation, sox, festival with
# festvox-czech-dita.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make_pictures.py" "$here"
python3 "$here/make_icon.py" "$here"

for jpeg in kom komcer komnop komcernop; do
  info=$(identify -verbose "$here/$jpeg.jpg")
  if ! { grep -q 'Colorspace: sRGB' <<<"$info" && grep -q 'Interlace: None' <<<"$info" &&
    grep -q 'jpeg:sampling-factor: 2x2,1x1,1x1' <<<"$info"; }; then
    echo "$jpeg.jpg is not a three-component baseline JPEG" >&2
    exit 1
  fi
done

# The commentary, spoken from komentar.txt (the page's fonts are cut to its characters too, for
# the captions). The voice's own volume boost (1.8) clips a few peaks, so it is turned off and
# the level set afterwards.
iconv -f UTF-8 -t ISO-8859-2 "$here/komentar.txt" >"$work/text.l2"
text2wave -eval '(voice_czech_dita)' -eval '(set! czech-volume-scale* 1.0)' \
  "$work/text.l2" -o "$work/voice.wav"
sox -R "$work/voice.wav" "$work/speech.wav" \
  silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse

# The recording is exactly 759741 samples at 44.1 kHz (17.23 s): a quarter second of
# silence, the speech brought to 16.7 s, then silence up to the end.
samples=759741
speech=$(soxi -D "$work/speech.wav")
tempo=$(python3 -c "print(f'{$speech / 16.7:.4f}')")
# Short fades keep the cut edges of the speech from clicking.
sox -R "$work/speech.wav" -b 32 "$work/timed.wav" \
  fade h 0.01 -0 0.02 tempo -s "$tempo" rate -v 44100 pad 0.25 2
sox -R -D "$work/timed.wav" -b 16 -e signed-integer "$work/komentar.wav" \
  trim 0 "${samples}s" gain -n -1

# Rewritten through Python's wave module so that the file holds nothing but "fmt " and "data".
python3 - "$work/komentar.wav" "$here/komentar.wav" "$samples" <<'EOF'
import sys, wave
src, dst, samples = sys.argv[1], sys.argv[2], int(sys.argv[3])
with wave.open(src, "rb") as r:
    assert (r.getnchannels(), r.getsampwidth(), r.getframerate()) == (1, 2, 44100)
    assert r.getnframes() == samples, r.getnframes()
    frames = r.readframes(samples)
with wave.open(dst, "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(44100)
    w.writeframes(frames)
data = open(dst, "rb").read()
assert len(data) == 44 + 2 * samples, len(data)
assert data[0:4] == b"RIFF" and data[8:16] == b"WAVEfmt " and data[36:40] == b"data"
EOF
# What the program embeds: the same samples packed without loss (the tests compare the two).
python3 "$here/pack_wave.py" "$here/komentar.wav" "$here/komentar.tvpk"
# When each sentence is shown, measured from the pauses of this recording: the voice's timing
# follows festival and the tempo above, which no one could keep in step with by hand.
python3 "$here/caption_times.py" "$here/komentar.wav" "$here/komentar.txt" \
  "$here/komentar.titulky"
echo "tempo $tempo"
soxi "$here/komentar.wav"
sox "$here/komentar.wav" -n stat
