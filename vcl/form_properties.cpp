// The stored properties and events of a form itself (its controls have their own).
#include <algorithm>

#include "vcl/form.h"
#include "vcl/property_value.h"

namespace vcl {

bool TForm::SetProperty(std::string_view name, const PropertyValue& value) {
  if (name == "Caption") {
    Caption = AsString(value);
  } else if (name == "Color") {
    color_ = AsColor(value);
  } else if (name == "Left") {
    Left = AsInt(value);
  } else if (name == "Top") {
    Top = AsInt(value);
  } else if (name == "ClientWidth") {
    clientWidth_ = std::clamp(AsInt(value), 0, 8192);
  } else if (name == "ClientHeight") {
    clientHeight_ = std::clamp(AsInt(value), 0, 8192);
  } else if (name == "Visible") {
    visible_ = AsBool(value);
  } else if (name == "DoubleBuffered") {
    DoubleBuffered = AsBool(value);
  } else if (name == "BorderStyle") {
    const std::string& style = AsIdentifier(value);
    if (style == "bsNone") {
      BorderStyle = TBorderStyle::bsNone;
    } else if (style == "bsSingle") {
      BorderStyle = TBorderStyle::bsSingle;
    } else if (style == "bsSizeable") {
      BorderStyle = TBorderStyle::bsSizeable;
    } else {
      throw PropertyError("unknown border style '" + style + "'");
    }
  } else if (name == "BorderIcons") {
    BorderIcons = !AsSet(value).empty();
  } else if (name == "WindowState") {
    const std::string& state = AsIdentifier(value);
    if (state != "wsNormal" && state != "wsMaximized") {
      throw PropertyError("unknown window state '" + state + "'");
    }
    WindowState = state == "wsMaximized" ? TWindowState::wsMaximized : TWindowState::wsNormal;
  } else if (name == "Position") {
    const std::string& position = AsIdentifier(value);
    if (position != "poDesigned" && position != "poScreenCenter") {
      throw PropertyError("unknown position '" + position + "'");
    }
    Position = position == "poScreenCenter" ? TPosition::poScreenCenter : TPosition::poDesigned;
  } else if (name == "Font.Name") {
    Font.name = AsString(value);
  } else if (name == "Font.Height") {
    Font.height = AsFontHeight(value);
  } else if (name == "Font.Color") {
    Font.color = AsColor(value);
  } else {
    return false;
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
