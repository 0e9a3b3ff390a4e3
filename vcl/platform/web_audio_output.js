// The JavaScript of web_audio_output.cpp: one AudioBuffer per sound on the page's audio
// context. An emscripten library (web/platform_js.cmake links it in); vcl/platform/web_protocol.h
// lists the Module properties.
mergeInto(LibraryManager.library, {
  // The page's audio context, made and resumed on the first call; null when the page has no
  // audio. Called within the click or tap that asked for sound, where the browser lets a context
  // be made and resumed: the samples themselves may come later. Safari up to 14 has Web Audio
  // only by its prefixed name, and its context may not take options.
  $tarvelioAudioContext: function () {
    const sound = Module.tarvelioSound || (Module.tarvelioSound = {context: null, source: null});
    if (!sound.context) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return null;
      try {
        sound.context = new Context({sampleRate: 44100});
      } catch (e) {
        try { sound.context = new Context(); } catch (again) { return null; }
      }
    }
    sound.context.resume();
    return sound.context;
  },

  tarvelio_prepare_samples__deps: ['$tarvelioAudioContext'],
  tarvelio_prepare_samples: function () {
    return tarvelioAudioContext() ? 1 : 0;
  },

  // Plays the samples from the first, in place of the sound that plays; 0 when the page has no
  // audio.
  tarvelio_play_samples__deps: ['$tarvelioAudioContext'],
  tarvelio_play_samples: function (samples, count, channels, rate) {
    const context = tarvelioAudioContext();
    if (!context) return 0;
    const sound = Module.tarvelioSound;
    if (sound.source) { sound.source.stop(); sound.source = null; }
    const frames = Math.floor(count / channels);
    const buffer = context.createBuffer(channels, frames, rate);
    const interleaved = HEAP16.subarray(samples >> 1, (samples >> 1) + frames * channels);
    for (let c = 0; c < channels; ++c) {
      const out = buffer.getChannelData(c);
      for (let i = 0; i < frames; ++i) out[i] = interleaved[i * channels + c] / 32768;
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.onended = () => { if (sound.source === source) sound.source = null; };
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
