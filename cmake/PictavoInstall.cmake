# Installing like a desktop application: `cmake --install`, `make install PREFIX=... DESTDIR=...`
# and `make package` (a Debian package) all go through these rules.
include(GNUInstallDirs)

set(pictavo_share ${CMAKE_INSTALL_DATADIR}/pictavo)

# The office libraries lie outside the linker's search path; the installed programs keep finding them.
set_target_properties(pictavo pictavo_wordcnv PROPERTIES INSTALL_RPATH_USE_LINK_PATH ON)
install(TARGETS pictavo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/help.htm ${CMAKE_SOURCE_DIR}/resources/License.txt
              ${CMAKE_SOURCE_DIR}/resources/plugin.bas
        DESTINATION ${pictavo_share})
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
add_custom_target(pictavo_man ALL DEPENDS ${man_page})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The user unit starts the installed program, so its path is known only when installing.
install(CODE "
  set(PICTAVO_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pictavo\")
  string(MD5 unit_tag \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(unit \"${CMAKE_BINARY_DIR}/install-units/\${unit_tag}/pictavo-watch.service\")
  configure_file(\"${CMAKE_SOURCE_DIR}/resources/pictavo-watch.service.in\" \"\${unit}\" @ONLY)
  file(INSTALL \"\${unit}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")
")

# make package: a Debian package for /usr, with the Debian 12 packages it needs at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pictavo)
set(CPACK_PACKAGE_VENDOR Veltrana)
set(CPACK_PACKAGE_CONTACT "Veltrana <${PICTAVO_SUPPORT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns presentations into pictures, one per slide")
set(CPACK_PACKAGE_DESCRIPTION "Pictavo converts presentations (ppt, pptx, pps, odp and what else LibreOffice
Impress opens) into JPG, GIF or BMP pictures, one per slide: from a list of files, from folders it
watches, or from the command line. A desktop window with a tray icon, or headless as a user service.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PICTAVO_HOME_PAGE})
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The shared libraries are found by dpkg-shlibdeps; what the program starts or draws with is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# (Qt 6, giflib, libimagequant, libjpeg-turbo and the office's UNO libraries come from there.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libreoffice-impress, fonts-noto-core, fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, xdg-utils")
include(CPack)
