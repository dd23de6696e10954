// The painter's entry and its editing loop: arguments, start-up, then one
// key at a time, typed onto the picture or dispatched through the two key
// tables below.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "painter/history.h"
#include "painter/painter.h"
#include "painter/painter_main.h"
#include "painter/pointer.h"
#include "painter/windows.h"
#include "pc/pc.h"
#include "pc/pc_codes.h"
#include "screenlib/keys.h"
#include "screenlib/region.h"
#include "screenlib/screenfile.h"
#include "screenlib/shell.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

constexpr int16_t kStatusFg = 0, kStatusBg = 7;

// Set by parse_painter_args when the file name argument is longer than the
// painter can hold: cutting it could name another file, so it opens nothing.
bool name_argument_too_long = false;

enum class Next { stay, leave };

// ---- movements -----------------------------------------------------------------

Next go_home() {
  painter.cur_col = 1;
  return Next::stay;
}
Next go_up() {
  --painter.cur_row;
  return Next::stay;
}
Next go_down() {
  ++painter.cur_row;
  return Next::stay;
}
Next go_left() {
  --painter.cur_col;
  return Next::stay;
}
Next go_right() {
  ++painter.cur_col;
  return Next::stay;
}
Next go_line_end() {
  line_end(&painter.cur_row, &painter.cur_col);
  return Next::stay;
}
Next go_word_left() {
  word_left(&painter.cur_row, &painter.cur_col);
  return Next::stay;
}
Next go_word_right() {
  word_right(&painter.cur_row, &painter.cur_col);
  return Next::stay;
}
Next new_line() {
  ++painter.cur_row;
  painter.cur_col = 1;
  return Next::stay;
}

// ---- typing and deleting -----------------------------------------------------------

void type_character(int16_t c) {
  painter.screen_changed = 1;
  locate(painter.cur_row, painter.cur_col);
  if (painter.insert_mode == 1) {
    int16_t count = static_cast<int16_t>(painter.right_margin - painter.cur_col);
    // At the margin (or right of it) nothing moves: c replaces the cell.
    if (count >= 1)
      shift_cells(1, c, painter.cur_fg, painter.cur_bg, count);
    else
      put_char(c, painter.cur_fg, painter.cur_bg);
  } else {
    put_char(c, static_cast<int16_t>(painter.cur_fg + painter.blink_add), painter.cur_bg);
  }
  ++painter.cur_col;
}

Next backspace() {
  if (painter.cur_col == 1) return Next::stay;
  painter.screen_changed = 1;
  int16_t count = static_cast<int16_t>(painter.right_margin - painter.cur_col + 1);
  if (painter.insert_mode == 1 && count >= 1) {
    locate(painter.cur_row, painter.cur_col);
    shift_cells(0, ' ', painter.cur_fg, painter.cur_bg, count);
    --painter.cur_col;
  } else {
    // Replace mode, and insert mode right of the margin, where nothing is
    // there to close up: the cell to the left becomes a blank.
    --painter.cur_col;
    locate(painter.cur_row, painter.cur_col);
    put_char(' ', painter.cur_fg, painter.cur_bg);
  }
  return Next::stay;
}

Next delete_character() {
  int16_t count = static_cast<int16_t>(painter.right_margin - painter.cur_col);
  if (painter.cur_col < 80 && count >= 1) {
    locate(painter.cur_row, static_cast<int16_t>(painter.cur_col + 1));
    shift_cells(0, ' ', painter.cur_fg, painter.cur_bg, count);
  } else {
    locate(painter.cur_row, painter.cur_col);
    put_char(' ', painter.cur_fg, painter.cur_bg);
  }
  painter.screen_changed = 1;
  return Next::stay;
}

// Alt-I (down) and Alt-D (up) over the rectangle from the cursor to the
// margins; a cursor beyond a margin leaves no rectangle to scroll.
Next scroll_lines(int16_t type) {
  if (painter.cur_row > painter.bottom_margin || painter.cur_col > painter.right_margin)
    return Next::stay;
  scroll_window(type, 1, painter.cur_fg, painter.cur_bg, painter.cur_row, painter.cur_col,
                painter.bottom_margin, painter.right_margin);
  painter.screen_changed = 1;
  return Next::stay;
}
Next insert_line() { return scroll_lines(pc::kScrollDown); }
Next delete_line() { return scroll_lines(pc::kScrollUp); }

Next literal_next() {
  int16_t scan;
  last_key = painter_get_key(&scan);
  type_character(static_cast<int16_t>(last_key & 0xFF));
  return Next::stay;
}

// ---- modes and margins -------------------------------------------------------------

