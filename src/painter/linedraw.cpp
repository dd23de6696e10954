// Line drawing: the cursor as a pen. Every step reads the eight neighbours of
// the cursor cell and writes, in the cell it leaves and the cell it enters,
// the member of the line set in force for the arms it finds, so lines of one
// style join into corners, tees and crosses by themselves. Only characters of
// the set in force have arms: lines of different styles never join.
#include <cstdio>

#include "painter/painter.h"
#include "painter/pointer.h"
#include "pc/pc_codes.h"
#include "screenlib/keys.h"
#include "screenlib/region.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

// Arm bits.
constexpr int16_t kDown = 1, kUp = 2, kRight = 4, kLeft = 8;

// The arm masks of the eight neighbours of the cursor cell; 0 outside the
// picture, which is not read.
struct Neighbours {
  int16_t w, e, n, s, nw, ne, sw, se;
};

int16_t arms_at(int16_t row, int16_t column) {
  if (row < 1 || row > 24 || column < 1 || column > 80) return 0;
  int16_t fg, bg;
  locate(row, column);
  return line_arms(read_cell(&fg, &bg));
}

Neighbours read_neighbours(int16_t r, int16_t c) {
  auto at = [](int rr, int cc) {
    return arms_at(static_cast<int16_t>(rr), static_cast<int16_t>(cc));
  };
  return {at(r, c - 1),     at(r, c + 1),     at(r - 1, c),     at(r + 1, c),
          at(r - 1, c - 1), at(r - 1, c + 1), at(r + 1, c - 1), at(r + 1, c + 1)};
}

int16_t member_for(int16_t arms) {
  switch (arms) {
    case kDown | kRight: return line_chars.top_left;
    case kDown | kLeft: return line_chars.top_right;
    case kUp | kRight: return line_chars.bottom_left;
    case kUp | kLeft: return line_chars.bottom_right;
    case kUp | kDown | kRight: return line_chars.tee_right;
    case kUp | kDown | kLeft: return line_chars.tee_left;
    case kLeft | kRight | kDown: return line_chars.tee_down;
    case kLeft | kRight | kUp: return line_chars.tee_up;
    case kUp | kDown | kLeft | kRight: return line_chars.cross;
    case kLeft:
    case kRight:
    case kLeft | kRight: return line_chars.horizontal;
    default: return line_chars.vertical;  // up, down, or both
  }
}

int16_t arm_if(int16_t mask, int16_t wanted, int16_t arm) { return (mask & wanted) ? arm : 0; }

void put_member(int16_t arms) { put_char(member_for(arms), painter.cur_fg, painter.cur_bg); }

// One step from the cursor cell X to its neighbour Y in the direction of the
// scan code. Y can lie outside the picture at the edges: locate clamps it,
// so on rows 1 and 24 and columns 1 and 80 the second character lands on the
// status line row or replaces the first.
void step(int16_t scan, const Neighbours& nb) {
  painter.screen_changed = 1;
  int16_t x = 0, y = 0;
  switch (scan) {
    case pc::kScanDown:
      x = kDown | arm_if(nb.w, kRight, kLeft) | arm_if(nb.e, kLeft, kRight) |
          arm_if(nb.n, kDown, kUp);
      y = kUp | arm_if(nb.sw, kRight, kLeft) | arm_if(nb.se, kLeft, kRight) |
          arm_if(nb.s, kDown, kDown);
      break;
    case pc::kScanUp:
      x = kUp | arm_if(nb.w, kRight, kLeft) | arm_if(nb.e, kLeft, kRight) |
          arm_if(nb.s, kUp, kDown);
      y = kDown | arm_if(nb.nw, kRight, kLeft) | arm_if(nb.ne, kLeft, kRight) |
          arm_if(nb.n, kUp, kUp);
      break;
    case pc::kScanLeft:
      x = kLeft | arm_if(nb.n, kDown, kUp) | arm_if(nb.s, kUp, kDown) | arm_if(nb.e, kLeft, kRight);
      y = kRight | arm_if(nb.nw, kDown, kUp) | arm_if(nb.sw, kUp, kDown) |
          arm_if(nb.w, kLeft, kLeft);
      break;
    default:  // right
      x = kRight | arm_if(nb.n, kDown, kUp) | arm_if(nb.s, kUp, kDown) |
          arm_if(nb.w, kRight, kLeft);
      y = kLeft | arm_if(nb.ne, kDown, kUp) | arm_if(nb.se, kUp, kDown) |
          arm_if(nb.e, kRight, kRight);
      break;
  }
  locate(painter.cur_row, painter.cur_col);
  put_member(x);
  switch (scan) {
    case pc::kScanDown: ++painter.cur_row; break;
    case pc::kScanUp: --painter.cur_row; break;
    case pc::kScanLeft: --painter.cur_col; break;
    default: ++painter.cur_col; break;
  }
  locate(painter.cur_row, painter.cur_col);
  put_member(y);
}

