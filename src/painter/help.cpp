// The painter's pop-up views: help pages, reference pages and the note
// window. Their texts are windows of the painter's own screen file; each
// view gives back the screen exactly as it found it.
#include "painter/painter.h"
#include "painter/windows.h"
#include "pc/pc_codes.h"
#include "screenlib/keys.h"
#include "screenlib/screenfile.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

// Each view saves the screen in work_image, draws windows over it, reads keys until Escape and
// copies work_image back. That one buffer is shared, so a view opened inside another would
// overwrite the picture to be restored. The help pages leave their keys to help_page_key, while
// the other two views run their own key loops.
constexpr int16_t kNoteLines = 8, kNoteColumns = 70;

}  // namespace

// Returns page + 1 or page - 1 unchecked, or 99 for Escape. The caller does the clamping, and
// kHelpPageCount must stay below 98 or paging forward could produce 99 and close the help.
int16_t help_page_key(int16_t page) {
  for (;;) {
    int16_t scan;
    int16_t key = painter_get_key(&scan);
    if ((key & 0xFF) == pc::kCharEscape) return 99;
    if (key == 0 && (scan == pc::kScanPgDn || scan == pc::kScanDown))
      return static_cast<int16_t>(page + 1);
    if (key == 0 && (scan == pc::kScanPgUp || scan == pc::kScanUp))
      return static_cast<int16_t>(page - 1);
  }
}

void show_help() {
  set_cursor_type(pc::kCursorHidden, 0);
  save_screen(work_image);
  int16_t page = 1;
  while (page != 99) {
    // PgUp on page 1 gives 0, which becomes 1 again: help stops at its ends.
    if (page < 1) page = 1;
    if (page > kHelpPageCount) page = kHelpPageCount;
    show_painter_window(kHelpPages[page - 1]);
    int16_t next = help_page_key(page);
    // Page 2 covers less of the screen than page 3.
    if (page == 3 && next == 2) show_image(work_image);
    page = next;
  }
  restore_cursor_shape();
  show_image(work_image);
  draw_status_line();
}

void show_reference() {
  set_cursor_type(pc::kCursorHidden, 0);
  save_screen(work_image);
  int16_t page = 1;
  show_painter_window(kReferencePages[0]);
  for (;;) {
    int16_t scan;
    int16_t key = painter_get_key(&scan);
    if ((key & 0xFF) == pc::kCharEscape) break;
    if (key != 0) continue;
    if (scan == pc::kScanPgDn) {
      // Unlike help, these pages wrap round: PgDn on the last shows page 1.
      page = static_cast<int16_t>(page == kReferencePageCount ? 1 : page + 1);
    } else if (scan == pc::kScanPgUp) {
      page = static_cast<int16_t>(page == 1 ? kReferencePageCount : page - 1);
    } else {
      continue;
    }
    show_painter_window(kReferencePages[page - 1]);
  }
  show_image(work_image);
  draw_status_line();
  restore_cursor_shape();
}

// The typed text exists only on the screen and is lost on Escape.
void note_window() {
  int16_t line = 1, column = 1;
  save_screen(work_image);
  show_painter_window(kNoteWindow);
  for (;;) {
    locate(static_cast<int16_t>(line + 14), static_cast<int16_t>(column + 4));
    int16_t scan;
    last_key = painter_get_key(&scan);
    int16_t code = static_cast<int16_t>(last_key & 0xFF);
    if (code == pc::kCharEscape) break;
    if (code == 0) {
      if (scan == pc::kScanPgDn) {
        line = 1;
        column = 1;
        // Wipes the note by copying a 10 by 74 piece of ui_image over rows 14-23, columns 3-76.
        show_region(ui_image, 11, 1, 20, 74, 14, 3);
      }
      continue;
    }
    if (code == pc::kCharEnter) {
      line = static_cast<int16_t>(line == kNoteLines ? 1 : line + 1);
      column = 1;
      continue;
    }
    // After the 70th character column is 71, and further ones are dropped until Enter or PgDn.
    if (column <= kNoteColumns) {
      put_char(code, painter.note_fg, painter.note_bg);
      ++column;
    }
  }
  show_image(work_image);
}

}  // namespace vemra
