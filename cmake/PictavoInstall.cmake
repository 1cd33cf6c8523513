# Installing like a desktop application: `cmake --install`, `make install PREFIX=... DESTDIR=...`
# and `make package` (a Debian package) all go through these rules.
include(GNUInstallDirs)

set(pictavo_share ${CMAKE_INSTALL_DATADIR}/pictavo)
set(pictavo_doc ${CMAKE_INSTALL_DATADIR}/doc/pictavo)

install(TARGETS pictavo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The converter is a program of ours that only pictavo runs: lib/pictavo, kept under its own name.
install(TARGETS pictavo_wordcnv RUNTIME DESTINATION lib/pictavo)

# The UNO libraries find their private companions beside themselves ($ORIGIN) only when loaded
# from the office's program folder, as the office's own SDK programs load them: a search path
# relative to the installed program ($ORIGIN/../lib/libreoffice/program under /usr), worked out
# for the prefix of the install itself. The build's placeholder only reserves room for it.
set_target_properties(pictavo pictavo_wordcnv PROPERTIES
  INSTALL_RPATH "$ORIGIN/../../../../../../../../../../../../${PICTAVO_LO_PROGRAM_DIR}")
install(CODE "set(pictavo_office_dir \"${PICTAVO_LO_PROGRAM_DIR}\")")
install(CODE [[
  foreach(program bin/pictavo lib/pictavo/wordcnv.dll)
    get_filename_component(folder "${CMAKE_INSTALL_PREFIX}/${program}" DIRECTORY)
    file(RELATIVE_PATH office "${folder}" "${pictavo_office_dir}")
    file(RPATH_SET FILE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${program}" NEW_RPATH "$ORIGIN/${office}")
  endforeach()
]])
install(FILES ${CMAKE_SOURCE_DIR}/resources/help.htm ${CMAKE_SOURCE_DIR}/resources/License.txt
              ${CMAKE_SOURCE_DIR}/resources/plugin.bas
        DESTINATION ${pictavo_share})
# The screenshots help.htm shows, beside it as in the source tree.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/help DESTINATION ${pictavo_share} FILES_MATCHING PATTERN "*.png")
# The catalogs built into the build tree, whichever exist by then.
install(DIRECTORY ${PICTAVO_RUNTIME_DIR}/locale DESTINATION ${pictavo_share} OPTIONAL)

install(FILES ${CMAKE_SOURCE_DIR}/resources/pictavo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${PICTAVO_THEME_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/src/gui/icons/theme/${size}/pictavo.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/pictavo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The manual page is the --help text, written when the program is built.
set(man_page ${CMAKE_BINARY_DIR}/man/pictavo.1)
add_custom_command(OUTPUT ${man_page}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:pictavo> -DOUTPUT=${man_page} -DVERSION=${PROJECT_VERSION}
          -P ${CMAKE_SOURCE_DIR}/cmake/help_to_man.cmake
  DEPENDS pictavo ${CMAKE_SOURCE_DIR}/cmake/help_to_man.cmake VERBATIM)
# gzip -n: the same page gives the same bytes, whatever the time of the build.
add_custom_command(OUTPUT ${man_page}.gz
  COMMAND gzip -9nkf ${man_page}
  DEPENDS ${man_page} VERBATIM)
add_custom_target(pictavo_man ALL DEPENDS ${man_page}.gz)
install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# What a packaged program carries besides itself: licence terms, history, software-centre entry
# (its media types are the desktop entry's), shell completion.
configure_file(${CMAKE_SOURCE_DIR}/resources/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
file(STRINGS ${CMAKE_SOURCE_DIR}/resources/pictavo.desktop mime_line REGEX "^MimeType=")
string(REPLACE "MimeType=" "" mime_types "${mime_line}")
string(REPLACE "\\;" ";" mime_types "${mime_types}")
set(PICTAVO_METAINFO_MEDIATYPES "")
foreach(type ${mime_types})
  string(APPEND PICTAVO_METAINFO_MEDIATYPES "    <mediatype>${type}</mediatype>\n")
endforeach()
string(REGEX REPLACE "\n$" "" PICTAVO_METAINFO_MEDIATYPES "${PICTAVO_METAINFO_MEDIATYPES}")
configure_file(${CMAKE_SOURCE_DIR}/resources/packaging/pictavo.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/org.example.pictavo.metainfo.xml @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/packaging/changelog VERBATIM)
add_custom_target(pictavo_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${pictavo_doc})
install(FILES ${CMAKE_BINARY_DIR}/packaging/org.example.pictavo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/resources/packaging/pictavo.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pictavo)

# The user units start the installed program and the office, so their paths are known only when installing.
install(CODE "
  set(PICTAVO_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pictavo\")
  string(MD5 unit_tag \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(PICTAVO_OFFICE_PROGRAM \"${PICTAVO_LO_PROGRAM_DIR}/soffice\")
  foreach(name pictavo-watch pictavo-office)
    set(unit \"${CMAKE_BINARY_DIR}/install-units/\${unit_tag}/\${name}.service\")
    configure_file(\"${CMAKE_SOURCE_DIR}/resources/\${name}.service.in\" \"\${unit}\" @ONLY)
    file(INSTALL \"\${unit}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")
  endforeach()
")

# make package: a Debian package for /usr, with the Debian 12 packages it needs at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pictavo)
set(CPACK_PACKAGE_VENDOR Veltrana)
set(CPACK_PACKAGE_CONTACT "Veltrana <${PICTAVO_SUPPORT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns presentations into pictures, one per slide")
set(CPACK_PACKAGE_DESCRIPTION "Pictavo converts presentations (ppt, pptx, pps, odp and what else
LibreOffice Impress opens) into JPG, GIF or BMP pictures, one per slide: from a
list of files, from folders it watches, or from the command line. A desktop
window with a tray icon, or headless as a user service.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PICTAVO_HOME_PAGE})
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The shared libraries are found by dpkg-shlibdeps (Qt 6, giflib, libimagequant, libjpeg-turbo, libpng, libwebp and the
# office's UNO libraries); the office that draws the slides is the one other thing it cannot work without.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libreoffice-impress")
# Text documents and spreadsheets (Writer, Calc), dBASE (base drivers), the dialogs' own buttons in
# the interface language (Qt's catalogs), fonts that keep slide layouts, opening help and folders.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-writer, libreoffice-calc, libreoffice-base-drivers, \
qt6-translations-l10n, fonts-noto-core, fonts-noto-cjk, fonts-crosextra-carlito, fonts-crosextra-caladea, \
fonts-liberation2, xdg-utils")
include(CPack)
