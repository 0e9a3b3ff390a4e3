// The audio output on SDL2: one device, opened for the format of the sound and pulled by SDL's
// audio thread.
#include <SDL.h>

#include <cstdlib>

#include "vcl/platform/platform.h"

namespace vcl::platform {
namespace {

// SDL's default of 4096 frames is ~93 ms at 44.1 kHz, a noticeable lag after a click.
constexpr Uint16 kBufferFrames = 1024;

// Trivially destructible on purpose: the exit handler reads it after static destructors may
// have started, and nothing here may be torn down under SDL's audio thread.
struct AudioState {
  bool initialised = false;
  bool exitHandlerRegistered = false;
  SDL_AudioDeviceID device = 0;
  AudioFill fill = nullptr;
  void* context = nullptr;
  int heldFrames = 0;  // of the open device; below zero when its pace is no playing's
};
AudioState state;

// Someone may have shut all of SDL down (SDL_Quit), which closes our device behind our back.
void ForgetDeviceIfSdlQuit() {
  if (state.initialised && SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    state.initialised = false;
    state.device = 0;
  }
}

void CloseDevice() {
  if (state.device == 0) return;
  SDL_CloseAudioDevice(state.device);  // joins the audio thread
  state.device = 0;
}

// Stops the audio thread before the process tears down, so it never reads freed memory.
void CloseDeviceAtExit() {
  ForgetDeviceIfSdlQuit();
  CloseDevice();
}

// The sound driver is chosen when the subsystem starts: a failure shuts it down again, so the
// next sound starts it afresh and finds a card plugged in or a sound server started meanwhile.
void QuitAudio() {
  CloseDevice();
  if (state.initialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  state.initialised = false;
}

bool EnsureAudio() {
  ForgetDeviceIfSdlQuit();
  if (state.initialised) return true;
  PrepareProcess();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  state.initialised = true;
  if (!state.exitHandlerRegistered) {
    state.exitHandlerRegistered = std::atexit(CloseDeviceAtExit) == 0;
  }
  return true;
}

// The audio thread; SDL holds the device's lock around it.
void FeedDevice(void* /*userdata*/, Uint8* stream, int size) {
  // SDL's buffers are allocated with malloc's alignment, enough for 16-bit samples.
  state.fill(state.context, {reinterpret_cast<std::int16_t*>(stream),
                             static_cast<std::size_t>(size) / sizeof(std::int16_t)});
}

class SdlAudioOutput final : public PulledAudioOutput {
 public:
  bool Open(const AudioFormat& format, AudioFill fill, void* context) override {
    ForgetDeviceIfSdlQuit();
    CloseDevice();
    if (format.rate <= 0 || format.channels <= 0 || format.channels > 255 || fill == nullptr ||
        !EnsureAudio()) {
      return false;
    }
    state.fill = fill;
    state.context = context;
    SDL_AudioSpec wanted{};
    wanted.freq = format.rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = kBufferFrames;
    wanted.callback = FeedDevice;
    // No allowed changes: SDL converts to whatever the hardware wants, so the fill hands out
    // the sound's own samples.
    SDL_AudioSpec obtained{};
    state.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (state.device == 0) {
      QuitAudio();
      return false;
    }
    state.heldFrames = PacedBySpeakers() ? obtained.samples : -1;
    SDL_PauseAudioDevice(state.device, 0);
    return true;
  }

  // A paused SDL 2.26 device keeps its thread running and writing silence: stop means close.
  void Close() override {
    ForgetDeviceIfSdlQuit();
    CloseDevice();
  }

  bool IsOpen() override {
    ForgetDeviceIfSdlQuit();
    return state.device != 0;
  }

  // The buffer SDL's thread last filled: what it surely holds, as SDL tells no more. Measured on
  // PulseAudio 16 with a null sink (SDL 2.26.5, 1024-frame buffers, the sink's monitor recorded
  // with pacat): the frames given ran 1280 to 2300 ahead of those recorded, the recording's own
  // delay included, so the count runs at most some 30 ms ahead of the sound; while the sink was
  // suspended for 3 s the callback stopped with the sound and went on where it stood.
  std::optional<int> HeldFrames() override {
    ForgetDeviceIfSdlQuit();
    if (state.device == 0 || state.heldFrames < 0) return std::nullopt;
    return state.heldFrames;
  }

 private:
  // SDL's dummy and disk drivers call the fill every buffer's time by SDL_Delay, whatever plays.
  static bool PacedBySpeakers() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver != nullptr && SDL_strcmp(driver, "dummy") != 0 && SDL_strcmp(driver, "disk") != 0;
  }
};

}  // namespace

AudioOutput SystemAudioOutput() {
  static SdlAudioOutput output;  // holds no state of its own: trivially destructible
  return &output;
}

}  // namespace vcl::platform
