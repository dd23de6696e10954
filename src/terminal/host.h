// Starting a program on the host: chooses the backend for the emulated PC
// (the terminal backend when standard input and output are a terminal) and
// installs it with the settings from the environment.
#pragma once

namespace vemra::pc {

// Returns normally when the machine is ready; on a host where no backend can
// run (no terminal), prints why to standard error and ends with status 2.
void start_host(const char* program_name);

}  // namespace vemra::pc
