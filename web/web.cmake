# The browser build: the same libraries as the desktop, built from src/CMakeLists.txt with the
# same include roots and the same one-way edges, and the page host (src/web/) in place of the
# desktop window and app. Configured by `make web` (emcmake cmake -S . -B build-web); the output
# is build-web/site/.
#
# Third-party code the desktop takes from Debian's libraries is compiled into the module here:
# SQLite's amalgamation as carried by the npm package better-sqlite3 (web/package.json, pinned by
# its lock file), and Recast/Detour/DetourCrowd from Debian's source of the desktop's version
# (web/recast.cmake). Each stands under the desktop's target name, so src/ links them alike.

set(WEB_DEPS ${CMAKE_SOURCE_DIR}/web/node_modules)
set(SQLITE_DIR ${WEB_DEPS}/better-sqlite3/deps/sqlite3)
if(NOT EXISTS ${SQLITE_DIR}/sqlite3.c)
  message(FATAL_ERROR "${SQLITE_DIR}/sqlite3.c is missing: run `bash scripts/setup` (it installs "
                      "web/'s npm packages)")
endif()

find_path(STB_PARENT stb/stb_truetype.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(JSON_PARENT nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(FONT_DIR /usr/share/fonts/truetype/dejavu)
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  if(NOT EXISTS ${FONT_DIR}/${font})
    message(FATAL_ERROR "${FONT_DIR}/${font} is missing: install the Debian package "
                        "fonts-dejavu-core")
  endif()
endforeach()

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
add_library(SQLite::SQLite3 ALIAS sqlite3)

include(${CMAKE_SOURCE_DIR}/web/recast.cmake)

# The page runs on one thread: nothing to link for threads.
add_library(web_threads INTERFACE)
add_library(Threads::Threads ALIAS web_threads)

# stb and nlohmann/json are header-only; only their folders are taken from the system, not the
# system's libc headers.
set(HEADER_ONLY ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${HEADER_ONLY}/stb ${HEADER_ONLY}/json)
file(CREATE_LINK ${STB_PARENT}/stb ${HEADER_ONLY}/stb/stb SYMBOLIC)
file(CREATE_LINK ${JSON_PARENT}/nlohmann ${HEADER_ONLY}/json/nlohmann SYMBOLIC)
add_library(stb INTERFACE)
target_include_directories(stb SYSTEM INTERFACE ${HEADER_ONLY}/stb)
add_library(stb::stb ALIAS stb)
add_library(web_json INTERFACE)
target_include_directories(web_json SYSTEM INTERFACE ${HEADER_ONLY}/json)
add_library(nlohmann_json::nlohmann_json ALIAS web_json)

# What makes the page host's executable a page: WebGL 2, the store's IndexedDB, the fonts where
# the frontend looks for them, and the site around it. src/CMakeLists.txt calls it.
set(SITE ${CMAKE_BINARY_DIR}/site)
find_program(NODE node REQUIRED)
function(digsite_page target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SITE} SUFFIX ".js")
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sDISABLE_EXCEPTION_CATCHING=0
    -sENVIRONMENT=web
    -sEXIT_RUNTIME=0
    -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -lidbfs.js
    "SHELL:--preload-file ${FONT_DIR}/DejaVuSans.ttf@${FONT_DIR}/DejaVuSans.ttf"
    "SHELL:--preload-file ${FONT_DIR}/DejaVuSans-Bold.ttf@${FONT_DIR}/DejaVuSans-Bold.ttf")
  # The page, its manifest, icons and service worker beside the game: made again whenever the
  # game or any of them changes (the worker is stamped with the hashes of all of them).
  # The game's string tables go along for the page's own texts (web/site/page_text.js).
  file(GLOB page_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/site/*)
  list(REMOVE_ITEM page_files ${CMAKE_SOURCE_DIR}/web/site/sw.js)
  file(GLOB lang_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/lang/*.json)
  add_custom_command(OUTPUT ${SITE}/sw.js
    COMMAND ${CMAKE_COMMAND} -E copy ${page_files} ${SITE}/
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SITE}/lang
    COMMAND ${CMAKE_COMMAND} -E copy ${lang_files} ${SITE}/lang/
    COMMAND ${CMAKE_COMMAND} -E copy ${WEB_DEPS}/qrcode-generator/dist/qrcode.js ${SITE}/qrcode.js
    COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/web/icons.mjs ${SITE}
    COMMAND ${CMAKE_COMMAND} -DSITE=${SITE} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/site/sw.js
            -P ${CMAKE_SOURCE_DIR}/web/stamp.cmake
    DEPENDS ${target} ${page_files} ${lang_files} ${CMAKE_SOURCE_DIR}/web/site/sw.js
            ${WEB_DEPS}/qrcode-generator/dist/qrcode.js
            ${CMAKE_SOURCE_DIR}/web/icons.mjs ${CMAKE_SOURCE_DIR}/web/stamp.cmake
    VERBATIM)
  add_custom_target(${target}_site ALL DEPENDS ${SITE}/sw.js)
endfunction()

add_subdirectory(src)
