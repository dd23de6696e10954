// The painter's key input. Keystroke macros (recording and playback) are
// layered on top of get_key here.
#include "painter/painter.h"
#include "screenlib/keys.h"

namespace vemra {

int16_t painter_get_key(int16_t* scan) { return get_key(scan); }

}  // namespace vemra
