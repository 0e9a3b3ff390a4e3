#pragma once

#include <cstdint>
#include <span>

// The audio output: the one part of sound that needs the system. It plays samples it is given
// and knows nothing of recordings; what a sound is, when it starts, restarts, stops and rests,
// and how a RIFF WAVE is read are the component layer's (vcl/sound_channel.h).
namespace vcl::platform {

// Interleaved signed 16-bit samples in the machine's byte order.
struct AudioFormat {
  int rate = 0;      // frames a second
  int channels = 0;  // 1 or 2
  bool operator==(const AudioFormat&) const = default;
};

// Fills every sample of the buffer (frames × channels), with silence (0) past the end.
using AudioFill = void (*)(void* context, std::span<std::int16_t> samples);

using LoopTask = void (*)(void* context);

class AudioOutput {
 public:
  // Each system takes samples in one of two ways.
  enum class Feed {
    Pull,   // the device asks for every buffer as it needs it, on its own thread (the desktop)
    Queue,  // the device takes a whole sound and plays it through (the page: a pulled stream
            // there needs an AudioWorklet, which a one-file page cannot load)
  };
  virtual Feed FeedForm() const = 0;

  // Pull: opens the device for the format and starts it. From then until Close returns, fill
  // is called on the device's thread for every buffer. False when there is no device: nothing
  // is kept of the failure, so the next Open tries the system afresh (speakers plugged in, a
  // sound server started meanwhile).
  virtual bool Open(const AudioFormat& format, AudioFill fill, void* context) = 0;

  // Queue: plays the samples from the first, in place of whatever plays. The output counts as
  // open until the last sample has played or Close. The samples are copied. False when there is
  // no device, with nothing kept of the failure.
  virtual bool Queue(const AudioFormat& format, std::span<const std::int16_t> samples) = 0;

  // Silences and closes the device; once it returns, fill is not called any more. Does nothing
  // when closed.
  virtual void Close() = 0;
  virtual bool IsOpen() = 0;

  // Callable from any thread, the device's included: runs task(context) on the thread of the
  // event loop, which it wakes. False when the task could not be queued.
  virtual bool PostToEventLoop(LoopTask task, void* context) = 0;
  // Forgets the posted tasks of that context that have not run yet (it is going away).
  virtual void DropEventLoopTasks(void* context) = 0;

 protected:
  ~AudioOutput() = default;
};

// The system's output; it lives as long as the process, and closes its device when the process
// ends so that no device thread reads memory being torn down.
AudioOutput& SystemAudioOutput();

}  // namespace vcl::platform
