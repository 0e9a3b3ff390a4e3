#pragma once

#include <algorithm>
#include <vector>

#include "vcl/control.h"
#include "vcl/timer.h"

namespace vcl {

// tsManual draws the tick marks set with SetTick; tsNone draws none.
enum class TTickStyle { tsNone, tsManual };

// A horizontal slider that behaves like the classic system slider: the thumb follows a drag
// (also outside the window while the button is held), a press on the channel pages toward the
// pointer and repeats while held, the arrow keys, Page Up/Down, Home and End move it, and the
// wheel moves it a line per notch. OnChange fires on every move and again when a drag, a
// paging press or a key ends, with the position unchanged.
class TTrackBar : public TControl {
 public:
  TNotifyEvent OnChange;

  TTrackBar() = default;

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetPosition(int position);  // from code: no OnChange, as the system slider did
  // As if the user had moved it there and let go: OnChange for the move and for its end.
  void MoveByUser(int position);
  void SetTick(int value);  // remembered; shown only when tick marks are asked for
  const std::vector<int>& Ticks() const { return ticks_; }
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle style);

  // Geometry shared by painting and the pointer, in control coordinates.
  Rect ChannelRect() const;
  Rect ThumbRect() const { return ThumbRectAt(position_); }
  Rect ThumbRectAt(int position) const;
  int ThumbCentreAt(int position) const;  // the column of the thumb's centre
  int PositionAt(int x) const;

  void Paint(Painter& painter) override;
  bool CanFocus() const override { return Visible(); }
  void MouseDown(MouseButton button, Point p) override;
  void MouseMove(Point p) override;
  void MouseUp(MouseButton button, Point p) override;
  void MouseCaptureLost() override { EndPress(); }
  void MouseWheel(int notches) override;
  bool KeyDown(Key key) override;
  void KeyUp(Key key) override;
  bool ChangeUnderWay() const override { return dragging_ || paging_ || keyHeld_; }
  void DescribeAccessibly(platform::AccessibleItem& item) const override;
  void SetValueByUser(int value) override { MoveByUser(value); }
  bool SetProperty(std::string_view name, const PropertyValue& value) override;
  bool SetEvent(std::string_view name, const EventHandler& handler) override;
  void Loaded() override;

  static constexpr int kThumbWidth = 11;
  static constexpr int kChannelMargin = 8;  // from each end of the control to the channel
  static constexpr int kTickLength = 3;     // fewer where the control is too low for it
  static constexpr int kRepeatDelayMs = 400;
  static constexpr int kRepeatIntervalMs = 100;
  static constexpr int kMaxRange = 1000000;  // Min, Max and Position, either sign

 private:
  void MoveBy(int delta);
  void MoveTo(int position);  // by the user: always reports
  int ThumbTop() const;
  bool PageTowardPointer();  // false once the thumb has reached the pointer
  void StopPaging();
  void EndPress();
  void Change();

  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
  int lineSize_ = 1;
  int pageSize_ = 2;
  int thumbLength_ = 20;
  TTickStyle tickStyle_ = TTickStyle::tsManual;
  std::vector<int> ticks_;

  bool dragging_ = false;
  int dragOffset_ = 0;  // pointer x minus thumb centre at the press
  bool paging_ = false;
  int pointerX_ = 0;
  bool keyHeld_ = false;     // a key that moves it is down (auto-repeat moves it further)
  TimerHandle repeatTimer_;  // stops with the slider, so a held press cannot outlive it
};

}  // namespace vcl
