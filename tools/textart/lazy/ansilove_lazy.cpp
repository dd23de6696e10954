// The four libansilove functions the picture export calls, as stand-ins that
// load the library on first use and call through to it.
#include "textart/lazy/ansilove_lazy.h"

#include <dlfcn.h>

#include <ansilove.h>

#ifndef VEMRA_ANSILOVE_SONAME
#define VEMRA_ANSILOVE_SONAME "libansilove.so.1"
#endif

namespace {

struct Library {
  bool tried = false;
  std::string why;
  int (*init)(ansilove_ctx*, ansilove_options*) = nullptr;
  char* (*error)(ansilove_ctx*) = nullptr;
  int (*clean)(ansilove_ctx*) = nullptr;
  int (*binary)(ansilove_ctx*, ansilove_options*) = nullptr;
};

template <class F>
bool find(void* handle, const char* name, F* out, std::string* why) {
  *out = reinterpret_cast<F>(::dlsym(handle, name));
  if (!*out) *why = std::string("cannot use ") + VEMRA_ANSILOVE_SONAME + ": it has no " + name;
  return *out != nullptr;
}

Library& library() {
  static Library lib;
  if (lib.tried) return lib;
  lib.tried = true;
  void* handle = ::dlopen(VEMRA_ANSILOVE_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* what = ::dlerror();
    lib.why = std::string("cannot load libansilove, which renders the pictures (") +
              (what ? what : VEMRA_ANSILOVE_SONAME) +
              "): install it (Debian: apt-get install libansilove1)";
    return lib;
  }
  if (!find(handle, "ansilove_init", &lib.init, &lib.why) ||
      !find(handle, "ansilove_error", &lib.error, &lib.why) ||
      !find(handle, "ansilove_clean", &lib.clean, &lib.why) ||
      !find(handle, "ansilove_binary", &lib.binary, &lib.why))
    lib.init = nullptr;
  return lib;
}

}  // namespace

namespace vemra::textart {

bool load_ansilove(std::string* why) {
  const Library& lib = library();
  if (lib.init) return true;
  *why = lib.why;
  return false;
}

}  // namespace vemra::textart

// Without the library these fail as the library fails: ansilove_init's -1
// ends the export before the others are reached.
extern "C" {

int ansilove_init(ansilove_ctx* ctx, ansilove_options* options) {
  return library().init ? library().init(ctx, options) : -1;
}

char* ansilove_error(ansilove_ctx* ctx) {
  static char unloaded[] = "libansilove is not loaded";
  return library().error ? library().error(ctx) : unloaded;
}

int ansilove_clean(ansilove_ctx* ctx) { return library().clean ? library().clean(ctx) : -1; }

int ansilove_binary(ansilove_ctx* ctx, ansilove_options* options) {
  return library().binary ? library().binary(ctx, options) : -1;
}

}  // extern "C"
