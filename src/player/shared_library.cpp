/*
 * Opens a shared library by trying its candidate names in order, once per object, and looks up
 * functions in the first that opens.
 */
#include "player/shared_library.h"

#if !defined(_WIN32)

#include <dlfcn.h>

#include <stdexcept>

namespace kantelo::player {

bool SharedLibrary::open() {
  std::call_once(once_, [this] {
    for (const char* name : names_) {
      handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (handle_) return;
      // dlerror() clears its message when read, so the one result is kept for both the test and
      // the copy.
      const char* why = dlerror();
      error_ = why ? why : std::string(name) + " could not be opened";
    }
  });
  return handle_ != nullptr;
}

void* SharedLibrary::function(const char* name) {
  if (!open()) throw std::runtime_error(error_);
  void* address = dlsym(handle_, name);
  if (!address) throw std::runtime_error(std::string(names_.front()) + " has no function " + name);
  return address;
}

}  // namespace kantelo::player

#endif
