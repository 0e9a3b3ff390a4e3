#pragma once

#include <array>
#include <bit>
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
  float alpha;            // per kelvin; the single-precision value is the one computed with
  std::uint32_t barColor;
  std::uint32_t nameColor;
};

// The coefficients are given by their exact single-precision bits: the results that fall just
// below a whole pixel depend on these values, not on the decimal coefficients.
inline constexpr std::array<Material, 6> kMaterials{{
    {"Fe", "Železo", std::bit_cast<float>(0x3749539Cu), 0xBFBFBF, kWindowTextColor},
    {"Cu", "Měď", std::bit_cast<float>(0x378E9B39u), 0x419CFF, kWindowTextColor},
    {"Zn", "Zinek", std::bit_cast<float>(0x37E27E0Fu), 0xA6878F, kWindowTextColor},
    {"Pb", "Litina", std::bit_cast<float>(0x36C9539Cu), 0x646464, kWhite},
    {"CuZn", "Mosaz", std::bit_cast<float>(0x379F6230u), 0x39C5FF, kWindowTextColor},
    {"Al", "Hliník", std::bit_cast<float>(0x37C9539Cu), 0xD5D5D5, kWindowTextColor},
}};

}  // namespace tarvelio
