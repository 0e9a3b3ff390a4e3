// The JavaScript of web_resources.cpp: the page's resources that are not inside the module, which
// the loader gets (Module.tarvelioResource). An emscripten library (web/platform_js.cmake links
// it in); vcl/platform/web_protocol.h lists the Module properties.
mergeInto(LibraryManager.library, {
  // Asks the page for the resource's bytes; web_resources.cpp hears of them by the index it gave,
  // in a later task: with the bytes copied into the program's memory, or with none when they
  // could not be had. 0 when the page has no such resource.
  tarvelio_ask_resource__deps: ['malloc'],
  tarvelio_ask_resource: function (name, index) {
    const bytes = Module.tarvelioResource && Module.tarvelioResource(UTF8ToString(name));
    if (!bytes) return 0;
    bytes.then(function (data) {
      if (ABORT) return;  // the program has ended meanwhile
      const at = _malloc(data.length);
      if (at) HEAPU8.set(data, at);
      _tarvelio_resource_arrived(index, at, at ? data.length : 0);
    }, function () {
      if (!ABORT) _tarvelio_resource_arrived(index, 0, 0);
    });
    return 1;
  },
});
