#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarvelio {

// Every rod measures kRodLength at this temperature, and both its bars have their base widths.
inline constexpr int kReferenceTemperature = 20;  // °C
inline constexpr int kRodLength = 1000;           // mm

inline constexpr int kMinTemperature = -50;  // °C, the slider's range
inline constexpr int kMaxTemperature = 350;

// Colours in the component layer's 0x00BBGGRR encoding (low byte red).
inline constexpr std::uint32_t kWindowTextColor = 0x000000;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;

struct Material {
  std::string_view key;   // suffix of the row's control names: aFe, bFe, lFe, DlFe
  std::string_view name;  // shown on the overview bar
  float alpha;            // per kelvin; the rods are computed with this single-precision value
  std::uint32_t barColor;
  std::uint32_t nameColor;
};

// The coefficients are given by their exact single-precision values (hexadecimal literals, so
// no decimal rounding comes between): the results that fall just below a whole pixel depend on
// these values, not on the decimal coefficients.
inline constexpr std::array<Material, 6> kMaterials{{
    {"Fe", "Železo", 0x1.92a738p-17f, 0xBFBFBF, kWindowTextColor},
    {"Cu", "Měď", 0x1.1d3672p-16f, 0x419CFF, kWindowTextColor},
    {"Zn", "Zinek", 0x1.c4fc1ep-16f, 0xA6878F, kWindowTextColor},
    {"Pb", "Litina", 0x1.92a738p-18f, 0x646464, kWhite},
    {"CuZn", "Mosaz", 0x1.3ec46p-16f, 0x39C5FF, kWindowTextColor},
    {"Al", "Hliník", 0x1.92a738p-16f, 0xD5D5D5, kWindowTextColor},
}};

}  // namespace tarvelio
