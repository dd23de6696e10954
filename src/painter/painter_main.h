// The screen painter's entry: an argument vector in the shape of a command
// line (file name, screen number, switches /B /S /M). Returns 0 when the
// user leaves.
#pragma once

#include <cstdint>

namespace vemra {

int16_t painter_main(int16_t argc, char** argv);

// Everything painter_main does before its editing loop: the state reset, the
// painter's own file chosen and checked, the arguments read, the named
// screen loaded (or its message shown and a key waited for), the status
// line drawn and the normal cursor set.
void painter_start(int16_t argc, char** argv);

}  // namespace vemra
