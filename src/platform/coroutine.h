// C++20 coroutine names for every toolchain the game builds with. Where the standard library
// still keeps them under std::experimental (older libc++, as in the WebAssembly toolchain), the
// same names are made visible in std, so the rest of the code spells them one way.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
