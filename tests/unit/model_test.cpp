/*
 * Checks the rod model against fixed tables and the readout text against an independent reference.
 * Most ComputeRod tests take a material and a whole-degree temperature, then compare the two pixel
 * widths, the length and the elongation. The FormatMillimetres tests feed in chosen doubles and
 * compare strings, because a wrong last digit or a stray minus sign would be visible to the
 * reader. The decimal separator is state shared between calls: UseDecimalSeparator changes what
 * UserDecimalSeparator and the one-argument FormatMillimetres give afterwards, so a test that sets
 * it must also clear it.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/expansion.h"
#include "model/readout_text.h"

namespace tarvelio {
namespace {

// Linear search that returns a reference into kMaterials itself, not a copy. An unknown key
// throws, so a mistyped table row fails its test instead of checking some other material.
const Material& ByKey(std::string_view key) {
  for (const Material& m : kMaterials) {
    if (m.key == key) return m;
  }
  throw std::invalid_argument(std::string(key));
}

// One expected reading: the widths are whole pixels, and the two texts use a comma as separator.
struct RodCase {
  std::string_view key;
  int temperature;
  int overview;
  int detail;
  const char* length;
  const char* elongation;
};

// Published values, including the four temperatures where the single-precision coefficient
// lands a hair below a whole pixel and truncation takes a pixel off.
const RodCase kRodCases[] = {
    {"Fe", 20, 200, 100, "1000,000 mm", "0,000 mm"},
    {"Fe", 21, 200, 100, "1000,012 mm", "0,012 mm"},
    {"Fe", 19, 199, 99, "999,988 mm", "-0,012 mm"},
    {"Fe", 100, 204, 107, "1000,960 mm", "0,960 mm"},
    {"Zn", 100, 210, 116, "1002,160 mm", "2,160 mm"},
    {"Pb", 21, 200, 100, "1000,006 mm", "0,006 mm"},
    {"Pb", 19, 199, 99, "999,994 mm", "-0,006 mm"},
    {"Fe", -30, 196, 95, "999,400 mm", "-0,600 mm"},
    {"Al", -30, 193, 90, "998,800 mm", "-1,200 mm"},
    {"Al", -5, 196, 95, "999,400 mm", "-0,600 mm"},
    {"CuZn", 220, 218, 128, "1003,800 mm", "3,800 mm"},
    {"Fe", -50, 195, 93, "999,160 mm", "-0,840 mm"},
    {"Cu", -50, 194, 91, "998,810 mm", "-1,190 mm"},
    {"Zn", -50, 190, 85, "998,110 mm", "-1,890 mm"},
    {"Pb", -50, 197, 96, "999,580 mm", "-0,420 mm"},
    {"CuZn", -50, 193, 90, "998,670 mm", "-1,330 mm"},
    {"Al", -50, 191, 87, "998,320 mm", "-1,680 mm"},
    {"Fe", 350, 219, 129, "1003,960 mm", "3,960 mm"},
    {"Cu", 350, 228, 142, "1005,610 mm", "5,610 mm"},
    {"Zn", 350, 244, 166, "1008,910 mm", "8,910 mm"},
    {"Pb", 350, 209, 114, "1001,980 mm", "1,980 mm"},
    {"CuZn", 350, 231, 147, "1006,270 mm", "6,270 mm"},
    {"Al", 350, 239, 159, "1007,920 mm", "7,920 mm"},
};

TEST(ComputeRod, MatchesPublishedValues) {
  for (const RodCase& c : kRodCases) {
    SCOPED_TRACE(std::string(c.key) + " at " + std::to_string(c.temperature));
    const RodState rod = ComputeRod(ByKey(c.key), c.temperature);
    // The rows fit 200 px plus 5 px per mm of elongation here, and 100 px plus 7.5 px per mm for
    // the detail, rounded down. Fe at 100 grows 0.96 mm: 204.8 gives 204 and 107.2 gives 107.
    EXPECT_EQ(rod.overviewWidth, c.overview);
    EXPECT_EQ(rod.detailWidth, c.detail);
    EXPECT_EQ(FormatMillimetres(rod.length, ","), c.length);
    EXPECT_EQ(FormatMillimetres(rod.elongation, ","), c.elongation);
  }
}

TEST(ComputeRod, EveryMaterialIsExactlyAtRestAtTheReferenceTemperature) {
  for (const Material& m : kMaterials) {
    const RodState rod = ComputeRod(m, kReferenceTemperature);
    EXPECT_EQ(rod.overviewWidth, 200) << m.key;
    EXPECT_EQ(rod.detailWidth, 100) << m.key;
    EXPECT_EQ(rod.length, 1000.0) << m.key;
    // -0.0 compares equal to 0.0, so only the sign bit shows whether the rest state is a positive
    // zero.
    EXPECT_FALSE(std::signbit(rod.elongation)) << m.key;
  }
}

TEST(ComputeRod, HoldsItsBoundsOverTheWholeDomain) {
  for (const Material& m : kMaterials) {
    for (int t = kMinTemperature; t <= kMaxTemperature; ++t) {
      const RodState rod = ComputeRod(m, t);
      // The four pixel limits are the Zn rows of kRodCases at -50 and 350, the extremes of that
      // table.
      ASSERT_GE(rod.overviewWidth, 190) << m.key << " " << t;
      ASSERT_LE(rod.overviewWidth, 244) << m.key << " " << t;
      ASSERT_GE(rod.detailWidth, 85) << m.key << " " << t;
      ASSERT_LE(rod.detailWidth, 166) << m.key << " " << t;
      // Compares two truth values: above the reference the rod must have grown, and at or below it
      // the elongation must not be positive.
      ASSERT_EQ(t > kReferenceTemperature, rod.elongation > 0) << m.key << " " << t;
      ASSERT_NE(FormatMillimetres(rod.elongation, ","), "-0,000 mm") << m.key << " " << t;
      ASSERT_DOUBLE_EQ(rod.length, 1000.0 + rod.elongation);
    }
  }
}

TEST(ComputeRod, UsesTheStoredSinglePrecisionCoefficients) {
  // Widening a float to double is exact, so these long decimals pin the stored float; a
  // coefficient held as the double 1.2e-5 would not match.
  EXPECT_EQ(static_cast<double>(ByKey("Fe").alpha), 1.2000000424450263e-5);
  EXPECT_EQ(static_cast<double>(ByKey("Cu").alpha), 1.700000029813964e-5);
  EXPECT_EQ(ByKey("Pb").name, "Litina");
}

TEST(FormatMillimetres, RoundsToThreeDecimalsWithoutNegativeZero) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1000.012, "1000,012 mm"},    {-0.84, "-0,840 mm"},  {0.0, "0,000 mm"},
      {-0.0, "0,000 mm"},           {-0.0004, "0,000 mm"}, {0.0005001, "0,001 mm"},
      {12345.6789, "12345,679 mm"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatMillimetres(c.value, ","), c.text) << c.value;
  EXPECT_EQ(FormatMillimetres(-1.5, "."), "-1.500 mm");
}

// What the readouts showed when they were written with the library's std::to_chars.
std::string ByToChars(double value) {
  // The largest double has 309 digits before the point, so with sign, point and three decimals it
  // needs 314 characters.
  char digits[400];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 3);
  EXPECT_EQ(error, std::errc{}) << value;
  std::string text(digits, end);
  // With no digit from 1 to 9 left after rounding, the minus belongs to a zero: -0.0004 comes out
  // as "-0.000" and becomes "0.000".
  if (text.starts_with('-') && text.find_first_of("123456789") == std::string::npos) {
    text.erase(0, 1);
  }
  return text + " mm";
}

// The rounding is our own integer arithmetic: it must agree with to_chars exactly where a
// shortcut (value * 1000 in floating point, std::round) would not, at the halves of a
// thousandth, over every reading the slider can produce and beyond.
TEST(FormatMillimetres, AgreesWithToCharsAtEveryHalfThousandthOfTheReadings) {
  std::vector<double> values;
  // Adds the value and the nearest double on either side, since one step in the last bit can
  // decide which way a half rounds.
  auto addAround = [&](double v) {
    values.push_back(v);
    values.push_back(std::nextafter(v, -INFINITY));
    values.push_back(std::nextafter(v, INFINITY));
  };
  // Bounds are in thousandths of a millimetre: the halves run from -2.0995 to 9.1005 for
  // elongations and from 997.9005 to 1009.1005 for lengths.
  for (const auto& [from, to] : {std::pair{-2100, 9100}, std::pair{997900, 1009100}}) {
    for (int k = from; k <= to; ++k) addAround((k + 0.5) / 1000.0);
  }
  // Exact ties: odd sixteenths are exactly halfway between two thousandths.
  for (int k = -40; k <= 160; ++k) addAround(k / 16.0);
  for (int k = 998 * 16; k <= 1010 * 16; ++k) addAround(k / 16.0);
  for (const Material& m : kMaterials) {
    for (int t = kMinTemperature; t <= kMaxTemperature; ++t) {
      const RodState rod = ComputeRod(m, t);
      addAround(rod.length);
      addAround(rod.elongation);
    }
  }
  // The edges of the arithmetic: tiny, subnormal, around 2^53 and far beyond.
  for (const double v : {0.0, 0.0005, 4.9e-324, 1e-20, 9007199254740991.0, 9007199254740992.0,
                         4503599627370495.5, 1.5e17, 1e300, -123456789.0625}) {
    addAround(v);
    // Negating the list also brings in -0.0, from its first entry.
    addAround(-v);
  }
  for (const double v : values) {
    // Neighbouring doubles can print alike in decimal; hexfloat identifies the exact value that
    // failed.
    ASSERT_EQ(FormatMillimetres(v, "."), ByToChars(v)) << std::hexfloat << v;
  }
}

TEST(FormatMillimetres, ReadsZeroForWhatIsNotANumber) {
  EXPECT_EQ(FormatMillimetres(NAN, ","), "0,000 mm");
  EXPECT_EQ(FormatMillimetres(INFINITY, ","), "0,000 mm");
  EXPECT_EQ(FormatMillimetres(-INFINITY, "."), "0.000 mm");
}

TEST(Materials, CoefficientsHaveTheirExactSinglePrecisionBits) {
  // One word for each entry of kMaterials, in the same order. The loop below takes its count from
  // kMaterials, so a material added there needs its word here.
  const std::uint32_t bits[] = {0x3749539Cu, 0x378E9B39u, 0x37E27E0Fu,
                                0x36C9539Cu, 0x379F6230u, 0x37C9539Cu};
  for (std::size_t i = 0; i < kMaterials.size(); ++i) {
    std::uint32_t stored = 0;
    // Copying the bytes reads the float's representation without breaking the aliasing rules.
    std::memcpy(&stored, &kMaterials[i].alpha, sizeof stored);
    EXPECT_EQ(stored, bits[i]) << kMaterials[i].key;
  }
}

TEST(FormatTemperature, WritesDegreesCelsius) {
  EXPECT_EQ(FormatTemperature(-50), "-50 °C");
  EXPECT_EQ(FormatTemperature(20), "20 °C");
  EXPECT_EQ(FormatTemperature(350), "350 °C");
  EXPECT_EQ(FormatTemperature(0), "0 °C");
}

// Run by CTest under several locales; TARVELIO_EXPECTED_SEPARATOR says what each should give.
TEST(UserDecimalSeparator, FollowsTheLocaleOfTheEnvironment) {
  const char* expected = std::getenv("TARVELIO_EXPECTED_SEPARATOR");
  // The skip also returns from the test, so the null pointer never reaches the comparisons below.
  if (expected == nullptr) GTEST_SKIP() << "run with a locale by CTest";
  EXPECT_EQ(UserDecimalSeparator(), expected);
  // No separator is passed, so the text must pick up the user's own.
  EXPECT_EQ(FormatMillimetres(ComputeRod(kMaterials[0], 21).length),
            std::string("1000") + expected + "012 mm");
}

// The browser tells the separator of the reader's language; an empty one gives the locale's back.
TEST(UserDecimalSeparator, TakesTheOneThePlatformTells) {
  // Clears any separator set earlier, so the next read gives the locale's.
  UseDecimalSeparator("");
  const std::string& fromLocale = UserDecimalSeparator();  // the environment's, read once
  const double length = ComputeRod(kMaterials[0], 21).length;
  for (const std::string told : {",", ".", "\u066B"}) {  // the last: Arabic, two bytes
    UseDecimalSeparator(told);
    EXPECT_EQ(UserDecimalSeparator(), told);
    EXPECT_EQ(FormatMillimetres(length), "1000" + told + "012 mm");
  }
  // The setting outlives this test; clearing it keeps the last separator of the loop from leaking
  // into later ones.
  UseDecimalSeparator("");
  EXPECT_EQ(UserDecimalSeparator(), fromLocale);
  EXPECT_EQ(FormatMillimetres(length), "1000" + fromLocale + "012 mm");
}

}  // namespace
}  // namespace tarvelio
