// The JavaScript of web_loop.cpp: the timer of the turn a wait asked for, and the hold that keeps
// the runtime alive between turns. An emscripten library (web/platform_js.cmake links it in);
// vcl/platform/web/web_protocol.h lists the Module properties.
mergeInto(LibraryManager.library, {
  tarvelio_schedule_turn: function (ms) {
    clearTimeout(Module.tarvelioTurn);
    Module.tarvelioTurn = setTimeout(function () {
      Module.tarvelioTurn = 0;
      _tarvelio_turn();
    }, ms);
  },

  tarvelio_cancel_turn: function () {
    clearTimeout(Module.tarvelioTurn);
    Module.tarvelioTurn = 0;
  },

  tarvelio_hold_runtime: function (hold) {
    runtimeKeepaliveCounter += hold ? 1 : -1;
  },
});
