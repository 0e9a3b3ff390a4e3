#include "vcl/form.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "vcl/application.h"
#include "vcl/exception.h"
#include "vcl/form_loader.h"
#include "vcl/resources.h"

namespace vcl {

TForm::~TForm() {
  if (Application == nullptr) return;
  Application->FormDestroyed(*this);
}

void TForm::Create() {
  // The description is stored under the class name in capitals, as resources always were.
  std::string resource = className_;
  std::transform(resource.begin(), resource.end(), resource.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const std::span<const std::uint8_t> text = FindResource(resource);
  if (text.empty()) throw Exception("no stored window description for " + className_);

  Publisher publisher;
  DeclarePublished(publisher);
  const bool visible = visible_;
  visible_ = false;  // the description's Visible applies once the form is complete
  FormLoader::Apply(*this, ParseFormDescription(text), publisher);
  const bool showNow = visible_;
  visible_ = visible;
  if (OnCreate) OnCreate(this);
  if (showNow) Show();
}

void TForm::SetColor(TColor colour) {
  if (colour == color_) return;
  color_ = colour;
  Invalidate();
}

void TForm::SetClientSize(int width, int height) {
  clientWidth_ = std::max(0, width);
  clientHeight_ = std::max(0, height);
  Invalidate();
}

void TForm::SetScale(double scale) {
  if (!(scale > 0) || scale == scale_) return;
  scale_ = scale;
  HideTooltip();
  for (const auto& control : controls_) control->ScaleChanged();
  Invalidate();
}

void TForm::Show() {
  visible_ = true;
  Invalidate();
  if (Application != nullptr) Application->ShowForm(*this);
}

void TForm::Hide() {
  if (!visible_) return;
  visible_ = false;
  ReleaseCapture();
  PointerAt(std::nullopt);
  if (Application != nullptr) Application->HideForm(*this);
}

void TForm::SetFocus() {
  if (!visible_) throw Exception("cannot focus an invisible window");
  FocusFirstControlIfNone();
  if (Application != nullptr) Application->FocusForm(*this);
}

void TForm::FocusFirstControlIfNone() {
  if (activeControl_ != nullptr) return;
  const auto first = std::find_if(controls_.begin(), controls_.end(),
                                  [](const auto& control) { return control->CanFocus(); });
  if (first != controls_.end()) SetActiveControl(first->get());
}

void TForm::Close() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return;
  if (Application != nullptr && Application->MainForm() == this) {
    Application->Terminate();
  } else {
    Hide();
  }
}

void TForm::Activated() {
  if (OnActivate) OnActivate(this);
}

TControl* TForm::AddControl(std::unique_ptr<TControl> control) {
  control->SetParent(this);
  controls_.push_back(std::move(control));
  Invalidate();
  return controls_.back().get();
}

TControl* TForm::FindControl(std::string_view name) const {
  for (const auto& control : controls_) {
    if (control->Name == name) return control.get();
  }
  return nullptr;
}

namespace {
// A control the pointer does something with: the ones a finger aims at.
bool AnswersPointer(const TControl& control) {
  return control.CanFocus() || control.Cursor == TCursor::crHandPoint ||
         static_cast<bool>(control.OnClick);
}
}  // namespace

// For a finger, a control that answers the pointer wins over a passive one drawn above it, and
// failing both, the one nearest the point whose target grown by a fingertip holds it: controls
// closer together than a fingertip share the space between them.
TControl* TForm::ControlAt(Point p) const {
  const int reach = PointerReach();
  TControl* passive = nullptr;
  for (std::size_t i = controls_.size(); i-- > 0;) {  // topmost first
    TControl& control = *controls_[i];
    if (control.Visible() && HeldArea(control).Contains(p) &&
        control.HitTest({p.x - control.Left(), p.y - control.Top()})) {
      if (reach == 0 || AnswersPointer(control)) return &control;
      if (passive == nullptr) passive = &control;
    }
  }
  if (reach == 0) return nullptr;
  TControl* nearest = nullptr;
  int nearestDistance = 0;
  for (std::size_t i = controls_.size(); i-- > 0;) {
    TControl& control = *controls_[i];
    if (!control.Visible() || !AnswersPointer(control) || !PointerArea(control).Contains(p)) {
      continue;
    }
    const int distance = control.BoundsRect().DistanceTo(p);
    if (nearest == nullptr || distance < nearestDistance) {
      nearest = &control;
      nearestDistance = distance;
    }
  }
  return nearest != nullptr ? nearest : passive;
}

// A control that shrinks when the pointer comes (a button whose hovered picture is smaller)
// keeps the place it had until the pointer leaves that place, so a pointer resting on the
// edge does not flip it back and forth.
Rect TForm::HeldArea(const TControl& control) const {
  const Rect area = control.BoundsRect();
  return &control == hover_ ? area.United(hoverArea_) : area;
}

// For a finger, a target grows by half a fingertip all round: a finger whose edge touches it
// takes it.
Rect TForm::PointerArea(const TControl& control) const {
  const int reach = PointerReach();
  const Rect area = HeldArea(control);
  return reach > 0 && AnswersPointer(control) ? area.Inflated(reach / 2) : area;
}

void TForm::SetPointer(PointerKind kind, int reach) {
  pointerKind_ = kind;
  pointerReach_ = std::max(0, reach);
  if (kind == PointerKind::Touch) HideTooltip();
}

int TForm::PointerReach() const {
  if (pointerReach_ == 0) return 0;
  return static_cast<int>(std::ceil(pointerReach_ / scale_));
}

// Moves a focus (the keyboard's, or the page's) to another control; both repaint, and so does
// the control the cue leaves or comes to when the other focus hid it.
void TForm::MoveFocus(TControl*& holder, TControl* control) {
  if (control == holder) return;
  TControl* cueBefore = FocusCueHolder();
  TControl* previous = std::exchange(holder, control);
  if (previous != nullptr) previous->FocusChanged();
  if (control != nullptr) control->FocusChanged();
  TControl* cueAfter = FocusCueHolder();
  if (cueBefore == cueAfter) return;
  for (TControl* moved : {cueBefore, cueAfter}) {
    if (moved != nullptr && moved != previous && moved != control) moved->Invalidate();
  }
}

void TForm::SetActiveControl(TControl* control) {
  MoveFocus(activeControl_, control);
}

void TForm::SetAccessibleFocus(TControl* control) {
  MoveFocus(accessibleFocus_, control);
}

void TForm::ControlVisibilityChanged(TControl* control) {
  if (control->Visible()) return;
  if (control == activeControl_) SetActiveControl(nullptr);
  if (control == accessibleFocus_) SetAccessibleFocus(nullptr);
  if (control == captured_) ReleaseCapture();
}

// The mouse taken from a control before its buttons are up: the control ends its press.
void TForm::ReleaseCapture() {
  TControl* control = captured_;
  captured_ = nullptr;
  heldButtons_ = 0;
  if (control != nullptr) control->MouseCaptureLost();
}

void TForm::InvalidateRect(const Rect& r) {
  Rect area = r.Intersected({0, 0, clientWidth_, clientHeight_});
  if (fullRepaint_ || area.Empty()) return;
  // A control that moves or resizes reports its old and new places, which overlap: keep their
  // union, so each area is painted once.
  area = AbsorbOverlapping(dirtyRects_, area);
  // Past this many separate areas one repaint of everything is cheaper.
  constexpr std::size_t kMostRects = 64;
  if (dirtyRects_.size() >= kMostRects) {
    fullRepaint_ = true;
    dirtyRects_.clear();
    return;
  }
  dirtyRects_.push_back(area);
}

// Everything that reaches `area`, bottom first, clipped to it.
void TForm::PaintArea(Canvas& canvas, const Rect& area) {
  canvas.SetClip(area);
  canvas.FillRect(area, ToXrgb(color_));
  Painter painter(canvas, scale_);
  for (const auto& control : controls_) {
    if (!control->Visible()) continue;
    const Rect reach = ToScaled(control->PaintRect()).Intersected(area);
    if (reach.Empty()) continue;
    canvas.SetClip(reach);
    painter.SetOrigin({control->Left(), control->Top()});
    control->Paint(painter);
  }
  canvas.SetClip(area);
  painter.SetOrigin({0, 0});
  PaintTooltip(painter);
  canvas.ResetClip();
}

bool TForm::AwaitsResources() const {
  bool awaits = false;
  // Every control asks, not only up to the first that waits: what they lack comes at once.
  for (const auto& control : controls_) {
    if (control->Visible() && control->AwaitsResources()) awaits = true;
  }
  return awaits;
}

void TForm::PaintTo(Canvas& canvas) {
  PaintArea(canvas, {0, 0, canvas.Width(), canvas.Height()});
  fullRepaint_ = false;
  dirtyRects_.clear();
}

std::vector<Rect> TForm::PaintChanged(Canvas& canvas) {
  std::vector<Rect> changed = TakeChanges();
  for (const Rect& area : changed) {
    PaintArea(canvas, area.Intersected({0, 0, canvas.Width(), canvas.Height()}));
  }
  return changed;
}

bool TForm::PlainFill() const {
  if (tooltip_) return false;
  return std::none_of(controls_.begin(), controls_.end(),
                      [](const auto& control) { return control->Visible(); });
}

std::vector<Rect> TForm::TakeChanges() {
  std::vector<Rect> changed;
  if (fullRepaint_) {
    changed.push_back({0, 0, ScaledWidth(), ScaledHeight()});
  } else {
    changed.swap(dirtyRects_);
    for (Rect& r : changed) r = ToScaled(r);
  }
  fullRepaint_ = false;
  dirtyRects_.clear();
  return changed;
}

// The control pressed first keeps the mouse until every button is up again, so each release,
// of whichever button, reaches the control that saw its press.
void TForm::MouseDown(MouseButton button, Point p) {
  pointer_ = p;
  HideTooltip();
  heldButtons_ |= ButtonBit(button);
  // A press on the window takes the focus from the page's items, as the canvas takes the
  // page's: whether the canvas's focus is heard before the press, after it or not at all (an
  // item keeps the page's focus in Firefox and WebKit), the cue is where the keys now go.
  SetAccessibleFocus(nullptr);
  TControl* target = captured_ != nullptr ? captured_ : ControlAt(p);
  if (target != nullptr && target->CanFocus()) {
    SetActiveControl(target);
  } else {
    FocusFirstControlIfNone();
  }
  if (target == nullptr) return;
  captured_ = target;
  target->MouseDown(button, {p.x - target->Left(), p.y - target->Top()});
}

void TForm::MouseMove(Point p) {
  pointer_ = p;
  if (captured_ != nullptr) captured_->MouseMove({p.x - captured_->Left(), p.y - captured_->Top()});
}

void TForm::MouseUp(MouseButton button, Point p) {
  pointer_ = p;
  // A release whose press went elsewhere (another window) means nothing here.
  if ((heldButtons_ & ButtonBit(button)) == 0) return;
  heldButtons_ &= ~ButtonBit(button);
  TControl* target = captured_;
  if (heldButtons_ == 0) captured_ = nullptr;
  if (target == nullptr) return;
  const Point local{p.x - target->Left(), p.y - target->Top()};
  target->MouseUp(button, local);
  // A click is a press and a release on the same control.
  if (button == MouseButton::Left && target->Visible() && PointerArea(*target).Contains(p)) {
    target->Click();
  }
}

void TForm::MouseWheel(int notches) {
  if (activeControl_ != nullptr) activeControl_->MouseWheel(notches);
}

void TForm::KeyDown(Key key, bool alt) {
  if (alt && key == Key::F4) {
    Close();
    return;
  }
  const bool acted = activeControl_ != nullptr && activeControl_->KeyDown(key);
  if (acted || key == Key::Tab) ShowKeyboardCues();
}

void TForm::ShowKeyboardCues() {
  if (keyboardCuesShown_) return;
  keyboardCuesShown_ = true;
  if (activeControl_ != nullptr) activeControl_->Invalidate();
  if (accessibleFocus_ != nullptr) accessibleFocus_->Invalidate();
}

void TForm::KeyUp(Key key) {
  if (activeControl_ != nullptr) activeControl_->KeyUp(key);
}

void TForm::PointerAt(std::optional<Point> p) {
  TControl* now = p ? ControlAt(*p) : nullptr;
  if (p) pointer_ = *p;
  if (now == hover_) return;
  TControl* previous = hover_;
  hover_ = now;
  if (now != nullptr) hoverArea_ = now->BoundsRect();  // before its enter handler resizes it
  HideTooltip();
  if (previous != nullptr) {
    TMessage leave{CM_MOUSELEAVE};
    previous->Dispatch(leave);
  }
  if (now != nullptr) {
    TMessage enter{CM_MOUSEENTER};
    now->Dispatch(enter);
    // A finger covers what a tooltip would explain, and lifts before it could be read.
    if (now->ShowHint && !now->Hint.empty() && pointerKind_ != PointerKind::Touch &&
        Application != nullptr) {
      hintTimer_ = Application->StartTimer(kHintDelayMs, 0, [this] {
        ShowTooltip();
        return false;
      });
    }
  }
}

TCursor TForm::CurrentCursor() const {
  const TControl* control = captured_ != nullptr ? captured_ : hover_;
  return control != nullptr ? control->Cursor : TCursor::crDefault;
}

void TForm::ShowTooltip() {
  if (hover_ == nullptr || hover_->Hint.empty()) return;
  TFont font;  // the system's small sans serif, at the form's scale as everything else
  const TextExtent extent = MeasureScaledText(font, hover_->Hint, scale_);
  Rect bounds{pointer_.x, pointer_.y + 20, extent.width + 6, extent.height + 4};
  bounds.left = std::clamp(bounds.left, 0, std::max(0, clientWidth_ - bounds.width));
  if (bounds.Bottom() > clientHeight_) bounds.top = pointer_.y - bounds.height - 2;
  tooltip_ = Tooltip{hover_->Hint, bounds};
  InvalidateRect(bounds);
  hintTimer_ = Application->StartTimer(kHintHideMs, 0, [this] {
    HideTooltip();
    return false;
  });
}

void TForm::HideTooltip() {
  hintTimer_.Stop();
  if (tooltip_) {
    InvalidateRect(tooltip_->bounds);
    tooltip_.reset();
  }
}

void TForm::PaintTooltip(Painter& painter) const {
  if (!tooltip_) return;
  painter.FillRect(tooltip_->bounds, ToXrgb(clInfoBk));
  painter.FrameRect(tooltip_->bounds, ToXrgb(clBlack));
  painter.DrawText({tooltip_->bounds.left + 3, tooltip_->bounds.top + 2}, TFont{}, tooltip_->text);
}

}  // namespace vcl
