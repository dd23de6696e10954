// Block mode: a rectangle of the picture marked with the cursor keys and
// copied, moved, blanked, filled, recoloured, boxed or mirrored; and the F7
// and Alt-F7 pastes of the saved block. block_image, taken as F3 found the
// screen, is the source of every restore and every paste.
#include "painter/mirror.h"
#include "painter/painter.h"
#include "painter/pointer.h"
#include "painter/windows.h"
#include "pc/pc_codes.h"
#include "screenlib/keys.h"
#include "screenlib/region.h"
#include "screenlib/screenfile.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

struct Rect {
  int16_t top, left, bottom, right;
  int16_t width() const { return static_cast<int16_t>(right - left + 1); }
};

// One row's worth of blanks or of the fill character.
char block_line[81];

int16_t clamped(int16_t value, int16_t low, int16_t high) {
  return value < low ? low : value > high ? high : value;
}

Rect rect_between(int16_t row1, int16_t col1, int16_t row2, int16_t col2) {
  return {row1 < row2 ? row1 : row2, col1 < col2 ? col1 : col2, row1 > row2 ? row1 : row2,
          col1 > col2 ? col1 : col2};
}

// text, then blanks up to width characters, into out (width + 1 bytes).
void pad_text(const char* text, int16_t width, char* out) {
  repeat_char(' ', width, out);
  for (int i = 0; i < width && text[i] != '\0'; ++i) out[i] = text[i];
}

void put_prompt(const char* text) {
  locate(25, 1);
  put_text(text, painter.prompt_fg, painter.prompt_bg);
}

void restore_from_block_image(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  show_region(block_image, top, left, bottom, right, top, left);
}

// Takes the highlight off the cells of `old` that the new highlight `now`
// will not cover. Cells in both keep their highlight throughout, so the
// screen never shows them unhighlighted in between and a corner movement
// changes on the screen only the strip it adds or removes.
void unhighlight_outside(const Rect& old, const Rect& now) {
  int16_t above_end = old.bottom < now.top - 1 ? old.bottom : static_cast<int16_t>(now.top - 1);
  restore_from_block_image(old.top, old.left, above_end, old.right);
  int16_t below_start = old.top > now.bottom + 1 ? old.top : static_cast<int16_t>(now.bottom + 1);
  restore_from_block_image(below_start, old.left, old.bottom, old.right);
  int16_t mid_top = old.top > now.top ? old.top : now.top;
  int16_t mid_bottom = old.bottom < now.bottom ? old.bottom : now.bottom;
  int16_t left_end = old.right < now.left - 1 ? old.right : static_cast<int16_t>(now.left - 1);
  restore_from_block_image(mid_top, old.left, mid_bottom, left_end);
  int16_t right_start = old.left > now.right + 1 ? old.left : static_cast<int16_t>(now.right + 1);
  restore_from_block_image(mid_top, right_start, mid_bottom, old.right);
}

void highlight(const Rect& b) { paint_region(b.top, b.left, b.bottom, b.right, 0, 7, 0); }

void write_rows(const Rect& b, char character) {
  repeat_char(character, b.width(), block_line);
  for (int16_t r = b.top; r <= b.bottom; ++r) {
    locate(r, b.left);
    put_text(block_line, painter.cur_fg, painter.cur_bg);
  }
}

void save_block(const Rect& b) {
  painter.block_top = b.top;
  painter.block_left = b.left;
  painter.block_bottom = b.bottom;
  painter.block_right = b.right;
}

void paste_at_cursor(const Rect& b) {
  show_region(block_image, b.top, b.left, b.bottom, b.right, painter.cur_row, painter.cur_col);
}

void restore_whole_screen() {
  show_image(block_image);
  draw_status_line();
}

// Moves the painter's cursor to a copy or move destination; true after
// Enter, false after Escape.
bool choose_destination() {
  PointerScope mouse({PointerUse::destination, &painter.cur_row, &painter.cur_col});
  for (;;) {
    locate(painter.cur_row, painter.cur_col);
    int16_t key = painter_get_key(&scan_code);
    if (key == pc::kCharEscape) return false;
    if (key == pc::kCharEnter) return true;
    if (key == 0) {
      switch (scan_code) {
        case pc::kScanDown: ++painter.cur_row; break;
        case pc::kScanUp: --painter.cur_row; break;
        case pc::kScanLeft: --painter.cur_col; break;
        case pc::kScanRight: ++painter.cur_col; break;
        case pc::kScanCtrlLeft: word_left(&painter.cur_row, &painter.cur_col); break;
        case pc::kScanCtrlRight: word_right(&painter.cur_row, &painter.cur_col); break;
        case pc::kScanHome: painter.cur_col = 1; break;
        case pc::kScanEnd: line_end(&painter.cur_row, &painter.cur_col); break;
        default: break;
      }
    }
    // Each wraps on its own: the column stays on its row.
    if (painter.cur_row < 1) painter.cur_row = 24;
    if (painter.cur_row > 24) painter.cur_row = 1;
    if (painter.cur_col < 1) painter.cur_col = 80;
    if (painter.cur_col > 80) painter.cur_col = 1;
  }
}

