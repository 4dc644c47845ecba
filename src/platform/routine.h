// Timed routines as C++20 coroutines. A routine is a member function returning Routine that
// waits with `co_await engine::Wait(seconds)` in game seconds; a wait of 0 resumes on a later
// frame. The component that started it owns it, and it ends with the component.
#pragma once

#include <exception>
#include <utility>
#include "platform/coroutine.h"

namespace engine {

class Component;

class Routine {
 public:
  struct promise_type {
    Component* owner = nullptr;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle Release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

// Suspends the routine for the given game seconds (0: until a later frame).
struct Wait {
  // Spelt out so that compilers without C++20's parenthesised aggregate init take Wait(s) too.
  constexpr explicit Wait(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

}  // namespace engine
