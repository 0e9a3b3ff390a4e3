# What makes tarvelio a Windows program: the GUI subsystem (no console window opens beside it),
# and its resources: the icon from the same drawing as Linux's, the version and the manifest.
# Also `windows_packages`, which makes the portable zip and the installer around it.
set(TARVELIO_ICO "${PROJECT_BINARY_DIR}/windows/tarvelio.ico")
add_custom_command(OUTPUT "${TARVELIO_ICO}"
  COMMAND python3 "${PROJECT_SOURCE_DIR}/packaging/windows/make_ico.py"
          "${PROJECT_SOURCE_DIR}/assets/application_icon.argb" "${TARVELIO_ICO}"
  DEPENDS "${PROJECT_SOURCE_DIR}/packaging/windows/make_ico.py"
          "${PROJECT_SOURCE_DIR}/assets/application_icon.argb"
  COMMENT "Writing tarvelio.ico")
set(TARVELIO_MANIFEST "${PROJECT_BINARY_DIR}/windows/tarvelio.manifest")
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/tarvelio.manifest.in" "${TARVELIO_MANIFEST}" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/tarvelio.rc.in"
  "${PROJECT_BINARY_DIR}/windows/tarvelio.rc" @ONLY)
set_source_files_properties("${PROJECT_BINARY_DIR}/windows/tarvelio.rc" PROPERTIES
  OBJECT_DEPENDS "${TARVELIO_ICO};${TARVELIO_MANIFEST}")

# The resources as a library of their own, so the bare SDL2 program the start-up is compared
# with, and the installer's tests, carry the same ones.
add_library(tarvelio_windows_resources OBJECT "${PROJECT_BINARY_DIR}/windows/tarvelio.rc")

set_target_properties(tarvelio PROPERTIES WIN32_EXECUTABLE ON)
target_link_libraries(tarvelio PRIVATE tarvelio_windows_resources)
# Schools run classrooms on Remote Desktop Services: a program not marked aware of a terminal
# server gets the compatibility shims meant for old programs (per-user INI and registry copies).
target_link_options(tarvelio PRIVATE -Wl,--tsaware)

add_custom_target(windows_packages
  COMMAND bash "${PROJECT_SOURCE_DIR}/packaging/windows/make-packages.sh"
          "$<TARGET_FILE:tarvelio>" "${TARVELIO_ICO}" "${PROJECT_VERSION}" "${PROJECT_BINARY_DIR}"
  DEPENDS tarvelio "${TARVELIO_ICO}"
  COMMENT "Making the zip and the installer")
