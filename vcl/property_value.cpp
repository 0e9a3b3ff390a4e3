#include "vcl/property_value.h"

#include <cstdlib>
#include <limits>
#include <utility>

namespace vcl {

namespace {

template <typename T>
const T& Expect(const PropertyValue& value, const char* what) {
  if (const T* v = std::get_if<T>(&value)) return *v;
  throw PropertyError(std::string("expected ") + what);
}

}  // namespace

int AsInt(const PropertyValue& value) {
  const std::int64_t v = Expect<std::int64_t>(value, "an integer");
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    throw PropertyError("integer out of range");
  }
  return static_cast<int>(v);
}

bool AsBool(const PropertyValue& value) {
  const std::string& name = Expect<Identifier>(value, "True or False").name;
  if (name == "True") return true;
  if (name == "False") return false;
  throw PropertyError("expected True or False");
}

const std::string& AsString(const PropertyValue& value) {
  return Expect<std::string>(value, "a string");
}

const std::string& AsIdentifier(const PropertyValue& value) {
  return Expect<Identifier>(value, "a name").name;
}

const IdentifierSet& AsSet(const PropertyValue& value) {
  return Expect<IdentifierSet>(value, "a set in brackets");
}

TColor AsColor(const PropertyValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    if (*number < 0 || *number > 0xFFFFFF) throw PropertyError("colour out of range");
    return static_cast<TColor>(*number);
  }
  static const std::pair<const char*, TColor> kNames[] = {
      {"clBlack", clBlack},     {"clWhite", clWhite},   {"clWindowText", clWindowText},
      {"clBtnFace", clBtnFace}, {"clInfoBk", clInfoBk}, {"clRed", 0x0000FF},
      {"clGray", 0x808080},     {"clSilver", 0xC0C0C0},
  };
  const std::string& name = Expect<Identifier>(value, "a colour").name;
  for (const auto& [known, colour] : kNames) {
    if (name == known) return colour;
  }
  throw PropertyError("unknown colour '" + name + "'");
}

TCursor AsCursor(const PropertyValue& value) {
  const std::string& name = AsIdentifier(value);
  if (name == "crDefault") return TCursor::crDefault;
  if (name == "crHandPoint") return TCursor::crHandPoint;
  throw PropertyError("unknown cursor '" + name + "'");
}

const TNotifyEvent& AsNotifyEvent(const EventHandler& handler) {
  if (const auto* notify = std::get_if<TNotifyEvent>(&handler)) return *notify;
  throw PropertyError("needs a handler taking only the sender");
}

int AsFontHeight(const PropertyValue& value) {
  const int height = std::abs(AsInt(value));
  if (height == 0 || height > 500) throw PropertyError("font height out of range");
  return height;
}

}  // namespace vcl
