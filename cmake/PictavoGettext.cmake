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
