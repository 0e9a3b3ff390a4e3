#include "model/readout_text.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <charconv>

namespace tarvelio {

namespace {

std::string SeparatorFromEnvironment() {
  // newlocale resolves "" from the environment the same way setlocale does, without touching
  // the process-wide locale that the rest of the program formats numbers with.
  locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return ".";
  std::string separator = nl_langinfo_l(RADIXCHAR, locale);
  freelocale(locale);
  return separator.empty() ? "." : separator;
}

}  // namespace

const std::string& UserDecimalSeparator() {
  static const std::string separator = SeparatorFromEnvironment();
  return separator;
}

std::string FormatMillimetres(double value) {
  return FormatMillimetres(value, UserDecimalSeparator());
}

std::string FormatMillimetres(double value, std::string_view decimalSeparator) {
  std::array<char, 64> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                          std::chars_format::fixed, 3);
  std::string_view number =
      error == std::errc{} ? std::string_view(digits.data(), end) : std::string_view("0.000");

  // A tiny negative value rounds to "-0.000"; a reading never shows a negative zero.
  if (number.starts_with('-') && number.find_first_of("123456789") == std::string_view::npos) {
    number.remove_prefix(1);
  }

  std::string text;
  text.reserve(number.size() + decimalSeparator.size() + 3);
  const std::size_t point = number.find('.');
  text.append(number.substr(0, point));
  text.append(decimalSeparator);
  text.append(number.substr(point + 1));
  text.append(" mm");
  return text;
}

std::string FormatTemperature(int temperature) {
  return std::to_string(temperature) + " °C";
}

}  // namespace tarvelio
