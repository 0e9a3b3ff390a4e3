// The audio output on Web Audio, in its queued form: a sound handed over whole, or in parts as
// it comes (the page's recording over a slow link), each part queued to start where the last
// ends. The page's audio context starts on the user's click (the browser's autoplay rule), at
// 44 100 Hz so that a recording at that rate plays sample for sample, and rests whenever nothing
// plays. The JavaScript is web_audio_output.js. Built only by emscripten (the desktop build takes
// sdl_audio_output.cpp instead).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vcl/platform/platform.h"

extern "C" {
int tarvelio_prepare_samples();
int tarvelio_play_samples(const short* samples, int count, int channels, int rate, int more);
void tarvelio_append_samples(const short* samples, int count, int more);
void tarvelio_stop_samples();
int tarvelio_samples_playing();
int tarvelio_samples_played_ms();
void tarvelio_show_samples_coming(int permille);
}

namespace vcl::platform {
namespace {

// The program ends by exit(): nothing may go on sounding over the blackened page.
void StopAtExit() {
  tarvelio_stop_samples();
}

class WebAudioOutput final : public QueuedAudioOutput {
 public:
  bool Play(const AudioFormat& format, std::span<const std::int16_t> samples, bool more) override {
    if (format.rate <= 0 || format.channels <= 0 || samples.size() < std::size_t(format.channels)) {
      return false;
    }
    if (!exitHandlerRegistered_) exitHandlerRegistered_ = std::atexit(StopAtExit) == 0;
    return tarvelio_play_samples(samples.data(), static_cast<int>(samples.size()), format.channels,
                                 format.rate, more ? 1 : 0) != 0;
  }

  void Append(std::span<const std::int16_t> samples, bool more) override {
    tarvelio_append_samples(samples.data(), static_cast<int>(samples.size()), more ? 1 : 0);
  }

  void Close() override { tarvelio_stop_samples(); }
  bool IsOpen() override { return tarvelio_samples_playing() != 0; }

  std::optional<int> PlayedMs() override {
    const int played = tarvelio_samples_played_ms();
    if (played < 0) return std::nullopt;
    return played;
  }

  bool Prepare() override { return tarvelio_prepare_samples() != 0; }

  void ShowComing(double fraction) override {
    tarvelio_show_samples_coming(
        static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)));
  }

 private:
  bool exitHandlerRegistered_ = false;
};

}  // namespace

AudioOutput SystemAudioOutput() {
  static WebAudioOutput output;
  return &output;
}

}  // namespace vcl::platform
