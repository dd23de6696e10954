// scrtool's commands ask for the picture library through the glyph
// renderer, which loads it on first use.
#include "textart/lazy/ansilove_lazy.h"

#include "glyphs/vga_glyphs.h"

namespace vemra::textart {

bool load_ansilove(std::string* why) { return glyphs::load_ansilove(why); }

}  // namespace vemra::textart
