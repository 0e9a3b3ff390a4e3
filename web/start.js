// Starts the program in the page, or says on the page why it cannot. Runs before the program's
// own JavaScript: it picks the module the browser can run, starts its download and compilation
// at once (in parallel with the JavaScript), shows the download's progress, and gives the
// program's reports, its abort and its end a place on the page instead of the console.
// The last part of the page's loader: web/CMakeLists.txt joins page_controls.js,
// later_resources.js, end_screen.js and this file in that order into one function of the page
// (shell.html), whose names they share; the others only declare, and this one runs them.
// The page sets the numbers the build knows (web/CMakeLists.txt): TARVELIO_SINGLE_FILE, true
// where the module follows inline in the page; TARVELIO_WINDOW, the main window's size as drawn
// (read from the window's description); TARVELIO_CAPTION_BAND, the height of the captions' band
// below it in the window's pixels (vcl/caption_band.h); TARVELIO_PICTURE_FACTOR, which version of
// the pictures a scale draws (vcl/picture.cpp): the factor of the first bound (upTo) at or above
// the scale, the last factor above them all; TARVELIO_MODULE_SIZES, each served module's size in
// bytes; TARVELIO_BUILD, a digest of the served programs (empty in the single file); and
// TARVELIO_LATER, what the module leaves out: the files beside the module with their
// sizes in bytes (files), each resource's name in the program with its file, where in it it
// starts and its size (resources), and the file of the larger pictures for 2 and 3 times the
// pixels (pictures).
var czech = /^cs\b/i.test(navigator.language || '');
var say = czech ? {
  loading: 'Načítám Tarvelio…',
  starting: 'Spouštím…',
  noWasm: 'Tento prohlížeč neumí WebAssembly, a proto v něm Tarvelio nepoběží. ' +
    'Otevřete stránku v novějším prohlížeči: Chrome nebo Edge od verze 91, Firefox od verze 89, ' +
    'Safari od verze 16.4.',
  failed: 'Program se nepodařilo spustit:',
  ended: 'Program skončil.',
  restart: 'Spustit znovu',
  fullscreen: 'Celá obrazovka',
  captions: 'Titulky',
  licence: 'Licence',
  guide: 'Průvodce pro učitele',
  back: '← Zpět k programu',
  turn: 'Otočte zařízení na šířku: okno bude větší.',
  coming: 'Komentář se načítá…',
  ok: 'OK'
} : {
  loading: 'Loading Tarvelio…',
  starting: 'Starting…',
  noWasm: 'This browser has no WebAssembly, so Tarvelio cannot run in it. ' +
    'Open the page in a newer browser: Chrome or Edge 91, Firefox 89, Safari 16.4 or later.',
  failed: 'The program could not start:',
  ended: 'The program has ended.',
  restart: 'Start again',
  fullscreen: 'Full screen',
  captions: 'Captions',
  licence: 'Licences',
  guide: 'Teacher\'s guide',
  back: '← Back to the program',
  turn: 'Turn the device sideways for a larger window.',
  coming: 'The commentary is loading…',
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
  placePageControls();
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

// What the browser's language writes between whole and decimal part, for the program's
// readouts. The browser loads its language data for the first number it formats, which takes
// tens of milliseconds: done here, while the module downloads and compiles, not in the
// program's start.
// The answer is kept for the next start in the same language (60–70 ms on a slow machine, on
// the way to the first frame: the module streams into its compiler on this same thread).
// A language that writes its own digits (Persian's, Egyptian Arabic's) has no 1 and 5 to find
// the separator between: there the parts of the number say it, where the browser gives them.
// The program writes a separator its fonts cannot draw as a comma.
function learnDecimalSeparator() {
  var key = 'tarvelio-decimal-separator:' + navigator.language;
  try {
    var known = window.localStorage.getItem(key);
    if (known) {  // an empty one was kept where the digits hid it: asked again
      Module.tarvelioDecimal = known;
      return;
    }
  } catch (e) {
    // No storage (a private window, storage turned off): asked every time.
  }
  try {
    var written = (1.5).toLocaleString(navigator.language);
    var decimal = written.substring(written.indexOf('1') + 1, written.lastIndexOf('5'));
    if (!decimal && window.Intl && Intl.NumberFormat.prototype.formatToParts) {
      new Intl.NumberFormat(navigator.language).formatToParts(1.5).forEach(function(part) {
        if (part.type === 'decimal') decimal = part.value;
      });
    }
    Module.tarvelioDecimal = decimal;
    window.localStorage.setItem(key, Module.tarvelioDecimal);
  } catch (e) {
    if (typeof Module.tarvelioDecimal !== 'string') Module.tarvelioDecimal = '';
  }
}

var Module = window.Module = {
  canvas: canvas,
  onRuntimeInitialized: function () {
    mark('runtime');
    if (!halted) status.hidden = true;
  },
  onAbort: function (what) { report(document.title, say.failed + '\n' + what); },
  onExit: programEnded,
  tarvelioReport: report,
  tarvelioResource: laterResource,
  tarvelioSoundComing: soundComing
};
// The program's exit() unwinds by throwing out of the browser's event handler that ran it:
// the end it asked for, no error.
window.addEventListener('error', function (event) {
  if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
});

// The downloads go out first: the page's own set-up below lays the page out, which would hold
// them back by several milliseconds.
var name = null;  // the served module, once its download has started
var buildQuery = TARVELIO_BUILD ? '?' + TARVELIO_BUILD : '';
var canRun = typeof WebAssembly === 'object' && typeof WebAssembly.validate === 'function';
var simd = canRun && hasSimd();
if (canRun && !TARVELIO_SINGLE_FILE) name = download(simd ? 'index' : 'nosimd');
if (name) firstPictures();

setUpPageControls();
canvas.focus();
if (!canRun) {
  stop(say.noWasm);
  // The inline program of the single file would only abort on its own.
  Module.instantiateWasm = function () { return {}; };
} else {
  if (TARVELIO_SINGLE_FILE) fromThisFile(simd);
  // Until the runtime is up: the download's progress on the served page; the single file has
  // its module already.
  if (name) show(say.loading, true); else show(say.starting, false);
  learnDecimalSeparator();
  readyCanvas();
  // What the served page left for later: after the first frame (later_resources.js).
  if (name) Module.tarvelioFirstFrame = afterFirstFrame;
}

// The page in device pixels, as the program takes it (web_surface.cpp: web::PageSize).
function pageSize() {
  var ratio = window.devicePixelRatio || 1;
  return {width: Math.round(window.innerWidth * ratio),
          height: Math.round(window.innerHeight * ratio)};
}

// The canvas at the size the program will give it, with its context and its pixels, made while
// the module is on its way: a new canvas's first picture costs the browser several
// milliseconds, which would otherwise stand between the program's first frame and the screen.
function readyCanvas() {
  var size = pageSize();
  canvas.width = size.width;
  canvas.height = size.height;
  canvas.style.width = window.innerWidth + 'px';
  canvas.style.height = window.innerHeight + 'px';
  var context = canvas.getContext('2d', {alpha: false});
  context.fillRect(0, 0, canvas.width, canvas.height);  // black, as the page around it
  Module.tarvelioContext = context;
}

// The served page: the module with SIMD, or the one without, downloaded while the program's
// JavaScript arrives; compiled as it streams in. Both are asked for by this build's digest: a
// server without Cache-Control lets the browser keep another build's copy under the plain
// name as fresh for days, which would run with this page.
function download(which) {
  var compiled = fetch(which + '.wasm' + buildQuery).then(function (response) {
    return counted(response, which);
  }).then(function (response) {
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
  script.src = which + '.js' + buildQuery;
  script.onerror = function () { report(document.title, say.failed + '\n' + script.src); };
  document.body.appendChild(script);
  Module.tarvelioModule = which;
  return which;
}

// The single file carries its module in an element, and the module without SIMD as the
// changes that make it from that one (web/site_files.py writes both): a school's copy on a
// USB stick runs on the older tablets too, for a few per cent more file.
function fromThisFile(withSimd) {
  Module.instantiateWasm = function (imports, receive) {
    // In the promise: a damaged file's error is reported like any other.
    Promise.resolve().then(function () {
      var module = bytesOf('module');
      return WebAssembly.instantiate(
        withSimd ? module : patched(module, bytesOf('module-nosimd')), imports);
    }).then(function (result) {
      mark('instantiated');
      receive(result.instance, result.module);
    }).catch(function (e) { report(document.title, say.failed + '\n' + e); });
    return {};
  };
  Module.tarvelioModule = withSimd ? 'index' : 'nosimd';
}

function bytesOf(id) {
  var text = atob(document.getElementById(id).textContent);
  var bytes = new Uint8Array(text.length);
  for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

// The reverse of site_files.py's module_delta: copies out of base between literal bytes.
function patched(base, delta) {
  var at = 0;
  function number() {
    var value = 0, shift = 0, byte;
    do {
      byte = delta[at++];
      value += (byte & 127) * Math.pow(2, shift);
      shift += 7;
    } while (byte & 128);
    return value;
  }
  var out = new Uint8Array(number());
  var written = 0, copiedTo = 0;
  while (at < delta.length) {
    var literal = number();
    out.set(delta.subarray(at, at + literal), written);
    at += literal;
    written += literal;
    var length = number();
    if (!length) break;
    var move = number();
    var start = copiedTo + (move % 2 ? -(move + 1) / 2 : move / 2);
    out.set(base.subarray(start, start + length), written);
    written += length;
    copiedTo = start + length;
  }
  if (written !== out.length) throw new Error('the module without SIMD is damaged');
  return out;
}

// The progress is of the module's own bytes, which the stream gives whatever the server did:
// a compressing server's Content-Length counts other bytes (or it sends none at all).
function counted(response, which) {
  if (!response.ok) throw new Error(response.url + ': ' + response.status);
  var total = TARVELIO_MODULE_SIZES[which] || 0;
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