Next switch_insert() {
  painter.insert_mode = painter.insert_mode == 1 ? 0 : 1;
  set_cursor_type(painter.insert_mode == 1 ? pc::kCursorBlock : pc::kCursorUnderline, 0);
  draw_status_line();
  return Next::stay;
}
Next set_bottom_margin() {
  painter.bottom_margin = painter.cur_row;
  return Next::stay;
}
Next set_right_margin() {
  painter.right_margin = painter.cur_col;
  return Next::stay;
}

// ---- commands of the other parts ---------------------------------------------------

void clear_status_row(int16_t foreground, int16_t background) {
  scroll_window(pc::kScrollDown, 1, foreground, background, 25, 1, 25, 80);
}

Next help() {
  show_help();
  return Next::stay;
}
Next colours() {
  choose_color();
  return Next::stay;
}
Next blocks() {
  block_command();
  locate(25, 1);
  clear_status_row(kStatusFg, kStatusBg);
  draw_status_line();
  return Next::stay;
}
Next load() {
  load_dialog();
  return Next::stay;
}
Next shell() {
  if (shell_to_dos(ShellNotice::by_caller) == ShellOutcome::not_started) {
    // Said in the painter's own message window, the picture kept under it.
    set_cursor_type(pc::kCursorHidden, 0);
    save_screen(work_image);
    const char* lines[] = {shell_failure_text(), "Press a key."};
    show_message_box(lines, 2);
    int16_t scan;
    painter_get_key(&scan);
    show_image(work_image);
    restore_cursor_shape();
  }
  draw_status_line();
  return Next::stay;
}
Next lines() {
  line_draw_mode();
  return Next::stay;
}
Next paste() {
  paste_block();
  return Next::stay;
}
Next paste_transparent() {
  paste_block_transparent();
  return Next::stay;
}
// Alt-E: the typing colour becomes that of the cell under the cursor, its
// blink bit (bit 3 of the background read back) included.
Next pick_colour() {
  locate(painter.cur_row, painter.cur_col);
  int16_t foreground, background;
  read_cell(&foreground, &background);
  painter.cur_fg = foreground;
  painter.cur_bg = static_cast<int16_t>(background & 7);
  painter.blink_add = static_cast<int16_t>((background & 8) != 0 ? 128 : 0);
  draw_status_line();
  return Next::stay;
}
Next reference() {
  show_reference();
  return Next::stay;
}
Next new_picture() {
  new_screen_command();
  return Next::stay;
}
Next save() {
  save_command();
  return Next::stay;
}
Next page_up() {
  page_screen(-1);
  return Next::stay;
}
Next page_down() {
  page_screen(1);
  return Next::stay;
}
Next note() {
  note_window();
  return Next::stay;
}
Next swap_foreground() {
  replace_foreground();
  return Next::stay;
}
Next swap_background() {
  replace_background();
  return Next::stay;
}
Next recolour() {
  recolor_to_corner();
  return Next::stay;
}
Next bright() {
  switch_bright_backgrounds();
  return Next::stay;
}
Next record_macro() {
  toggle_recording();
  return Next::stay;
}
// With nothing to undo or redo, nothing happens.
Next undo() {
  history_undo();
  return Next::stay;
}
Next redo() {
  history_redo();
  return Next::stay;
}
Next history() {
  history_window();
  return Next::stay;
}
Next paste_from_desktop() {
  paste_text();
  return Next::stay;
}

// Escape: row 25 blank, the normal cursor at row 24, column 1. A changed
// screen is asked about first, and stays when it was not saved or let go.
Next leave() {
  if (!settle_changed_screen()) return Next::stay;
  locate(24, 1);
  clear_status_row(7, 0);
  set_cursor_type(pc::kCursorUnderline, 0);
  return Next::leave;
}

// Alt-F10: screen.fil, then out with the screen left as it is.
Next export_and_leave() {
  if (!settle_changed_screen()) return Next::stay;
  return export_text() ? Next::leave : Next::stay;
}

// ---- the key tables ----------------------------------------------------------------

struct KeyCommand {
  int16_t key;  // scan code of an extended key, or character code
  Next (*run)();
};

