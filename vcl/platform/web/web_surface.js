// The JavaScript of web_surface.cpp: the canvas, the page's title, the pointer's shape, the
// page's error box, what the browser's language says and the options in the page's address. An
// emscripten library (web/platform_js.cmake links it in); vcl/platform/web/web_protocol.h lists the
// Module properties.
mergeInto(LibraryManager.library, {
  tarvelio_set_title: function (title) {
    document.title = UTF8ToString(title);
  },

  tarvelio_pixel_ratio: function () {
    return window.devicePixelRatio || 1;
  },

  tarvelio_page_width: function () {
    return window.innerWidth;
  },

  tarvelio_page_height: function () {
    return window.innerHeight;
  },

  // The strip the loader keeps for the page's own controls at the top or at the right, with the
  // captions on or off (Module.tarvelioReserve, in CSS pixels), in the canvas's pixels: the
  // device pixels it touches, so no window pixel lies under a control.
  tarvelio_reserved_top: function (captions) {
    var reserve = Module.tarvelioReserve;
    return reserve ? Math.ceil(reserve[captions].top * (window.devicePixelRatio || 1)) : 0;
  },

  tarvelio_reserved_right: function (captions) {
    var reserve = Module.tarvelioReserve;
    return reserve ? Math.ceil(reserve[captions].right * (window.devicePixelRatio || 1)) : 0;
  },

  // What the page's language writes between whole and decimal part (Czech: a comma), as the
  // page's loader learnt it from the browser while the module downloaded (web/start.js); nothing
  // when it could not say.
  tarvelio_write_decimal_separator: function (out, size) {
    var separator = Module.tarvelioDecimal;
    stringToUTF8(typeof separator === 'string' ? separator : "", out, size);
  },

  // The value of ?name=value in the page's address (the first, where it is given twice), written
  // at `out` as far as `size` bytes go with its terminating zero; its length in bytes, which
  // says whether it all went in. Nothing when the address has no such option; a single file
  // opened from disk has its options too.
  tarvelio_write_page_option: function (name, out, size) {
    var value = '';
    try {
      value = new URLSearchParams(window.location.search).get(UTF8ToString(name)) || '';
    } catch (e) {
      // A browser without URLSearchParams: no options.
    }
    stringToUTF8(value, out, size);
    return lengthBytesUTF8(value);
  },

  // The canvas takes the whole page in CSS pixels and as many device pixels as they cover. A
  // size given again would clear it: the loader has readied it at this size already.
  tarvelio_fit_canvas: function (width, height) {
    const canvas = document.getElementById('canvas');
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    canvas.style.width = window.innerWidth + 'px';
    canvas.style.height = window.innerHeight + 'px';
  },

  // An area of the screen, its RGBA pixels at `pixels` in rows `width` apart in the module's
  // memory, onto the canvas. The canvas takes the surface's size here, just before the pixels
  // arrive: a new size clears it, and the picture for that size must reach it in the same task,
  // or the page shows a black frame.
  tarvelio_put_rgba: function (pixels, left, top, width, height, surfaceWidth, surfaceHeight) {
    const canvas = document.getElementById('canvas');
    if (canvas.width !== surfaceWidth || canvas.height !== surfaceHeight) {
      canvas.width = surfaceWidth;
      canvas.height = surfaceHeight;
      canvas.style.width = window.innerWidth + 'px';
      canvas.style.height = window.innerHeight + 'px';
    }
    if (!Module.tarvelioContext) {
      Module.tarvelioContext = canvas.getContext('2d', {alpha: false});
    }
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    Module.tarvelioContext.putImageData(new ImageData(bytes, width, height), left, top);
  },

  // The program's first frame is on the canvas, all of it: marked for whoever measures the start
  // (the canvas is black, readied by the loader, before it), and the page told once the turn is
  // over.
  tarvelio_mark_first_frame: function () {
    if (performance.mark) performance.mark('tarvelio-frame');
    if (Module.tarvelioFirstFrame) Promise.resolve().then(Module.tarvelioFirstFrame);
  },

  tarvelio_set_cursor: function (hand) {
    document.getElementById('canvas').style.cursor = hand ? 'pointer' : 'default';
  },

  // A tab cannot close itself: the program's end leaves a black page that takes no input.
  tarvelio_blacken_page: function () {
    const canvas = document.getElementById('canvas');
    const context = canvas.getContext('2d', {alpha: false});
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    canvas.style.cursor = 'default';
  },

  // The page's own box, over the canvas, where its loader provides one; the browser's alert
  // else.
  tarvelio_show_report: function (title, text) {
    if (Module['tarvelioReport']) {
      Module['tarvelioReport'](UTF8ToString(title), UTF8ToString(text));
    } else {
      window.alert(UTF8ToString(title) + "\n\n" + UTF8ToString(text));
    }
  },
});
