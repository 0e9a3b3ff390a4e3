// The audio output on Web Audio, in its queue form: one AudioBuffer per sound. The page's audio
// context starts on the user's click (the browser's autoplay rule), at 44 100 Hz so that a
// recording at that rate plays sample for sample.
// Built only by emscripten (the desktop build takes sdl_audio_output.cpp instead).
#include <emscripten.h>

#include <cstdlib>

#include "vcl/platform/audio_output.h"

namespace vcl::platform {
namespace {

// clang-format off
// Plays the samples from the first, in place of the sound that plays; 0 when the page has no
// audio (no context can be made).
EM_JS(int, PlaySamples, (const short* samples, int count, int channels, int rate), {
  const sound = Module.tarvelioSound || (Module.tarvelioSound = {context: null, source: null});
  if (sound.source) { sound.source.stop(); sound.source = null; }
  try {
    if (!sound.context) sound.context = new AudioContext({sampleRate: 44100});
  } catch (e) {
    return 0;
  }
  const frames = Math.floor(count / channels);
  const buffer = sound.context.createBuffer(channels, frames, rate);
  const interleaved = HEAP16.subarray(samples >> 1, (samples >> 1) + frames * channels);
  for (let c = 0; c < channels; ++c) {
    const out = buffer.getChannelData(c);
    for (let i = 0; i < frames; ++i) out[i] = interleaved[i * channels + c] / 32768;
  }
  const source = sound.context.createBufferSource();
  source.buffer = buffer;
  source.connect(sound.context.destination);
  source.onended = () => { if (sound.source === source) sound.source = null; };
  sound.context.resume();
  source.start();
  sound.source = source;
  return 1;
});

EM_JS(void, StopSamples, (), {
  const sound = Module.tarvelioSound;
  if (sound && sound.source) { sound.source.stop(); sound.source = null; }
});

EM_JS(int, SamplesPlaying, (), {
  return Module.tarvelioSound && Module.tarvelioSound.source ? 1 : 0;
});
// clang-format on

// The program ends by exit(): nothing may go on sounding over the blackened page.
void StopAtExit() {
  StopSamples();
}

class WebAudioOutput final : public AudioOutput {
 public:
  Feed FeedForm() const override { return Feed::Queue; }

  bool Open(const AudioFormat& /*format*/, AudioFill /*fill*/, void* /*context*/) override {
    return false;  // this output takes whole sounds
  }

  bool Queue(const AudioFormat& format, std::span<const std::int16_t> samples) override {
    if (format.rate <= 0 || format.channels <= 0 || samples.size() < std::size_t(format.channels)) {
      return false;
    }
    if (!exitHandlerRegistered_) exitHandlerRegistered_ = std::atexit(StopAtExit) == 0;
    return PlaySamples(samples.data(), static_cast<int>(samples.size()), format.channels,
                       format.rate) != 0;
  }

  void Close() override { StopSamples(); }
  bool IsOpen() override { return SamplesPlaying() != 0; }

  // The page's sound ends by itself; nothing is ever handed to the loop.
  bool PostToEventLoop(LoopTask /*task*/, void* /*context*/) override { return false; }
  void DropEventLoopTasks(void* /*context*/) override {}

 private:
  bool exitHandlerRegistered_ = false;
};

}  // namespace

AudioOutput& SystemAudioOutput() {
  static WebAudioOutput output;
  return output;
}

}  // namespace vcl::platform
