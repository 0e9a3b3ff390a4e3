// The error box on Windows: the system's own, with its error icon and sound.
#include <windows.h>

#include "vcl/platform/sdl/sdl_native.h"
#include "vcl/platform/win32/win_text.h"

namespace vcl::platform::native {

bool ShowErrorBox(const std::string& title, const std::string& message) {
  const std::wstring caption = win::Utf16(title);
  const std::wstring text = win::Utf16(message);
  // No owner: the box may come before the surface exists or after it is gone. Task-modal and in
  // front, so it is not left behind a full-screen window nobody can move.
  return MessageBoxW(nullptr, text.c_str(), caption.c_str(),
                     MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST) != 0;
}

// A program started from Explorer has no console: a start-up failure (no display driver) that
// went only to standard error would end it in silence. The system's box needs no display.
bool ShowErrorBoxWithoutDisplay(const std::string& title, const std::string& message) {
  return ShowErrorBox(title, message);
}

}  // namespace vcl::platform::native
