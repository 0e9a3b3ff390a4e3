// The program's loop in a web page, and its end. The page has the thread: the loop is turned by
// the page, a turn running as soon as an event comes (inside the browser's task that brought it,
// so a resize is repainted before the browser shows the page again), and when the wait a turn
// asked for is over. At rest nothing runs: no timer is set. The JavaScript is web_loop.js.
// Built only by emscripten (the desktop build takes sdl_events.cpp and sdl_process.cpp
// instead).
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

#include "vcl/platform/platform.h"
#include "vcl/platform/web/web_page.h"

extern "C" {
void tarvelio_schedule_turn(int ms);
void tarvelio_cancel_turn();
void tarvelio_hold_runtime(int hold);
}

namespace vcl::platform {

namespace {

bool ended = false;
std::deque<Event> pending;
std::vector<Event> batch;  // what the running turn was handed
LoopTurn loopTurn;
bool turning = false;
bool mainReturned = false;

void EndProgram(void* status) {
  emscripten_force_exit(static_cast<int>(reinterpret_cast<std::intptr_t>(status)));
}

// The turn is handed everything that has come. The page never blocks: a turn handed nothing is
// the first, one its wait asked for, or one after a resource came (TurnSoon).
void TurnNow() {
  if (turning || ended || !loopTurn) return;
  turning = true;
  tarvelio_cancel_turn();
  // Once main() has returned, the runtime lives on by a hold; a turn lets go of it while it
  // runs, so that the program's exit() in it ends the program as it would inside main(). The
  // exit then unwinds to the browser's event handler (the page takes that for no error).
  if (mainReturned) tarvelio_hold_runtime(0);
  std::optional<int> wait;
  bool failed = false;
  try {
    // Events that come during a turn (the focus moved by its own publishing) get one more.
    do {
      batch.assign(pending.begin(), pending.end());
      pending.clear();
      // The turn composes at the size the page has now.
      for (const Event& event : batch) {
        if (event.type == EventType::ScreenResized) web::ResizeSurface(event.width, event.height);
      }
      wait = loopTurn(batch);
    } while (wait && !pending.empty());
  } catch (const std::exception& e) {
    // main() is no longer there to report it: reported as it would, in the page's box.
    web::ReportOnPage(e.what());
    wait = std::nullopt;
    failed = true;
  }
  if (mainReturned) tarvelio_hold_runtime(1);
  turning = false;
  if (wait) {
    if (*wait >= 0) tarvelio_schedule_turn(*wait);
    return;
  }
  // The end, from a task of its own: exit() unwinds by a JavaScript exception.
  ended = true;
  pending.clear();
  emscripten_async_call(EndProgram, reinterpret_cast<void*>(static_cast<std::intptr_t>(failed)), 0);
}

}  // namespace

void web::Push(const Event& event) {
  if (ended) return;
  pending.push_back(event);
  TurnNow();
}

bool web::Ended() {
  return ended;
}

void web::TurnSoon() {
  if (!ended && loopTurn) tarvelio_schedule_turn(0);
}

// The program ends by exit() on every way out (the audio output stops itself): let go of the
// input, and leave the page black.
void web::EndOnPage() {
  ended = true;
  pending.clear();
  ListenToPage(false);
  RemoveAccessiblePage();
  BlackenPage();
}

// The page's process is the browser's: nothing to settle.
void PrepareProcess() {}

void RunLoop(const LoopTurn& turn) {
  loopTurn = turn;
  TurnNow();
  // main() returns no further: the page keeps the program alive, and the turns run from its
  // events.
  if (ended) return;
  mainReturned = true;
  emscripten_exit_with_live_runtime();
}

// The page has one thread and its sound ends by itself: nothing is ever handed to the loop.
bool PostToLoop(LoopTask /*task*/, void* /*context*/) {
  return false;
}

void DropLoopTasks(void* /*context*/) {}

}  // namespace vcl::platform

// The turn a wait asked for (web_loop.js).
extern "C" EMSCRIPTEN_KEEPALIVE void tarvelio_turn() {
  vcl::platform::TurnNow();
}
