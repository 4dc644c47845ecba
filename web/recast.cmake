# Recast, Detour and DetourCrowd for the browser build, compiled from Debian's source package of
# the very version the desktop links (scripts/setup unpacks it into web/deps/recastnavigation/),
# so that the page runs the desktop's navigation code against the same library. The target has
# the desktop's name, recastnav, and its headers are found the same way (<DetourCommon.h>).

set(RECAST_SRC ${CMAKE_SOURCE_DIR}/web/deps/recastnavigation)
if(NOT EXISTS ${RECAST_SRC}/.digsite-version)
  message(FATAL_ERROR "${RECAST_SRC} is missing: run `bash scripts/setup` (it fetches the source "
                      "of Debian's recastnavigation, the version of the installed librecast-dev)")
endif()
# A newer librecast-dev on the desktop needs its source here too.
file(READ ${RECAST_SRC}/.digsite-version recast_have)
string(STRIP "${recast_have}" recast_have)
find_program(DPKG_QUERY dpkg-query)
if(DPKG_QUERY)
  execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${source:Package} \${source:Version}" librecast-dev
                  OUTPUT_VARIABLE recast_want OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE recast_query ERROR_QUIET)
  if(recast_query EQUAL 0 AND NOT recast_have STREQUAL recast_want)
    message(FATAL_ERROR "${RECAST_SRC} holds ${recast_have}, the desktop links ${recast_want}: "
                        "run `bash scripts/setup`")
  endif()
endif()

set(recast_parts Recast Detour DetourCrowd)
set(recast_srcs)
set(recast_includes)
foreach(part ${recast_parts})
  file(GLOB part_srcs CONFIGURE_DEPENDS ${RECAST_SRC}/${part}/Source/*.cpp)
  list(APPEND recast_srcs ${part_srcs})
  list(APPEND recast_includes ${RECAST_SRC}/${part}/Include)
endforeach()

add_library(recastnav STATIC ${recast_srcs})
target_include_directories(recastnav SYSTEM PUBLIC ${recast_includes})
# Third-party code: its warnings are not the game's.
target_compile_options(recastnav PRIVATE -w -O2)
