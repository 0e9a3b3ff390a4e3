// The page's own controls beside the program's window: the captions switch, full screen, the
// teacher's guide and the licences in the corner, where the window leaves room for them; the
// hint to turn a small upright screen; the note that the commentary is still on its way; and in
// the single file, the notices and the guide shown over the program. Part of the page's loader
// (start.js says how its parts are joined).

// The main window on a page of that size as the program places it there: at the largest scale
// that fits (its default on a page) and centred, in the page less the strip kept for the page's
// own controls (`reserve`, {top, right}: none where not given); with the captions on, fitted
// with their band below it (TARVELIO_CAPTION_BAND of its pixels), and centred together with
// the band where the black below would be too narrow for it. Its scale, and the black beside it
// (in the page less the strip), above it (the strip's too) and below it (and its band).
function windowOnPage(width, height, captions, reserve) {
  var design = TARVELIO_WINDOW;
  var extra = captions ? TARVELIO_CAPTION_BAND : 0;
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
// (vcl/platform/web/web_surface.js: the reserve). Never over the window nor its captions' band.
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
