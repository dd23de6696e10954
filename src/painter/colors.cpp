// Colour selection: the colour chart that chooses the typing colour, the
// recolouring from the cursor to the corner of the picture, the replacement
// of one foreground or background colour, and the selection marker that the
// charts and the line style menu draw around their chosen entry.
#include "painter/painter.h"
#include "painter/pointer.h"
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

// ---- the second set of the charts -----------------------------------------
// While bit 7 gives bright backgrounds, a chart's eight backgrounds come in
// two sets in the same places: 0-7 and, after PgDn, 8-15, whose sample cells
// carry bit 7. The set is drawn into ui_image, which holds the chart, and
// the rows it touches are shown again.

// The sample cells of row `row`, columns left-right, with bit 7 or without.
void mark_samples(int16_t row, int16_t left, int16_t right, bool second_set) {
  for (int16_t c = left; c <= right; ++c) {
    uint8_t& attribute = ui_image[cell_offset(row, c) + 1];
    attribute = static_cast<uint8_t>(second_set ? attribute | 0x80 : attribute & 0x7F);
  }
}

// The number that names background b's entry, b + 8 in the second set:
// written only where the chart has the number of one set or the other, in
// two cells ("3 ", "11").
void label_background(int16_t row, int16_t column, int16_t b, bool second_set) {
  auto number = [](int value, uint8_t* two) {
    two[0] = static_cast<uint8_t>(value < 10 ? '0' + value : '1');
    two[1] = static_cast<uint8_t>(value < 10 ? ' ' : '0' + value - 10);
  };
  uint8_t first[2], second[2];
  number(b, first);
  number(b + 8, second);
  uint8_t* p = ui_image + cell_offset(row, column);
  bool labelled = (p[0] == first[0] && p[2] == first[1]) || (p[0] == second[0] && p[2] == second[1]);
  if (!labelled) return;
  const uint8_t* want = second_set ? second : first;
  p[0] = want[0];
  p[2] = want[1];
  p[3] = p[1];  // both digits in the number's colour
}

void show_chart_row(int16_t row) {
  vram_copy_span(choose_write_path(), 160, cell_offset(row, 1), ui_image + cell_offset(row, 1));
}

// Colour chart: pair (f, b) at row 2b + 3, columns 4f + 4 to 4f + 6, the
// background's number in column 1.
void show_colour_chart_set(bool second_set) {
  for (int16_t b = 0; b < 8; ++b) {
    int16_t row = static_cast<int16_t>(2 * b + 3);
    for (int16_t f = 0; f < 16; ++f)
      mark_samples(row, static_cast<int16_t>(4 * f + 4), static_cast<int16_t>(4 * f + 6),
                   second_set);
    label_background(row, 1, b, second_set);
    show_chart_row(row);
  }
}

// Background replacement chart: background b in columns 4b + 24 to 4b + 26
// of the entry row, its number two rows below at column 4b + 25.
void show_background_row_set(int16_t entry_row, bool second_set) {
  int16_t row = static_cast<int16_t>(2 * entry_row + 3);
  for (int16_t b = 0; b < 8; ++b) {
    mark_samples(row, static_cast<int16_t>(4 * b + 24), static_cast<int16_t>(4 * b + 26),
                 second_set);
    label_background(static_cast<int16_t>(row + 2), static_cast<int16_t>(4 * b + 25), b,
                     second_set);
  }
  show_chart_row(row);
  show_chart_row(static_cast<int16_t>(row + 2));
}

// PgDn to the second set, PgUp back to the first: true when the key does
// that. Nothing while bit 7 blinks.
bool switches_set(int16_t scan, bool second_set) {
  if (bright_backgrounds() == 0) return false;
  return second_set ? scan == pc::kScanPgUp : scan == pc::kScanPgDn;
}

enum class Choice { chosen, cancelled };

