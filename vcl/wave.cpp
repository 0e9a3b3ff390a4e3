#include "vcl/wave.h"

#include <cstring>

#include "vcl/little_endian.h"
#include "vcl/packed_wave.h"

namespace vcl {
namespace {

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kExtensible = 0xFFFE;
constexpr int kMostFramesASecond = 384000;

bool Tagged(const std::uint8_t* p, const char (&tag)[5]) {
  return std::memcmp(p, tag, 4) == 0;
}

struct Format {
  int channels = 0;
  int rate = 0;
  int bits = 0;
};

// The "fmt " chunk: the encoding, then channels, rate, byte rate, block alignment and bits. The
// extensible form names the encoding again in the first two bytes of its sub-format GUID.
std::optional<Format> ReadFormat(std::span<const std::uint8_t> chunk) {
  if (chunk.size() < 16) return std::nullopt;
  std::uint16_t encoding = Le16(chunk.data());
  if (encoding == kExtensible) {
    if (chunk.size() < 40) return std::nullopt;
    encoding = Le16(chunk.data() + 24);
  }
  Format format;
  format.channels = Le16(chunk.data() + 2);
  const std::uint32_t rate = Le32(chunk.data() + 4);
  const int blockAlign = Le16(chunk.data() + 12);
  format.bits = Le16(chunk.data() + 14);
  if (encoding != kPcm || format.channels < 1 || format.channels > 2 || rate == 0 ||
      rate > kMostFramesASecond || (format.bits != 8 && format.bits != 16) ||
      blockAlign != format.channels * format.bits / 8) {
    return std::nullopt;
  }
  format.rate = static_cast<int>(rate);
  return format;
}

}  // namespace

std::optional<WaveSamples> ReadWave(std::span<const std::uint8_t> bytes) {
  if (IsPackedWave(bytes)) return ReadPackedWave(bytes);
  if (bytes.size() < 12 || !Tagged(bytes.data(), "RIFF") || !Tagged(bytes.data() + 8, "WAVE")) {
    return std::nullopt;
  }
  // Every chunk must fit in the bytes we actually have: a damaged size is refused before
  // anything is allocated for it. The first "fmt " and "data" count; others are skipped.
  std::optional<Format> format;
  bool formatSeen = false;
  std::span<const std::uint8_t> data;
  bool dataSeen = false;
  std::size_t at = 12;
  while (bytes.size() - at >= 8) {
    const std::size_t size = Le32(bytes.data() + at + 4);
    if (size > bytes.size() - at - 8) return std::nullopt;
    const std::span<const std::uint8_t> chunk = bytes.subspan(at + 8, size);
    if (!formatSeen && Tagged(bytes.data() + at, "fmt ")) {
      formatSeen = true;
      format = ReadFormat(chunk);
    } else if (!dataSeen && Tagged(bytes.data() + at, "data")) {
      dataSeen = true;
      data = chunk;
    }
    // A chunk of odd size is padded to an even one; the last one's pad may be missing.
    at += 8 + size;
    if ((size & 1) != 0 && at < bytes.size()) ++at;
  }
  if (!format || !dataSeen) return std::nullopt;

  const std::size_t bytesPerSample = static_cast<std::size_t>(format->bits / 8);
  const std::size_t frames = data.size() / (bytesPerSample * format->channels);
  if (frames == 0) return std::nullopt;
  WaveSamples wave;
  wave.rate = format->rate;
  wave.channels = format->channels;
  wave.samples.resize(frames * format->channels);
  for (std::size_t i = 0; i < wave.samples.size(); ++i) {
    // 8-bit PCM is unsigned around 128; 16-bit is signed.
    wave.samples[i] = bytesPerSample == 1 ? static_cast<std::int16_t>((data[i] - 128) * 256)
                                          : static_cast<std::int16_t>(Le16(data.data() + 2 * i));
  }
  return wave;
}

}  // namespace vcl
