#include "vcl/trackbar.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "vcl/form.h"
#include "vcl/property_value.h"
#include "vcl/timer_queue.h"

namespace vcl {

namespace {

constexpr Xrgb kShadow = MakeXrgb(0xA0, 0xA0, 0xA0);
constexpr Xrgb kDarkShadow = MakeXrgb(0x69, 0x69, 0x69);
constexpr Xrgb kHighlight = MakeXrgb(0xFF, 0xFF, 0xFF);
constexpr Xrgb kFace = MakeXrgb(0xF0, 0xF0, 0xF0);

// Automatic marks (one every Frequency) are not drawn: tsAuto reads as tsManual, so whichever
// style asks for marks, only those set one by one through SetTick appear.
const EnumName<TTickStyle> kTickStyles[] = {
    {"tsNone", TTickStyle::tsNone},
    {"tsAuto", TTickStyle::tsManual},
    {"tsManual", TTickStyle::tsManual},
};

}  // namespace

void TTrackBar::SetPosition(int position) {
  position = std::clamp(position, min_, max_);
  if (position == position_) return;
  position_ = position;
  Invalidate();
}

void TTrackBar::SetTick(int value) {
  if (value < min_ || value > max_) return;
  ticks_.push_back(value);
  if (tickStyle_ != TTickStyle::tsNone) Invalidate();
}

void TTrackBar::SetTickStyle(TTickStyle style) {
  if (style == tickStyle_) return;
  tickStyle_ = style;
  Invalidate();
}

// The thumb stands in the middle rows, and the channel runs through its middle.
int TTrackBar::ThumbTop() const {
  return (Height() - thumbLength_) / 2;
}

Rect TTrackBar::ChannelRect() const {
  return {kChannelMargin, ThumbTop() + thumbLength_ / 2 - 2, Width() - 2 * kChannelMargin, 4};
}

// The thumb's centre moves over the channel's columns: min at the first, max at the last.
int TTrackBar::ThumbCentreAt(int position) const {
  const Rect channel = ChannelRect();
  const int span = std::max(1, max_ - min_);
  const int travel = std::max(0, channel.width - 1);
  // Wide: a range of two million over 32767 columns.
  const std::int64_t offset = (std::int64_t{position} - min_) * travel;
  return channel.left + static_cast<int>((offset + span / 2) / span);
}

Rect TTrackBar::ThumbRectAt(int position) const {
  return {ThumbCentreAt(position) - kThumbWidth / 2, ThumbTop(), kThumbWidth, thumbLength_};
}

int TTrackBar::PositionAt(int x) const {
  const Rect channel = ChannelRect();
  const int travel = std::max(1, channel.width - 1);
  const int offset = std::clamp(x - channel.left, 0, travel);
  return min_ + static_cast<int>((std::int64_t{offset} * (max_ - min_) + travel / 2) / travel);
}

// Every part is placed in design coordinates; the painter draws its edges and lines a pen
// thick, so the bevels stay crisp at any scale.
void TTrackBar::Paint(Painter& painter) {
  const Rect whole{0, 0, Width(), Height()};
  painter.FillRect(whole, ToXrgb(ParentColor()));

  const Rect channel = ChannelRect();
  painter.FillRect(channel, kHighlight);
  painter.HorizontalLine(channel.left, channel.Right(), channel.top, kShadow);
  painter.VerticalLine(channel.left, channel.top, channel.Bottom(), kShadow);

  // Short marks under the channel, in the column the thumb's centre takes at each value, in the
  // rows between the thumb and the bottom edge (where the focus frame runs).
  if (tickStyle_ != TTickStyle::tsNone) {
    for (int tick : ticks_) {
      const int top = ThumbRectAt(tick).Bottom();
      const int bottom = top + std::min(kTickLength, Height() - 1 - top);
      painter.VerticalLine(ThumbCentreAt(tick), top, bottom, ToXrgb(clWindowText));
    }
  }

  painter.Bevel(ThumbRect(), {kFace, kHighlight, kShadow, kDarkShadow});

  if (ShowsFocusCue()) painter.DottedFrame(whole, ToXrgb(clBlack));
}

void TTrackBar::DescribeAccessibly(platform::AccessibleItem& item) const {
  item.role = platform::AccessibleItem::Role::Slider;
  item.min = min_;
  item.max = max_;
  item.value = position_;
}

void TTrackBar::Change() {
  if (OnChange) OnChange(this);
}

void TTrackBar::MoveTo(int position) {
  SetPosition(position);
  Change();
}

void TTrackBar::MoveByUser(int position) {
  MoveTo(position);
  Change();
}

void TTrackBar::MoveBy(int delta) {
  MoveTo(position_ + delta);
}

void TTrackBar::MouseDown(MouseButton button, Point p) {
  if (button != MouseButton::Left) return;
  const Rect thumb = ThumbRect();
  // A finger takes the thumb wherever the fingertip touches it.
  const int reach = Parent() != nullptr ? Parent()->PointerReach() : 0;
  if (thumb.Inflated(reach / 2).Contains(p)) {
    dragging_ = true;
    dragOffset_ = p.x - ThumbCentreAt(position_);
    return;
  }
  paging_ = true;
  pointerX_ = p.x;
  if (!PageTowardPointer()) return;
  repeatTimer_ =
      Timers().Start(kRepeatDelayMs, kRepeatIntervalMs, [this] { return PageTowardPointer(); });
}

bool TTrackBar::PageTowardPointer() {
  if (!paging_) return false;
  const Rect thumb = ThumbRect();
  if (pointerX_ < thumb.left && position_ > min_) {
    MoveBy(-pageSize_);
  } else if (pointerX_ >= thumb.Right() && position_ < max_) {
    MoveBy(pageSize_);
  } else {
    return false;
  }
  return true;
}

void TTrackBar::StopPaging() {
  paging_ = false;
  repeatTimer_.Stop();
}

void TTrackBar::MouseMove(Point p) {
  if (dragging_) {
    const int position = PositionAt(p.x - dragOffset_);
    if (position != position_) MoveTo(position);
  } else if (paging_) {
    pointerX_ = p.x;
  }
}

// Only the left button presses the slider, so only its release ends the press; other buttons
// pressed and released meanwhile leave it going.
void TTrackBar::MouseUp(MouseButton button, Point) {
  if (button == MouseButton::Left) EndPress();
}

void TTrackBar::EndPress() {
  if (!(dragging_ || paging_)) return;
  dragging_ = false;
  StopPaging();
  Change();
}

// The system slider reads a wheel turned away from the user as "line up", toward the minimum.
void TTrackBar::MouseWheel(int notches) {
  MoveBy(-notches * lineSize_);
}

bool TTrackBar::KeyDown(Key key) {
  switch (key) {
    case Key::Left:
    case Key::Up:
      MoveBy(-lineSize_);
      break;
    case Key::Right:
    case Key::Down:
      MoveBy(lineSize_);
      break;
    case Key::PageUp:
      MoveBy(-pageSize_);
      break;
    case Key::PageDown:
      MoveBy(pageSize_);
      break;
    case Key::Home:
      MoveTo(min_);
      break;
    case Key::End:
      MoveTo(max_);
      break;
    default:
      return false;
  }
  keyHeld_ = true;
  return true;
}

void TTrackBar::KeyUp(Key key) {
  switch (key) {
    case Key::Left:
    case Key::Up:
    case Key::Right:
    case Key::Down:
    case Key::PageUp:
    case Key::PageDown:
    case Key::Home:
    case Key::End:
      keyHeld_ = false;
      Change();
      break;
    default:
      break;
  }
}

bool TTrackBar::SetProperty(std::string_view name, const PropertyValue& value) {
  if (name == "Min") {
    min_ = AsIntIn(value, -kMaxRange, kMaxRange);
  } else if (name == "Max") {
    max_ = AsIntIn(value, -kMaxRange, kMaxRange);
  } else if (name == "Position") {
    position_ = AsIntIn(value, -kMaxRange, kMaxRange);
  } else if (name == "LineSize") {
    lineSize_ = AsIntIn(value, 1, kMaxRange);
  } else if (name == "PageSize") {
    pageSize_ = AsIntIn(value, 1, kMaxRange);
  } else if (name == "ThumbLength") {
    thumbLength_ = std::clamp(AsInt(value), 4, 64);
  } else if (name == "TickStyle") {
    tickStyle_ = AsEnum(value, "tick style", kTickStyles);
  } else if (name == "Orientation") {
    CheckName(value, "orientation", {"trHorizontal"});  // the only one drawn
  } else if (name == "Ctl3D") {
    AsBool(value);  // flat and three-dimensional look the same here
  } else {
    return TControl::SetProperty(name, value);
  }
  return true;
}

// Min, Max and Position may come in any order; only the whole is checked.
void TTrackBar::Loaded() {
  if (min_ > max_) {
    throw PropertyError("Min " + std::to_string(min_) + " is above Max " + std::to_string(max_));
  }
  position_ = std::clamp(position_, min_, max_);
}

bool TTrackBar::SetEvent(std::string_view name, const EventHandler& handler) {
  if (name != "OnChange") return TControl::SetEvent(name, handler);
  OnChange = AsNotifyEvent(handler);
  return true;
}

}  // namespace vcl