// One row of a replacement chart: the marker of entry (value + offset, row)
// follows Left and Right; Enter keeps the value, Escape or any other character
// key gives up. With sets (the backgrounds) a value of 8 or more is one of
// the second set, reached with PgDn.
Choice choose_in_row(int16_t* value, int16_t count, int16_t offset, int16_t row, bool sets) {
  PointerScope mouse({PointerUse::replace_row, nullptr, nullptr, value, count, offset, row});
  for (;;) {
    int16_t entry = static_cast<int16_t>((*value & (count - 1)) + offset);
    draw_marker(entry, row, kMarkerFg, kMarkerBg);
    int16_t key = painter_get_key(&scan_code);
    if (key == pc::kCharEnter) return Choice::chosen;
    if (key != 0) return Choice::cancelled;
    if (scan_code == pc::kScanRight || scan_code == pc::kScanLeft) {
      erase_marker(entry, row, kMarkerFg, kMarkerBg);
      int16_t set = static_cast<int16_t>(*value & ~(count - 1));
      *value = static_cast<int16_t>(
          set + wrapped(static_cast<int16_t>(*value - set), scan_code == pc::kScanRight ? 1 : -1,
                        count));
    } else if (sets && switches_set(scan_code, *value >= count)) {
      *value = static_cast<int16_t>(*value ^ count);
      show_background_row_set(row, *value >= count);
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
  if (choose_in_row(&from, count, offset, 3, !fg_part) == Choice::cancelled ||
      choose_in_row(&to, count, offset, 7, !fg_part) == Choice::cancelled) {
    show_image(work_image);
    draw_status_line();
    return 0;
  }
  show_image(work_image);
  draw_status_line();
  for (int16_t r = painter.cur_row; r <= 24; ++r) {
    for (int16_t k = painter.cur_col; k <= 80; ++k) {
      locate(r, k);
      // The background comes back with bit 7 as its bit 3, so a blinking
      // cell never matches a background 0-7; with bright backgrounds that
      // is its colour, 8-15, which the second set reaches.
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
  // With bright backgrounds, blink_add is the background's bit 3: the set
  // shown is the one of the typing colour, and Escape keeps it as it was.
  int16_t kept_blink = painter.blink_add;
  const bool sets = bright_backgrounds() != 0;
  set_cursor_type(pc::kCursorHidden, 0);
  save_screen(work_image);
  show_painter_window(kColourChartWindow);
  if (sets && painter.blink_add != 0) show_colour_chart_set(true);
  PointerScope mouse({PointerUse::colour_chart, &painter.cur_bg, &painter.cur_fg});
  for (;;) {
    draw_marker(painter.cur_fg, painter.cur_bg, kMarkerFg, kMarkerBg);
    paint_sample();
    int16_t step_fg = 0, step_bg = 0;
    bool set_changed = false;
    while (step_fg == 0 && step_bg == 0 && !set_changed) {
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
        if (sets) painter.blink_add = kept_blink;
        draw_status_line();
        restore_cursor_shape();
        return 0;
      }
      if (key != 0) continue;
      switch (scan_code) {
        case pc::kScanAltB:
          painter.blink_add = painter.blink_add == 0 ? 128 : 0;
          // With bright backgrounds bit 7 is the other set's background.
          if (sets)
            set_changed = true;
          else
            paint_sample();
          break;
        case pc::kScanPgDn:
        case pc::kScanPgUp:
          if (switches_set(scan_code, painter.blink_add != 0)) {
            painter.blink_add = painter.blink_add == 0 ? 128 : 0;
            set_changed = true;
          }
          break;
        case pc::kScanDown: step_bg = 1; break;
        case pc::kScanUp: step_bg = -1; break;
        case pc::kScanRight: step_fg = 1; break;
        case pc::kScanLeft: step_fg = -1; break;
        default: break;
      }
    }
    if (set_changed) {
      show_colour_chart_set(painter.blink_add != 0);  // the marker's row drawn again
      continue;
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
