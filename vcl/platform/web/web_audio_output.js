// The JavaScript of web_audio_output.cpp: a sound as AudioBuffers on the page's audio context,
// one for a sound handed over whole, one after another, each starting where the last ends, for a
// sound that comes in parts. An emscripten library (web/platform_js.cmake links it in);
// vcl/platform/web/web_protocol.h lists the Module properties.
mergeInto(LibraryManager.library, {
  // The page's audio context, made on the first call and resumed on each; null when the page has
  // no audio. Called within the click or tap that asked for sound, where the browser lets a
  // context be made and resumed: the samples themselves may come later. Safari up to 14 has Web
  // Audio only by its prefixed name, and its context may not take options.
  $tarvelioAudioContext: function () {
    const sound = Module.tarvelioSound || (Module.tarvelioSound = {
      context: null, sources: [], parts: [], next: 0, rate: 0, channels: 0, more: false});
    if (!sound.context) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return null;
      try {
        sound.context = new Context({sampleRate: 44100});
      } catch (e) {
        try { sound.context = new Context(); } catch (again) { return null; }
      }
    }
    const resumed = sound.context.resume();
    if (resumed && resumed.catch) resumed.catch(function () {});
    return sound.context;
  },

  // Nothing plays and nothing more comes: the context rests, as the desktop closes its device
  // (a running context keeps the browser's audio stream and a processor busy, and shows the
  // device in use). The next tap resumes it. After a sound's own end it rests a little later,
  // once its last samples have left the device's buffers (the desktop waits a buffer too); after
  // a stop at once.
  $tarvelioAudioRest: function (afterEnd) {
    const sound = Module.tarvelioSound;
    if (!sound || !sound.context || sound.sources.length || sound.more) return;
    if (afterEnd) {
      setTimeout(function () { tarvelioAudioRest(false); }, 500);
      return;
    }
    const suspended = sound.context.suspend && sound.context.suspend();
    if (suspended && suspended.catch) suspended.catch(function () {});
  },

  // The samples as a buffer that starts where the sound's last one ends (or, the first, or after
  // the sound ran out of samples, shortly after now: a start in the past would be late and
  // overlap the next). A start on a sample frame of the context plays the samples as they are.
  $tarvelioAudioQueue__deps: ['$tarvelioAudioRest'],
  $tarvelioAudioQueue: function (samples, count) {
    const sound = Module.tarvelioSound, context = sound.context, channels = sound.channels;
    const frames = Math.floor(count / channels);
    if (frames <= 0) return;
    const buffer = context.createBuffer(channels, frames, sound.rate);
    const interleaved = HEAP16.subarray(samples >> 1, (samples >> 1) + frames * channels);
    for (let c = 0; c < channels; ++c) {
      const out = buffer.getChannelData(c);
      for (let i = 0; i < frames; ++i) out[i] = interleaved[i * channels + c] / 32768;
    }
    const soonest = context.currentTime + 0.05;
    if (sound.next < soonest) sound.next = Math.ceil(soonest * context.sampleRate) / context.sampleRate;
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.onended = function () {
      const at = sound.sources.indexOf(source);
      if (at < 0) return;
      sound.sources.splice(at, 1);
      tarvelioAudioRest(true);
    };
    source.start(sound.next);
    sound.sources.push(source);
    sound.parts.push({start: sound.next, seconds: frames / sound.rate});
    sound.next += frames / sound.rate;
  },

  $tarvelioAudioSilence: function () {
    const sound = Module.tarvelioSound;
    if (!sound) return;
    const sources = sound.sources;
    sound.sources = [];
    sound.parts = [];
    sound.more = false;
    sources.forEach(function (source) { source.stop(); });
  },

  tarvelio_prepare_samples__deps: ['$tarvelioAudioContext'],
  tarvelio_prepare_samples: function () {
    return tarvelioAudioContext() ? 1 : 0;
  },

  // Plays the samples from the first, in place of the sound that plays; with `more`, further
  // samples follow by tarvelio_append_samples. 0 when the page has no audio.
  tarvelio_play_samples__deps: ['$tarvelioAudioContext', '$tarvelioAudioQueue',
                                '$tarvelioAudioSilence'],
  tarvelio_play_samples: function (samples, count, channels, rate, more) {
    const context = tarvelioAudioContext();
    if (Module.tarvelioSoundComing) Module.tarvelioSoundComing(null);
    if (!context) return 0;
    tarvelioAudioSilence();
    const sound = Module.tarvelioSound;
    sound.channels = channels;
    sound.rate = rate;
    sound.next = 0;
    sound.more = Boolean(more);
    tarvelioAudioQueue(samples, count);
    return 1;
  },

  tarvelio_append_samples__deps: ['$tarvelioAudioQueue', '$tarvelioAudioRest'],
  tarvelio_append_samples: function (samples, count, more) {
    const sound = Module.tarvelioSound;
    if (!sound || !sound.more) return;
    sound.more = Boolean(more);
    tarvelioAudioQueue(samples, count);
    tarvelioAudioRest(true);  // the last part may be empty, after the others have played
  },

  tarvelio_stop_samples__deps: ['$tarvelioAudioSilence', '$tarvelioAudioRest'],
  tarvelio_stop_samples: function () {
    if (Module.tarvelioSoundComing) Module.tarvelioSoundComing(null);
    tarvelioAudioSilence();
    tarvelioAudioRest(false);
  },

  tarvelio_samples_playing: function () {
    const sound = Module.tarvelioSound;
    return sound && (sound.sources.length || sound.more) ? 1 : 0;
  },

  // What has played by the context's clock: the parts' time since each began, none where the
  // sound waited for its next part. -1 where nothing plays, and where the context does not run
  // (a browser with no sound device, one that refused to start it): there the captions follow the
  // layer's clock, as where no sound can play.
  tarvelio_samples_played_ms: function () {
    const sound = Module.tarvelioSound;
    if (!sound || !sound.parts.length || sound.context.state !== 'running') return -1;
    const now = sound.context.currentTime;
    let seconds = 0;
    for (const part of sound.parts) seconds += Math.max(0, Math.min(part.seconds, now - part.start));
    return Math.floor(seconds * 1000);
  },

  tarvelio_show_samples_coming: function (permille) {
    if (Module.tarvelioSoundComing) Module.tarvelioSoundComing(permille / 1000);
  },
});
