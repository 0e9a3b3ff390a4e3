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

// The canvas's pixel, 0x00RRGGBB ("XRGB"), the order a desktop window shows. Its own type, apart
// from TColor, for the same reason.
struct Xrgb {
  std::uint32_t value = 0;

  constexpr unsigned Red() const { return (value >> 16) & 0xFFu; }
  constexpr unsigned Green() const { return (value >> 8) & 0xFFu; }
  constexpr unsigned Blue() const { return value & 0xFFu; }
  friend constexpr bool operator==(Xrgb, Xrgb) = default;
};

// The one place a colour becomes a pixel.
constexpr Xrgb ToXrgb(TColor colour) {
  const auto c = static_cast<std::uint32_t>(colour);
  return Xrgb{((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu)};
}

constexpr Xrgb MakeXrgb(unsigned r, unsigned g, unsigned b) {
  return Xrgb{((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu)};
}

}  // namespace vcl
