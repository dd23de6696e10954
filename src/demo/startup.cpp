// Program entry, the two start-up questions and the main menu.
#include <cstdio>
#include <cstring>

#include "demo/demo.h"
#include "pc/pc.h"
#include "pc/pc_codes.h"
#include "screenlib/keys.h"
#include "screenlib/mouse.h"
#include "screenlib/screenfile.h"
#include "screenlib/video.h"

namespace vemra {

char demo_screen_file[14];
uint8_t demo_image[kRecordBytes];
char* painter_args[4];
int16_t bar_background;
int16_t bar_keep_mask;
int16_t menu_item;

namespace {

// The strings painter_args points at: at most two characters each.
char painter_arg_text[4][3];

int16_t upper_letter(int16_t key) {
  if (key >= 'a' && key <= 'z') return static_cast<int16_t>(key - 'a' + 'A');
  return key;
}

// Reads keys until one of the two letters (either case); the answer is kept
// in last_key and echoed at the cursor.
void read_answer(char first, char second) {
  for (;;) {
    last_key = static_cast<int16_t>(upper_letter(get_key(&scan_code)) & 0xFF);
    if (last_key == first || last_key == second) break;
  }
  pc::con_put_char(last_key);
}

// A key of the menu; a left click on an item instead puts the item (odd
// 1-11) into *clicked and gives 0. Clicks elsewhere do nothing.
int16_t menu_key(int16_t* clicked) {
  *clicked = 0;
  if (!mouse_installed()) return get_key(&scan_code);
  for (;;) {
    InputEvent e;
    wait_event(&e);
    if (e.kind == kInputKey) {
      scan_code = e.scan;
      return e.character;
    }
    if (e.kind != kInputMouse || !(e.mouse.pressed & kMouseLeftButton)) continue;
    int16_t row = e.mouse.press_row, col = e.mouse.press_col;
    if (row >= 8 && row <= 18 && row % 2 == 0 && col >= 28 && col <= 51) {
      *clicked = static_cast<int16_t>(row - 7);
      return 0;
    }
  }
}

void set_painter_arg(int slot, const char* text) {
  std::snprintf(painter_args[slot], sizeof painter_arg_text[slot], "%s", text);
}

}  // namespace

int16_t get_key_or_click(int16_t* scan) {
  if (!mouse_installed()) return get_key(scan);
  for (;;) {
    InputEvent e;
    wait_event(&e);
    if (e.kind == kInputKey) {
      *scan = e.scan;
      return e.character;
    }
    if (e.kind == kInputMouse && (e.mouse.pressed & kMouseLeftButton)) {
      *scan = pc::kScanEnter;
      return pc::kCharEnter;
    }
  }
}

void forget_clicks() {
  MouseEvent ignored;
  poll_mouse(&ignored);
}

int16_t wait_key() {
  int16_t key = get_key_or_click(&scan_code);
  if (key == 0) key = scan_code;
  if (key == pc::kCharEscape) return 0;
  return static_cast<int16_t>(static_cast<int8_t>(key & 0xFF));
}

void start_up_dialogue() {
  for (int slot = 0; slot < 4; ++slot) {
    painter_arg_text[slot][0] = '\0';
    painter_args[slot] = painter_arg_text[slot];
  }
  clear_screen();
  set_painter_arg(1, "/M");

  pc::con_printf("Do you wish to display this demo in Color or Black & White (C/B)? ");
  read_answer('C', 'B');
  if (last_key == 'C') {
    std::strcpy(demo_screen_file, "vemra.scr");
    bar_background = 5;
    bar_keep_mask = 15;
  } else {
    std::strcpy(demo_screen_file, "vemra.bw");
    set_painter_arg(2, "/B");
    bar_background = 7;
    bar_keep_mask = 0;
  }

  // Only a colour adapter can snow; the question is asked whatever the
  // answer above, since black and white may still run on a colour card.
  if (is_color_display() == 1) {
    pc::con_printf("\nDoes your screen flicker when fast screen writes are used (Y/N)?");
    read_answer('Y', 'N');
    if (last_key == 'Y') {
      snow_check = 1;
      set_painter_arg(3, "/S");
    }
  }
  set_cursor_type(pc::kCursorHidden, 0);
}

void main_menu() {
  for (;;) {
    menu_item = 1;
    explode_screen(demo_screen_file, 3, demo_image);

    int16_t selection = 0;  // a letter, or 0 to go by menu_item
    for (;;) {
      if (menu_item > 11) menu_item = 1;
      if (menu_item < 1) menu_item = 11;
      const int16_t row = static_cast<int16_t>(menu_item + 7);
      paint_region(row, 28, row, 51, 0, bar_background, bar_keep_mask);

      int16_t clicked = 0;
      last_key = static_cast<int16_t>(upper_letter(menu_key(&clicked)) & 0xFF);
      if (clicked != 0) {
        menu_item = clicked;
        break;
      }
      if (last_key != 0 && std::strchr("SVDTME", last_key) != nullptr) {
        menu_item = 0;
        selection = last_key;
        break;
      }
      if (last_key == pc::kCharEnter) break;
      if (last_key == 0 && (scan_code == pc::kScanDown || scan_code == pc::kScanUp)) {
        paint_region(row, 28, row, 51, 7, 1, bar_keep_mask);
        menu_item = static_cast<int16_t>(menu_item + (scan_code == pc::kScanDown ? 2 : -2));
      }
    }

    if (selection == 0) {
      static constexpr char kLetterOfItem[] = "S V D T M E";
      selection = kLetterOfItem[menu_item - 1];
    }
    switch (selection) {
      case 'S': tour_screens(); break;
      case 'V': tour_video(); break;
      case 'D': data_entry_demo(); break;
      case 'T': show_topic(20); break;
      case 'M': show_topic(21); break;
      case 'E': exit_sequence();
    }
  }
}

void demo_main() {
  // The mouse, where there is one, from the start: the pointer shows once
  // the questions are answered.
  mouse_init();
  start_up_dialogue();
  show_pointer();
  title_sequence();
  main_menu();
}

}  // namespace vemra
