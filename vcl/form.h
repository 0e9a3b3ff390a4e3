#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vcl/control.h"
#include "vcl/font.h"
#include "vcl/timer.h"

namespace vcl {

class Publisher;

enum class TWindowState { wsNormal, wsMaximized };
enum class TPosition { poDesigned, poScreenCenter };

// A top-level window built from its stored window description. It owns its controls, paints
// them bottom first into one off-screen canvas (that is the double buffering), routes input
// to them and tells them when the pointer enters and leaves.
class TForm : public TObject {
 public:
  explicit TForm(std::string className) : className_(std::move(className)) {}
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Loads the stored description, binds fields and handlers, runs OnCreate, and shows the form
  // when the description says it is visible. Throws Exception for a bad description.
  void Create();

  std::string Name;
  TFont Font;
  // Every form is composed off-screen and shown a whole frame at a time, whatever this says: it
  // is kept for the descriptions and handlers that set it.
  bool DoubleBuffered = false;
  TWindowState WindowState = TWindowState::wsNormal;
  TPosition Position = TPosition::poDesigned;
  int Left = 0;
  int Top = 0;
  TNotifyEvent OnCreate;
  TNotifyEvent OnActivate;
  TCloseQueryEvent OnCloseQuery;
  // For assistive technology (see vcl/accessibility.h), with {Name} standing for the caption of
  // the label of that name: what the window shows, in a sentence, and what is announced once a
  // change the user made has settled.
  std::string AccessibleDescription;
  std::string AccessibleLiveText;

  const std::string& ClassName() const { return className_; }
  TColor Color() const { return color_; }
  void SetColor(TColor colour);
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetClientSize(int width, int height);

  // The form keeps its design coordinates (its controls, input, invalidation) and is shown at a
  // scale: its canvas has the scaled size, and pointer positions on it map back.
  double Scale() const { return scale_; }
  void SetScale(double scale);
  int ScaledWidth() const { return ScaleEdge(clientWidth_, scale_); }
  int ScaledHeight() const { return ScaleEdge(clientHeight_, scale_); }
  Rect ToScaled(const Rect& r) const { return ScaleRect(r, scale_); }
  Point FromScaled(Point p) const { return UnscalePoint(p, scale_); }

  bool Visible() const { return visible_; }
  void Show();  // visible and in front
  void Hide();
  void SetFocus();   // in front, active, and the keyboard goes to its active control
  void Close();      // a close request, as from the window manager
  void Activated();  // called by the application when the form becomes the active window

  // Controls, bottom of the painting order first.
  const std::vector<std::unique_ptr<TControl>>& Controls() const { return controls_; }
  TControl* AddControl(std::unique_ptr<TControl> control);
  TControl* FindControl(std::string_view name) const;
  // The control that takes the pointer at p (topmost first), and where a control does.
  TControl* ControlAt(Point p) const;
  Rect PointerArea(const TControl& control) const;
  // What points at the form from here on, and for a finger how many canvas pixels a fingertip
  // covers across (0 for a precise pointer): targets that answer the pointer take a finger
  // whose tip touches them, nothing drawn changes, and a finger shows no tooltip.
  void SetPointer(PointerKind kind, int reach);
  // A fingertip across for the pointer now, in design pixels; 0 for a precise pointer.
  int PointerReach() const;
  TControl* ActiveControl() const { return activeControl_; }
  // Focus frames stay hidden from someone who only uses the mouse: they appear once a key has
  // done something in this window (or Tab was pressed), and stay for the rest of the run.
  bool KeyboardCuesShown() const { return keyboardCuesShown_; }
  void ShowKeyboardCues();
  void SetActiveControl(TControl* control);
  // The control whose item on the page has the focus (vcl/accessibility.h), whether or not it
  // can take the keyboard's: a button the page's Tab reaches shows the focus cue as the slider
  // does. Nothing on the desktop, where assistive technology moves no focus.
  TControl* AccessibleFocus() const { return accessibleFocus_; }
  void SetAccessibleFocus(TControl* control);
  // The one control that draws the focus cue: the page's focus where an item has it, else the
  // keyboard's. Two frames would leave the user guessing which one the keys move.
  TControl* FocusCueHolder() const {
    return accessibleFocus_ != nullptr ? accessibleFocus_ : activeControl_;
  }
  // Where no control has the focus, the first that can take it gets it.
  void FocusFirstControlIfNone();
  void ControlVisibilityChanged(TControl* control);

