# Makes Nudgewell-setup.exe in two passes of makensis over Nudgewell.nsi: the first makes a program
# that writes the uninstaller, which is run once (through EMULATOR when the build is crossed) so
# that the uninstaller carries a version resource and a signature of its own; the second makes
# the setup, which installs that uninstaller as it is.
#   cmake -DMAKENSIS=makensis -DNSI=Nudgewell.nsi -DDIST=<program folder> -DICON=<rings.ico>
#         -DOUTFILE=<setup.exe> -DWORKDIR=<folder for the passes> [-DEMULATOR=<wine launcher>]
#         [-DSIGN=<command signing the file %1 in place>] -P MakeSetup.cmake
foreach(var MAKENSIS NSI DIST ICON OUTFILE WORKDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "MakeSetup.cmake: ${var} is not set")
  endif()
endforeach()

set(sign_args)
if(SIGN)
  set(sign_args "-DSIGN=${SIGN}")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " shown)
    message(FATAL_ERROR "failed (${rc}): ${shown}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")
set(writer "${WORKDIR}/write-uninstaller.exe")
set(uninstaller "${WORKDIR}/Nudgewell-uninstall.exe")
run("${MAKENSIS}" -V2 -WX "-DDIST=${DIST}" "-DICON=${ICON}" "-DOUTFILE=${writer}"
    -DUNINSTALLER_PASS ${sign_args} "${NSI}")
# The writer puts the uninstaller beside itself and ends.
run(${EMULATOR} "${writer}")
if(NOT EXISTS "${uninstaller}")
  message(FATAL_ERROR "the uninstaller was not written: ${uninstaller}")
endif()
run("${MAKENSIS}" -V2 -WX "-DDIST=${DIST}" "-DICON=${ICON}" "-DOUTFILE=${OUTFILE}"
    "-DUNINSTALLER_FILE=${uninstaller}" ${sign_args} "${NSI}")
