// The stored properties and events of a form itself (its controls have their own).
#include <algorithm>

#include "vcl/form.h"
#include "vcl/property_value.h"

namespace vcl {

namespace {

// Larger windows than any screen only cost memory: the form's canvas is kept to this.
constexpr int kMaxClientSize = 8192;

const EnumName<TWindowState> kWindowStates[] = {
    {"wsNormal", TWindowState::wsNormal},
    {"wsMaximized", TWindowState::wsMaximized},
};

const EnumName<TPosition> kPositions[] = {
    {"poDesigned", TPosition::poDesigned},
    {"poScreenCenter", TPosition::poScreenCenter},
};

// Written by the designer, read by no one here: every window is borderless and carries the
// application's title, so the taskbar shows one entry for the program.
bool AcceptIgnored(std::string_view name, const PropertyValue& value) {
  if (name == "Caption") {
    AsString(value);
  } else if (name == "BorderStyle") {
    CheckName(value, "border style", {"bsNone", "bsSingle", "bsSizeable"});
  } else if (name == "BorderIcons") {
    CheckSet(value, "border icon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool TForm::SetProperty(std::string_view name, const PropertyValue& value) {
  if (SetFontProperty(Font, name, value)) return true;
  if (name == "Color") {
    color_ = AsColor(value);
  } else if (name == "Left") {
    Left = AsCoordinate(value);
  } else if (name == "Top") {
    Top = AsCoordinate(value);
  } else if (name == "ClientWidth") {
    clientWidth_ = std::min(AsSize(value), kMaxClientSize);
  } else if (name == "ClientHeight") {
    clientHeight_ = std::min(AsSize(value), kMaxClientSize);
  } else if (name == "Visible") {
    visible_ = AsBool(value);
  } else if (name == "DoubleBuffered") {
    DoubleBuffered = AsBool(value);
  } else if (name == "WindowState") {
    WindowState = AsEnum(value, "window state", kWindowStates);
  } else if (name == "Position") {
    Position = AsEnum(value, "position", kPositions);
  } else if (name == "AccessibleDescription") {
    AccessibleDescription = AsString(value);
  } else if (name == "AccessibleLiveText") {
    AccessibleLiveText = AsString(value);
  } else {
    return AcceptIgnored(name, value);
  }
  return true;
}

bool TForm::SetEvent(std::string_view name, const EventHandler& handler) {
  if (name == "OnCreate" || name == "OnActivate") {
    (name == "OnCreate" ? OnCreate : OnActivate) = AsNotifyEvent(handler);
  } else if (name == "OnCloseQuery") {
    const auto* closeQuery = std::get_if<TCloseQueryEvent>(&handler);
    if (closeQuery == nullptr) {
      throw PropertyError("needs a handler taking the sender and CanClose");
    }
    OnCloseQuery = *closeQuery;
  } else {
    return false;
  }
  return true;
}

}  // namespace vcl
