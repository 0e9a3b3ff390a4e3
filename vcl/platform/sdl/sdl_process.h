#pragma once

// What the process asks of the system beneath SDL (linux/posix_process.cpp,
// win32/win_process.cpp), without SDL's headers: sdl_process.cpp's PrepareProcess calls it once,
// before it settles SDL's own part.
namespace vcl::platform::native {

// The system's part of platform::PrepareProcess.
void PrepareProcess();

}  // namespace vcl::platform::native
