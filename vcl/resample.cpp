#include "vcl/resample.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vcl {

namespace {

// How much of each source pixel one destination pixel covers, in units where the destination
// pixel's whole area is `dst * src`: integers, so the weights of a pixel add up exactly.
struct Tap {
  int index;
  std::int64_t weight;
};

std::vector<std::vector<Tap>> Taps(int src, int dst) {
  std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(dst));
  for (int d = 0; d < dst; ++d) {
    // The destination pixel spans [d * src, (d + 1) * src) in units of 1/dst source pixel.
    const std::int64_t from = static_cast<std::int64_t>(d) * src;
    const std::int64_t to = from + src;
    for (auto s = static_cast<int>(from / dst); s < src && static_cast<std::int64_t>(s) * dst < to;
         ++s) {
      const std::int64_t lo = std::max<std::int64_t>(from, static_cast<std::int64_t>(s) * dst);
      const std::int64_t hi = std::min<std::int64_t>(to, static_cast<std::int64_t>(s + 1) * dst);
      if (hi > lo) taps[static_cast<std::size_t>(d)].push_back({s, hi - lo});
    }
  }
  return taps;
}

}  // namespace

Bitmap ResampleAreaAverage(const Bitmap& source, int width, int height) {
  Bitmap out;
  if (width < 1 || height < 1 || source.Empty()) return out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * height);
  const auto columns = Taps(source.width, width);
  const auto rows = Taps(source.height, height);
  const std::int64_t total = static_cast<std::int64_t>(source.width) * source.height;
  // Columns first, kept unnormalised, then rows; one rounding at the end.
  std::vector<std::array<std::int64_t, 3>> across(static_cast<std::size_t>(width) * source.height);
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::array<std::int64_t, 3> sum{};
      for (const Tap& tap : columns[static_cast<std::size_t>(x)]) {
        const Xrgb p = source.At(tap.index, y);
        sum[0] += p.Red() * tap.weight;
        sum[1] += p.Green() * tap.weight;
        sum[2] += p.Blue() * tap.weight;
      }
      across[static_cast<std::size_t>(y) * width + x] = sum;
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::array<std::int64_t, 3> sum{};
      for (const Tap& tap : rows[static_cast<std::size_t>(y)]) {
        const auto& part = across[static_cast<std::size_t>(tap.index) * width + x];
        for (int c = 0; c < 3; ++c) sum[c] += part[c] * tap.weight;
      }
      const auto channel = [total](std::int64_t v) {
        return static_cast<unsigned>((v + total / 2) / total);
      };
      out.pixels[static_cast<std::size_t>(y) * width + x] =
          MakeXrgb(channel(sum[0]), channel(sum[1]), channel(sum[2]));
    }
  }
  return out;
}

}  // namespace vcl
