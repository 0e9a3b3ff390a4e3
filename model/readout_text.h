#pragma once

#include <string>
#include <string_view>

namespace tarvelio {

// "1000,012 mm": three decimals, correctly rounded (ties to even), with the user's decimal
// separator; never "-0,000". A value that is not finite reads "0,000 mm".
std::string FormatMillimetres(double value);
std::string FormatMillimetres(double value, std::string_view decimalSeparator);

// "-50 °C"
std::string FormatTemperature(int temperature);

// The decimal separator of the user's numeric locale (LC_ALL, then LC_NUMERIC, then LANG);
// "." when that locale is unknown to the system. Read once per process. A separator given to
// UseDecimalSeparator takes its place.
const std::string& UserDecimalSeparator();

// For a platform that knows the user's language where the C library's locale does not (a
// browser): the readouts write this separator from now on. An empty one returns to the locale's.
void UseDecimalSeparator(std::string_view separator);

}  // namespace tarvelio
