// The animated title: the title screen grows from the centre, three of its
// areas change colour until a key is pressed, then it parts like a curtain
// over the screen that follows.
#include "demo/demo.h"
#include "pc/pc.h"
#include "screenlib/keys.h"
#include "screenlib/mouse.h"
#include "screenlib/region.h"
#include "screenlib/screenfile.h"
#include "screenlib/video.h"

namespace vemra {

namespace {

bool click_pending = false;  // a click ended the colour cycle

// Foregrounds of the three areas in each phase; each area runs through
// 10, 14, 11, 15, 12, the three out of step.
constexpr int16_t kPhaseColours[5][3] = {
    {10, 11, 12}, {14, 15, 10}, {11, 12, 14}, {15, 10, 11}, {12, 14, 15}};

// Whether the left button was pressed: the click then waits to be read, as
// a key would.
bool clicked() {
  MouseEvent m;
  if (!poll_mouse(&m)) return false;
  if (m.pressed & kMouseLeftButton) {
    click_pending = true;
    return true;
  }
  return false;
}

// Runs phases until a key is waiting (or a click came).
void colour_cycle() {
  for (;;) {
    for (const auto& colours : kPhaseColours) {
      delay_seconds(0.7);
      if (pc::con_key_waiting() || clicked()) return;
      paint_region(3, 8, 10, 28, colours[0], 1, 240);
      paint_region(3, 30, 10, 69, colours[1], 1, 240);
      paint_region(13, 12, 20, 64, colours[2], 1, 240);
    }
    if (pc::con_key_waiting() || clicked()) return;
  }
}

}  // namespace

void title_sequence() {
  explode_screen(demo_screen_file, 1, demo_image);
  colour_cycle();
  if (click_pending)
    click_pending = false;
  else
    get_key_or_click(&scan_code);

  load_screen(demo_screen_file, 2, demo_image);
  for (int16_t k = 0; k <= 37; ++k) {
    const int16_t left = static_cast<int16_t>(39 - k);
    const int16_t right = static_cast<int16_t>(40 + k);
    slide_region(0, 1, 7, 1, 1, 2, 24, left);
    slide_region(1, 1, 7, 1, 1, right, 24, 79);
    show_region(demo_image, 1, left, 24, right, 1, left);
  }
  // Keys typed while the curtain moved must not dismiss the new screen.
  flush_keys();
  forget_clicks();
  show_image(demo_image);
  get_key_or_click(&scan_code);
}

}  // namespace vemra
