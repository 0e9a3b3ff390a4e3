#pragma once

#include <stdexcept>
#include <string>

#include "vcl/color.h"
#include "vcl/events.h"
#include "vcl/form_description.h"
#include "vcl/input.h"

namespace vcl {

// Thrown by a control when a stored property has a value of the wrong kind; the form loader
// adds the line and turns it into an Exception.
class PropertyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

int AsInt(const PropertyValue& value);
bool AsBool(const PropertyValue& value);  // True / False
const std::string& AsString(const PropertyValue& value);
const std::string& AsIdentifier(const PropertyValue& value);
const IdentifierSet& AsSet(const PropertyValue& value);
TColor AsColor(const PropertyValue& value);    // $00BBGGRR or a colour name (clBlack, ...)
TCursor AsCursor(const PropertyValue& value);  // crDefault, crHandPoint

// A handler bound to an event that passes only the sender.
const TNotifyEvent& AsNotifyEvent(const EventHandler& handler);

// Font.Height in a description is negative for a character height, as the old tools wrote it.
int AsFontHeight(const PropertyValue& value);

}  // namespace vcl
