// Starts the program in the page, or says on the page why it cannot. Runs before the program's
// own JavaScript: it picks the module the browser can run, starts its download and compilation
// at once (in parallel with the JavaScript), shows the download's progress, and gives the
// program's reports, its abort and its end a place on the page instead of the console.
// TARVELIO_SINGLE_FILE is set by the page: true where the module follows inline in this file;
// so is TARVELIO_WINDOW, the main window's size as drawn (web/CMakeLists.txt reads it from the
// window's description), TARVELIO_MODULE_SIZES, each served module's size in bytes,
// TARVELIO_BUILD, a digest of the served programs (empty in the single file), and
// TARVELIO_LATER, what the module leaves out: the files beside the module with their sizes in
// bytes (files), each resource's name in the program with its file, where in it it starts and
// its size (resources), and the file of the larger pictures for 2 and 3 times the pixels
// (pictures).
(function () {
  'use strict';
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
  var later = {};  // the files of what the module leaves out, as promises of their bytes
  var arrived = [];  // those that have come, for the service worker to keep
  var laterParts = {};  // of those downloading: {received, bytes, followers} (streamed)
  var keep = null;  // tells the service worker to keep files, once it runs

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

  // The main window on a page of that size as the program places it there: at the largest scale
  // that fits (its default on a page) and centred, in the page less the strip kept for the page's
  // own controls (`reserve`, {top, right}: none where not given); with the captions on, fitted
  // with their band below it (76 of its pixels: vcl/caption_band.h), and centred together with
  // the band where the black below would be too narrow for it. Its scale, and the black beside it
  // (in the page less the strip), above it (the strip's too) and below it (and its band).
  function windowOnPage(width, height, captions, reserve) {
    var design = TARVELIO_WINDOW;
    var extra = captions ? 76 : 0;
    var top = reserve ? reserve.top : 0;
    width -= reserve ? reserve.right : 0;
    height -= top;
    var fit = Math.min(width / design.width, height / (design.height + extra));
    var above = (height - design.height * fit) / 2;
    if (above < extra * fit) above = Math.max(0, (height - (design.height + extra) * fit) / 2);
    return {fit: fit, side: (width - design.width * fit) / 2, above: top + above,
            below: height - above - (design.height + extra) * fit};
  }

  // Where the page's own controls stand, as a column (`column`: its size) or a row (`row`), with
  // 8 px around them: in the black margin the window leaves, beside it or above it, where that
  // has room for them; else in a strip the page keeps for them at the right or at the top,
  // whichever leaves the window larger, and the program fits the window in the rest
  // (vcl/platform/web_surface.js: the reserve). Never over the window nor its captions' band.
  function controlsOnPage(width, height, captions, column, row) {
    var place = windowOnPage(width, height, captions);
    var none = {top: 0, right: 0};
    var columnFits = column.height + 16 <= height, rowFits = row.width + 16 <= width;
    if (place.side >= place.above ? columnFits && column.width + 16 <= place.side
        : rowFits && row.height + 16 <= place.above) {
      return {column: place.side >= place.above, reserve: none};
    }
    var right = {top: 0, right: column.width + 16}, top = {top: row.height + 16, right: 0};
    var atRight = columnFits && (!rowFits || windowOnPage(width, height, captions, right).fit >=
                                 windowOnPage(width, height, captions, top).fit);
    return atRight ? {column: true, reserve: right} : {column: false, reserve: top};
  }

  // The page's own controls (the captions, full screen, the teacher's guide, the licences) stand
  // together in the top right corner (controlsOnPage says where the window leaves room for
  // them). Below a window drawn at less than half its size on a portrait screen, a hint says
  // that turning the device helps. The window moves as the captions go on and off (the switch
  // shows which): the program takes the strip for either from here.
  function placePageControls() {
    var corner = document.getElementById('corner');
    var turn = document.getElementById('turn');
    var width = window.innerWidth, height = window.innerHeight;
    var captions = document.getElementById('captions').getAttribute('aria-pressed') === 'true';
    var ended = document.body.classList.contains('ended');
    document.getElementById('fullscreen').hidden = !fullscreenEnabled();
    // A hidden element measures 0: each is measured while it shows.
    corner.hidden = false;
    corner.className = 'column';
    var column = {width: corner.offsetWidth, height: corner.offsetHeight};
    corner.className = '';
    var row = {width: corner.offsetWidth, height: corner.offsetHeight};
    var without = controlsOnPage(width, height, false, column, row);
    var withCaptions = controlsOnPage(width, height, true, column, row);
    Module.tarvelioReserve = [without.reserve, withCaptions.reserve];
    var placed = captions ? withCaptions : without;
    corner.className = placed.column ? 'column' : '';
    corner.hidden = halted || ended;
    var place = windowOnPage(width, height, captions, placed.reserve);
    turn.hidden = false;
    var small = height > width && place.fit < 0.5 && turn.offsetHeight + 16 <= place.below;
    turn.style.top = Math.round(height - place.below + (place.below - turn.offsetHeight) / 2) + 'px';
    turn.hidden = halted || ended || !small;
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

  function setUpPageControls() {
    var toggle = document.getElementById('fullscreen');
    toggle.title = say.fullscreen;
    toggle.setAttribute('aria-label', say.fullscreen);
    toggle.onclick = function () {
      toggleFullscreen();
      canvas.focus();
    };
    // The captions switch is the program's to act on and to show pressed (the page's backend:
    // web_input.js, web_access.js); its name is the page's.
    var captions = document.getElementById('captions');
    captions.title = say.captions;
    captions.setAttribute('aria-label', say.captions);
    document.getElementById('turn-text').textContent = say.turn;
    // The teacher's guide in the browser's language: a page of its own beside the program on the
    // served site; the single file carries both and shows one over the program.
    var guide = document.getElementById('guide');
    guide.title = say.guide;
    guide.setAttribute('aria-label', say.guide);
    if (!TARVELIO_SINGLE_FILE) {
      guide.href = czech ? 'ucitel.html' : 'teacher.html';
      guide.target = '_blank';
    }
    ['licence', 'ended-licence'].forEach(function (id) {
      var link = document.getElementById(id);
      link.textContent = say.licence;
      // The served page's notices are a page of their own: beside the program, not instead.
      if (!TARVELIO_SINGLE_FILE) link.target = '_blank';
    });
    window.addEventListener('resize', placePageControls);
    if (typeof MutationObserver === 'function') {
      new MutationObserver(placePageControls).observe(captions, {attributeFilter: ['aria-pressed']});
    }
    document.addEventListener('fullscreenchange', placePageControls);
    document.addEventListener('webkitfullscreenchange', placePageControls);
    placePageControls();
    if (TARVELIO_SINGLE_FILE) setUpOverPages();
  }

  // The single file shows its notices and the teacher's guide over the program, each while the
  // address names it (so the browser's Back returns too). While one shows, the keys are the
  // browser's, scrolling it: the program's handler would take them for its slider. This one
  // runs first, as it was added to the window first.
  function setUpOverPages() {
    var pages = ['notices', 'guide-page'];
    document.getElementById('notices-back').textContent = say.back;
    document.getElementById('guide-back').textContent = say.back;
    function shown() { return pages.indexOf(window.location.hash.substring(1)) >= 0; }
    function escape(e) {
      if (e.key === 'Escape') window.location.hash = '';
    }
    ['keydown', 'keyup'].forEach(function (type) {
      window.addEventListener(type, function (e) {
        if (!shown()) return;
        e.stopImmediatePropagation();
        if (type === 'keydown') escape(e);
      }, true);
    });
    // The guide is a document of its own in a frame, its style kept apart from the page's, and
    // written in only when first opened. Keys pressed inside it stay in it: Escape is heard there.
    var frame = document.getElementById('guide-frame');
    frame.title = say.guide;
    frame.addEventListener('load', function () {
      try {
        frame.contentWindow.addEventListener('keydown', escape);
      } catch (e) {
        // A browser that keeps the frame apart: the back link and the address still go back.
      }
    });
    function follow() {
      var hash = window.location.hash.substring(1);
      if (hash === 'guide-page' && !frame.srcdoc) {
        frame.srcdoc = new TextDecoder().decode(bytesOf(czech ? 'guide-cs' : 'guide-en'));
      }
      if (shown()) document.getElementById(hash).focus(); else canvas.focus();
    }
    window.addEventListener('hashchange', follow);
    // Opened again where it was left (a reload with the guide showing).
    if (window.location.hash === '#guide-page') follow();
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

  // The end screen: a tablet has no F5, so the way back is a button, focused for the keyboard.
  function showEnd() {
    document.getElementById('ended-text').textContent = say.ended;
    var restart = document.getElementById('restart');
    restart.textContent = say.restart;
    restart.onclick = function () { window.location.reload(); };
    restart.hidden = false;
    document.getElementById('ended-licence').hidden = false;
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
      placePageControls();
      if (!halted) showEnd();
    },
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
    return;
  }
  if (TARVELIO_SINGLE_FILE) fromThisFile(simd);
  // Until the runtime is up: the download's progress on the served page; the single file has
  // its module already.
  if (name) show(say.loading, true); else show(say.starting, false);
  learnDecimalSeparator();
  readyCanvas();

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

  // The bytes of a file beside the module, as a promise. The served page downloads each once;
  // the single file decodes each from its element once, when first asked, not while the program
  // starts. A file of another length than the build wrote is no file of this page (a cache's
  // older copy): refused, as a download that failed, which is tried again on the next ask.
  // Those that follow a download (laterParts) hear of each part as it comes.
  function laterFile(file) {
    if (!later[file]) {
      if (!TARVELIO_SINGLE_FILE) laterParts[file] = {received: 0, bytes: null, followers: []};
      later[file] = (TARVELIO_SINGLE_FILE ? Promise.resolve().then(function () {
        return bytesOf('later-' + file);
      }) : fetch(file).then(function (response) {
        if (!response.ok) throw new Error(response.url + ': ' + response.status);
        return streamed(file, response);
      })).then(function (bytes) {
        if (bytes.length !== TARVELIO_LATER.files[file]) {
          throw new Error(file + ': ' + bytes.length + ' bytes, not ' + TARVELIO_LATER.files[file]);
        }
        if (keep) keep([file]); else arrived.push(file);
        return bytes;
      });
      later[file].catch(function () { delete later[file]; });
      later[file].then(function () { delete laterParts[file]; }, function () {
        delete laterParts[file];
      });
    }
    return later[file];
  }

  // A download read as it comes, into the bytes of the length the build wrote; each part is told
  // to the file's followers as (the bytes, how many have come). The bytes a stream reads are the
  // file's own, whatever the server compressed.
  function streamed(file, response) {
    var size = TARVELIO_LATER.files[file];
    if (!response.body || !response.body.getReader || !size || !laterParts[file]) {
      return response.arrayBuffer().then(function (bytes) { return new Uint8Array(bytes); });
    }
    var parts = laterParts[file];
    parts.bytes = new Uint8Array(size);
    var reader = response.body.getReader();
    function next() {
      return reader.read().then(function (part) {
        if (part.done) return parts.bytes.subarray(0, parts.received);
        if (parts.received + part.value.length > size) {
          reader.cancel();
          throw new Error(file + ': more than ' + size + ' bytes');
        }
        parts.bytes.set(part.value, parts.received);
        parts.received += part.value.length;
        parts.followers.forEach(function (follower) { follower(parts.bytes, parts.received); });
        return next();
      });
    }
    return next();
  }

  // The bytes of a resource the module leaves out (web_resources.js asks for them), as a promise;
  // null for a name the page does not have. Where it is downloaded, came(bytes, received) hears
  // of its parts as they come: its bytes as a view of its whole length, the first `received` of
  // them there.
  function laterResource(resource, came) {
    if (!Object.prototype.hasOwnProperty.call(TARVELIO_LATER.resources, resource)) return null;
    var where = TARVELIO_LATER.resources[resource];
    var bytes = laterFile(where[0]);
    var parts = laterParts[where[0]];
    if (came && parts) {
      parts.followers.push(function (file, received) {
        if (received > where[1]) {
          came(file.subarray(where[1], where[1] + where[2]),
               Math.min(received, where[1] + where[2]) - where[1]);
        }
      });
    }
    return bytes.then(function (file) {
      return file.subarray(where[1], where[1] + where[2]);
    });
  }

  // While a sound the user asked for is still on its way (the recording over a slow link), the
  // page says so, once, to a screen reader (a live region) and to the eye with how much of it has
  // come: in the black beside the window, never over it (the canvas's pixels are the program's),
  // below it where there is room, else above it or at its left, away from the corner's controls.
  // Where the window fills the page it is only heard. null: the sound plays, or will not.
  function soundComing(fraction) {
    var coming = document.getElementById('coming');
    var text = document.getElementById('coming-text');
    var bar = document.getElementById('coming-progress');
    if (fraction === null) {
      text.textContent = '';
      coming.className = 'idle';
      window.removeEventListener('resize', placeSoundComing);
      return;
    }
    bar.value = Math.max(0, Math.min(1, fraction));
    if (text.textContent !== say.coming) {
      text.textContent = say.coming;
      window.addEventListener('resize', placeSoundComing);
      placeSoundComing();
    }
  }

  // The window stands where the program put it: beside the strip the corner's controls may take
  // (placePageControls), which may be the black above it.
  function placeSoundComing() {
    var coming = document.getElementById('coming');
    var width = window.innerWidth, height = window.innerHeight;
    var captions = document.getElementById('captions').getAttribute('aria-pressed') === 'true';
    var kept = (Module.tarvelioReserve || [])[captions ? 1 : 0];
    var place = windowOnPage(width, height, captions, kept);
    coming.className = '';
    coming.style.left = coming.style.top = '';
    var w = coming.offsetWidth, h = coming.offsetHeight;
    var corner = document.getElementById('corner').getBoundingClientRect();
    function clear(left, top) {  // of the corner's controls, where they show
      return corner.width === 0 || left + w + 8 <= corner.left || top >= corner.bottom + 8 ||
        top + h + 8 <= corner.top;
    }
    var spots = [];
    if (place.below >= h + 16) {
      spots.push([(width - w) / 2, height - place.below + (place.below - h) / 2]);
    }
    if (place.above >= h + 16) spots.push([8, (place.above - h) / 2]);
    if (place.side >= w + 16) spots.push([(place.side - w) / 2, place.above + 8]);
    var spot = spots.filter(function (s) { return clear(s[0], s[1]); })[0];
    if (spot) {
      coming.style.left = Math.round(spot[0]) + 'px';
      coming.style.top = Math.round(spot[1]) + 'px';
    } else {
      coming.className = 'unseen';
    }
  }

  // The larger pictures the first frame will draw, fetched while the served module downloads
  // rather than after it, when the program asks (the single file has them at hand). On a page
  // the program's scale is the largest at which its window fits the page's device pixels
  // (vcl/zoom.cpp; web_surface.cpp's page size), with the captions' band where the address asks
  // for them (less the strip the page's controls may take, not measured yet), and it draws each
  // picture from the version at or above that scale (vcl/image.cpp). A wrong guess costs only the
  // fetch of the right set when the program asks for it.
  function firstPictures() {
    var size = pageSize();
    var captions = false;
    try {
      captions = new URLSearchParams(window.location.search).get('titulky') === '1';
    } catch (e) {
      // No URLSearchParams: the program reads no options either.
    }
    var scale = windowOnPage(size.width, size.height, captions).fit;
    var file = TARVELIO_LATER.pictures[scale <= 1 ? 1 : scale <= 2 ? 2 : 3];
    if (file) laterFile(file).catch(function () {});
  }

  // After the first frame (the program's surface tells when its first pixels are on the canvas),
  // what the served page left for later: the files no frame draws start downloading (the
  // pictures' come when a scale wants them), and where the browser allows a service worker (a
  // secure context: https, or localhost) it is registered for offline use and installing as an
  // app. Until then the downloads and the worker's start would take the link and the processor
  // from the program's. The worker keeps each file once the page has it, so that it finds it in
  // the browser's cache rather than downloading it a second time.
  if (name) {
    Module.tarvelioFirstFrame = function () {
      var pictures = Object.keys(TARVELIO_LATER.pictures).map(function (factor) {
        return TARVELIO_LATER.pictures[factor];
      });
      Object.keys(TARVELIO_LATER.files).forEach(function (file) {
        if (pictures.indexOf(file) < 0) laterFile(file).catch(function () {});
      });
      if (!('serviceWorker' in navigator && window.isSecureContext)) return;
      navigator.serviceWorker.register('sw.js').then(function () {
        return navigator.serviceWorker.ready;
      }).then(function (registration) {
        keep = function (files) { registration.active.postMessage({keep: files}); };
        keep([name + '.js' + buildQuery, name + '.wasm' + buildQuery].concat(arrived));
      }).catch(function () {});
    };
  }
})();
