// Alt-H: the window of the history. Every step with its time and what it
// did, oldest first, the picture's place marked; Up and Down choose, Enter
// undoes or redoes to the chosen step, Escape leaves everything as it was.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "painter/history.h"
#include "painter/painter.h"
#include "painter/windows.h"
#include "pc/pc_codes.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

// The list inside the window: screen rows and columns (record rows 4-15,
// columns 3-62 of record 16).
constexpr int16_t kListTop = 6, kListLeft = 11, kListRows = 12, kListWidth = 60;
constexpr char kCurrentMark = static_cast<char>(0x10);  // the right-pointing triangle

// The list's colours, the same in both of the painter's files, which keep
// the list area blank in them: black on cyan, the chosen step bright white
// on black.
constexpr int16_t kListFg = 0, kListBg = 3, kBarFg = 15, kBarBg = 0;

// Entry 0 is the picture before the first step kept; entry p the picture
// after step p.
std::string entry_text(size_t entry, size_t current) {
  std::string line(1, entry == current ? kCurrentMark : ' ');
  if (entry == 0) {
    line += history_dropped() > 0 ? " older steps dropped for room" : " the picture at the start";
  } else {
    std::time_t when = history_step_time(entry - 1);
    std::tm tm{};
    char clock[16] = "        ";
    if (localtime_r(&when, &tm)) std::strftime(clock, sizeof clock, "%H:%M:%S", &tm);
    line += std::string(" ") + clock + "  " + history_step_name(entry - 1);
    if (entry > current) line += "  (undone)";
  }
  line.resize(kListWidth, ' ');
  return line;
}

void draw_list(size_t top, size_t selected, size_t entries, size_t current) {
  for (int16_t i = 0; i < kListRows; ++i) {
    size_t entry = top + static_cast<size_t>(i);
    std::string line =
        entry < entries ? entry_text(entry, current) : std::string(kListWidth, ' ');
    bool bar = entry == selected;
    locate(static_cast<int16_t>(kListTop + i), kListLeft);
    put_text(line.c_str(), bar ? kBarFg : kListFg, bar ? kBarBg : kListBg);
  }
}

}  // namespace

void history_window() {
  history_end_run();
  save_screen(work_image);
  set_cursor_type(pc::kCursorHidden, 0);
  show_painter_window(kHistoryWindow);
  const size_t entries = history_steps() + 1, current = history_position();
  size_t selected = current, top = 0;
  bool go = false;
  for (;;) {
    if (selected < top) top = selected;
    if (selected >= top + kListRows) top = selected - kListRows + 1;
    draw_list(top, selected, entries, current);
    int16_t scan;
    int16_t key = static_cast<int16_t>(painter_get_key(&scan) & 0xFF);
    if (key == pc::kCharEscape) break;
    if (key == pc::kCharEnter) {
      go = true;
      break;
    }
    if (key != 0) continue;
    const size_t last = entries - 1;
    switch (scan) {
      case pc::kScanUp: selected = selected > 0 ? selected - 1 : 0; break;
      case pc::kScanDown: selected = selected < last ? selected + 1 : last; break;
      case pc::kScanPgUp: selected = selected > kListRows ? selected - kListRows : 0; break;
      case pc::kScanPgDn: selected = selected + kListRows < last ? selected + kListRows : last; break;
      case pc::kScanHome: selected = 0; break;
      case pc::kScanEnd: selected = last; break;
      default: break;
    }
  }
  show_image(work_image);
  if (!go || !history_go_to(selected)) draw_status_line();
  restore_cursor_shape();
}

}  // namespace vemra