constexpr KeyCommand kExtendedKeys[] = {
    {pc::kScanF1, help},
    {pc::kScanF2, colours},
    {pc::kScanF3, blocks},
    {pc::kScanF4, load},
    {pc::kScanF5, shell},
    {pc::kScanF6, lines},
    {pc::kScanF7, paste},
    {pc::kScanAltF7, paste_transparent},
    {pc::kScanF8, reference},
    {pc::kScanF9, new_picture},
    {pc::kScanF10, save},
    {pc::kScanHome, go_home},
    {pc::kScanUp, go_up},
    {pc::kScanPgUp, page_up},
    {pc::kScanLeft, go_left},
    {pc::kScanRight, go_right},
    {pc::kScanEnd, go_line_end},
    {pc::kScanDown, go_down},
    {pc::kScanPgDn, page_down},
    {pc::kScanIns, switch_insert},
    {pc::kScanDel, delete_character},
    {pc::kScanAltW, note},
    {pc::kScanAltE, pick_colour},
    {pc::kScanAltI, insert_line},
    {pc::kScanAltD, delete_line},
    {pc::kScanAltF, swap_foreground},
    {pc::kScanAltX, set_bottom_margin},
    {pc::kScanAltC, recolour},
    {pc::kScanAltB, swap_background},
    {pc::kScanAltM, set_right_margin},
    {pc::kScanAltV, bright},
    {pc::kScanAltF9, record_macro},
    {pc::kScanAltF10, export_and_leave},
    {pc::kScanCtrlLeft, go_word_left},
    {pc::kScanCtrlRight, go_word_right},
    {pc::kScanAltU, undo},
    {pc::kScanAltR, redo},
    {pc::kScanAltH, history},
    {kScanPasteMark, paste_from_desktop},
};

// Every other character code is typed.
constexpr KeyCommand kCharacterKeys[] = {
    {pc::kCharBackspace, backspace},
    {pc::kCharEnter, new_line},
    {pc::kCharCtrlP, literal_next},
    {pc::kCharEscape, leave},
};

Next dispatch(int16_t key, int16_t scan) {
  if (key == 0) {
    for (const KeyCommand& k : kExtendedKeys)
      if (k.key == scan) return k.run();
    return Next::stay;
  }
  for (const KeyCommand& k : kCharacterKeys)
    if (k.key == key) return k.run();
  type_character(key);
  return Next::stay;
}

// Every command but the history's own is recorded: the picture before and
// after it is compared, and what changed becomes a step.
bool is_history_key(int16_t key, int16_t scan) {
  return key == 0 && (scan == pc::kScanAltU || scan == pc::kScanAltR || scan == pc::kScanAltH);
}

Next dispatch_recorded(int16_t key, int16_t scan) {
  if (is_history_key(key, scan)) {
    history_end_run();
    return dispatch(key, scan);
  }
  history_before_command(key, scan);
  Next next = dispatch(key, scan);
  if (next == Next::stay) history_after_command();
  return next;
}

void wrap_cursor() {
  if (painter.cur_row < 1) painter.cur_row = 24;
  if (painter.cur_row > 24) painter.cur_row = 1;
  if (painter.cur_col < 1) {
    painter.cur_col = 80;
    painter.cur_row = static_cast<int16_t>(painter.cur_row == 1 ? 24 : painter.cur_row - 1);
  }
  if (painter.cur_col > 80) {
    painter.cur_col = 1;
    painter.cur_row = static_cast<int16_t>(painter.cur_row == 24 ? 1 : painter.cur_row + 1);
  }
}

void put_position(int16_t column, int16_t value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%d", value);
  locate(25, column);
  put_text(digits, kStatusFg, kStatusBg);
  put_char(' ', kStatusFg, kStatusBg);
}

void editing_loop() {
  PointerScope mouse({PointerUse::editing, &painter.cur_row, &painter.cur_col});
  for (;;) {
    wrap_cursor();
    if (!paste_note_shown) {
      put_position(5, painter.cur_row);
      put_position(13, painter.cur_col);
    }
    locate(painter.cur_row, painter.cur_col);
    int16_t key = static_cast<int16_t>(painter_get_key(&scan_code) & 0xFF);
    if (paste_note_shown) {
      // A paste's note stays until the next key.
      paste_note_shown = false;
      clear_status_row(kStatusFg, kStatusBg);
      draw_status_line();
    }
    if (dispatch_recorded(key, scan_code) == Next::leave) return;
  }
}

// ---- start-up ------------------------------------------------------------------------

void reset_state() {
  painter.macro_recording = 0;
  painter.macro_playing = 0;
  painter.macro_open = 0;
  painter.interrupt_ok = 0;
  painter.pause_delay = 0.0;
  // A recording left running by an earlier visit is complete on disk; its
  // handle is closed so that macro.dat can be opened afresh.
  if (painter.macro_fp) std::fclose(painter.macro_fp);
  painter.macro_fp = nullptr;
  painter.insert_mode = 0;
  painter.screen_changed = 0;
  painter.cur_row = 1;
  painter.cur_col = 1;
  painter.cur_fg = 7;
  painter.cur_bg = 0;
  painter.right_margin = 80;
  painter.bottom_margin = 24;
  painter.block_top = painter.block_left = painter.block_bottom = painter.block_right = 0;
  snow_check = 0;
}

