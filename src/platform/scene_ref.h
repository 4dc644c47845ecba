// Scene references that an operation cannot do without. A missing one is a script fault: the
// engine logs it and stops the operation there, as a game engine does with a null reference,
// instead of the process crashing on bad scene data.
#pragma once

#include <string>

#include "platform/instance.h"

namespace engine {

template <class T>
T& Need(T* ref, const char* what) {
  if (!ref) throw engine::ScriptFault(std::string(what) + " is missing");
  return *ref;
}

// Index into a list of `count` records that never leaves it: negative and large values wrap
// around (count must be above 0).
inline int Wrap(long long index, long long count) {
  const long long r = index % count;
  return static_cast<int>(r < 0 ? r + count : r);
}

// The stored counters only ever grow by one; past the largest int they wrap as the store's
// 32-bit values do, rather than overflowing.
inline int Next(int value) {
  return static_cast<int>(static_cast<unsigned>(value) + 1u);
}

}  // namespace engine
