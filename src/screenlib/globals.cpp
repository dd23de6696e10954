// Globals shared across the library, the demonstration and the painter.
#include "screenlib/keys.h"
#include "screenlib/video.h"

namespace vemra {

int16_t snow_check = 0;
int16_t scan_code = 0;
int16_t last_key = 0;

}  // namespace vemra
