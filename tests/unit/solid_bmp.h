/*
 * Builds a BMP in memory: 14-byte file header, 40-byte info header, then pixels, with numbers
 * stored low byte first.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/color.h"

// A bitmap file of one colour: 32 bits a pixel, rows top first.
inline std::vector<std::uint8_t> SolidBmp(int width, int height, vcl::Xrgb colour) {
  std::vector<std::uint8_t> b;
  const auto put = [&b](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Four-byte pixels need no row padding: 3 by 2 gives 24.
  const auto size = static_cast<std::uint32_t>(width * height * 4);
  b = {'B', 'M'};
  put(54 + size, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(width), 4);
  // A negative height marks the first stored row as the top.
  put(static_cast<std::uint32_t>(-height), 4);
  put(1, 2);
  put(32, 2);
  put(0, 4);  // uncompressed
  put(size, 4);
  for (int i = 0; i < 4; ++i) put(0, 4);
  // 0xFF0000 goes out as 00 00 FF 00, red in BMP's blue-first order.
  for (int i = 0; i < width * height; ++i) put(colour.value, 4);
  return b;
}
