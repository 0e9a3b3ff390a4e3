#pragma once
// Recordings made in the test: RIFF WAVE bytes from samples, chunk by chunk.

#include <cstdint>
#include <string>
#include <vector>

namespace wave_fixture {

// A ramp: sample i is ±(i + 1). Never silence (0), and each value says where in the recording
// it lies, so a restart shows as a run starting at 1 again and two copies mixed show as sums.
inline std::vector<std::int16_t> Ramp(int count, int sign = 1) {
  std::vector<std::int16_t> samples(count);
  for (int i = 0; i < count; ++i) samples[i] = static_cast<std::int16_t>(sign * (i + 1));
  return samples;
}

inline void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A chunk with its tag, size and body, padded to an even length.
inline std::vector<std::uint8_t> Chunk(const std::string& tag,
                                       const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> bytes(tag.begin(), tag.end());
  PutLittleEndian(bytes, static_cast<std::uint32_t>(body.size()), 4);
  bytes.insert(bytes.end(), body.begin(), body.end());
  if (body.size() % 2 != 0) bytes.push_back(0);
  return bytes;
}

inline std::vector<std::uint8_t> Riff(const std::vector<std::vector<std::uint8_t>>& chunks) {
  std::vector<std::uint8_t> body = {'W', 'A', 'V', 'E'};
  for (const auto& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
  std::vector<std::uint8_t> bytes = {'R', 'I', 'F', 'F'};
  PutLittleEndian(bytes, static_cast<std::uint32_t>(body.size()), 4);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// The 16 bytes of a plain "fmt " chunk's body.
inline std::vector<std::uint8_t> PcmFormat(int channels, std::uint32_t rate, int bits,
                                           int encoding = 1) {
  std::vector<std::uint8_t> body;
  const int blockAlign = channels * bits / 8;
  PutLittleEndian(body, encoding, 2);
  PutLittleEndian(body, channels, 2);
  PutLittleEndian(body, rate, 4);
  PutLittleEndian(body, rate * blockAlign, 4);
  PutLittleEndian(body, blockAlign, 2);
  PutLittleEndian(body, bits, 2);
  return body;
}

inline std::vector<std::uint8_t> Samples16(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes;
  for (std::int16_t sample : samples) PutLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
  return bytes;
}

// A canonical 44-byte-header RIFF WAVE, 16-bit PCM.
inline std::vector<std::uint8_t> MakeWave(const std::vector<std::int16_t>& samples,
                                          std::uint32_t rate = 44100, int channels = 1) {
  return Riff({Chunk("fmt ", PcmFormat(channels, rate, 16)), Chunk("data", Samples16(samples))});
}

}  // namespace wave_fixture
