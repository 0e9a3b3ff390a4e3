/*
 * Turns a packed recording back into interleaved 16-bit samples. ReadPackedWave checks the header,
 * then walks blocks of up to 4096 frames, each holding one part per channel in turn. ReadPart
 * rebuilds a part by adding each stored residual to what Predict makes of the samples before it,
 * and its result tells where the next part starts. Damage found in a part ends the whole
 * unpacking.
 */
#include "vcl/packed_wave.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "vcl/little_endian.h"

namespace vcl {
namespace {

constexpr std::size_t kHeader = 14;
constexpr std::uint32_t kBlockFrames = 4096;
constexpr int kMostOrder = 4;
constexpr int kMostRice = 24;
constexpr std::uint32_t kMostFramesASecond = 384000;
// A residual's quotient beyond this cannot come from 16-bit samples at any order.
constexpr std::uint32_t kMostQuotientBits = 21;

// Bits most significant first, never past the end.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Bit(std::uint32_t& bit) {
    if (at_ >= bytes_.size() * 8) return false;
    bit = (bytes_[at_ / 8] >> (7 - at_ % 8)) & 1U;
    ++at_;
    return true;
  }
  bool Bits(int count, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      std::uint32_t bit = 0;
      if (!Bit(bit)) return false;
      value = value << 1 | bit;
    }
    return true;
  }
  // The whole bytes taken so far, the last one padded.
  std::size_t BytesUsed() const { return (at_ + 7) / 8; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Reads `order` samples before s, so the caller must already have filled them in. Order 2
// continues a straight line: after 10 and 13 it expects 16.
std::int64_t Predict(const std::int16_t* s, int order) {
  // s points at the sample to predict in a channel's run (stride 1 here).
  switch (order) {
    case 1:
      return s[-1];
    case 2:
      return 2LL * s[-1] - s[-2];
    case 3:
      return 3LL * s[-1] - 3LL * s[-2] + s[-3];
    case 4:
      return 4LL * s[-1] - 6LL * s[-2] + 4LL * s[-3] - s[-4];
    default:
      return 0;
  }
}

// One channel's part of a block into `out` (n samples); the bytes it took, or 0 when damaged.
std::size_t ReadPart(std::span<const std::uint8_t> bytes, std::span<std::int16_t> out) {
  if (bytes.size() < 2) return 0;
  const int order = bytes[0];
  const int k = bytes[1];
  if (order > kMostOrder || k > kMostRice) return 0;
  // The first samples are stored whole because Predict looks that far back. A part no longer than
  // its order has only these, and the residual loop does not run.
  const std::size_t warm = std::min<std::size_t>(static_cast<std::size_t>(order), out.size());
  if (bytes.size() < 2 + 2 * warm) return 0;
  for (std::size_t i = 0; i < warm; ++i) {
    out[i] = static_cast<std::int16_t>(Le16(bytes.data() + 2 + 2 * i));
  }
  BitReader bits(bytes.subspan(2 + 2 * warm));
  for (std::size_t i = warm; i < out.size(); ++i) {
    std::uint32_t quotient = 0;
    for (std::uint32_t bit = 1; bit != 0;) {
      if (!bits.Bit(bit)) return 0;
      // The quotient is a run of ones ended by a zero. Refusing it at 2^21 also keeps the shift by
      // up to 24 below well within 64 bits.
      if (bit != 0 && ++quotient >> kMostQuotientBits != 0) return 0;
    }
    std::uint32_t low = 0;
    if (!bits.Bits(k, low)) return 0;
    const std::uint64_t mapped = static_cast<std::uint64_t>(quotient) << k | low;
    // Even values stand for residuals from 0 up, odd ones for negatives. With k = 2 the bits 1 1 0
    // 0 1 give quotient 2 and low 1, so mapped is 9 and the residual -5; a mapped 8 gives 4.
    const std::int64_t residual = (mapped & 1U) != 0 ? -static_cast<std::int64_t>((mapped + 1) / 2)
                                                     : static_cast<std::int64_t>(mapped / 2);
    const std::int64_t sample = Predict(out.data() + i, order) + residual;
    if (sample < std::numeric_limits<std::int16_t>::min() ||
        sample > std::numeric_limits<std::int16_t>::max()) {
      return 0;
    }
    out[i] = static_cast<std::int16_t>(sample);
  }
  // At least 2 on success, so 0 can only mean damage. The padding is counted in, as the next part
  // begins on a whole byte.
  return 2 + 2 * warm + bits.BytesUsed();
}

}  // namespace

bool IsPackedWave(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "TVPK", 4) == 0;
}

std::optional<WaveSamples> ReadPackedWave(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeader || !IsPackedWave(bytes) || bytes[4] != 1) return std::nullopt;
  const int channels = bytes[5];
  const std::uint32_t rate = Le32(bytes.data() + 6);
  const std::uint32_t frames = Le32(bytes.data() + 10);
  if (channels < 1 || channels > 2 || rate == 0 || rate > kMostFramesASecond || frames == 0) {
    return std::nullopt;
  }
  // Every sample takes at least one bit: more than the bytes can hold is a damaged count.
  const std::size_t body = bytes.size() - kHeader;
  // Must come before the resize below, which trusts the count: a body of 100 bytes allows at most
  // 800 samples.
  if (static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channels) > body * 8) {
    return std::nullopt;
  }
  WaveSamples wave;
  wave.rate = static_cast<int>(rate);
  wave.channels = channels;
  wave.samples.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
  std::vector<std::int16_t> part;
  std::size_t at = kHeader;
  for (std::uint32_t start = 0; start < frames; start += kBlockFrames) {
    const std::uint32_t n = std::min(kBlockFrames, frames - start);
    part.resize(n);
    for (int c = 0; c < channels; ++c) {
      const std::size_t used = ReadPart(bytes.subspan(at), part);
      if (used == 0) return std::nullopt;
      at += used;
      for (std::uint32_t i = 0; i < n; ++i) {
        // In stereo, channel 1 of frame 5 in the second block lands at (4096 + 5) * 2 + 1 = 8203.
        wave.samples[(static_cast<std::size_t>(start) + i) * channels + c] = part[i];
      }
    }
  }
  return wave;
}

}  // namespace vcl
