#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "vcl/caption_band.h"
#include "vcl/captions.h"
#include "vcl/form.h"
#include "vcl/geometry.h"
#include "vcl/platform/platform.h"
#include "vcl/timer.h"

namespace vcl {

class WindowServer;

// Captions of the program's sound: its cues, shown in a band below one form while captions are
// on and the sound plays (vcl/caption_band.h). Off at every start unless the page's address asks
// for them (?titulky=1); the key C (with or without Shift) and the page's switch turn them on and
// off. With them on, the window server fits the form so that the band fits below it.
class SoundCaptions {
 public:
  explicit SoundCaptions(WindowServer& server) : server_(server) {}
  SoundCaptions(const SoundCaptions&) = delete;
  SoundCaptions& operator=(const SoundCaptions&) = delete;

  void Set(const TForm& form, std::vector<Cue> cues);
  void SetOn(bool on);
  bool On() const { return on_; }
  // Where the sound is (vcl::SoundPositionMs); tests and renderings set a clock of their own.
  void SetSoundClock(std::function<std::optional<int>()> clock);
  std::optional<int> SoundPosition() const;
  // How soon the captions look again at a sound that has not moved since they last looked (its
  // output plays nothing): soon enough that a resumed sound's cue shows at once to the eye,
  // seldom enough that a long stall costs nothing.
  static constexpr int kStalledLookMs = 50;

  // The captions key: true when the event was it (it does nothing else).
  bool Key(const platform::Event& event);
  // Shows the cue where the sound is now; the loop calls it after the events.
  void FollowSound();

  // The height, in the form's own pixels, kept below `form` for the band.
  int BandHeightBelow(const TForm& form) const;
  // The band's place on the screen now; empty while captions are off.
  Rect Bounds() const;
  // The band as it shows now at `bounds`, null when it shows no cue.
  const Canvas* Frame(const Rect& bounds) const;

 private:
  WindowServer& server_;
  mutable CaptionBand band_;     // its caption is painted when it is first composed
  const TForm* form_ = nullptr;  // the form the band is below
  bool on_ = false;
  std::function<std::optional<int>()> soundClock_;
  TimerHandle change_;                // due when the cue shown next differs
  std::optional<int> lastSoundLook_;  // where the sound was when the captions last looked
};

}  // namespace vcl
