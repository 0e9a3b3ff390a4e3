// The process on Windows: where it loads libraries from, and the user's number format.
#include <windows.h>

#include <array>
#include <string>

#include "vcl/platform/platform.h"
#include "vcl/platform/sdl/sdl_process.h"
#include "vcl/platform/win32/win_text.h"

namespace vcl::platform {

void native::PrepareProcess() {
  // The program runs from a USB stick or a download folder: a DLL lying beside it must not be
  // loaded in place of Windows' own. The call exists from Windows 8 (and 7 with its update);
  // elsewhere the folder of the program is searched as before.
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    const auto set = reinterpret_cast<SetDirectories>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (set != nullptr) set(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  // A missing floppy or CD drive answers with an error code, not a system box the teacher must
  // click away.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

// The C library on Windows follows the C locale alone; the user's choice in the regional
// settings is the system's, whatever language Windows itself speaks.
std::string DecimalSeparator() {
  std::array<wchar_t, 8> separator{};  // at most four characters and the terminator
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator.data(),
                                     static_cast<int>(separator.size()));
  if (length <= 1) return {};
  return win::Utf8(std::wstring_view(separator.data(), static_cast<std::size_t>(length - 1)));
}

std::string PageOption(std::string_view /*name*/) {
  return {};
}

}  // namespace vcl::platform
