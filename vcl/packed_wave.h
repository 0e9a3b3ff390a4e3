#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vcl/wave.h"

namespace vcl {

// Whether the bytes begin as a packed recording (the program's own lossless format, written by
// assets/pack_wave.py, which describes it).
bool IsPackedWave(std::span<const std::uint8_t> bytes);

// Unpacks a recording, sample for sample as it was packed; anything damaged is refused (nullopt):
// a part that runs past the end, a predictor or parameter out of range, a sample beyond 16 bits,
// no sample at all. It never reads outside the bytes, and allocates only for as many samples as
// the bytes could hold.
std::optional<WaveSamples> ReadPackedWave(std::span<const std::uint8_t> bytes);

// Unpacks a recording as its bytes come (the page's, over a slow link): each Read is handed
// every byte that has come so far, from the first, and unpacks the whole blocks among them. What
// ReadPackedWave refuses it refuses as soon as the bytes show it; bytes that stop inside a block
// are only incomplete, until Finish says no more come.
class PackedWaveStream {
 public:
  // False once the bytes are damaged; nothing more is read then.
  bool Read(std::span<const std::uint8_t> bytesSoFar);
  // All the bytes have come (the last Read had them): false unless every frame was unpacked.
  bool Finish();

  bool Damaged() const { return damaged_; }
  // The header has been read: the format and the frames to come are known.
  bool Started() const { return frames_ != 0; }
  bool Complete() const { return Started() && done_ == frames_; }
  int Rate() const { return static_cast<int>(rate_); }
  int Channels() const { return channels_; }
  std::uint32_t Frames() const { return frames_; }
  // The samples unpacked so far, interleaved, and the bytes they came from.
  const std::vector<std::int16_t>& Samples() const { return samples_; }
  std::size_t BytesRead() const { return at_; }
  // Hands the samples over, once complete (the stream is spent after it).
  WaveSamples TakeWave();

 private:
  bool Refuse();

  bool damaged_ = false;
  int channels_ = 0;
  std::uint32_t rate_ = 0;
  std::uint32_t frames_ = 0;
  std::uint32_t done_ = 0;  // frames unpacked
  std::size_t at_ = 0;      // where the next block begins
  std::vector<std::int16_t> samples_;
  std::vector<std::int16_t> part_;
};

}  // namespace vcl
