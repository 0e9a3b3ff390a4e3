#pragma once

#include <map>
#include <optional>
#include <vector>

#include "vcl/canvas.h"
#include "vcl/compositor.h"
#include "vcl/form.h"
#include "vcl/geometry.h"
#include "vcl/platform/platform.h"
#include "vcl/sound_captions.h"
#include "vcl/timer.h"
#include "vcl/zoom.h"

namespace vcl {

// The screen the forms are shown on: the platform's full-screen surface (in tests, a screen of
// their own size). Shown forms are layers on it, stacked in z-order, placed and scaled by the
// zoom, with the captions' band above them. It hit-tests the pointer through them, keeps the
// pointer with the form that got the press, follows which form the pointer hovers, and composes
// what changed before anything is shown.
class WindowServer {
 public:
  WindowServer() = default;
  WindowServer(const WindowServer&) = delete;
  WindowServer& operator=(const WindowServer&) = delete;

  // From here on what is composed is shown on the surface, which covers `screen`; `scaling` is
  // the desktop's, and the page's address may ask for the captions.
  void Attach(const Rect& screen, const platform::Scaling& scaling);
  bool Attached() const { return attached_; }
  bool SurfaceShown() const { return surfaceShown_; }

  // The screen, and the shown forms on it, bottom first.
  const Rect& Screen() const { return screen_; }
  const std::vector<TForm*>& ZOrder() const { return zOrder_; }
  // Where a form is on the screen, at its scale.
  static Rect BoundsOf(const TForm& form);

  void Show(TForm& form);
  void Hide(const TForm& form);
  void Focus(TForm& form);
  void Activate(TForm* form);
  // A destroyed form is hidden for good: its frame goes too.
  void Forget(const TForm& form);
  TForm* Active() const { return active_; }
  TForm* ActiveOrTopmost() const;  // the form that stands for the one native window

  // Windows that are not maximised are shown at a scale: the desktop's text scaling by
  // default (read from the display when it opens; tests set it), less where the screen is too
  // small, and what the user's zoom keys chose.
  void SetDefaultScale(double scale);
  double WindowScale() const { return windowScale_; }
  // Shows every window at the scale the zoom now gives, centred anew.
  void ApplyScale();
  // The zoom keys: true when the event was one (it does nothing else).
  bool ZoomKey(const platform::Event& event);

  // The pointer and the press: a move or a button, the pointer leaving the surface, and the
  // surface losing the keyboard with a button held.
  void Pointer(const platform::Event& event);
  void PointerLeft() { pointerInside_ = false; }
  void EndPress();
  // Hover follows the topmost form under the pointer; the loop decides it when the events of a
  // turn are handled.
  void UpdateHover();

  void Damage(const Rect& area);
  void ScreenResized(int width, int height);

  // Repaints what changed and composes it; attached, also shows it. The first frame waits
  // while a shown form's controls await what they paint at their scale (a page's pictures for
  // it, fetched after the module): until it has all come or could not be had, and at most
  // kFirstFrameWaitMs, after which it shows what is here and what comes is painted as it comes.
  void PaintForms();
  static constexpr int kFirstFrameWaitMs = 3000;
  const Canvas* FrameOf(const TForm& form) const;
  // Composes the whole screen as the surface shows it (after PaintForms), with no display.
  void ComposeScreen(Canvas& screen) const;

  SoundCaptions& Captions() { return captions_; }
  const SoundCaptions& Captions() const { return captions_; }

 private:
  TForm* FormAt(Point p) const;  // topmost shown form there
  void Place(TForm& form);
  void BringToFront(TForm& form);
  double FitScale(const TForm* also) const;
  Rect WindowArea() const;
  std::vector<Layer> Layers() const;
  bool HoldsFirstFrame();

  bool attached_ = false;
  bool surfaceShown_ = false;
  // The colour the surface shows by itself (platform::SetSurfaceBackground), if it has one.
  std::optional<Xrgb> background_;
  bool composed_ = false;   // the first frame has been composed
  bool waitedOut_ = false;  // it waited kFirstFrameWaitMs and goes without
  TimerHandle firstFrameWait_;
  Rect screen_{0, 0, 1024, 768};
  std::vector<TForm*> zOrder_;
  std::map<const TForm*, Canvas> frames_;
  std::vector<Rect> damage_;  // screen areas to compose and show
  TForm* active_ = nullptr;
  TForm* capture_ = nullptr;  // the form that got the press keeps the pointer until release
  unsigned heldButtons_ = 0;  // of the press: one bit per MouseButton
  bool pointerInside_ = false;
  Point pointer_{};  // screen coordinates
  Zoom zoom_;
  double windowScale_ = 1.0;
  SoundCaptions captions_{*this};
};

}  // namespace vcl
