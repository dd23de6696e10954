// The libansilove functions this project calls, found in the library when
// it is first needed (dlopen): for the glyph renderer and for scrtool's
// stand-ins of the same functions.
#pragma once

#include <ansilove.h>

#include <string>

namespace vemra::glyphs {

struct AnsiloveCalls {
  int (*init)(ansilove_ctx*, ansilove_options*) = nullptr;
  char* (*error)(ansilove_ctx*) = nullptr;
  int (*clean)(ansilove_ctx*) = nullptr;
  int (*binary)(ansilove_ctx*, ansilove_options*) = nullptr;
};

// The functions, or null with *why (when given) once the library cannot be
// loaded; loaded once.
const AnsiloveCalls* ansilove_calls(std::string* why = nullptr);

}  // namespace vemra::glyphs
