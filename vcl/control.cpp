/*
 * Holds a control's bounds, visibility and stored properties, and passes changes that show on to
 * its form as areas to repaint. Without a parent, a control asks for no repaint, does not count as
 * focused, and falls back to scale 1.0 and clBtnFace. Stored values and handlers arrive by name
 * through SetProperty and SetEvent.
 */
#include "vcl/control.h"

#include "vcl/form.h"
#include "vcl/property_value.h"

namespace vcl {

void TControl::SetBounds(const Rect& bounds) {
  if (bounds == bounds_) return;
  // Must run while bounds_ still holds the old place, or a moved control's old image could stay
  // behind; the second call covers the new place.
  Invalidate();
  bounds_ = bounds;
  Invalidate();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (parent_ == nullptr) return;
  // visible_ is already updated, so the form sees the new state when told.
  parent_->ControlVisibilityChanged(this);
  parent_->InvalidateRect(PaintRect());
}

bool TControl::Focused() const {
  return parent_ != nullptr && parent_->ActiveControl() == this;
}

bool TControl::ShowsFocusCue() const {
  return parent_ != nullptr && parent_->FocusCueHolder() == this && parent_->KeyboardCuesShown();
}

void TControl::Dispatch(TMessage&) {}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::Invalidate() {
  if (parent_ != nullptr) parent_->InvalidateRect(PaintRect());
}

double TControl::ParentScale() const {
  return parent_ != nullptr ? parent_->Scale() : 1.0;
}

TColor TControl::ParentColor() const {
  return parent_ != nullptr ? parent_->Color() : clBtnFace;
}

bool TControl::SetProperty(std::string_view name, const PropertyValue& value) {
  if (name == "Left") {
    // Each geometry name replaces one value and keeps the other three, so they can arrive in any
    // order.
    SetBounds({AsCoordinate(value), bounds_.top, bounds_.width, bounds_.height});
  } else if (name == "Top") {
    SetBounds({bounds_.left, AsCoordinate(value), bounds_.width, bounds_.height});
  } else if (name == "Width") {
    SetBounds({bounds_.left, bounds_.top, AsSize(value), bounds_.height});
  } else if (name == "Height") {
    SetBounds({bounds_.left, bounds_.top, bounds_.width, AsSize(value)});
  } else if (name == "Visible") {
    // Set directly: unlike SetVisible, this neither tells the form nor asks for a repaint.
    visible_ = AsBool(value);
  } else if (name == "Cursor") {
    Cursor = AsCursor(value);
  } else if (name == "Hint") {
    Hint = AsString(value);
  } else if (name == "ShowHint") {
    ShowHint = AsBool(value);
  } else if (name == "AccessibleName") {
    AccessibleName = AsString(value);
  } else if (name == "AccessibleValue") {
    AccessibleValue = AsString(value);
  } else if (name == "AccessibleDescription") {
    AccessibleDescription = AsString(value);
  } else if (name == "TabOrder") {
    TabOrder = AsIntIn(value, 0, kMaxCoordinate);
  } else {
    return false;
  }
  return true;
}

bool TControl::SetEvent(std::string_view name, const EventHandler& handler) {
  if (name != "OnClick") return false;
  OnClick = AsNotifyEvent(handler);
  return true;
}

}  // namespace vcl