void blank_block(const Rect& b) {
  write_rows(b, ' ');
  save_block(b);
  painter.screen_changed = 1;
}

void fill_block(const Rect& b) {
  char prompt[78];
  pad_text("Enter the fill character:", 77, prompt);
  locate(25, 1);
  put_text(prompt, 0, 3);
  locate(25, 27);
  // Any key is the answer: Escape fills with 27, an extended key gives 0,
  // which writes nothing.
  char fill = static_cast<char>(painter_get_key(&scan_code));
  restore_whole_screen();
  write_rows(b, fill);
  painter.screen_changed = 1;
}

void copy_block(const Rect& b) {
  put_prompt("  Use arrow keys to move where you wish block to be copied, then press ENTER.  ");
  bool chosen = choose_destination();
  restore_whole_screen();
  if (!chosen) return;
  save_block(b);
  paste_at_cursor(b);
  painter.screen_changed = 1;
}

void move_block(const Rect& b) {
  char prompt[80];
  pad_text("  Use arrow keys to move where you wish block to be moved...", 79, prompt);
  put_prompt(prompt);
  if (!choose_destination()) {
    restore_whole_screen();
    return;
  }
  // The paste reads block_image, taken before the source was blanked, so an
  // overlapping destination still receives the whole block.
  write_rows(b, ' ');
  save_block(b);
  paste_at_cursor(b);
  painter.screen_changed = 1;
}

void recolor_block(const Rect& b) {
  // The typing colour waits in saved_fg and saved_bg, as under Alt-C.
  painter.saved_fg = painter.cur_fg;
  painter.saved_bg = painter.cur_bg;
  int16_t kept_blink = painter.blink_add;
  choose_color();  // after Escape the block takes the colour the dialog left
  show_painter_window(kRecolourQuestionWindow);
  locate(13, 44);
  int16_t key;
  {
    PointerView question;
    question.use = PointerUse::question;
    question.window = kRecolourQuestionWindow;
    PointerScope mouse(question);
    key = painter_get_key(&scan_code);
  }
  restore_whole_screen();
  int16_t keep_mask = 0;
  if (key == 'F' || key == 'f') keep_mask = 0xF0;
  if (key == 'B' || key == 'b') keep_mask = 0x0F;
  paint_region(b.top, b.left, b.bottom, b.right,
               static_cast<int16_t>(painter.cur_fg + painter.blink_add), painter.cur_bg, keep_mask);
  painter.cur_fg = painter.saved_fg;
  painter.cur_bg = painter.saved_bg;
  painter.blink_add = kept_blink;
  painter.screen_changed = 1;
}

void put_line_char(int16_t character) { put_char(character, painter.cur_fg, painter.cur_bg); }

void box_block(const Rect& b) {
  // Escape in the menu gives 27, which leaves the set as it was last filled.
  set_line_chars(choose_line_style());
  restore_whole_screen();
  int16_t inner = static_cast<int16_t>(b.right - b.left - 1);
  locate(b.top, b.left);
  put_line_char(line_chars.top_left);
  for (int16_t k = 0; k < inner; ++k) put_line_char(line_chars.horizontal);
  put_line_char(line_chars.top_right);
  for (int16_t r = static_cast<int16_t>(b.top + 1); r < b.bottom; ++r) {
    locate(r, b.left);
    put_line_char(line_chars.vertical);
    locate(r, b.right);
    put_line_char(line_chars.vertical);
  }
  // After the top edge: on a block one row high the bottom edge is what stays.
  locate(b.bottom, b.left);
  put_line_char(line_chars.bottom_left);
  for (int16_t k = 0; k < inner; ++k) put_line_char(line_chars.horizontal);
  put_line_char(line_chars.bottom_right);
  painter.screen_changed = 1;
}

// The mirrored block is built here, at its own place, and shown from here:
// block_image must keep the screen as F3 found it for a later F7.
uint8_t mirror_image[kRecordBytes];

// H (left_right) or V: the block turned over in place, each character
// replaced by its mirror image; colours go with their cells.
void mirror_block(const Rect& b, bool left_right) {
  for (int16_t r = b.top; r <= b.bottom; ++r)
    for (int16_t c = b.left; c <= b.right; ++c) {
      int from_row = left_right ? r : b.top + b.bottom - r;
      int from_col = left_right ? b.left + b.right - c : c;
      const uint8_t* from = block_image + cell_offset(from_row, from_col);
      uint8_t* to = mirror_image + cell_offset(r, c);
      to[0] = left_right ? mirror_left_right(from[0]) : mirror_top_bottom(from[0]);
      to[1] = from[1];
    }
  restore_whole_screen();
  show_region(mirror_image, b.top, b.left, b.bottom, b.right, b.top, b.left);
  painter.screen_changed = 1;
}

