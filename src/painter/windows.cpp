// Windows of the painter's own screen file, shown from their table.
#include "painter/windows.h"

#include "painter/painter.h"
#include "screenlib/screenfile.h"

namespace vemra {
namespace {

// Every rectangle the right way round, and entries where their ids say: the
// table is indexed by id, and an entry out of place would show another window.
constexpr bool table_sound() {
  for (int i = 0; i < kPainterWindowCount; ++i) {
    const PainterWindow& w = kPainterWindows[i];
    if (w.record < 1 || w.top > w.bottom || w.left > w.right) return false;
  }
  return kPainterWindows[kHelpPage1Window].record == 2 &&
         kPainterWindows[kColourChartWindow].record == 9 &&
         kPainterWindows[kNoteWindow].record == 13 &&
         kPainterWindows[kBackgroundChartWindow].record == 15 &&
         kPainterWindows[kHistoryWindow].record == 16;
}
static_assert(table_sound());
static_assert(kHelpPageCount == 10);
static_assert(kReferencePageCount == 7);

}  // namespace

void show_painter_window(PainterWindowId id, uint8_t* image) {
  const PainterWindow& w = kPainterWindows[id];
  if (is_whole_screen(w)) {
    read_screen_path(painter.ui_file_name, w.record, image);
    return;
  }
  read_window_path(painter.ui_file_name, w.record, image, w.top, w.left, w.bottom, w.right, w.row,
                   w.column);
}

void show_painter_window(PainterWindowId id) { show_painter_window(id, ui_image); }

void check_painter_file() {
  // The last record read through an empty rectangle: nothing is shown.
  read_window_path(painter.ui_file_name, painter_file_records(), ui_image, 2, 1, 1, 1, 1, 1);
}

}  // namespace vemra
