#pragma once

#include <cstdint>

namespace vcl {

// Little-endian fields of the recordings the layer reads (a WAVE, a packed recording). The
// caller has checked that the bytes are there.
inline std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(Le16(p)) | static_cast<std::uint32_t>(Le16(p + 2)) << 16;
}

}  // namespace vcl
