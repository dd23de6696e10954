// The painter's shared state, its screen images and the status line on row 25.
#include <cstdio>
#include <cstring>

#include "painter/painter.h"
#include "pc/pc_codes.h"
#include "screenlib/region.h"
#include "screenlib/video.h"

namespace vemra {

PainterState painter;
uint8_t work_image[kRecordBytes];
uint8_t block_image[kRecordBytes];
uint8_t ui_image[kRecordBytes];
LineCharSet line_chars;

namespace {

constexpr int16_t kStatusFg = 0;
constexpr int16_t kStatusBg = 7;
constexpr int16_t kBrightMarkColumn = 24;
constexpr int16_t kBrightMark = 0x0F;  // the sun glyph of code page 437

void put_status_text(int16_t column, const char* text) {
  locate(25, column);
  put_text(text, kStatusFg, kStatusBg);
}

void put_status_number(int16_t column, int16_t value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%d", value);
  put_status_text(column, digits);
  put_char(' ', kStatusFg, kStatusBg);
}

}  // namespace

void draw_status_line() {
  // Characters between the texts are left as they are; column 80 is not ours.
  paint_region(25, 1, 25, 79, kStatusFg, kStatusBg, 0);
  put_status_text(1, "Row=");
  put_status_number(5, painter.cur_row);
  put_status_text(9, "Col=");
  put_status_number(13, painter.cur_col);
  locate(25, 18);
  put_text("COLOR", static_cast<int16_t>(painter.cur_fg + painter.blink_add), painter.cur_bg);
  if (bright_backgrounds() != 0) {
    // Bright backgrounds are on: a sun between the sample and the mode.
    locate(25, kBrightMarkColumn);
    put_char(kBrightMark, kStatusFg, kStatusBg);
  }
  put_status_text(26, painter.insert_mode == 1 ? "Ins" : "Rep");
  put_status_text(32, "F1=Help");
  put_status_text(42, "File:");
  if (painter.file_name[0] != '\0') {
    // A longer name is a host path: its end (the file itself) tells it
    // apart, so that is what shows, after three dots.
    constexpr size_t kRoom = 21;
    char shown[kRoom + 1];
    size_t length = std::strlen(painter.file_name);
    if (length <= kRoom)
      std::snprintf(shown, sizeof shown, "%-21.21s", painter.file_name);
    else
      std::snprintf(shown, sizeof shown, "...%s", painter.file_name + length - (kRoom - 3));
    put_status_text(48, shown);
  }
  put_status_text(69, "Screen:");
  char number[8];
  std::snprintf(number, sizeof number, "%-3d", painter.record_no);
  number[3] = '\0';  // cut to three characters
  std::memcpy(painter.record_text, number, 4);
  put_status_text(77, painter.record_text);
}

void switch_bright_backgrounds() {
  int16_t on = bright_backgrounds() == 0 ? 1 : 0;
  set_bright_backgrounds(on);
  if (on == 0) {
    // Back to blink: the mark goes, as the status line never had it.
    locate(25, kBrightMarkColumn);
    put_char(' ', kStatusFg, kStatusBg);
  }
  draw_status_line();
}

void restore_cursor_shape() {
  set_cursor_type(painter.insert_mode == 1 ? pc::kCursorBlock : pc::kCursorUnderline, 0);
}

}  // namespace vemra