// A cell that Alt-F7 leaves out, whatever its colour.
bool is_blank_cell(int16_t row, int16_t column) {
  uint8_t c = block_image[cell_offset(row, column)];
  return c == ' ' || c == 0 || c == 0xFF;
}

// The status line's row is cleared of pasted cells and drawn again when the
// paste reached it (the last cell of the picture is 24 x 80 - 1).
void settle_status_row(long last_cell) {
  if (last_cell >= 24 * 80L) scroll_window(pc::kScrollDown, 1, 0, 7, 25, 1, 25, 80);
  draw_status_line();
}

}  // namespace

void block_command() {
  save_screen(block_image);
  put_prompt("  Use the arrow keys to define your block then press C D M B X F or ESC to Quit");
  const int16_t anchor_row = clamped(painter.cur_row, 1, 24);
  const int16_t anchor_col = clamped(painter.cur_col, 1, 80);
  int16_t corner_row = anchor_row, corner_col = anchor_col;
  Rect block = rect_between(anchor_row, anchor_col, corner_row, corner_col);
  bool highlighted = false;
  PointerScope mouse({PointerUse::marking, &corner_row, &corner_col});
  for (;;) {
    locate(corner_row, corner_col);
    int16_t key = painter_get_key(&scan_code);
    if (key >= 'a' && key <= 'z') key = static_cast<int16_t>(key - 32);
    switch (key) {
      case 'C': copy_block(block); return;
      case 'D': blank_block(block); return;
      case 'M': move_block(block); return;
      case 'B': box_block(block); return;
      case 'X': recolor_block(block); return;
      case 'F': fill_block(block); return;
      case 'H': mirror_block(block, true); return;
      case 'V': mirror_block(block, false); return;
      case 'K':
        restore_whole_screen();
        copy_block_to_clipboard(block.top, block.left, block.bottom, block.right);
        return;
      case pc::kCharEscape: restore_whole_screen(); return;
      default: break;
    }
    if (key != 0 && key != pc::kCharTab) continue;
    if (key == pc::kCharTab) {
      corner_col = static_cast<int16_t>(corner_col + 8);
    } else {
      switch (scan_code) {
        case pc::kScanDown: ++corner_row; break;
        case pc::kScanUp: --corner_row; break;
        case pc::kScanRight: ++corner_col; break;
        case pc::kScanLeft: --corner_col; break;
        case pc::kScanCtrlLeft: word_left(&corner_row, &corner_col); break;
        case pc::kScanCtrlRight: word_right(&corner_row, &corner_col); break;
        case pc::kScanHome: corner_col = 1; break;
        case pc::kScanEnd: line_end(&corner_row, &corner_col); break;
        default: break;
      }
    }
    corner_row = clamped(corner_row, 1, 24);
    corner_col = clamped(corner_col, 1, 80);
    Rect now = rect_between(anchor_row, anchor_col, corner_row, corner_col);
    if (highlighted) unhighlight_outside(block, now);
    block = now;
    highlight(block);
    highlighted = true;
  }
}

void paste_block() {
  if (painter.block_top == 0) return;
  Rect b{painter.block_top, painter.block_left, painter.block_bottom, painter.block_right};
  paste_at_cursor(b);
  painter.screen_changed = 1;
  // Cells pasted onto the status line's row would stay in the gaps between
  // its texts; that row is cleared first when the paste reached it.
  long last_cell =
      (painter.cur_row - 1 + (b.bottom - b.top)) * 80L + (painter.cur_col - 1) + b.width() - 1;
  settle_status_row(last_cell);
}

void paste_block_transparent() {
  if (painter.block_top == 0) return;
  Rect b{painter.block_top, painter.block_left, painter.block_bottom, painter.block_right};
  // Cells counted in screen order from the cursor, as F7 lays them out: a
  // row of the block runs on past column 80 into the next row.
  const long start = (painter.cur_row - 1) * 80L + (painter.cur_col - 1);
  long last_cell = -1;
  for (int16_t r = b.top; r <= b.bottom; ++r) {
    const long row_start = start + (r - b.top) * 80L;
    for (int16_t c = b.left; c <= b.right; ++c) {
      if (is_blank_cell(r, c)) continue;
      int16_t end = c;
      while (end < b.right && !is_blank_cell(r, static_cast<int16_t>(end + 1))) ++end;
      const long first = row_start + (c - b.left);
      if (first >= 25 * 80L) break;  // the rest of this row lies beyond the screen
      // show_region drops whatever of the run lies beyond the last cell.
      show_region(block_image, r, c, r, end, static_cast<int16_t>(first / 80 + 1),
                  static_cast<int16_t>(first % 80 + 1));
      const long last = first + (end - c);
      if (last > last_cell) last_cell = last;
      c = end;
    }
  }
  if (last_cell < 0) return;  // all blank: the picture is as it was
  painter.screen_changed = 1;
  settle_status_row(last_cell);
}

}  // namespace vemra