  // Everything needs painting, or only this part (client coordinates).
  void Invalidate() { fullRepaint_ = true; }
  void InvalidateRect(const Rect& r);
  bool NeedsPaint() const { return fullRepaint_ || !dirtyRects_.empty(); }
  // Whether something its shown controls paint at its scale is still on its way; each of them
  // asks for what it lacks.
  bool AwaitsResources() const;
  // Paints the whole form into a canvas of its scaled size.
  void PaintTo(Canvas& canvas);
  // Paints only what changed since the last paint (all of it the first time, or after a
  // change of colour, size or scale) and returns the parts painted, in canvas pixels.
  std::vector<Rect> PaintChanged(Canvas& canvas);
  // True while the form shows nothing but its colour: it can be filled where it shows instead
  // of painted into a canvas of its own.
  bool PlainFill() const;
  // What changed since the last paint (canvas pixels), forgotten from here on: the form is
  // painted otherwise.
  std::vector<Rect> TakeChanges();

  // Input in client coordinates.
  void MouseDown(MouseButton button, Point p);
  void MouseMove(Point p);
  void MouseUp(MouseButton button, Point p);
  // The mouse taken from a control before its buttons are up (the surface lost the focus or was
  // hidden): the control ends its press as on a release elsewhere.
  void ReleaseCapture();
  void MouseWheel(int notches);
  void KeyDown(Key key, bool alt);
  void KeyUp(Key key);
  // Where the pointer is over this form, or nothing when it is elsewhere: sends the leave to
  // the control it left before the enter to the one it came to.
  void PointerAt(std::optional<Point> p);
  TControl* HoverControl() const { return hover_; }
  TCursor CurrentCursor() const;

  // The tooltip of the control under the pointer, when one is up.
  struct Tooltip {
    std::string text;
    Rect bounds;
  };
  const std::optional<Tooltip>& ShownTooltip() const { return tooltip_; }
  static constexpr int kHintDelayMs = 500;
  static constexpr int kHintHideMs = 2500;

 protected:
  // A form class names its fields and handlers here, so the description can bind them.
  virtual void DeclarePublished(Publisher&) {}

 public:
  // Stored properties and events of the form itself, as for controls.
  bool SetProperty(std::string_view name, const PropertyValue& value);
  bool SetEvent(std::string_view name, const EventHandler& handler);

 private:
  void MoveFocus(TControl*& holder, TControl* control);
  // Where the control takes the pointer as drawn, before a fingertip grows it.
  Rect HeldArea(const TControl& control) const;
  void ShowTooltip();
  void HideTooltip();
  void PaintTooltip(Painter& painter) const;
  void PaintArea(Canvas& canvas, const Rect& area);  // area in canvas pixels

  std::string className_;
  std::vector<std::unique_ptr<TControl>> controls_;
  TColor color_ = clBtnFace;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  double scale_ = 1.0;
  bool visible_ = false;
  bool fullRepaint_ = true;
  std::vector<Rect> dirtyRects_;
  TControl* activeControl_ = nullptr;
  TControl* accessibleFocus_ = nullptr;
  bool keyboardCuesShown_ = false;
  TControl* captured_ = nullptr;
  unsigned heldButtons_ = 0;  // one bit per MouseButton
  TControl* hover_ = nullptr;
  Rect hoverArea_;  // the hovered control's bounds when the pointer came
  Point pointer_{};
  PointerKind pointerKind_ = PointerKind::Mouse;
  int pointerReach_ = 0;  // canvas pixels
  std::optional<Tooltip> tooltip_;
  TimerHandle hintTimer_;
};

}  // namespace vcl
