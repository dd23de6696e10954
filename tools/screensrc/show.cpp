#include "screensrc/show.h"

#include "pc/pc.h"
#include "screenlib/keys.h"
#include "screenlib/video.h"

namespace vemra::screensrc {

void show_record(const uint8_t* image) {
  show_image(image);
  set_cursor_type(22, 0);  // hidden
  int16_t scan;
  get_key(&scan);
  clear_screen();
  set_cursor_type(20, 0);  // give the terminal its normal cursor back
  pc::dos_exit(0);
}

}  // namespace vemra::screensrc
