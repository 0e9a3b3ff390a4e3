#pragma once

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vcl/color.h"
#include "vcl/events.h"
#include "vcl/form_description.h"
#include "vcl/input.h"

namespace vcl {

struct TFont;

// Thrown by a control when a stored property has a value of the wrong kind; the form loader
// adds the line and turns it into an Exception.
class PropertyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Coordinates and sizes as the old tools stored them, in 16 bits: far beyond any screen, and
// any sum of two stays well inside int.
inline constexpr int kMinCoordinate = -32768;
inline constexpr int kMaxCoordinate = 32767;

int AsInt(const PropertyValue& value);
int AsIntIn(const PropertyValue& value, int min, int max);  // "... is outside min..max"
inline int AsCoordinate(const PropertyValue& value) {
  return AsIntIn(value, kMinCoordinate, kMaxCoordinate);
}
inline int AsSize(const PropertyValue& value) {
  return AsIntIn(value, 0, kMaxCoordinate);
}
bool AsBool(const PropertyValue& value);  // True / False
const std::string& AsString(const PropertyValue& value);
const std::string& AsIdentifier(const PropertyValue& value);
const IdentifierSet& AsSet(const PropertyValue& value);
TColor AsColor(const PropertyValue& value);    // $00BBGGRR or a colour name (clBlack, ...)
TCursor AsCursor(const PropertyValue& value);  // crDefault, crHandPoint

// One name an enumerated property may take in a description, and what it stands for.
template <typename T>
struct EnumName {
  std::string_view name;
  T value;
};

// The one error for a name outside its list: "pen style 'psWavy' is not one of psSolid, ...".
[[noreturn]] void ThrowNotOneOf(std::string_view what, std::string_view name,
                                const std::string& names);

// An identifier that must be one of the table's names; `what` names the kind in the error.
template <typename T, std::size_t N>
T AsEnum(const PropertyValue& value, std::string_view what, const EnumName<T> (&names)[N]) {
  const std::string& name = AsIdentifier(value);
  for (const EnumName<T>& known : names) {
    if (known.name == name) return known.value;
  }
  std::string list;
  for (const EnumName<T>& known : names)
    list += (list.empty() ? "" : ", ") + std::string(known.name);
  ThrowNotOneOf(what, name, list);
}

// For properties accepted but not acted on: the value is still checked, so a slip in a
// description shows. CheckSet checks every member of a set the same way.
void CheckName(const PropertyValue& value, std::string_view what,
               std::initializer_list<std::string_view> names);
void CheckSet(const PropertyValue& value, std::string_view what,
              std::initializer_list<std::string_view> names);

// A handler bound to an event that passes only the sender.
const TNotifyEvent& AsNotifyEvent(const EventHandler& handler);

// Font.Height in a description is negative for a character height, as the old tools wrote it;
// either sign is read as a height in pixels, 1 to kMaxFontHeight.
int AsFontHeight(const PropertyValue& value);

// Font.Name, Font.Height and Font.Color into `font`, for every control with a font; false for
// any other name (Font.Style is the control's to check).
bool SetFontProperty(TFont& font, std::string_view name, const PropertyValue& value);

}  // namespace vcl
