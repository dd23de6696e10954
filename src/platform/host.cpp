/*
 * Writes one line to standard error, then ends the process.
 */
#include "platform/host.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"

namespace vemra::pc {

void start_host(const char* program_name) {
  // program_name must not be null for %s.
  std::fprintf(stderr, "%s: no terminal backend yet\n", program_name);
  std::exit(2);
}

}  // namespace vemra::pc
