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

// Whether a part could be read from the bytes there are: a part that runs past them may only be
// incomplete; one out of range is damaged whatever follows.
enum class Part { Read, Incomplete, Damaged };

// One channel's part of a block into `out` (n samples), and the bytes it took.
Part ReadPart(std::span<const std::uint8_t> bytes, std::span<std::int16_t> out, std::size_t& used) {
  if (bytes.size() < 2) return Part::Incomplete;
  const int order = bytes[0];
  const int k = bytes[1];
  if (order > kMostOrder || k > kMostRice) return Part::Damaged;
  const std::size_t warm = std::min<std::size_t>(static_cast<std::size_t>(order), out.size());
  if (bytes.size() < 2 + 2 * warm) return Part::Incomplete;
  for (std::size_t i = 0; i < warm; ++i) {
    out[i] = static_cast<std::int16_t>(Le16(bytes.data() + 2 + 2 * i));
  }
  BitReader bits(bytes.subspan(2 + 2 * warm));
  for (std::size_t i = warm; i < out.size(); ++i) {
    std::uint32_t quotient = 0;
    for (std::uint32_t bit = 1; bit != 0;) {
      if (!bits.Bit(bit)) return Part::Incomplete;
      if (bit != 0 && ++quotient >> kMostQuotientBits != 0) return Part::Damaged;
    }
    std::uint32_t low = 0;
    if (!bits.Bits(k, low)) return Part::Incomplete;
    const std::uint64_t mapped = static_cast<std::uint64_t>(quotient) << k | low;
    const std::int64_t residual = (mapped & 1U) != 0 ? -static_cast<std::int64_t>((mapped + 1) / 2)
                                                     : static_cast<std::int64_t>(mapped / 2);
    const std::int64_t sample = Predict(out.data() + i, order) + residual;
    if (sample < std::numeric_limits<std::int16_t>::min() ||
        sample > std::numeric_limits<std::int16_t>::max()) {
      return Part::Damaged;
    }
    out[i] = static_cast<std::int16_t>(sample);
  }
  used = 2 + 2 * warm + bits.BytesUsed();
  return Part::Read;
}

}  // namespace

bool IsPackedWave(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "TVPK", 4) == 0;
}

// Every sample takes at least one bit, so the bytes bound what is unpacked: a damaged count of
// frames allocates nothing beyond them.
std::optional<WaveSamples> ReadPackedWave(std::span<const std::uint8_t> bytes) {
  PackedWaveStream stream;
  if (!stream.Read(bytes) || !stream.Finish()) return std::nullopt;
  return stream.TakeWave();
}

bool PackedWaveStream::Refuse() {
  damaged_ = true;
  samples_ = {};
  return false;
}

bool PackedWaveStream::Read(std::span<const std::uint8_t> bytesSoFar) {
  if (damaged_) return false;
  if (!Started()) {
    const std::size_t magic = std::min<std::size_t>(4, bytesSoFar.size());
    if (magic > 0 && std::memcmp(bytesSoFar.data(), "TVPK", magic) != 0) return Refuse();
    if (bytesSoFar.size() < kHeader) return true;
    const std::uint8_t* header = bytesSoFar.data();
    const int channels = header[5];
    const std::uint32_t rate = Le32(header + 6);
    const std::uint32_t frames = Le32(header + 10);
    if (header[4] != 1 || channels < 1 || channels > 2 || rate == 0 || rate > kMostFramesASecond ||
        frames == 0) {
      return Refuse();
    }
    channels_ = channels;
    rate_ = rate;
    frames_ = frames;
    at_ = kHeader;
  }
  const auto channels = static_cast<std::size_t>(channels_);
  while (done_ < frames_) {
    const std::uint32_t n = std::min(kBlockFrames, frames_ - done_);
    part_.resize(n);
    const std::size_t first = samples_.size();
    std::size_t at = at_;
    samples_.resize(first + n * channels);
    for (std::size_t c = 0; c < channels; ++c) {
      std::size_t used = 0;
      const Part read = ReadPart(bytesSoFar.subspan(at), part_, used);
      if (read == Part::Damaged) return Refuse();
      if (read == Part::Incomplete) {
        samples_.resize(first);  // the block is read again when more has come
        return true;
      }
      at += used;
      for (std::uint32_t i = 0; i < n; ++i) samples_[first + i * channels + c] = part_[i];
    }
    at_ = at;
    done_ += n;
  }
  return true;
}

bool PackedWaveStream::Finish() {
  if (Complete()) return true;
  Refuse();
  return false;
}

WaveSamples PackedWaveStream::TakeWave() {
  WaveSamples wave;
  wave.rate = Rate();
  wave.channels = channels_;
  wave.samples = std::move(samples_);
  samples_ = {};
  return wave;
}

}  // namespace vcl
