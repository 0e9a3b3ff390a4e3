// The X connection under SDL and its errors. What X11 does to a program whose window goes away
// from outside: Xlib's default error handler, which SDL's passes errors on to, ends the process
// with status 1. These keep that from us and turn it into a close request.
#include "vcl/platform/x11/x11_connection.h"

#include <cstdlib>

#include "vcl/platform/x11/x11_native.h"

namespace vcl::platform {

namespace {

Display* connection = nullptr;
Window watched = 0;
// Set from inside Xlib's error callback, which must not call back into Xlib or SDL: the event
// wait reads it.
volatile bool windowLost = false;

int OnError(Display*, XErrorEvent* error) {
  // An error about our window means another client destroyed it. Anything else (a request that
  // raced a window manager, say) costs nothing we show: ignore it rather than die.
  const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (gone && watched != 0 && error->resourceid == watched) windowLost = true;
  return 0;
}

int OnConnectionBroken(Display*) {
  // Returning hands over to the connection's exit handler. Xlib's own handler here would print
  // its "connection broken" text and exit with status 1 before that handler ever ran.
  return 0;
}

[[noreturn]] void OnConnectionLost(Display*, void*) {
  // The server or the connection is gone with our window on it: that ends the program as a
  // close would. Exit handlers still run (the sound stops in one); no X call can be made.
  std::exit(0);
}

}  // namespace

namespace x11 {

Display* Connection() {
  return connection;
}

Window SurfaceWindow() {
  return watched;
}

void GuardErrors() {
  XSetErrorHandler(OnError);
  XSetIOErrorHandler(OnConnectionBroken);
}

void Attach(SDL_Window* surface) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(surface, &info) || info.subsystem != SDL_SYSWM_X11) return;
  connection = info.info.x11.display;
  watched = info.info.x11.window;
  XSetIOErrorExitHandler(connection, OnConnectionLost, nullptr);
  // The screen's new size comes as the root window's ConfigureNotify; keep whatever SDL asked
  // of the root already.
  const Window root = DefaultRootWindow(connection);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(connection, root, &attributes) != 0) {
    XSelectInput(connection, root, attributes.your_event_mask | StructureNotifyMask);
  }
  // DestroyNotify and the root's ConfigureNotify reach us only as raw events.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool TakeSurfaceLost() {
  if (!windowLost) return false;
  windowLost = false;
  return true;
}

bool TranslateSystemEvent(const SDL_SysWMmsg& message, Event& out) {
  if (message.subsystem != SDL_SYSWM_X11 || watched == 0) return false;
  const XEvent& event = message.msg.x11.event;
  if (event.type == DestroyNotify && event.xdestroywindow.window == watched) {
    out.type = EventType::CloseRequest;
    return true;
  }
  // Buttons 4 to 7 are the wheel's.
  if (event.type == ButtonPress && event.xbutton.window == watched && event.xbutton.button >= 1 &&
      event.xbutton.button <= 3) {
    out.type = EventType::MouseDown;
    out.position = {event.xbutton.x, event.xbutton.y};
    static constexpr MouseButton kButtons[] = {MouseButton::Left, MouseButton::Middle,
                                               MouseButton::Right};
    out.button = kButtons[event.xbutton.button - 1];
    return true;
  }
  x11::CoverResizedScreen(event);
  return false;
}

}  // namespace x11
}  // namespace vcl::platform
