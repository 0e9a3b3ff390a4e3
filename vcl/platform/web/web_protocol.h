#pragma once

// What the page's backend (web_*.cpp) and its JavaScript (web_*.js beside them) say to each
// other: the numbers both sides pass, and the properties of emscripten's Module object the page
// keeps its state in.
//
// The JavaScript has the numbers from here: web/platform_js.cmake writes each enum below into
// the build's web_protocol.js as a library object of the same name (PagePointerEvent.Press),
// which a function of web_*.js names in its __deps. So every member says its number, and the
// enums hold nothing else.
//
// The Module properties, by who sets them:
//   the loader (web/start.js and the parts it joins)
//     tarvelioDecimal           the decimal separator of the browser's language; web_surface.js
//                               reads it (DecimalSeparator)
//     tarvelioReport(title, text)  shows the page's error box; web_surface.js calls it
//     tarvelioModule            'index' or 'nosimd', the module the served page downloaded;
//                               tests/web/test_page.py reads it
//     tarvelioResource(name, came)  a promise of the bytes (a Uint8Array) of a resource the
//                               module leaves out, or null when the page has none of that name;
//                               came(bytes, received) hears of its parts as they download;
//                               web_resources.js asks it (AwaitResource, FollowResource)
//     tarvelioFirstFrame()      what the served page does once the program has shown its first
//                               frame; web_surface.js calls it once that frame is on the canvas
//     tarvelioReserve           [without the captions, with them]: each {top, right}, the CSS
//                               pixels of the strip kept for the page's own controls (0: none);
//                               web_surface.js reads it (ReservedForPage)
//     tarvelioSoundComing(f)    says beside the window that a sound asked for is on its way, f of
//                               it come (0 to 1), or with null no longer; web_audio_output.js
//                               calls it (QueuedAudioOutput::ShowComing, Play, Close)
//   web_surface.js
//     tarvelioContext           the canvas's 2D context, made by the loader as it readies the
//                               canvas while the module comes (else for the first pixels)
//   web_input.js
//     tarvelioPointerListeners  the canvas's pointer listeners, to take them off again
//   web_loop.js
//     tarvelioTurn              the timer of the turn a wait asked for; 0 when none is set
//   web_access.js
//     tarvelioAccess            the accessible elements: {items, seen}
//   web_audio_output.js
//     tarvelioSound             the audio context and the sound that plays: {context, sources
//                               (those not yet ended), parts (each one's start and length on the
//                               context's clock), next, rate, channels, more}
namespace vcl::platform::web {

// What a pointer did (tarvelio_pointer's first argument).
enum class PagePointerEvent {
  Move = 0,
  Press = 1,
  Release = 2,
  Leave = 3,
  Cancel = 4,  // the system took the press over
};

// What points (tarvelio_pointer's kind).
enum class PagePointerKind {
  Mouse = 0,
  Pen = 1,
  Touch = 2,
};

// What an accessible element asks (tarvelio_accessible_action's action).
enum class PageAccessAction {
  Press = 0,
  SetValue = 1,
  Focus = 2,
};

// The element an accessible action comes from, where it is not an item of the description
// (those are counted from 0, in the order published).
enum class PageAccessElement {
  Canvas = -1,
};

}  // namespace vcl::platform::web
