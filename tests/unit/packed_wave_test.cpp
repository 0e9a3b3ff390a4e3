// The recording the program embeds is packed without loss: it must unpack to the very samples of
// the WAVE it was made from, and damaged packed bytes must be refused, never read past.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "vcl/packed_wave.h"
#include "vcl/resources.h"
#include "vcl/wave.h"

namespace {

std::vector<std::uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PackedWave, TheEmbeddedCommentaryIsTheRecordingSampleForSample) {
  const std::span<const std::uint8_t> embedded = vcl::FindResource("AUDIO1");
  if (embedded.empty()) GTEST_SKIP() << "the recording is not embedded in this build";
  const std::vector<std::uint8_t> file = ReadFile(TARVELIO_SOURCE_DIR "/assets/komentar.wav");
  ASSERT_FALSE(file.empty());
  ASSERT_TRUE(vcl::IsPackedWave(embedded));
  EXPECT_LT(embedded.size(), file.size() * 6 / 10);  // the point of packing it
  const std::optional<vcl::WaveSamples> packed = vcl::ReadWave(embedded);
  const std::optional<vcl::WaveSamples> recording = vcl::ReadWave(file);
  ASSERT_TRUE(packed.has_value());
  ASSERT_TRUE(recording.has_value());
  EXPECT_EQ(packed->rate, 44100);
  EXPECT_EQ(packed->channels, 1);
  EXPECT_EQ(packed->rate, recording->rate);
  ASSERT_EQ(packed->samples.size(), recording->samples.size());
  for (std::size_t i = 0; i < packed->samples.size(); ++i) {
    ASSERT_EQ(packed->samples[i], recording->samples[i]) << "sample " << i;
  }
}

// Mono, 8000 Hz, two frames: the first as it is (`order` samples of it), the residual after it
// given as its Rice code in one byte (k = 0).
std::vector<std::uint8_t> TwoFrames(std::uint8_t order, std::int16_t first, std::uint8_t code) {
  return {'T',
          'V',
          'P',
          'K',
          1,
          1,
          0x40,
          0x1F,
          0,
          0,
          2,
          0,
          0,
          0,
          order,
          0,
          static_cast<std::uint8_t>(first & 0xFF),
          static_cast<std::uint8_t>(first >> 8 & 0xFF),
          code};
}

TEST(PackedWave, PredictsFromTheSamplesBeforeAndStaysWithinSixteenBits) {
  // Residual -1 is code 1 ("10"), +1 is code 2 ("110"): after 32767 only the first fits.
  const std::optional<vcl::WaveSamples> down = vcl::ReadPackedWave(TwoFrames(1, 32767, 0x80));
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(down->samples, (std::vector<std::int16_t>{32767, 32766}));
  EXPECT_FALSE(vcl::ReadPackedWave(TwoFrames(1, 32767, 0xC0)).has_value());
  const std::optional<vcl::WaveSamples> up = vcl::ReadPackedWave(TwoFrames(1, -32768, 0xC0));
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(up->samples, (std::vector<std::int16_t>{-32768, -32767}));
}

TEST(PackedWave, RefusesDamagedBytes) {
  const std::vector<std::uint8_t> good = TwoFrames(1, 100, 0x80);
  ASSERT_TRUE(vcl::ReadPackedWave(good).has_value());
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(vcl::ReadWave(std::span(good).first(cut)).has_value());
  }
  const struct {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  } edits[] = {
      {"another version", 4, 2},
      {"three channels", 5, 3},
      {"no channel", 5, 0},
      {"a rate of 0", 6, 0},
      {"more frames than the bytes can hold", 12, 1},
      {"no frame", 10, 0},
      {"a predictor of order 5", 14, 5},
      {"a Rice parameter of 25", 15, 25},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.what);
    std::vector<std::uint8_t> bytes = good;
    bytes[e.at] = e.value;
    if (e.at == 6) bytes[7] = 0;
    EXPECT_FALSE(vcl::ReadWave(bytes).has_value());
  }
  // A unary run that never ends within the bytes.
  std::vector<std::uint8_t> endless = good;
  endless.back() = 0xFF;
  EXPECT_FALSE(vcl::ReadWave(endless).has_value());
}

}  // namespace
