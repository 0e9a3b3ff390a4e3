/*
 * Turns the loosely typed values of a form description into the types controls store, throwing
 * PropertyError when the kind, range or name is wrong. The readers go through Expect, which picks
 * the variant's alternative, and then narrow the result by a range check or a table of names.
 * CheckName and CheckSet validate without returning anything. No state is kept between calls.
 */
#include "vcl/property_value.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "vcl/font.h"

namespace vcl {

namespace {

// The result refers into `value`, so what AsString, AsIdentifier and AsSet return lives no longer
// than their argument. Nothing is converted: an integer is not accepted where a string is wanted.
template <typename T>
const T& Expect(const PropertyValue& value, const char* what) {
  if (const T* v = std::get_if<T>(&value)) return *v;
  throw PropertyError(std::string("expected ") + what);
}

std::string Range(std::int64_t min, std::int64_t max) {
  return std::to_string(min) + ".." + std::to_string(max);
}

// Both ends are allowed. Comparing in 64 bits before the callers cast to int matters: 4294967296
// is rejected here, where a cast first could have made it 0.
std::int64_t ExpectIn(const PropertyValue& value, std::int64_t min, std::int64_t max) {
  const std::int64_t v = Expect<std::int64_t>(value, "an integer");
  if (v < min || v > max) throw PropertyError(std::to_string(v) + " is outside " + Range(min, max));
  return v;
}

void CheckOneOf(std::string_view name, std::string_view what,
                std::initializer_list<std::string_view> names) {
  if (std::find(names.begin(), names.end(), name) != names.end()) return;
  std::string list;
  for (std::string_view known : names) list += (list.empty() ? "" : ", ") + std::string(known);
  ThrowNotOneOf(what, name, list);
}

// Red is the lowest byte, hence 0x0000FF for clRed. The order here is the order in which AsEnum's
// error lists the names.
const EnumName<TColor> kColours[] = {
    {"clBlack", clBlack},         {"clWhite", clWhite},           {"clWindowText", clWindowText},
    {"clBtnFace", clBtnFace},     {"clInfoBk", clInfoBk},         {"clRed", TColor{0x0000FF}},
    {"clGray", TColor{0x808080}}, {"clSilver", TColor{0xC0C0C0}},
};

const EnumName<TCursor> kCursors[] = {
    {"crDefault", TCursor::crDefault},
    {"crHandPoint", TCursor::crHandPoint},
};

}  // namespace

int AsInt(const PropertyValue& value) {
  return static_cast<int>(
      ExpectIn(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int AsIntIn(const PropertyValue& value, int min, int max) {
  return static_cast<int>(ExpectIn(value, min, max));
}

// Case matters: "true" is rejected, as are numbers and strings.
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
  // AsEnum would reject this too, but with "expected a name"; checking first gives an error that
  // speaks of colours.
  if (!std::holds_alternative<Identifier>(value)) throw PropertyError("expected a colour");
  return AsEnum(value, "colour", kColours);
}

TCursor AsCursor(const PropertyValue& value) {
  return AsEnum(value, "cursor", kCursors);
}

// Must not return: AsEnum ends with this call and has no value to give after it.
void ThrowNotOneOf(std::string_view what, std::string_view name, const std::string& names) {
  throw PropertyError(std::string(what) + " '" + std::string(name) + "' is not one of " + names);
}

void CheckName(const PropertyValue& value, std::string_view what,
               std::initializer_list<std::string_view> names) {
  CheckOneOf(AsIdentifier(value), what, names);
}

// An empty set passes; otherwise the first unknown name throws.
void CheckSet(const PropertyValue& value, std::string_view what,
              std::initializer_list<std::string_view> names) {
  for (const std::string& name : AsSet(value)) CheckOneOf(name, what, names);
}

const TNotifyEvent& AsNotifyEvent(const EventHandler& handler) {
  if (const auto* notify = std::get_if<TNotifyEvent>(&handler)) return *notify;
  throw PropertyError("needs a handler taking only the sender");
}

// Both -13 and 13 give 13, and 0 is refused. The range is checked before the sign is dropped, so
// the negation cannot overflow.
int AsFontHeight(const PropertyValue& value) {
  const std::int64_t height = Expect<std::int64_t>(value, "an integer");
  if (height == 0 || height < -kMaxFontHeight || height > kMaxFontHeight) {
    throw PropertyError(std::to_string(height) + " is outside 1.." +
                        std::to_string(kMaxFontHeight) + " pixels of either sign");
  }
  return static_cast<int>(height < 0 ? -height : height);
}

// False means the name is not handled here and the value was not looked at; a bad value for a
// handled name throws instead, before the field is assigned.
bool SetFontProperty(TFont& font, std::string_view name, const PropertyValue& value) {
  if (name == "Font.Name") {
    font.name = AsString(value);
  } else if (name == "Font.Height") {
    font.height = AsFontHeight(value);
  } else if (name == "Font.Color") {
    font.color = AsColor(value);
  } else {
    return false;
  }
  return true;
}

}  // namespace vcl
