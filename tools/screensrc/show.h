// Shows one screen record on the whole screen until a key is pressed.
#pragma once

#include <cstdint>

namespace vemra::screensrc {

// Puts the 4000-byte image on the screen with the cursor hidden, waits for
// a key, clears the screen and ends the program with status 0.
[[noreturn]] void show_record(const uint8_t* image);

}  // namespace vemra::screensrc
