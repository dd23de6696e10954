// Colour selection: the colour chart that chooses the typing colour, the
// recolouring from the cursor to the corner of the picture, the replacement
// of one foreground or background colour, and the selection marker that the
// charts and the line style menu draw around their chosen entry.
#include "painter/painter.h"
#include "painter/windows.h"
#include "pc/pc_codes.h"
#include "screenlib/keys.h"
#include "screenlib/screenfile.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

// Chart markers are light grey on black; the charts leave the marker cells
// blank in those colours.
constexpr int16_t kMarkerFg = 7, kMarkerBg = 0;

// Chart entries and colour values wrap at both ends.
int16_t wrapped(int16_t value, int16_t step, int16_t count) {
  int v = (value + step) % count;
  if (v < 0) v += count;
  return static_cast<int16_t>(v);
}

void paint_sample() {
  paint_region(20, 50, 24, 64, static_cast<int16_t>(painter.cur_fg + painter.blink_add),
               painter.cur_bg, 0);
}

enum class Choice { chosen, cancelled };

// One row of a replacement chart: the marker of entry (value + offset, row)
// follows Left and Right; Enter keeps the value, Escape or any other character
// key gives up.
Choice choose_in_row(int16_t* value, int16_t count, int16_t offset, int16_t row) {
  for (;;) {
    draw_marker(static_cast<int16_t>(*value + offset), row, kMarkerFg, kMarkerBg);
    int16_t key = painter_get_key(&scan_code);
    if (key == pc::kCharEnter) return Choice::chosen;
    if (key != 0) return Choice::cancelled;
    if (scan_code == pc::kScanRight || scan_code == pc::kScanLeft) {
      erase_marker(static_cast<int16_t>(*value + offset), row, kMarkerFg, kMarkerBg);
      *value = wrapped(*value, scan_code == pc::kScanRight ? 1 : -1, count);
    }
  }
}

enum class Part { foreground, background };

// Alt-F and Alt-B: one colour replaced by another from the cursor to the
// bottom-right corner of the picture.
int16_t replace_color(Part part) {
  bool fg_part = part == Part::foreground;
  int16_t count = fg_part ? 16 : 8;
  int16_t offset = fg_part ? 1 : 5;
  save_screen(work_image);
  show_painter_window(fg_part ? kForegroundChartWindow : kBackgroundChartWindow);
  int16_t from = fg_part ? 7 : 3;
  int16_t to = from;
  if (choose_in_row(&from, count, offset, 3) == Choice::cancelled ||
      choose_in_row(&to, count, offset, 7) == Choice::cancelled) {
    show_image(work_image);
    draw_status_line();
    return 0;
  }
  show_image(work_image);
  draw_status_line();
  for (int16_t r = painter.cur_row; r <= 24; ++r) {
    for (int16_t k = painter.cur_col; k <= 80; ++k) {
      locate(r, k);
      // The background comes back with the blink bit as its bit 3, so a
      // blinking cell never matches a background 0-7.
      int16_t ch = read_cell(&painter.saved_fg, &painter.saved_bg);
      if (fg_part && painter.saved_fg == from)
        put_char(ch, to, painter.saved_bg);
      else if (!fg_part && painter.saved_bg == from)
        put_char(ch, painter.saved_fg, to);
    }
  }
  painter.screen_changed = 1;
  return 1;
}

}  // namespace

namespace {

// The marker box of entry (a, b) in four pieces: its top edge, its two sides
// and its bottom edge; the three cells inside are never touched.
void write_marker(int16_t a, int16_t b, const char* top_edge, const char* side,
                  const char* bottom_edge, int16_t foreground, int16_t background) {
  int16_t top = static_cast<int16_t>(2 * b + 2), left = static_cast<int16_t>(4 * a + 3);
  locate(top, left);
  put_text(top_edge, foreground, background);
  locate(static_cast<int16_t>(top + 1), left);
  put_text(side, foreground, background);
  locate(static_cast<int16_t>(top + 1), static_cast<int16_t>(left + 4));
  put_text(side, foreground, background);
  locate(static_cast<int16_t>(top + 2), left);
  put_text(bottom_edge, foreground, background);
}

}  // namespace

void draw_marker(int16_t a, int16_t b, int16_t foreground, int16_t background) {
  write_marker(a, b, "\xDA\xC4\xC4\xC4\xBF", "\xB3", "\xC0\xC4\xC4\xC4\xD9", foreground,
               background);
}

void erase_marker(int16_t a, int16_t b, int16_t foreground, int16_t background) {
  write_marker(a, b, "     ", " ", "     ", foreground, background);
}

int16_t choose_color() {
  int16_t kept_fg = painter.cur_fg, kept_bg = painter.cur_bg;
  set_cursor_type(pc::kCursorHidden, 0);
  save_screen(work_image);
  show_painter_window(kColourChartWindow);
  for (;;) {
    draw_marker(painter.cur_fg, painter.cur_bg, kMarkerFg, kMarkerBg);
    paint_sample();
    int16_t step_fg = 0, step_bg = 0;
    while (step_fg == 0 && step_bg == 0) {
      int16_t key = painter_get_key(&scan_code);
      if (key == pc::kCharEnter) {
        show_image(work_image);
        draw_status_line();
        locate(25, 18);
        put_text("COLOR", static_cast<int16_t>(painter.cur_fg + painter.blink_add), painter.cur_bg);
        restore_cursor_shape();
        return 1;
      }
      if (key == pc::kCharEscape) {
        show_image(work_image);
        painter.cur_fg = kept_fg;
        painter.cur_bg = kept_bg;
        draw_status_line();
        restore_cursor_shape();
        return 0;
      }
      if (key != 0) continue;
      switch (scan_code) {
        case pc::kScanAltB:
          painter.blink_add = painter.blink_add == 0 ? 128 : 0;
          paint_sample();
          break;
        case pc::kScanDown: step_bg = 1; break;
        case pc::kScanUp: step_bg = -1; break;
        case pc::kScanRight: step_fg = 1; break;
        case pc::kScanLeft: step_fg = -1; break;
        default: break;
      }
    }
    erase_marker(painter.cur_fg, painter.cur_bg, kMarkerFg, kMarkerBg);
    painter.cur_fg = wrapped(painter.cur_fg, step_fg, 16);
    painter.cur_bg = wrapped(painter.cur_bg, step_bg, 8);
  }
}

void recolor_to_corner() {
  painter.saved_fg = painter.cur_fg;
  painter.saved_bg = painter.cur_bg;
  int16_t kept_blink = painter.blink_add;
  if (choose_color() == 1) {
    paint_region(painter.cur_row, painter.cur_col, 24, 80,
                 static_cast<int16_t>(painter.cur_fg + painter.blink_add), painter.cur_bg, 0);
    painter.screen_changed = 1;
  }
  painter.cur_fg = painter.saved_fg;
  painter.cur_bg = painter.saved_bg;
  painter.blink_add = kept_blink;
  // The dialog left the chart's colour in the status line's sample; it must
  // show the typing colour, which is the old one again.
  draw_status_line();
}

int16_t replace_foreground() { return replace_color(Part::foreground); }

int16_t replace_background() { return replace_color(Part::background); }

}  // namespace vemra
