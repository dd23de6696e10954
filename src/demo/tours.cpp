// The guided tours behind the menu: the screen tour, the video tour, the two
// one-screen topics and the closing credits.
#include "demo/demo.h"
#include "painter/painter_main.h"
#include "pc/pc.h"
#include "pc/pc_codes.h"
#include "screenlib/keys.h"
#include "screenlib/mouse.h"
#include "screenlib/region.h"
#include "screenlib/screenfile.h"
#include "screenlib/video.h"

namespace vemra {

uint8_t demo_image2[kRecordBytes];
uint8_t window_stack[9][kRecordBytes];
float step_delay;

namespace {

// ---- screen tour -------------------------------------------------------------

// Pages 14-19: any key turns the page, PgUp goes back one (not before 14),
// Escape leaves the program.
void page_through() {
  int16_t page = 14;
  do {
    if (page < 14) page = 14;
    read_screen(demo_screen_file, page, demo_image);
    last_key = static_cast<int16_t>(get_key_or_click(&scan_code) & 0xFF);
    if (last_key == pc::kCharEscape) exit_sequence();
    if (scan_code == pc::kScanPgUp) page = static_cast<int16_t>(page - 2);
    ++page;
  } while (page < 20);
}

// ---- video tour --------------------------------------------------------------

// Blanks left behind by the moving block and the sliding letters.
constexpr int16_t kBlankFg = 7, kBlankBg = 1;

void cascade_windows() {
  for (int16_t k = 0; k <= 8; ++k) {
    save_screen(window_stack[k]);
    show_region(demo_image, 16, 1, 24, 42, static_cast<int16_t>(1 + 2 * k),
                static_cast<int16_t>(1 + 4 * k));
  }
}

void close_windows() {
  for (int k = 8; k >= 0; --k) {
    show_image(window_stack[k]);
    delay_seconds(0.01);
  }
}

// One segment of the block's round: `steps` moves of one row or column. The
// window of step i (1-based) is 6 rows (scrolls) or 17 columns (slides) wide:
//   scroll down  rows from + i .. from + i + 5    scroll up  rows from - i .. from - i + 5
//   slide right  columns from + i .. from + i + 16  slide left  columns from - i .. from - i + 16
// The extra row or column is the blank the block moves into.
enum class Move { scroll_down, scroll_up, slide_right, slide_left };
struct Segment {
  Move move;
  int16_t steps;
  int16_t a, b;  // scrolls: the columns; slides: the rows
  int16_t from;
};

constexpr Segment kSegments[8] = {
    {Move::scroll_down, 7, 6, 21, 8},  {Move::slide_right, 10, 15, 20, 5},
    {Move::scroll_up, 7, 15, 31, 16},  {Move::slide_right, 10, 9, 13, 15},
    {Move::scroll_down, 7, 26, 41, 8}, {Move::slide_right, 10, 15, 20, 25},
    {Move::scroll_up, 7, 36, 51, 16},  {Move::slide_left, 30, 9, 13, 36},
};

void block_step(const Segment& s, int16_t i) {
  switch (s.move) {
    case Move::scroll_down:
      scroll_window(pc::kScrollDown, 1, kBlankFg, kBlankBg, static_cast<int16_t>(i + s.from), s.a,
                    static_cast<int16_t>(i + s.from + 5), s.b);
      break;
    case Move::scroll_up:
      scroll_window(pc::kScrollUp, 1, kBlankFg, kBlankBg, static_cast<int16_t>(s.from - i), s.a,
                    static_cast<int16_t>(s.from + 5 - i), s.b);
      break;
    case Move::slide_right:
      slide_region(1, 1, kBlankFg, kBlankBg, s.a, static_cast<int16_t>(i + s.from), s.b,
                   static_cast<int16_t>(i + s.from + 16));
      break;
    case Move::slide_left:
      slide_region(0, 1, kBlankFg, kBlankBg, s.a, static_cast<int16_t>(s.from - i), s.b,
                   static_cast<int16_t>(s.from + 16 - i));
      break;
  }
}

// The block goes round until speed_key asks it to stop.
void moving_block() {
  for (;;) {
    for (const Segment& s : kSegments) {
      for (int16_t i = 1; i <= s.steps; ++i) {
        delay_seconds(step_delay);
        block_step(s, i);
      }
      if (speed_key() != 0) return;
    }
  }
}

void colour_boxes() {
  int16_t foreground = 7, background = 1;
  do {
    paint_region(13, 7, 17, 25, foreground, background, 15);
    paint_region(13, 30, 17, 48, foreground, background, 240);
    paint_region(13, 53, 17, 71, foreground, background, 0);
    delay_seconds(0.3);
    foreground = static_cast<int16_t>((foreground + 1) % 16);
    background = static_cast<int16_t>((background + 1) % 8);
  } while (!pc::con_key_waiting());
  last_key = static_cast<int16_t>(get_key(&scan_code) & 0xFF);
}

// The five letter blocks of the title enter at the right and slide into
// place, each ending one column left of where it stands in the title.
struct LetterBlock {
  int16_t left, right;  // columns in the title; the slide stops at left
  int16_t start;        // column where it enters
  int16_t extent;       // columns of the slide beyond the block's left edge
};
constexpr LetterBlock kLetterBlocks[5] = {
    {9, 18, 65, 9}, {21, 28, 65, 9}, {31, 38, 65, 9}, {42, 50, 65, 9}, {53, 68, 59, 15}};

void sliding_letters() {
  for (const LetterBlock& b : kLetterBlocks) {
    show_region(demo_image2, 3, b.left, 10, b.right, 11, b.start);
    for (int16_t c = b.start; c >= b.left; --c)
      slide_region(0, 1, kBlankFg, kBlankBg, 11, static_cast<int16_t>(c - 1), 18,
                   static_cast<int16_t>(c + b.extent));
  }
}

}  // namespace

void tour_screens() {
  read_screen(demo_screen_file, 4, demo_image);
  if (wait_key() == 0) return;
  read_screen(demo_screen_file, 11, demo_image);
  if (wait_key() == 0) return;
  scroll_window(pc::kScrollDown, 1, 7, 0, 20, 1, 20, 79);
  read_window(demo_screen_file, 12, demo_image, 13, 1, 21, 52, 5, 6);
  if (wait_key() == 0) return;
  page_through();
  read_screen(demo_screen_file, 13, demo_image);
  if (wait_key() == 0) return;
  // The painter takes the mouse as it is and shows its own pointer.
  painter_main(4, painter_args);
  // The painter may have left bright backgrounds on (Alt-V): the
  // demonstration's own screens blink as they were drawn to.
  set_bright_backgrounds(0);
  forget_clicks();  // made in the painter, for the painter
  show_pointer();   // the painter hid its pointer as it left
  for (int16_t record = 1; record <= 26; ++record)
    read_screen(demo_screen_file, record, demo_image);
}

void tour_video() {
  step_delay = 0.01f;

  read_screen(demo_screen_file, 5, demo_image2);
  if (wait_key() == 0) return;
  read_window(demo_screen_file, 6, demo_image, 1, 1, 15, 59, 5, 10);
  if (wait_key() == 0) return;
  show_image(demo_image2);
  cascade_windows();
  if (wait_key() == 0) return;
  close_windows();
  if (wait_key() == 0) return;
  read_screen(demo_screen_file, 7, demo_image);
  if (wait_key() == 0) return;

  read_screen(demo_screen_file, 8, demo_image);
  step_delay = 0.01f;
  moving_block();

  read_screen(demo_screen_file, 9, demo_image);
  colour_boxes();

  load_screen(demo_screen_file, 1, demo_image2);
  read_screen(demo_screen_file, 10, demo_image);
  delay_seconds(0.5);
  sliding_letters();
  wait_key();
}

void show_topic(int16_t record) {
  read_screen(demo_screen_file, record, demo_image);
  wait_key();
}

int16_t speed_key() {
  if (!pc::con_key_waiting()) return 0;
  last_key = static_cast<int16_t>(get_key(&scan_code) & 0xFF);
  if (last_key == 'F' || last_key == 'f') {
    step_delay = 0.0f;
    return 0;
  }
  if (last_key == 'S' || last_key == 's') {
    step_delay = 0.01f;
    return 0;
  }
  return 1;
}

void exit_sequence() {
  load_screen(demo_screen_file, 24, demo_image);
  clear_screen();
  // The credits climb in at the bottom, one line per step.
  for (int16_t i = 1; i <= 19; ++i) {
    show_region(demo_image, i, 3, i, 78, 24, 3);
    scroll_window(pc::kScrollUp, 1, 7, 0, 1, 3, 24, 78);
  }
  static constexpr int16_t kFlashColours[] = {12, 11, 9, 10, 15, 14};
  for (int16_t foreground : kFlashColours) {
    delay_seconds(0.7);
    paint_region(6, 6, 22, 75, foreground, 1, 240);
  }
  locate(24, 1);
  set_cursor_type(pc::kCursorUnderline, 0);
  pc::dos_exit(0);
}

}  // namespace vemra
