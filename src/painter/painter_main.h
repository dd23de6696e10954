// The screen painter's entry: an argument vector in the shape of a command
// line (file name, screen number, switches /B /S /M). Returns 0 when the
// user leaves.
#pragma once

#include <cstdint>

namespace vemra {

int16_t painter_main(int16_t argc, char** argv);

}  // namespace vemra
