// For the benchmarks that measure the renderer in-process: the clock, and
// the profile of a terminal type as the backend would read it.
#pragma once

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "terminal/render.h"
#include "terminal/terminal.h"

namespace vemra::bench {

inline uint64_t now_ns() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// TERM = term, with 24-bit colour or without; false, said on standard error
// under the program's name, where terminfo has no such entry.
inline bool load_profile(const char* program, const char* term, bool truecolor,
                         pc::TerminalProfile* profile) {
  setenv("TERM", term, 1);
  if (truecolor)
    setenv("COLORTERM", "truecolor", 1);
  else
    unsetenv("COLORTERM");
  pc::TerminfoStrings strings;
  std::string error;
  if (!pc::terminfo_setup(STDERR_FILENO, &strings, &error)) {
    std::fprintf(stderr, "%s: %s: %s\n", program, term, error.c_str());
    return false;
  }
  *profile = pc::profile_from_terminfo(pc::Palette::cga);
  return true;
}

}  // namespace vemra::bench
