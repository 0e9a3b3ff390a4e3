#include "model/readout_text.h"

// Where the C library names no locale's separator (Windows: its C library knows the C locale
// alone), the platform tells the user's through UseDecimalSeparator.
#if __has_include(<langinfo.h>)
#include <langinfo.h>
#include <locale.h>
#define TARVELIO_LOCALE_SEPARATOR 1
#endif

#include <cmath>
#include <cstdint>

namespace tarvelio {

namespace {

std::string SeparatorFromEnvironment() {
#ifndef TARVELIO_LOCALE_SEPARATOR
  return ".";
#else
  // newlocale resolves "" from the environment the same way setlocale does, without touching
  // the process-wide locale that the rest of the program formats numbers with.
  locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return ".";
  std::string separator = nl_langinfo_l(RADIXCHAR, locale);
  freelocale(locale);
  return separator.empty() ? "." : separator;
#endif
}

// The value rounded to three decimals as the exact binary value says, ties to even (what
// printf's "%.3f" and std::to_chars give), in integer arithmetic: it needs neither the library's
// floating-point to_chars, which not every C++ library has, nor the process's locale.
std::string ThreeDecimals(double value) {
  if (!std::isfinite(value)) return "0.000";
  const double magnitude = std::fabs(value);
  int exponent = 0;
  const double fraction = std::frexp(magnitude, &exponent);  // in [0.5, 1), or 0
  // magnitude == mantissa * 2^-shift, exactly: a double has 53 significant bits.
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int shift = 53 - exponent;

  std::string reversed;  // the digits of the rounded thousandths, lowest first
  if (shift <= 0) {
    // A whole number of 2^53 or more: nothing to round. Its decimal digits come from doubling
    // the mantissa's digits, which is exact where floating-point division by ten is not.
    for (std::uint64_t rest = mantissa; rest > 0; rest /= 10) {
      reversed.push_back(static_cast<char>('0' + rest % 10));
    }
    for (int doubling = 0; doubling < -shift; ++doubling) {
      int carry = 0;
      for (char& digit : reversed) {
        const int twice = (digit - '0') * 2 + carry;
        digit = static_cast<char>('0' + twice % 10);
        carry = twice / 10;
      }
      if (carry > 0) reversed.push_back('1');
    }
    reversed.insert(0, "000");
  } else {
    // mantissa * 1000 < 2^63. From a shift of 64 on, the value times 1000 is below one half.
    std::uint64_t thousandths = 0;
    if (shift < 64) {
      const std::uint64_t scaled = mantissa * 1000;
      const std::uint64_t half = std::uint64_t{1} << (shift - 1);
      const std::uint64_t remainder = scaled & ((half << 1) - 1);
      thousandths = scaled >> shift;
      if (remainder > half || (remainder == half && thousandths % 2 == 1)) ++thousandths;
    }
    for (; thousandths > 0 || reversed.size() < 4; thousandths /= 10) {
      reversed.push_back(static_cast<char>('0' + thousandths % 10));
    }
  }

  // A value that rounds to zero is written without a sign: a reading never shows "-0.000".
  const bool negative = std::signbit(value) && reversed.find_first_not_of('0') != std::string::npos;
  std::string text = negative ? "-" : "";
  text.append(reversed.rbegin(), reversed.rend());
  text.insert(text.size() - 3, 1, '.');
  return text;
}

std::string& ChosenSeparator() {  // empty: the locale's
  static std::string separator;
  return separator;
}

}  // namespace

const std::string& UserDecimalSeparator() {
  static const std::string fromEnvironment = SeparatorFromEnvironment();
  const std::string& chosen = ChosenSeparator();
  return chosen.empty() ? fromEnvironment : chosen;
}

void UseDecimalSeparator(std::string_view separator) {
  ChosenSeparator() = separator;
}

std::string FormatMillimetres(double value) {
  return FormatMillimetres(value, UserDecimalSeparator());
}

std::string FormatMillimetres(double value, std::string_view decimalSeparator) {
  const std::string number = ThreeDecimals(value);
  std::string text;
  text.reserve(number.size() + decimalSeparator.size() + 3);
  const std::size_t point = number.size() - 4;
  text.append(number, 0, point);
  text.append(decimalSeparator);
  text.append(number, point + 1);
  text.append(" mm");
  return text;
}

std::string FormatTemperature(int temperature) {
  return std::to_string(temperature) + " °C";
}

}  // namespace tarvelio
