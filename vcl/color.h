#pragma once

#include <cstdint>

namespace vcl {

// 0x00BBGGRR: the low byte is red. Its own type, so that a colour cannot be handed to the canvas
// as a pixel (or a pixel taken for a colour) without going through ToXrgb.
enum class TColor : std::uint32_t {};

inline constexpr TColor clBlack{0x000000};
inline constexpr TColor clWhite{0xFFFFFF};
inline constexpr TColor clWindowText = clBlack;
inline constexpr TColor clBtnFace{0xF0F0F0};
inline constexpr TColor clInfoBk{0xE1FFFF};  // tooltip background

// The canvas stores 0x00RRGGBB ("XRGB").
using Xrgb = std::uint32_t;

// The one place a colour becomes a pixel.
constexpr Xrgb ToXrgb(TColor colour) {
  const auto c = static_cast<std::uint32_t>(colour);
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

constexpr Xrgb MakeXrgb(unsigned r, unsigned g, unsigned b) {
  return ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}

}  // namespace vcl
