#pragma once
// A shared library opened at its first use rather than by the loader at start: the sound and the
// archive libraries bring dozens of others with them, which every start of the program would map
// and link, also for commands that never play or open an archive.
//
// A file that calls the library's functions declares a LazyFunction under each one's own name in
// its namespace (KANTELO_LAZY_FUNCTION): its calls then stay as they are written and go to the
// library, each function looked up at its first call. Such a name is an object, so it also keeps
// the library's header's own declaration from being found through its arguments' types.
//
// Not on Windows, whose build links what it uses.

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace kantelo::player {

class SharedLibrary {
 public:
  // names: the files to try in turn (by their sonames, so the loader's search applies).
  explicit SharedLibrary(std::initializer_list<const char*> names) : names_(names) {}
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Whether one of the files opens; tried once, at the first call. Never unloaded: a library's own
  // threads (the sound's) may outlive any one user.
  bool open();
  // Why open failed: the loader's message for the last file tried.
  const std::string& error() {
    open();
    return error_;
  }
  // The function's address; throws std::runtime_error when the library or the function is missing.
  void* function(const char* name);

 private:
  std::vector<const char*> names_;  // string literals
  std::once_flag once_;
  void* handle_ = nullptr;
  std::string error_;
};

template <class Signature>
class LazyFunction;

template <class R, class... Args>
class LazyFunction<R(Args...)> {
 public:
  using Pointer = R (*)(Args...);
  constexpr LazyFunction(SharedLibrary& library, const char* name) : library_(library), name_(name) {}
  // A copy, as a braced list of them makes, shares what the original has bound so far.
  LazyFunction(const LazyFunction& other)
      : library_(other.library_), name_(other.name_), bound_(other.bound_.load(std::memory_order_acquire)) {}
  LazyFunction& operator=(const LazyFunction&) = delete;

  R operator()(Args... args) const { return get()(args...); }
  operator Pointer() const { return get(); }  // NOLINT: stands for the function itself

 private:
  Pointer get() const {
    Pointer f = bound_.load(std::memory_order_acquire);
    if (!f) {
      f = reinterpret_cast<Pointer>(library_.function(name_));
      bound_.store(f, std::memory_order_release);
    }
    return f;
  }

  SharedLibrary& library_;
  const char* name_;
  mutable std::atomic<Pointer> bound_{nullptr};
};

// The library function name, declared by the library's header, called through library.
#define KANTELO_LAZY_FUNCTION(library, name)                     \
  const ::kantelo::player::LazyFunction<decltype(::name)> name { \
    library, #name                                               \
  }

}  // namespace kantelo::player
