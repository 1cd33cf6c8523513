# Message catalogs: msgfmt at build time, xgettext for the template.
find_package(Gettext REQUIRED)
find_program(PICTAVO_XGETTEXT xgettext REQUIRED)

# pictavo_msgfmt(<po> <mo> [extra msgfmt arguments...]): a build rule that compiles one catalog.
function(pictavo_msgfmt po mo)
  get_filename_component(dir ${mo} DIRECTORY)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${GETTEXT_MSGFMT_EXECUTABLE} --check-format ${ARGN} -o ${mo} ${po}
    DEPENDS ${po}
    COMMENT "Compiling catalog ${mo}"
    VERBATIM)
endfunction()

# What xgettext reads: every source of the program, with the markers of translated texts.
set(PICTAVO_XGETTEXT_OPTIONS
  --language=C++ --from-code=UTF-8 --keyword=Tr --keyword=QTr --keyword=N_
  --no-location --sort-output --add-comments=TRANSLATORS:
  --package-name=Pictavo --package-version=${PROJECT_VERSION}
  --msgid-bugs-address=${PICTAVO_SUPPORT_ADDRESS})

# `pot`: po/pictavo.pot extracted from the sources; the file only changes when a message does.
add_custom_target(pot
  COMMAND ${CMAKE_COMMAND} -DXGETTEXT=${PICTAVO_XGETTEXT} "-DOPTIONS=${PICTAVO_XGETTEXT_OPTIONS}"
          -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${CMAKE_SOURCE_DIR}/po/pictavo.pot
          -P ${CMAKE_SOURCE_DIR}/cmake/UpdatePot.cmake
  COMMENT "Extracting po/pictavo.pot"
  VERBATIM)

# Every po/<code>.po becomes <resource folder>/locale/<code>/LC_MESSAGES/default.mo.
function(pictavo_catalogs destination)
  file(GLOB catalogs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
  set(outputs)
  foreach(po ${catalogs})
    get_filename_component(code ${po} NAME_WE)
    set(mo ${destination}/locale/${code}/LC_MESSAGES/default.mo)
    pictavo_msgfmt(${po} ${mo})
    list(APPEND outputs ${mo})
  endforeach()
  add_custom_target(catalogs ALL DEPENDS ${outputs})
endfunction()
