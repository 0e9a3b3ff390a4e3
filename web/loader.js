// Starts the program in the page, or says on the page why it cannot. Runs before the program's
// own JavaScript: it picks the module the browser can run, starts its download and compilation
// at once (in parallel with the JavaScript), shows the download's progress, and gives the
// program's reports, its abort and its end a place on the page instead of the console.
// TARVELIO_SINGLE_FILE is set by the page: true where the module follows inline in this file;
// so is TARVELIO_WINDOW, the main window's size as drawn (web/CMakeLists.txt reads it from the
// window's description).
(function () {
  'use strict';
  var czech = /^cs\b/i.test(navigator.language || '');
  var say = czech ? {
    loading: 'Načítám Tarvelio…',
    starting: 'Spouštím…',
    noWasm: 'Tento prohlížeč neumí WebAssembly, a proto v něm Tarvelio nepoběží. ' +
      'Otevřete stránku v novějším prohlížeči: Chrome nebo Edge od verze 91, Firefox od verze 89, ' +
      'Safari od verze 16.4.',
    noSimd: 'Tento prohlížeč neumí WebAssembly SIMD, které tento soubor potřebuje. ' +
      'Otevřete ho v novějším prohlížeči (Chrome nebo Edge od verze 91, Firefox od verze 89, ' +
      'Safari od verze 16.4), nebo spusťte Tarvelio ze stránky na webovém serveru: ta má verzi i bez SIMD.',
    failed: 'Program se nepodařilo spustit:',
    ended: 'Program skončil.',
    restart: 'Spustit znovu',
    fullscreen: 'Celá obrazovka',
    ok: 'OK'
  } : {
    loading: 'Loading Tarvelio…',
    starting: 'Starting…',
    noWasm: 'This browser has no WebAssembly, so Tarvelio cannot run in it. ' +
      'Open the page in a newer browser: Chrome or Edge 91, Firefox 89, Safari 16.4 or later.',
    noSimd: 'This browser has no WebAssembly SIMD, which this file needs. Open it in a newer ' +
      'browser (Chrome or Edge 91, Firefox 89, Safari 16.4 or later), or start Tarvelio from the ' +
      'page on a web server: it has a version without SIMD.',
    failed: 'The program could not start:',
    ended: 'The program has ended.',
    restart: 'Start again',
    fullscreen: 'Full screen',
    ok: 'OK'
  };

  // Steps of the start for bench/web_first_frame.py, which reads them from the page.
  function mark(step) {
    if (performance.mark) performance.mark('tarvelio-' + step);
  }

  var canvas = document.getElementById('canvas');
  var status = document.getElementById('status');
  var statusText = document.getElementById('status-text');
  var progress = document.getElementById('progress');
  var halted = false;  // a message stands on the page: nothing may replace it

  function show(text, withProgress) {
    statusText.textContent = text;
    progress.hidden = !withProgress;
    status.hidden = false;
  }

  function stop(text) {
    halted = true;
    show(text, false);
    status.className = 'message';
  }

  // The desktop shows a start-up fault in a box with the program's title and an OK button.
  function report(title, message) {
    if (halted) return;
    status.hidden = true;
    document.getElementById('report-title').textContent = title;
    document.getElementById('report-text').textContent = message;
    var box = document.getElementById('report');
    box.hidden = false;
    var ok = document.getElementById('report-ok');
    ok.textContent = say.ok;
    ok.onclick = function () { box.hidden = true; };
    ok.focus();
  }

  // A tiny module that returns an i8x16.splat: it validates only where SIMD is there.
  function hasSimd() {
    return WebAssembly.validate(new Uint8Array([
      0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 0x60, 0, 1, 0x7b, 3, 2, 1, 0,
      10, 8, 1, 6, 0, 0x41, 0, 0xfd, 0x0f, 0x0b]));
  }

  // The toggle sits in the page's top right corner, which is black only where the window,
  // centred at the largest scale that fits (the program's default on a page), leaves a margin
  // wider or taller than the toggle.
  function placeFullscreenToggle() {
    var toggle = document.getElementById('fullscreen');
    var width = window.innerWidth, height = window.innerHeight;
    var design = TARVELIO_WINDOW;
    var fit = Math.min(width / design.width, height / design.height);
    var margin = Math.max((width - design.width * fit) / 2, (height - design.height * fit) / 2);
    // A hidden toggle measures 0: its size is taken while it shows.
    toggle.hidden = false;
    var size = Math.max(toggle.offsetWidth, toggle.offsetHeight);
    toggle.hidden = halted || !fullscreenEnabled() || margin < size + 16 ||
      document.body.classList.contains('ended');
  }

  // Older iPads' Safari knows full screen only by its prefixed names.
  function fullscreenEnabled() {
    return Boolean(document.fullscreenEnabled || document.webkitFullscreenEnabled);
  }

  function toggleFullscreen() {
    var root = document.documentElement;
    if (document.fullscreenElement || document.webkitFullscreenElement) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else {
      var asked = (root.requestFullscreen || root.webkitRequestFullscreen).call(root);
      if (asked && asked.catch) asked.catch(function () {});
    }
  }

  function setUpFullscreen() {
    var toggle = document.getElementById('fullscreen');
    toggle.title = say.fullscreen;
    toggle.setAttribute('aria-label', say.fullscreen);
    toggle.hidden = false;  // measured before it is placed
    toggle.onclick = function () {
      toggleFullscreen();
      canvas.focus();
    };
    window.addEventListener('resize', placeFullscreenToggle);
    document.addEventListener('fullscreenchange', placeFullscreenToggle);
    document.addEventListener('webkitfullscreenchange', placeFullscreenToggle);
    placeFullscreenToggle();
  }

  // What the browser's language writes between whole and decimal part, for the program's
  // readouts. The browser loads its language data for the first number it formats, which takes
  // tens of milliseconds: done here, while the module downloads and compiles, not in the
  // program's start.
  // The answer is kept for the next start in the same language (60–70 ms on a slow machine, on
  // the way to the first frame: the module streams into its compiler on this same thread).
  function learnDecimalSeparator() {
    var key = 'tarvelio-decimal-separator:' + navigator.language;
    try {
      var known = window.localStorage.getItem(key);
      if (known !== null) {
        Module.tarvelioDecimal = known;
        return;
      }
    } catch (e) {
      // No storage (a private window, storage turned off): asked every time.
    }
    try {
      var written = (1.5).toLocaleString(navigator.language);
      Module.tarvelioDecimal = written.substring(written.indexOf('1') + 1, written.lastIndexOf('5'));
      window.localStorage.setItem(key, Module.tarvelioDecimal);
    } catch (e) {
      if (typeof Module.tarvelioDecimal !== 'string') Module.tarvelioDecimal = '';
    }
  }

  // The end screen: a tablet has no F5, so the way back is a button, focused for the keyboard.
  function showEnd() {
    document.getElementById('ended-text').textContent = say.ended;
    var restart = document.getElementById('restart');
    restart.textContent = say.restart;
    restart.onclick = function () { window.location.reload(); };
    restart.hidden = false;
    restart.focus();
  }

  var Module = window.Module = {
    canvas: canvas,
    onRuntimeInitialized: function () {
      mark('runtime');
      if (!halted) status.hidden = true;
    },
    onAbort: function (what) { report(document.title, say.failed + '\n' + what); },
    onExit: function () {
      document.body.classList.add('ended');
      placeFullscreenToggle();
      if (!halted) showEnd();
    },
    tarvelioReport: report
  };
  // The program's exit() unwinds by throwing out of the browser's event handler that ran it:
  // the end it asked for, no error.
  window.addEventListener('error', function (event) {
    if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
  });

  // The downloads go out first: the page's own set-up below lays the page out, which would hold
  // them back by several milliseconds.
  var name = null;  // the served module, once its download has started
  var canRun = typeof WebAssembly === 'object' && typeof WebAssembly.validate === 'function';
  var simd = canRun && hasSimd();
  if (canRun && !TARVELIO_SINGLE_FILE) name = download(simd ? 'index' : 'nosimd');

  setUpFullscreen();
  canvas.focus();
  if (!canRun) {
    stop(say.noWasm);
    // The inline program of the single file would only abort on its own.
    Module.instantiateWasm = function () { return {}; };
    return;
  }
  if (TARVELIO_SINGLE_FILE && !simd) {
    stop(say.noSimd);
    Module.instantiateWasm = function () { return {}; };
    return;
  }
  // Until the runtime is up: the download's progress on the served page; the single file has
  // its module already.
  if (name) show(say.loading, true); else show(say.starting, false);
  learnDecimalSeparator();

  // The served page: the module with SIMD, or the one without, downloaded while the program's
  // JavaScript arrives; compiled as it streams in.
  function download(which) {
    var compiled = fetch(which + '.wasm').then(counted).then(function (response) {
      var streams = typeof WebAssembly.compileStreaming === 'function' &&
        response.headers.get('Content-Type') === 'application/wasm';
      return streams ? WebAssembly.compileStreaming(response)
        : response.arrayBuffer().then(function (bytes) { return WebAssembly.compile(bytes); });
    });
    Module.instantiateWasm = function (imports, receive) {
      compiled.then(function (module) {
        mark('compiled');
        return WebAssembly.instantiate(module, imports).then(function (instance) {
          mark('instantiated');
          receive(instance, module);
        });
      }).catch(function (e) { report(document.title, say.failed + '\n' + e); });
      return {};
    };
    var script = document.createElement('script');
    script.src = which + '.js';
    script.onerror = function () { report(document.title, say.failed + '\n' + script.src); };
    document.body.appendChild(script);
    Module.tarvelioModule = which;
    return which;
  }

  function counted(response) {
    if (!response.ok) throw new Error(response.url + ': ' + response.status);
    var total = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || typeof TransformStream !== 'function' || !total) return response;
    var received = 0;
    var body = response.body.pipeThrough(new TransformStream({
      transform: function (chunk, controller) {
        received += chunk.length;
        progress.value = Math.min(received / total, 1);
        if (received >= total) show(say.starting, false);
        controller.enqueue(chunk);
      }
    }));
    return new Response(body, {headers: {'Content-Type': 'application/wasm'}});
  }

  // Offline use and installing as an app: only where the browser allows a service worker (a
  // secure context: https, or localhost). Registered once the program has put its first frame
  // (postRun follows main()'s first turn): until then the worker's start and its downloads would
  // take the processor from the program's.
  if (name && 'serviceWorker' in navigator && window.isSecureContext) {
    Module.postRun = function () {
      navigator.serviceWorker.register('sw.js').then(function () {
        return navigator.serviceWorker.ready;
      }).then(function (registration) {
        registration.active.postMessage({keep: [name + '.js', name + '.wasm']});
      }).catch(function () {});
    };
  }
})();
