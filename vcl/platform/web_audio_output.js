// The JavaScript of web_audio_output.cpp: one AudioBuffer per sound on the page's audio
// context. An emscripten library (web/platform_js.cmake links it in); vcl/platform/web_protocol.h
// lists the Module properties.
mergeInto(LibraryManager.library, {
  // Plays the samples from the first, in place of the sound that plays; 0 when the page has no
  // audio (no context can be made). Called within the click that asked for it, where the browser
  // lets a context be made and resumed. Safari up to 14 has Web Audio only by its prefixed name,
  // and its context may not take options.
  tarvelio_play_samples: function (samples, count, channels, rate) {
    const sound = Module.tarvelioSound || (Module.tarvelioSound = {context: null, source: null});
    if (sound.source) { sound.source.stop(); sound.source = null; }
    if (!sound.context) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return 0;
      try {
        sound.context = new Context({sampleRate: 44100});
      } catch (e) {
        try { sound.context = new Context(); } catch (again) { return 0; }
      }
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
  },

  tarvelio_stop_samples: function () {
    const sound = Module.tarvelioSound;
    if (sound && sound.source) { sound.source.stop(); sound.source = null; }
  },

  tarvelio_samples_playing: function () {
    return Module.tarvelioSound && Module.tarvelioSound.source ? 1 : 0;
  },
});