void choose_own_file() {
  std::snprintf(painter.ui_file_name, sizeof painter.ui_file_name, "QOR.SCR");
  painter.prompt_fg = 0;
  painter.prompt_bg = 3;
  painter.note_fg = 15;
  painter.note_bg = 4;
  if (is_color_display() == 0) {
    std::snprintf(painter.ui_file_name, sizeof painter.ui_file_name, "QOR.BW");
    painter.prompt_fg = 0;
    painter.prompt_bg = 7;
    painter.note_fg = 0;
    painter.note_bg = 7;
  }
}

void to_new_file() {
  std::snprintf(painter.file_name, sizeof painter.file_name, "New File");
  painter.record_no = 1;
}

void wait_one_key() {
  int16_t scan;
  painter_get_key(&scan);
}

// The screen named by the arguments, or a blank "New File" after a message.
void open_named_screen() {
  if (painter.file_name[0] == '\0' && !name_argument_too_long) return;
  FILE* f = name_argument_too_long ? nullptr : pc::dos_fopen_screen(painter.file_name, "rb");
  if (!f) {
    // A file that is not there yet keeps its name for the first save.
    bool absent = !name_argument_too_long && errno == ENOENT;
    show_painter_window(kCannotOpenWindow, work_image);
    wait_one_key();
    clear_screen();
    if (absent)
      painter.record_no = 1;
    else
      to_new_file();
    return;
  }
  if (painter.record_no == 0) painter.record_no = 1;
  painter.record_count = count_records(painter.file_name);
  // A negative number names no screen either.
  if (painter.record_count < painter.record_no || painter.record_no < 1) {
    show_painter_window(kPastTheEndWindow, work_image);
    wait_one_key();
    std::fclose(f);
    to_new_file();
    clear_screen();
    return;
  }
  std::fclose(f);
  read_screen(painter.file_name, painter.record_no, work_image);
  clear_status_row(kStatusFg, kStatusBg);  // the record's row 25 is no picture
}

// "/" and letters only: on this host "/tmp/pic.scr" and "/2" are paths, not
// switches, so an absolute path can be named on the command line.
bool is_switch_argument(const char* text) {
  if (text[0] != '/' || text[1] == '\0') return false;
  for (const char* p = text + 1; *p; ++p)
    if (!((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))) return false;
  return true;
}

// Leading digits with an optional sign, kept within 16 bits.
int16_t leading_number(const char* text) {
  int sign = 1;
  if (*text == '+' || *text == '-') {
    if (*text == '-') sign = -1;
    ++text;
  }
  long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    if (value <= 32767) value = value * 10 + (*text - '0');
  if (value > 32767) value = 32767;
  return static_cast<int16_t>(sign * value);
}

void apply_switches(const char* text) {
  for (const char* p = text; *p; ++p) {
    char c = *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 'a' + 'A') : *p;
    if (c == 'B') {
      std::snprintf(painter.ui_file_name, sizeof painter.ui_file_name, "QOR.BW");
      painter.note_fg = 0;
      painter.note_bg = 7;
    } else if (c == 'S') {
      snow_check = 1;
    } else if (c == 'M') {
      painter.macro_playing = 1;
    }
  }
}

}  // namespace

void parse_painter_args(int16_t argc, char** argv) {
  painter.file_name[0] = '\0';
  std::snprintf(painter.record_text, sizeof painter.record_text, "1");
  painter.record_no = 1;
  name_argument_too_long = false;
  for (int16_t i = 1; i < argc; ++i) {
    const char* arg = argv[i] ? argv[i] : "";
    if (is_switch_argument(arg)) {
      // From the first switch on, every argument is read for switch letters.
      for (int16_t j = i; j < argc; ++j)
        if (argv[j]) apply_switches(argv[j]);
      return;
    }
    if (i == 1) {
      if (std::strlen(arg) > static_cast<size_t>(kPainterNameMax)) {
        name_argument_too_long = true;
        continue;
      }
      std::memcpy(painter.file_name, arg, std::strlen(arg) + 1);  // case kept: it tells files apart
    } else if (i == 2) {
      painter.record_no = leading_number(arg);
    }
  }
}

void painter_start(int16_t argc, char** argv) {
  reset_state();
  clear_screen();
  choose_own_file();
  parse_painter_args(argc, argv);
  // The painter's own file is needed by every window: when it is missing or
  // short, the program ends now, before anything can be drawn and lost.
  check_painter_file();
  open_named_screen();
  if (painter.file_name[0] == '\0') to_new_file();
  draw_status_line();
  set_cursor_type(pc::kCursorUnderline, 0);
  history_reset();
}

int16_t painter_main(int16_t argc, char** argv) {
  painter_start(argc, argv);
  pointer_start();
  editing_loop();
  pointer_finish();
  return 0;
}

}  // namespace vemra
