#include "vcl/window_server.h"

#include <algorithm>

#include "vcl/scale.h"
#include "vcl/timer_queue.h"

namespace vcl {

void WindowServer::Attach(const Rect& screen, const platform::Scaling& scaling) {
  attached_ = true;
  screen_ = screen;
  if (scaling.mode == platform::Scaling::Mode::Fill) {
    zoom_.SetDefaultFill();
  } else {
    // A desktop set below 96 dpi shows its text smaller; the window is not shown below the
    // size it was drawn for unless the screen is too small for it.
    zoom_.SetDefault(std::max(1.0, scaling.scale));
  }
  // A teacher's link can open the page with the captions on, before the first layout.
  if (platform::PageOption("titulky") == "1") captions_.SetOn(true);
  windowScale_ = zoom_.Scale(FitScale(nullptr));
}

void WindowServer::Show(TForm& form) {
  if (std::find(zOrder_.begin(), zOrder_.end(), &form) == zOrder_.end()) {
    Place(form);
    zOrder_.push_back(&form);
    Damage(BoundsOf(form));
  } else {
    BringToFront(form);
  }
  Activate(&form);
}

void WindowServer::Hide(const TForm& form) {
  const auto it = std::find(zOrder_.begin(), zOrder_.end(), &form);
  if (it != zOrder_.end()) {
    zOrder_.erase(it);
    Damage(BoundsOf(form));
  }
  if (capture_ == &form) {
    capture_ = nullptr;
    heldButtons_ = 0;
  }
  if (active_ == &form) active_ = nullptr;
}

void WindowServer::Focus(TForm& form) {
  BringToFront(form);
  Activate(&form);
}

void WindowServer::Activate(TForm* form) {
  if (form == active_) return;
  TForm* previous = active_;
  active_ = form;
  if (previous != nullptr && previous->ActiveControl() != nullptr) {
    previous->ActiveControl()->FocusChanged();
  }
  if (form == nullptr) return;
  if (form->ActiveControl() != nullptr) form->ActiveControl()->FocusChanged();
  form->Activated();
}

// A destroyed form is hidden for good: its frame goes too.
void WindowServer::Forget(const TForm& form) {
  Hide(form);
  frames_.erase(&form);
}

TForm* WindowServer::ActiveOrTopmost() const {
  if (active_ != nullptr) return active_;
  return zOrder_.empty() ? nullptr : zOrder_.back();
}

Rect WindowServer::BoundsOf(const TForm& form) {
  return {form.Left, form.Top, form.ScaledWidth(), form.ScaledHeight()};
}

// A maximised form covers the screen at scale 1; any other is shown at the window scale, and a
// centred one sits in the screen's middle.
void WindowServer::Place(TForm& form) {
  if (form.WindowState == TWindowState::wsMaximized) {
    form.Left = screen_.left;
    form.Top = screen_.top;
    if (form.ClientWidth() != screen_.width || form.ClientHeight() != screen_.height) {
      form.SetClientSize(screen_.width, screen_.height);
    }
    return;
  }
  windowScale_ = zoom_.Scale(FitScale(&form));
  form.SetScale(windowScale_);
  if (form.Position == TPosition::poScreenCenter) {
    const Rect area = WindowArea();
    form.Left = area.left + (area.width - form.ScaledWidth()) / 2;
    form.Top = area.top + (area.height - form.ScaledHeight()) / 2;
    // The caption band goes below the window; where the black there is too narrow for it, the
    // two are centred together (the fit above left room for both).
    const int band = ScaleEdge(captions_.BandHeightBelow(form), windowScale_);
    if (band > 0 && area.Bottom() - (form.Top + form.ScaledHeight()) < band) {
      form.Top = area.top + std::max(0, (area.height - form.ScaledHeight() - band) / 2);
    }
  }
}

// The part of the screen the windows that are not maximised are fitted into and centred in: all
// of it but the strip a page may keep for its own controls.
Rect WindowServer::WindowArea() const {
  const platform::ReservedEdges reserved = platform::ReservedForPage(captions_.On());
  const int top = std::max(0, std::min(reserved.top, screen_.height - 1));
  const int right = std::max(0, std::min(reserved.right, screen_.width - 1));
  return {screen_.left, screen_.top + top, screen_.width - right, screen_.height - top};
}

// The largest scale at which every window that is not maximised (and `also`) fits the screen's
// window area.
double WindowServer::FitScale(const TForm* also) const {
  double fit = 0;
  const Rect area = WindowArea();
  const auto consider = [&](const TForm& form) {
    if (form.WindowState == TWindowState::wsMaximized) return;
    const int band = captions_.BandHeightBelow(form);
    const double f =
        Zoom::FitScale(form.ClientWidth(), form.ClientHeight() + band, area.width, area.height);
    fit = fit == 0 ? f : std::min(fit, f);
  };
  for (const TForm* form : zOrder_) consider(*form);
  if (also != nullptr) consider(*also);
  return fit == 0 ? 1.0 : fit;
}

void WindowServer::SetDefaultScale(double scale) {
  zoom_.SetDefault(scale);
  ApplyScale();
}

// Shows every window at the scale the zoom now gives, centred anew.
void WindowServer::ApplyScale() {
  Damage(captions_.Bounds());
  windowScale_ = zoom_.Scale(FitScale(nullptr));
  for (TForm* form : zOrder_) {
    if (form->WindowState == TWindowState::wsMaximized) continue;
    Damage(BoundsOf(*form));
    Place(*form);
    Damage(BoundsOf(*form));
  }
  Damage(captions_.Bounds());
}

// The zoom keys: Ctrl with plus (also =, as + needs Shift on many layouts), minus or 0, F11 on
// its own, and Ctrl with the wheel. They do nothing else.
bool WindowServer::ZoomKey(const platform::Event& event) {
  using platform::EventType;
  const double fit = FitScale(nullptr);
  if (event.type == EventType::MouseWheel) {
    if (!event.ctrl) return false;
    if (event.wheel > 0 ? zoom_.In(fit) : zoom_.Out(fit)) ApplyScale();
    return true;
  }
  const bool down = event.type == EventType::KeyDown;
  bool changed = false;
  if (event.key == Key::F11 && !event.alt) {
    if (down) changed = zoom_.ToggleFill(fit);
  } else if (event.ctrl && !event.alt && (event.key == Key::Plus || event.key == Key::Equals)) {
    if (down) changed = zoom_.In(fit);
  } else if (event.ctrl && !event.alt && event.key == Key::Minus) {
    if (down) changed = zoom_.Out(fit);
  } else if (event.ctrl && !event.alt && event.key == Key::Zero) {
    if (down) changed = zoom_.Reset(fit);
  } else {
    return false;
  }
  if (changed) ApplyScale();
  return true;
}

void WindowServer::BringToFront(TForm& form) {
  const auto it = std::find(zOrder_.begin(), zOrder_.end(), &form);
  if (it == zOrder_.end() || it + 1 == zOrder_.end()) return;
  zOrder_.erase(it);
  zOrder_.push_back(&form);
  Damage(BoundsOf(form));
}

void WindowServer::Damage(const Rect& area) {
  const Rect part = area.Intersected(screen_);
  if (part.Empty()) return;
  // Overlapping areas become one, so no pixel is composed twice.
  const Rect merged = AbsorbOverlapping(damage_, part);
  damage_.push_back(merged);
}

void WindowServer::ScreenResized(int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (width == screen_.width && height == screen_.height) return;
  screen_ = {0, 0, width, height};
  damage_.clear();
  for (TForm* form : zOrder_) Place(*form);
  Damage(screen_);
}

const Canvas* WindowServer::FrameOf(const TForm& form) const {
  const auto it = frames_.find(&form);
  return it == frames_.end() ? nullptr : &it->second;
}

std::vector<Layer> WindowServer::Layers() const {
  std::vector<Layer> layers;
  layers.reserve(zOrder_.size());
  for (const TForm* form : zOrder_) {
    const Rect bounds = BoundsOf(*form);
    const Canvas* frame = FrameOf(*form);
    layers.push_back({bounds, frame, frame == nullptr ? ToXrgb(form->Color()) : Xrgb{}});
  }
  // Above every form: it lies on the black beside the window, where a click still reaches the
  // form below.
  const Rect band = captions_.Bounds();
  if (const Canvas* caption = captions_.Frame(band)) {
    layers.push_back({band, caption, Xrgb{}});
  }
  return layers;
}

// Every shown form asks for what it lacks, each time: a form shown meanwhile, or a new scale,
// may lack something else.
bool WindowServer::HoldsFirstFrame() {
  if (composed_) return false;
  bool awaits = false;
  for (TForm* form : zOrder_) {
    if (form->AwaitsResources()) awaits = true;
  }
  if (!awaits || waitedOut_) {
    firstFrameWait_.Stop();
    return false;
  }
  if (!firstFrameWait_.Running()) {
    firstFrameWait_ = Timers().Start(kFirstFrameWaitMs, 0, [this] {
      waitedOut_ = true;
      return false;
    });
  }
  return true;
}

void WindowServer::PaintForms() {
  if (HoldsFirstFrame()) return;
  for (TForm* form : zOrder_) {
    if (!form->NeedsPaint()) continue;
    std::vector<Rect> changed;
    if (form->PlainFill()) {
      // Nothing but its colour: filled where it shows, never stored.
      frames_.erase(form);
      changed = form->TakeChanges();
    } else {
      auto it = frames_.find(form);
      if (it == frames_.end() || it->second.Width() != form->ScaledWidth() ||
          it->second.Height() != form->ScaledHeight()) {
        // The old size goes before the new is made: on the page, whose memory never shrinks,
        // the new one made beside it would keep both sizes' worth for the rest of the run.
        if (it != frames_.end()) frames_.erase(it);
        it = frames_.emplace(form, Canvas(form->ScaledWidth(), form->ScaledHeight())).first;
        form->Invalidate();  // a new canvas has nothing of the form yet
      }
      changed = form->PaintChanged(it->second);
    }
    for (const Rect& area : changed) Damage(area.Translated(form->Left, form->Top));
  }
  if (damage_.empty()) return;
  composed_ = true;
  if (attached_) {
    const std::vector<Layer> layers = Layers();
    const bool first = !surfaceShown_;
    if (first) {
      // The backdrop's colour, where the surface can show it by itself, is neither composed nor
      // sent: on a large screen most of the first frame.
      if (!layers.empty() && layers.front().canvas == nullptr &&
          platform::SetSurfaceBackground(layers.front().fill.value)) {
        background_ = layers.front().fill;
      }
      // The server keeps nothing drawn into a window before it is mapped: map first, then the
      // first frame goes out whole.
      platform::ShowSurface();
      surfaceShown_ = true;
      damage_.assign(1, screen_);
    }
    ColourSplit split;
    std::span<const Rect> composed = damage_;
    if (background_) {
      split = SplitOffColour(layers, damage_, *background_);
      // Once shown, the surface is all background, which later frames show again where it was
      // covered.
      if (!first) platform::ShowBackground(split.plain);
      composed = split.other;
    }
    platform::ShowComposed(composed,
                           [&layers](const platform::PixelBuffer& buffer, const Rect& part) {
                             Compose(buffer, layers, std::span<const Rect>(&part, 1));
                           });
  }
  damage_.clear();
}

void WindowServer::ComposeScreen(Canvas& screen) const {
  const Rect whole = screen_;
  Compose(PixelsOf(screen), Layers(), std::span<const Rect>(&whole, 1));
}

TForm* WindowServer::FormAt(Point p) const {
  const auto hit = std::find_if(zOrder_.rbegin(), zOrder_.rend(),
                                [p](const TForm* form) { return BoundsOf(*form).Contains(p); });
  return hit == zOrder_.rend() ? nullptr : *hit;
}

// The press keeps the pointer with its form until every button is up, wherever the releases
// land, so the control that saw a press always hears its release.
void WindowServer::Pointer(const platform::Event& event) {
  using platform::EventType;
  pointer_ = event.position;
  pointerInside_ = screen_.Contains(pointer_);
  const bool button = event.type == EventType::MouseDown || event.type == EventType::MouseUp;
  // Side buttons neither start nor end a press, and no control answers them.
  if (button && event.button == MouseButton::Other) return;
  TForm* form = capture_ != nullptr ? capture_ : FormAt(pointer_);
  if (form == nullptr) return;
  // The form measures a finger's reach in its own pixels: at its scale, and it knows the kind
  // before it looks for the control under the pointer.
  form->SetPointer(event.pointer, event.reach);
  if (event.type == EventType::MouseDown) heldButtons_ |= ButtonBit(event.button);
  if (event.type == EventType::MouseDown && capture_ == nullptr) {
    capture_ = form;
    // A press raises and activates the form it lands on; an activation handler may stack the
    // forms anew before anything is shown.
    BringToFront(*form);
    Activate(form);
  }
  const Point local = form->FromScaled({pointer_.x - form->Left, pointer_.y - form->Top});
  switch (event.type) {
    case EventType::MouseDown:
      form->MouseDown(event.button, local);
      break;
    case EventType::MouseMove:
      form->MouseMove(local);
      break;
    default:
      heldButtons_ &= ~ButtonBit(event.button);
      if (heldButtons_ == 0) capture_ = nullptr;
      form->MouseUp(event.button, local);
      break;
  }
}

// The surface lost the keyboard or was hidden with a button held: the releases may never come
// (they go to another program), so the press ends here as on a release elsewhere.
void WindowServer::EndPress() {
  heldButtons_ = 0;
  TForm* form = capture_;
  capture_ = nullptr;
  if (form != nullptr) form->ReleaseCapture();
}

// Hover follows the topmost form under the pointer: the form it left hears of it before the
// form it came to, so a leave always comes before the next enter.
void WindowServer::UpdateHover() {
  TForm* over = pointerInside_ ? FormAt(pointer_) : nullptr;
  for (TForm* form : zOrder_) {
    if (form != over) form->PointerAt(std::nullopt);
  }
  if (over != nullptr) {
    over->PointerAt(over->FromScaled({pointer_.x - over->Left, pointer_.y - over->Top}));
  }
  const TForm* shaping = capture_ != nullptr ? capture_ : over;
  if (attached_) {
    platform::SetCursor(shaping != nullptr ? shaping->CurrentCursor() : TCursor::crDefault);
  }
}

}  // namespace vcl
