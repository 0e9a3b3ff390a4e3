# Installing like a desktop application (cmake --install) and the Debian package (cpack -G DEB).
# What is installed is exactly what the package holds.
include(GNUInstallDirs)

set(TARVELIO_APP_ID cz.lumiraks.Tarvelio)
set(TARVELIO_PACKAGE tarvelio)
set(TARVELIO_CONTACT_EMAIL tarvelio@lumiraks.cz)
set(TARVELIO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TARVELIO_PACKAGE})

# The manual pages, the changelog and the AppStream metadata carry the project's version.
set(configured_dir ${PROJECT_BINARY_DIR}/packaging/configured)
foreach(name IN ITEMS tarvelio.1 tarvelio.cs.1 changelog ${TARVELIO_APP_ID}.metainfo.xml)
  configure_file(${packaging_dir}/${name}.in ${configured_dir}/${name} @ONLY)
endforeach()

# Debian wants manual pages and changelogs compressed, without a timestamp in the gzip header
# so that two builds give the same bytes.
find_program(GZIP gzip REQUIRED)
set(generated_docs "")
foreach(pair IN ITEMS "tarvelio.1=man/tarvelio.1.gz" "tarvelio.cs.1=man/cs/tarvelio.1.gz"
                      "changelog=doc/changelog.gz")
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 source)
  list(GET parts 1 target)
  set(output ${PROJECT_BINARY_DIR}/packaging/${target})
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${GZIP} ${configured_dir}/${source} ${output}
    DEPENDS ${configured_dir}/${source} VERBATIM)
  list(APPEND generated_docs ${output})
endforeach()

execute_process(COMMAND dpkg-query -W -f=\${Version} fonts-liberation
  OUTPUT_VARIABLE fonts_version RESULT_VARIABLE fonts_query ERROR_QUIET)
if(NOT fonts_query EQUAL 0)
  set(fonts_version "(version unknown)")
endif()
set(fonts_copyright /usr/share/doc/fonts-liberation/copyright)
set(copyright ${PROJECT_BINARY_DIR}/packaging/doc/copyright)
add_custom_command(OUTPUT ${copyright}
  COMMAND ${CMAKE_COMMAND} -DLICENSE_FILE=${PROJECT_SOURCE_DIR}/LICENSE
    -DFONTS_COPYRIGHT=${fonts_copyright} -DFONTS_VERSION=${fonts_version}
    -DCONTACT=${TARVELIO_CONTACT_EMAIL} -DTEMPLATE=${packaging_dir}/copyright.in
    -DOUTPUT=${copyright} -P ${PROJECT_SOURCE_DIR}/cmake/MakeCopyright.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${fonts_copyright} ${packaging_dir}/copyright.in
    ${PROJECT_SOURCE_DIR}/cmake/MakeCopyright.cmake
  VERBATIM)
# The teacher's guide as the site has it (docs/make_guide.py): a page a language to open in a
# browser or print, beside its Markdown.
set(guide_docs "")
foreach(pair IN ITEMS "ucitel=cs" "teacher=en")
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 guide)
  list(GET parts 1 language)
  set(output ${PROJECT_BINARY_DIR}/packaging/doc/${guide}.html)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging/doc
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/docs/make_guide.py
      ${PROJECT_SOURCE_DIR}/docs/${guide}.md ${output} ${language}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/make_guide.py ${PROJECT_SOURCE_DIR}/docs/${guide}.md
    VERBATIM)
  list(APPEND guide_docs ${output} ${PROJECT_SOURCE_DIR}/docs/${guide}.md)
endforeach()
add_custom_target(tarvelio_package_files ALL DEPENDS ${generated_docs} ${copyright} ${guide_docs})

install(TARGETS tarvelio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging_dir}/${TARVELIO_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${configured_dir}/${TARVELIO_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(size IN LISTS TARVELIO_ICON_SIZES)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icon/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${TARVELIO_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon/${TARVELIO_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_BINARY_DIR}/packaging/man/tarvelio.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/packaging/man/cs/tarvelio.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/cs/man1)
install(FILES ${copyright} ${PROJECT_BINARY_DIR}/packaging/doc/changelog.gz ${guide_docs}
  DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TARVELIO_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarvelio developers")
set(CPACK_PACKAGE_CONTACT "The Tarvelio developers <${TARVELIO_CONTACT_EMAIL}>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "classroom demonstration of the thermal expansion of solids
Six rods of iron, copper, zinc, cast iron, brass and aluminium, each 1000 mm
long at 20 °C, are drawn side by side. A slider sets the temperature from
-50 °C to 350 °C; the rods' lengths and elongations follow at once, as bars
with the elongation enlarged and as millimetre readouts. A spoken commentary
explains the demonstration. The program's texts and voice are in Czech; it
runs full screen and needs neither network nor settings.")
include(CPack)

# The package built from this tree, inspected. Only for ordinary builds: a sanitizer or fuzzer
# build is no package anyone installs. It is also run from an unpacked root: the end-to-end
# scenario package_unpacked (tests/e2e).
if(NOT TARVELIO_SANITIZE AND NOT TARVELIO_FUZZ)
  add_test(NAME package
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/check_package.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(package PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
