// The JavaScript of web_resources.cpp: the page's resources that are not inside the module, which
// the loader gets (Module.tarvelioResource). An emscripten library (web/platform_js.cmake links
// it in); vcl/platform/web/web_protocol.h lists the Module properties.
mergeInto(LibraryManager.library, {
  // Asks the page for the resource's bytes; web_resources.cpp hears of them by the index it gave,
  // in later tasks: as they come, where the page downloads them (copied into memory the whole
  // will fill, taken once, so that nothing is copied twice), and once they have all come, or with
  // none when they could not be had. 0 when the page has no such resource.
  tarvelio_ask_resource__deps: ['malloc', 'free'],
  tarvelio_ask_resource: function (name, index) {
    let at = 0, copied = 0;
    function into(data, count) {
      if (!at) at = _malloc(data.length);
      if (!at) return false;
      HEAPU8.set(data.subarray(copied, count), at + copied);
      copied = count;
      return true;
    }
    // The loader hands each part as the bytes so far (a view of the whole's length, filled up to
    // `received`).
    const coming = function (soFar, received) {
      if (ABORT || !into(soFar, received)) return;
      _tarvelio_resource_coming(index, at, received, soFar.length);
    };
    const bytes = Module.tarvelioResource &&
      Module.tarvelioResource(UTF8ToString(name), coming);
    if (!bytes) return 0;
    bytes.then(function (data) {
      if (ABORT) return;  // the program has ended meanwhile
      if (at && copied > data.length) { _free(at); at = 0; copied = 0; }
      if (into(data, data.length)) {
        _tarvelio_resource_arrived(index, at, data.length);
      } else {
        _tarvelio_resource_arrived(index, 0, 0);
      }
    }, function () {
      if (ABORT) return;
      if (at) _free(at);
      _tarvelio_resource_arrived(index, 0, 0);
    });
    return 1;
  },
});
