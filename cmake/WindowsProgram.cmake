# nudgewell_windows_program(<target> [WMAIN] [MANIFEST])
#
# What a Windows program of this tree needs beyond its sources:
#   WMAIN     its entry point is wmain or wWinMain (the UTF-16 command line). MinGW needs to be
#             told (-municode); MSVC picks the entry point from the function it finds.
#   MANIFEST  the toolkit's manifest (common controls 6, DPI awareness, supported systems) as
#             its resource 1 of type 24. Every program that shows windows asks for it, tests
#             included, or its controls would be another version's.
# Outside a Windows build it does nothing, so a folder can call it for a portable target too.
set(NUDGEWELL_MANIFEST "${CMAKE_SOURCE_DIR}/toolkit/app.manifest" CACHE INTERNAL "")

function(nudgewell_windows_program target)
  cmake_parse_arguments(arg "WMAIN;MANIFEST" "" "" ${ARGN})
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "nudgewell_windows_program(${target}): unknown ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT WIN32)
    return()
  endif()
  if(arg_WMAIN AND MINGW)
    target_link_options(${target} PRIVATE -municode)
  endif()
  if(arg_MANIFEST)
    set(rc "${CMAKE_BINARY_DIR}/manifest/${target}.rc")
    file(CONFIGURE OUTPUT "${rc}" CONTENT "1 24 \"${NUDGEWELL_MANIFEST}\"\n")
    set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${NUDGEWELL_MANIFEST}")
    target_sources(${target} PRIVATE "${rc}")
    if(MSVC)
      # The manifest comes from the resource above; the linker's own would be a second one.
      target_link_options(${target} PRIVATE /MANIFEST:NO)
    endif()
  endif()
endfunction()
