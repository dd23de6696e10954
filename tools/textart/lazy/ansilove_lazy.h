// scrtool loads libansilove (and through it libgd, libpng and their
// kin, some fifty libraries) only when it makes a picture: every other
// command starts without them.
#pragma once

#include <string>

namespace vemra::textart {

// Loads the library now; false with *why (what the loader said and what to
// install) when it cannot be.
bool load_ansilove(std::string* why);

}  // namespace vemra::textart
