// The audio output on Web Audio, in its queued form: one AudioBuffer per sound. The page's audio
// context starts on the user's click (the browser's autoplay rule), at 44 100 Hz so that a
// recording at that rate plays sample for sample. The JavaScript is web_audio_output.js.
// Built only by emscripten (the desktop build takes sdl_audio_output.cpp instead).
#include <cstdlib>

#include "vcl/platform/platform.h"

extern "C" {
int tarvelio_prepare_samples();
int tarvelio_play_samples(const short* samples, int count, int channels, int rate);
void tarvelio_stop_samples();
int tarvelio_samples_playing();
}

namespace vcl::platform {
namespace {

// The program ends by exit(): nothing may go on sounding over the blackened page.
void StopAtExit() {
  tarvelio_stop_samples();
}

class WebAudioOutput final : public QueuedAudioOutput {
 public:
  bool Play(const AudioFormat& format, std::span<const std::int16_t> samples) override {
    if (format.rate <= 0 || format.channels <= 0 || samples.size() < std::size_t(format.channels)) {
      return false;
    }
    if (!exitHandlerRegistered_) exitHandlerRegistered_ = std::atexit(StopAtExit) == 0;
    return tarvelio_play_samples(samples.data(), static_cast<int>(samples.size()), format.channels,
                                 format.rate) != 0;
  }

  void Close() override { tarvelio_stop_samples(); }
  bool IsOpen() override { return tarvelio_samples_playing() != 0; }
  bool Prepare() override { return tarvelio_prepare_samples() != 0; }

 private:
  bool exitHandlerRegistered_ = false;
};

}  // namespace

AudioOutput SystemAudioOutput() {
  static WebAudioOutput output;
  return &output;
}

}  // namespace vcl::platform
