// The --version text of the programs, in the form GNU tools give it: the
// program and its version, the copyright and the licence.
#pragma once

#include <string>

#ifndef VEMRA_VERSION
#define VEMRA_VERSION "unknown"
#endif

namespace vemra {

// program: the first word(s) of the first line, e.g. "scrtool (vemra)".
inline std::string version_text(const char* program) {
  return std::string(program) + " " VEMRA_VERSION "\n" +
         "Copyright (C) 2026 the vemra developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace vemra
