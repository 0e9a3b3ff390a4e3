# The libraries of the Windows build: all static, from the prefix scripts/windows.sh builds
# (CMAKE_FIND_ROOT_PATH), so tarvelio.exe needs no DLL but Windows' own.
#
# SDL2 is offered under the name the desktop's pkg-config gives it, so the layer's CMake links
# it the same way on both systems. Its system libraries follow it in the order that links
# (-lmingw32 before SDL2main, which holds the WinMain that calls main).
find_path(TARVELIO_SDL2_INCLUDE_DIR SDL.h PATH_SUFFIXES SDL2 REQUIRED)
find_library(TARVELIO_SDL2_LIBRARY NAMES libSDL2.a REQUIRED)
find_library(TARVELIO_SDL2MAIN_LIBRARY NAMES libSDL2main.a REQUIRED)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${TARVELIO_SDL2_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "mingw32;${TARVELIO_SDL2MAIN_LIBRARY};${TARVELIO_SDL2_LIBRARY};m;dinput8;dxguid;user32;gdi32;winmm;imm32;ole32;oleaut32;shell32;setupapi;version;uuid")

# libstdc++, libgcc and winpthreads linked in, not beside the program as DLLs.
add_link_options(-static)
# No debugging information in what the school copies around (the Linux package keeps its own).
add_link_options($<$<CONFIG:Release>:-s>)
