#include "vcl/sound_captions.h"

#include <algorithm>

#include "vcl/sound.h"
#include "vcl/timer_queue.h"
#include "vcl/window_server.h"

namespace vcl {

// The captions key: C, also with Shift (a caps lock or a held Shift must not make it fail), not
// with Ctrl or Alt, which belong to the system's shortcuts.
bool SoundCaptions::Key(const platform::Event& event) {
  if (event.key != vcl::Key::C || event.ctrl || event.alt) return false;
  if (event.type == platform::EventType::KeyDown) SetOn(!on_);
  return true;
}

void SoundCaptions::Set(const TForm& form, std::vector<Cue> cues) {
  server_.Damage(Bounds());
  form_ = &form;
  band_.SetCues(std::move(cues));
  server_.ApplyScale();
}

void SoundCaptions::SetOn(bool on) {
  if (on == on_) return;
  server_.Damage(Bounds());
  on_ = on;
  server_.ApplyScale();
  FollowSound();
}

void SoundCaptions::SetSoundClock(std::function<std::optional<int>()> clock) {
  soundClock_ = std::move(clock);
  FollowSound();
}

std::optional<int> SoundCaptions::SoundPosition() const {
  return soundClock_ ? soundClock_() : SoundPositionMs();
}

int SoundCaptions::BandHeightBelow(const TForm& form) const {
  return on_ && &form == form_ ? CaptionBand::kHeight : 0;
}

Rect SoundCaptions::Bounds() const {
  if (!on_ || form_ == nullptr) return {};
  const std::vector<TForm*>& shown = server_.ZOrder();
  if (std::find(shown.begin(), shown.end(), form_) == shown.end()) return {};
  return CaptionBand::BoundsBelow(WindowServer::BoundsOf(*form_), server_.WindowScale(),
                                  server_.Screen());
}

const Canvas* SoundCaptions::Frame(const Rect& bounds) const {
  return band_.Frame(bounds, server_.WindowScale());
}

// Shows the cue where the sound is, and wakes the loop when the next one is due if the sound
// goes on from here: nothing runs while no sound plays. The position is what the output has
// played, so a wake can find the sound short of the change (an output that stalls, a sound
// server that suspends it): it looks again then, not sooner than kStalledLookMs while the sound
// stands still, rather than spin on a boundary it stopped just short of.
void SoundCaptions::FollowSound() {
  const std::optional<int> ms = on_ ? SoundPosition() : std::nullopt;
  if (band_.ShowAt(ms)) server_.Damage(Bounds());
  const bool stalled = ms && ms == lastSoundLook_;
  lastSoundLook_ = ms;
  const std::optional<int> next = ms ? band_.NextChangeAfter(*ms) : std::nullopt;
  if (!next) {
    change_.Stop();
    return;
  }
  change_ = Timers().Start(std::max(*next, stalled ? kStalledLookMs : 10), 0, [this] {
    FollowSound();
    return false;
  });
}

}  // namespace vcl
