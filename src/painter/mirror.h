// The glyphs of code page 437 as they look in a mirror: block mode's H
// (left to right) and V (top to bottom) turn each character of a mirrored
// block into its mirror image, so boxes, half blocks and arrows stay whole.
#pragma once

#include <cstdint>

namespace vemra {

// The character that shows character c mirrored left to right; c itself
// when it has no other mirror image. Applied twice it gives c back.
uint8_t mirror_left_right(uint8_t c);
// The same for a mirror top to bottom.
uint8_t mirror_top_bottom(uint8_t c);

}  // namespace vemra
