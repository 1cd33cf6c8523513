# Writes the manual page from the program's own --help text, so both always say the same.
# cmake -DPROGRAM=<pictavo> -DOUTPUT=<pictavo.1> -DVERSION=<3.0> -P help_to_man.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE result
                COMMAND_ERROR_IS_FATAL ANY)
if(help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help printed nothing")
endif()

# roff: a backslash is written \e; a line may not begin with a control character.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n$" "" help "${help}")

set(page ".TH PICTAVO 1 \"\" \"Pictavo ${VERSION}\" \"User Commands\"
.SH NAME
pictavo \\- turn presentations into pictures, one per slide
.SH DESCRIPTION
.nf
${help}
.fi
.SH FILES
.TP
.I ~/.config/pictavo/
set.ini, watcher.ini, the day logs and error.log ($PICTAVO_HOME or $XDG_CONFIG_HOME/pictavo when set)
.TP
.I share/pictavo/
help.htm, License.txt, the sample plugin.bas and the interface translations
.SH SEE ALSO
.BR systemctl (1):
the user unit pictavo-watch runs the folder watches without a desktop; the user unit
pictavo-office keeps an office warm for the runs.
")
file(WRITE ${OUTPUT} "${page}")