void put_number(int16_t value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%d", value);
  put_text(digits, 0, 7);
  put_char(' ', 0, 7);
}

void put_mode_message(const char* text) {
  locate(25, 18);
  put_text(text, 0, 7);
}

}  // namespace

int16_t line_arms(int16_t character) {
  // Later members win: where members are equal (styles 3-11) the character
  // counts as a horizontal.
  const struct {
    int16_t member, mask;
  } order[] = {
      {line_chars.top_left, 5},    {line_chars.tee_down, 13},  {line_chars.top_right, 9},
      {line_chars.tee_right, 7},   {line_chars.cross, 15},     {line_chars.tee_left, 11},
      {line_chars.bottom_left, 6}, {line_chars.tee_up, 14},    {line_chars.bottom_right, 10},
      {line_chars.vertical, 3},    {line_chars.horizontal, 12}};
  int16_t mask = 0;
  for (const auto& m : order)
    if (character == m.member) mask = m.mask;
  return mask;
}

void show_row_col() {
  paint_region(25, 1, 25, 79, 0, 7, 0);
  locate(25, 1);
  put_text("Row=", 0, 7);
  put_number(painter.cur_row);
  locate(25, 9);
  put_text("Col=", 0, 7);
  put_number(painter.cur_col);
}

void line_draw_mode() {
  int16_t style = choose_line_style();
  if (style == pc::kCharEscape) return;
  set_line_chars(style);
  set_cursor_type(pc::kCursorUnderline, 0);
  put_mode_message("LINE DRAW MODE: Press E to erase or ESC to Quit Line Draw....");
  PointerScope mouse({PointerUse::line_draw, &painter.cur_row, &painter.cur_col});
  for (;;) {
    if (painter.cur_row < 1) painter.cur_row = 1;
    if (painter.cur_row > 24) painter.cur_row = 24;
    if (painter.cur_col < 1) painter.cur_col = 1;
    if (painter.cur_col > 80) painter.cur_col = 80;
    Neighbours nb = read_neighbours(painter.cur_row, painter.cur_col);
    show_row_col();
    locate(painter.cur_row, painter.cur_col);
    int16_t key = painter_get_key(&scan_code);
    if (key == pc::kCharEscape) {
      scroll_window(pc::kScrollDown, 1, 0, 7, 25, 1, 25, 80);
      draw_status_line();
      restore_cursor_shape();
      return;
    }
    if (key == 'E' || key == 'e') {
      put_mode_message("ERASE MODE: Press L for Line Draw or ESC to Quit Line Draw.");
      set_line_chars(11);
    } else if (key == 'L' || key == 'l') {
      put_mode_message("LINE DRAW MODE: Press E to erase or ESC to Quit Line Draw..");
      set_line_chars(style);
    } else if (key == 0) {
      if (scan_code == pc::kScanF2) {
        choose_color();
        // The dialog gives back row 25 with the mode message on it and draws
        // the status line over that, which leaves pieces of the message in
        // the gaps between the status line's texts: the row is cleared first.
        scroll_window(pc::kScrollDown, 1, 0, 7, 25, 1, 25, 80);
        draw_status_line();
      } else if (scan_code == pc::kScanDown || scan_code == pc::kScanUp ||
                 scan_code == pc::kScanLeft || scan_code == pc::kScanRight)
        step(scan_code, nb);
    }
  }
}

}  // namespace vemra
