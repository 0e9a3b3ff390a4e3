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

// The page plays the recording as its bytes come: unpacked from every longer prefix, in whatever
// parts the link gives, it grows by whole blocks to the very samples of the whole, and a part
// cut inside a block is only incomplete.
TEST(PackedWaveStream, UnpacksAsTheBytesComeToTheSamplesOfTheWhole) {
  const std::span<const std::uint8_t> embedded = vcl::FindResource("AUDIO1");
  if (embedded.empty()) GTEST_SKIP() << "the recording is not embedded in this build";
  const std::optional<vcl::WaveSamples> whole = vcl::ReadPackedWave(embedded);
  ASSERT_TRUE(whole.has_value());
  for (const std::size_t part : {std::size_t{1}, std::size_t{1000}, std::size_t{16384}}) {
    SCOPED_TRACE(part);
    vcl::PackedWaveStream stream;
    std::size_t had = 0;
    std::size_t step = part;
    for (std::size_t size = 0; size < embedded.size(); size += step) {
      // Byte by byte only through the header and the first blocks: the rest in larger parts.
      if (part == 1 && size > 6000) step = 4099;
      ASSERT_TRUE(stream.Read(embedded.first(size)));
      ASSERT_FALSE(stream.Complete());
      ASSERT_GE(stream.Samples().size(), had);
      ASSERT_EQ(stream.Samples().size() % 4096, 0U);
      ASSERT_LE(stream.BytesRead(), size);
      had = stream.Samples().size();
    }
    ASSERT_TRUE(stream.Read(embedded));
    EXPECT_TRUE(stream.Finish());
    EXPECT_EQ(stream.Rate(), whole->rate);
    EXPECT_EQ(stream.Channels(), whole->channels);
    EXPECT_EQ(stream.Samples(), whole->samples);
  }
}

TEST(PackedWaveStream, RefusesDamageAsSoonAsTheBytesShowIt) {
  const std::vector<std::uint8_t> good = TwoFrames(1, 100, 0x80);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t seen;  // the bytes that show it
  } cases[] = {
      {"not packed", {'R', 'I', 'F', 'F'}, 1},
      {"another version",
       [&] {
         auto b = good;
         b[4] = 2;
         return b;
       }(),
       14},
      {"a predictor of order 5",
       [&] {
         auto b = good;
         b[14] = 5;
         return b;
       }(),
       16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vcl::PackedWaveStream stream;
    EXPECT_TRUE(stream.Read(std::span(c.bytes).first(c.seen - 1)));
    EXPECT_FALSE(stream.Read(std::span(c.bytes).first(c.seen)));
    EXPECT_TRUE(stream.Damaged());
    EXPECT_FALSE(stream.Read(c.bytes)) << "read on after the damage";
  }
  vcl::PackedWaveStream cut;
  EXPECT_TRUE(cut.Read(std::span(good).first(good.size() - 1)));
  EXPECT_FALSE(cut.Finish()) << "the bytes ended inside the last block";
}

}  // namespace
