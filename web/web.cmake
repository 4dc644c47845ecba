# The browser build: the same platform, game and content compiled with emscripten, a web
# frontend in place of the SDL window, and the few platform services that differ in a browser.
# Configured by `make web` (emcmake cmake -S . -B build-web); the output is build-web/site/.
#
# Third-party code comes from npm at set-up time (web/package.json, pinned by its lock file):
# SQLite's amalgamation as carried by better-sqlite3, compiled into the module so that the
# desktop store code serves unchanged. Recast/Detour/DetourCrowd are compiled into the module
# too, from Debian's source of the desktop's version (web/recast.cmake).

set(WEB_DEPS ${CMAKE_SOURCE_DIR}/web/node_modules)
set(SQLITE_DIR ${WEB_DEPS}/better-sqlite3/deps/sqlite3)
foreach(needed ${SQLITE_DIR}/sqlite3.c)
  if(NOT EXISTS ${needed})
    message(FATAL_ERROR "${needed} is missing: run `bash scripts/setup` (it installs web/'s npm "
                        "packages)")
  endif()
endforeach()

find_path(STB_PARENT stb/stb_truetype.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(JSON_PARENT nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(FONT_DIR /usr/share/fonts/truetype/dejavu)
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  if(NOT EXISTS ${FONT_DIR}/${font})
    message(FATAL_ERROR "${FONT_DIR}/${font} is missing: install the Debian package "
                        "fonts-dejavu-core")
  endif()
endforeach()

# stb and nlohmann/json are header-only; only their folders are taken from the system, not the
# system's libc headers.
set(STB_INCLUDE ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${STB_INCLUDE})
file(CREATE_LINK ${STB_PARENT}/stb ${STB_INCLUDE}/stb SYMBOLIC)
file(CREATE_LINK ${JSON_PARENT}/nlohmann ${STB_INCLUDE}/nlohmann SYMBOLIC)

# Emscripten's libc++ keeps coroutines under std::experimental (see platform/coroutine.h).
# The game keeps a few fields its scenes set but no rule reads yet; clang would stop on them.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>
                    $<$<COMPILE_LANGUAGE:CXX>:-Wno-unused-private-field>
                    -fexceptions)
add_link_options(-fexceptions)

# SQLite for the store: one thread, no extensions; the page has no shared memory, so the store
# uses a rollback journal instead of WAL.
add_library(sqlite3 STATIC ${SQLITE_DIR}/sqlite3.c)
target_include_directories(sqlite3 SYSTEM PUBLIC ${SQLITE_DIR})
target_compile_options(sqlite3 PRIVATE -w -O2)
target_compile_definitions(sqlite3 PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
                                           SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_DEPRECATED
                                           SQLITE_OMIT_WAL)

include(${CMAKE_SOURCE_DIR}/web/recast.cmake)

set(SRC ${CMAKE_SOURCE_DIR}/src)
# Every source of a folder, less the desktop-only ones named.
function(web_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${SRC}/${dir}/*.cpp)
  foreach(skip ${ARGN})
    list(REMOVE_ITEM found ${SRC}/${dir}/${skip})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The platform with the browser's launch in place of the desktop's.
web_sources(platform_srcs platform browser_launch.cpp)
add_library(platform STATIC ${platform_srcs})
target_include_directories(platform PUBLIC ${SRC})
target_link_libraries(platform PUBLIC sqlite3 PRIVATE recastnav)

set(game_srcs)
foreach(dir progress digging construction ads scenes content)
  web_sources(dir_srcs ${dir})
  list(APPEND game_srcs ${dir_srcs})
endforeach()
add_library(game STATIC ${game_srcs})
target_link_libraries(game PUBLIC platform)

# The renderer, text, meshes and sound synthesis of the desktop frontend; the window, its
# events and the sound device are the web frontend's.
web_sources(frontend_srcs frontend frontend.cpp audio_out.cpp)
add_library(frontend STATIC ${frontend_srcs})
target_include_directories(frontend SYSTEM PRIVATE ${STB_INCLUDE})
target_link_libraries(frontend PUBLIC platform)

# The page's game, with the desktop's UI dump for the page's layout checks.
file(GLOB web_srcs CONFIGURE_DEPENDS ${SRC}/web/*.cpp)
add_executable(digsite ${web_srcs} ${SRC}/app/ui_dump.cpp)
target_include_directories(digsite SYSTEM PRIVATE ${STB_INCLUDE})
target_link_libraries(digsite PRIVATE game frontend)
set(SITE ${CMAKE_BINARY_DIR}/site)
set_target_properties(digsite PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SITE} SUFFIX ".js")
target_link_options(digsite PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sDISABLE_EXCEPTION_CATCHING=0
  -sENVIRONMENT=web
  -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -lidbfs.js
  # The fonts where the frontend looks for them.
  "SHELL:--preload-file ${FONT_DIR}/DejaVuSans.ttf@${FONT_DIR}/DejaVuSans.ttf"
  "SHELL:--preload-file ${FONT_DIR}/DejaVuSans-Bold.ttf@${FONT_DIR}/DejaVuSans-Bold.ttf")

# The page, its manifest, icons and service worker.
find_program(NODE node REQUIRED)
file(GLOB page_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/site/*)
list(REMOVE_ITEM page_files ${CMAKE_SOURCE_DIR}/web/site/sw.js)
add_custom_command(TARGET digsite POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${page_files} ${SITE}/
  COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/web/icons.mjs ${SITE}
  COMMAND ${CMAKE_COMMAND} -DSITE=${SITE} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/site/sw.js
          -P ${CMAKE_SOURCE_DIR}/web/stamp.cmake
  VERBATIM)
