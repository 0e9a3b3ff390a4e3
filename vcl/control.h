#pragma once

#include <string>
#include <string_view>

#include "vcl/canvas.h"
#include "vcl/events.h"
#include "vcl/form_description.h"
#include "vcl/geometry.h"
#include "vcl/input.h"
#include "vcl/messages.h"
#include "vcl/painter.h"
#include "vcl/platform/platform.h"

namespace vcl {

class TForm;

// Base of everything placed on a form. Geometry is in the form's client coordinates; painting
// and input arrive in the control's own coordinates (its top-left corner is 0, 0).
class TControl : public TObject {
 public:
  TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  std::string Name;

  TForm* Parent() const { return parent_; }
  void SetParent(TForm* parent) { parent_ = parent; }

  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.width; }
  int Height() const { return bounds_.height; }
  const Rect& BoundsRect() const { return bounds_; }
  void SetBounds(const Rect& bounds);
  void SetWidth(int width) { SetBounds({bounds_.left, bounds_.top, width, bounds_.height}); }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  TCursor Cursor = TCursor::crDefault;
  std::string Hint;
  bool ShowHint = false;
  TNotifyEvent OnClick;

  // For assistive technology (see vcl/accessibility.h): a control with a name is told to it, in
  // TabOrder; its value reads as AccessibleValue, where {Name} stands for the caption of the
  // form's label of that name. AccessibleDescription is read after the name on focus.
  std::string AccessibleName;
  std::string AccessibleValue;
  std::string AccessibleDescription;
  int TabOrder = 0;
  // The user is in the middle of changing the control (a drag, a held key): what it shows is
  // not yet the outcome worth announcing.
  virtual bool ChangeUnderWay() const { return false; }
  // What assistive technology hears of the control beyond its name and value text: a button,
  // unless the control says it is something else (a slider, with its range and value).
  virtual void DescribeAccessibly(platform::AccessibleItem& /*item*/) const {}
  // A new value asked for through assistive technology, taken as the user's own change;
  // controls without a value ignore it.
  virtual void SetValueByUser(int /*value*/) {}

  // Whether a point (control coordinates) belongs to the control for the pointer.
  virtual bool HitTest(Point) const { return visible_; }
  virtual bool CanFocus() const { return false; }
  bool Focused() const;
  // Focused (or its item on the page is), and its window has been used from the keyboard: the
  // time to draw a focus frame.
  bool ShowsFocusCue() const;

  // Paints in the control's own design coordinates; the painter scales them.
  virtual void Paint(Painter& painter) = 0;
  // The form is now shown at another scale (Parent()->Scale()).
  virtual void ScaleChanged() {}
  // Asks for what painting at its form's scale needs and is still to come (a page fetches some
  // resources after its module); true while any of it is on its way.
  virtual bool AwaitsResources() { return false; }
  // Where painting may reach, in form coordinates: the bounds, unless ink spills past them.
  virtual Rect PaintRect() const { return bounds_; }
  // Events reach a control by two paths. The pointer, the wheel, the keys and the focus come as
  // calls of the virtual methods below, from its form (which the window server gives them,
  // vcl/window_server.h). Dispatch carries only the pointer's enter and leave (CM_MOUSEENTER,
  // CM_MOUSELEAVE, vcl/messages.h), which the form sends when the window server decides the hover
  // after the events of a turn (and a leave at once when the form is hidden): the control the
  // pointer left hears its leave before the next one hears its enter.
  // The base ignores what it does not know.
  virtual void Dispatch(TMessage& message);

  virtual void MouseDown(MouseButton, Point) {}
  virtual void MouseMove(Point) {}  // only while this control holds the pressed mouse
  virtual void MouseUp(MouseButton, Point) {}
  // The form took the mouse away before the buttons were up (the control was hidden, its
  // window went away): whatever the press started ends here.
  virtual void MouseCaptureLost() {}
  virtual void MouseWheel(int /*notches*/) {}
  // True when the control acted on the key.
  virtual bool KeyDown(Key) { return false; }
  virtual void KeyUp(Key) {}
  virtual void FocusChanged() { Invalidate(); }
  virtual void Click();

  // A stored property by name; false when the class has no such property. Throws
  // PropertyError for a value of the wrong kind.
  virtual bool SetProperty(std::string_view name, const PropertyValue& value);
  virtual bool SetEvent(std::string_view name, const EventHandler& handler);
  // Called once all stored properties are set.
  virtual void Loaded() {}

  void Invalidate();

 protected:
  // The colour behind the control: its form's.
  TColor ParentColor() const;
  // The scale its form is shown at.
  double ParentScale() const;

 private:
  TForm* parent_ = nullptr;
  Rect bounds_;
  bool visible_ = true;
};

}  // namespace vcl
