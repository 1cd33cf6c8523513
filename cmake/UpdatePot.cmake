# Runs xgettext over the program's sources into OUTPUT, without the creation date, so that the
# template changes only when a message does.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
list(SORT sources)
set(list_file ${OUTPUT}.files)
string(REPLACE ";" "\n" lines "${sources}")
file(WRITE ${list_file} "${lines}\n")
execute_process(
  COMMAND ${XGETTEXT} ${OPTIONS} --files-from=${list_file} --output=${OUTPUT}.new
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE result)
file(REMOVE ${list_file})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()
file(READ ${OUTPUT}.new text)
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" text "${text}")
file(REMOVE ${OUTPUT}.new)
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${text}")
