// Screen-file reading as tests watch it. Not installed.
#pragma once

namespace vemra {

// For tests: called with every name the record read tries to open, in order
// (nullptr stops it).
void set_path_try_observer(void (*observer)(const char* name));

}  // namespace vemra
