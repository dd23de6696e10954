// Line styles: the menu of the ten styles and the eleven-character line set
// that boxes and line drawing share.
#include "painter/painter.h"
#include "painter/pointer.h"
#include "painter/windows.h"
#include "pc/pc_codes.h"
#include "screenlib/keys.h"
#include "screenlib/screenfile.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

constexpr int16_t kStyleCount = 10;
constexpr int16_t kMenuMarkerFg = 15, kMenuMarkerBg = 4;

// The members in the order of LineCharSet: horizontal, vertical, top_left,
// top_right, bottom_left, bottom_right, tee_down, tee_up, tee_right,
// tee_left, cross.
constexpr uint8_t kSingle[11] = {196, 179, 218, 191, 192, 217, 194, 193, 195, 180, 197};
constexpr uint8_t kDouble[11] = {205, 186, 201, 187, 200, 188, 203, 202, 204, 185, 206};
// Styles 3-11 are one character in all eleven members; 11 is the eraser.
constexpr uint8_t kSolid[9] = {176, 177, 178, 219, 220, 223, 221, 222, 32};

void fill_set(const uint8_t* members) {
  int16_t* slots[11] = {&line_chars.horizontal, &line_chars.vertical,    &line_chars.top_left,
                        &line_chars.top_right,  &line_chars.bottom_left, &line_chars.bottom_right,
                        &line_chars.tee_down,   &line_chars.tee_up,      &line_chars.tee_right,
                        &line_chars.tee_left,   &line_chars.cross};
  for (int i = 0; i < 11; ++i) *slots[i] = members[i];
}

}  // namespace

void set_line_chars(int16_t style) {
  if (style == 1) {
    fill_set(kSingle);
  } else if (style == 2) {
    fill_set(kDouble);
  } else if (style >= 3 && style <= 11) {
    uint8_t all[11];
    for (uint8_t& m : all) m = kSolid[style - 3];
    fill_set(all);
  }
}

int16_t choose_line_style() {
  set_cursor_type(pc::kCursorHidden, 0);
  save_screen(work_image);
  show_painter_window(kLineStyleMenuWindow);
  int16_t n = 1;
  int16_t key;
  PointerScope mouse({PointerUse::style_menu, nullptr, nullptr, &n});
  for (;;) {
    draw_marker(static_cast<int16_t>(n + 3), 3, kMenuMarkerFg, kMenuMarkerBg);
    key = painter_get_key(&scan_code);
    if (key == pc::kCharEscape || key == pc::kCharEnter) break;
    // The digits under the samples take that style at once; 0 is the tenth.
    if (key >= '0' && key <= '9') {
      n = key == '0' ? kStyleCount : static_cast<int16_t>(key - '0');
      key = pc::kCharEnter;
      break;
    }
    if (key != 0 || (scan_code != pc::kScanRight && scan_code != pc::kScanLeft)) continue;
    erase_marker(static_cast<int16_t>(n + 3), 3, kMenuMarkerFg, kMenuMarkerBg);
    if (scan_code == pc::kScanRight)
      n = n == kStyleCount ? 1 : static_cast<int16_t>(n + 1);
    else
      n = n == 1 ? kStyleCount : static_cast<int16_t>(n - 1);
  }
  show_image(work_image);
  draw_status_line();
  restore_cursor_shape();
  return key == pc::kCharEnter ? n : pc::kCharEscape;
}

}  // namespace vemra
