# Writes the service worker of this build: its version (a hash of all the game's files) and the
# SHA-256 of each file, which the worker checks as it installs the version, so that a new build
# is fetched whole into a cache of its own and one build's files are never mixed with another's:
#   cmake -DSITE=... -DTEMPLATE=... -P stamp.cmake
# Every file the page loads is listed here; the worker caches exactly these (and "./").
set(files index.html privacy.html qrcode.js start.js page_text.js store.js tab_lock.js digsite.js digsite.wasm
          digsite.data mixer-worklet.js manifest.webmanifest icon-192.png icon-512.png
          icon-maskable-512.png)
# The string tables of the page's own texts, every language the site carries.
file(GLOB lang_files RELATIVE ${SITE} ${SITE}/lang/*.json)
list(SORT lang_files)
list(APPEND files ${lang_files})
set(ids "")
set(hashes "")
foreach(f ${files})
  file(SHA256 ${SITE}/${f} h)
  string(APPEND ids "${f} ${h}\n")
  if(NOT hashes STREQUAL "")
    string(APPEND hashes ", ")
  endif()
  string(APPEND hashes "\"${f}\": \"${h}\"")
endforeach()
string(SHA256 id "${ids}")
string(SUBSTRING ${id} 0 16 id)
file(READ ${TEMPLATE} text)
string(REPLACE "@BUILD_ID@" ${id} text "${text}")
string(REPLACE "/*@HASHES@*/" "${hashes}" text "${text}")
file(WRITE ${SITE}/sw.js "${text}")
