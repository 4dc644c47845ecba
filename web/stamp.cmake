# Writes the service worker with this build's id (a hash of the game's files), so that a new
# build replaces the cache of the old one: cmake -DSITE=... -DTEMPLATE=... -P stamp.cmake
set(ids "")
foreach(f digsite.js digsite.wasm digsite.data start.js store.js tab_lock.js index.html
          mixer-worklet.js)
  file(SHA256 ${SITE}/${f} h)
  string(APPEND ids ${h})
endforeach()
string(SHA256 id "${ids}")
string(SUBSTRING ${id} 0 16 id)
file(READ ${TEMPLATE} text)
string(REPLACE "@BUILD_ID@" ${id} text "${text}")
file(WRITE ${SITE}/sw.js "${text}")
