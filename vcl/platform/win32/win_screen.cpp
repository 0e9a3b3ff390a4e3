// The surface under Win32: the monitor's DPI, and what the window hears from Windows that SDL
// does not pass on (a move to a monitor of another DPI, the end of the session).
#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <optional>

#include "vcl/platform/sdl/sdl_native.h"

namespace vcl::platform {

namespace {

HWND window = nullptr;

// Windows' own scale is 96 dpi.
constexpr double kBaseDpi = 96.0;

// The effective DPI of a monitor (the user's scaling for it), from Windows 8.1 on; the
// system's one DPI before that. Looked up at run time so that the program starts on older
// systems, and links no library beyond the ones every Windows has loaded.
UINT MonitorDpi(HMONITOR monitor) {
  using GetDpi = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto getDpi = []() -> GetDpi {
    HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (shcore == nullptr) return nullptr;
    return reinterpret_cast<GetDpi>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
  }();
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
  UINT x = 0;
  UINT y = 0;
  if (getDpi != nullptr && monitor != nullptr &&
      SUCCEEDED(getDpi(monitor, kEffectiveDpi, &x, &y)) && y > 0) {
    return y;
  }
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return 0;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 0;
}

// The monitor the surface is on; before there is one, the monitor holding the pointer, where
// the surface will open.
HMONITOR CurrentMonitor() {
  if (window != nullptr) return MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  POINT pointer{};
  GetCursorPos(&pointer);
  return MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY);
}

}  // namespace

namespace native {

// SDL's one video driver here.
void ChooseDriver() {}

int StartVideo() {
  return SDL_InitSubSystem(SDL_INIT_VIDEO);
}

// Nothing Windows does to a window ends the process by itself.
void GuardErrors() {}

// Every Windows desktop gives SDL a 32-bit surface it can draw on, at the monitor's pixels:
// nothing to choose.
Uint32 PrepareSurface() {
  return 0;
}

bool Attach(SDL_Window* surface) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(surface, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return false;
  window = info.info.win.window;
  // WM_DPICHANGED and the session's end reach us only as raw messages.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return false;
}

// SDL's window surface shows the pixels here (Attach says so).
void ShowComposed(std::span<const Rect> /*areas*/, const ComposePart& /*compose*/) {}

// SDL registers its window class with the first icon group of the executable (what Explorer
// shows, in every size it holds, with alpha); SDL_SetWindowIcon would put one picture in its
// place.
bool DescribeSurface(std::span<const IconImage> /*icons*/) {
  return window != nullptr;
}

// A borderless window at a monitor's bounds is full screen to Windows: the taskbar stays below
// it while it is active, and it needs no state of its own.
void AskFullScreen() {}

// SDL's window class has no background brush, and the start on Windows is not measured to need
// one: every pixel of the surface is composed and shown.
bool SetBackground(std::uint32_t /*pixel*/) {
  return false;
}
void ShowBackground(std::span<const Rect> /*areas*/) {}

double DesktopScale() {
  const UINT dpi = MonitorDpi(CurrentMonitor());
  return dpi > 0 ? dpi / kBaseDpi : 1.0;
}

// A change of DPI comes as WM_DPICHANGED, with its own scale.
std::optional<double> TakeScaleChange() {
  return std::nullopt;
}

// Only the thread that made a window can destroy it on Windows: another program cannot take it
// away unnoticed.
bool TakeSurfaceLost() {
  return false;
}

bool TranslateSystemEvent(const SDL_SysWMmsg& message, Event& out) {
  if (message.subsystem != SDL_SYSWM_WINDOWS || window == nullptr ||
      message.msg.win.hwnd != window) {
    return false;
  }
  switch (message.msg.win.msg) {
    case WM_DPICHANGED: {
      // Both halves carry the new DPI; SDL moves the window to the suggested rectangle itself,
      // and the surface then follows the monitor's bounds as after any move.
      const UINT dpi = HIWORD(message.msg.win.wParam);
      if (dpi == 0) return false;
      out.type = EventType::ScaleChanged;
      out.scale = dpi / kBaseDpi;
      return true;
    }
    case WM_ENDSESSION:
      // Logoff or shutdown: Windows may end the process once the window procedure returned, so
      // nothing here may wait for it. There is nothing to save; ending now is the clean way.
      if (message.msg.win.wParam == FALSE) return false;
      out.type = EventType::Quit;
      return true;
    default:
      return false;
  }
}

}  // namespace native
}  // namespace vcl::platform
