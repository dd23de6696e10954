// The painter's mouse. What the mouse does is turned into the keys it
// stands for (arrows for a jump, F3 and arrows for a drag, a chart's arrows
// and Enter), which painter_get_key hands out as if they had been typed: so
// every command works with the mouse exactly as with the keys, a macro
// records the keys, and an undo step is what the keys would have made.
//
// Each part that reads keys says what a click means there with a
// PointerScope for as long as it reads them; outside every scope the mouse
// does nothing.
#pragma once

#include <cstdint>

namespace vemra {

// A paste waiting in the editing loop comes out of painter_get_key as an
// extended key with this scan code, which no PC key has.
constexpr int16_t kScanPasteMark = 0xFF;

enum class PointerUse : int16_t {
  none,
  editing,      // the editing loop: row, col = the cursor
  marking,      // block mode marking: row, col = the corner
  destination,  // a copy or move destination: row, col = the cursor
  line_draw,    // line drawing: row, col = the pen
  colour_chart, // the colour chart: row = background, col = foreground
  replace_row,  // a replacement chart's row: value, count, offset, chart_row
  style_menu,   // the line style menu: value = the style
  question,     // a question window: a click on a key shown answers it
};

struct PointerView {
  PointerUse use = PointerUse::none;
  int16_t* row = nullptr;
  int16_t* col = nullptr;
  int16_t* value = nullptr;
  int16_t count = 0, offset = 0, chart_row = 0;
  int16_t window = -1;  // question: the PainterWindowId it shows, where clicks count
};

// Says what a click means until the scope ends; the one before comes back.
class PointerScope {
 public:
  explicit PointerScope(const PointerView& view);
  ~PointerScope();
  PointerScope(const PointerScope&) = delete;
  PointerScope& operator=(const PointerScope&) = delete;

 private:
  PointerView before_;
};

// The painter takes the mouse (where there is one) and pastes as it starts,
// and gives them back as they were when it leaves.
void pointer_start();
void pointer_finish();

// The next key the mouse stands for, when it stands for any: true with
// *key and *scan set. Only painter_get_key calls these.
bool pointer_pending_key(int16_t* key, int16_t* scan);
// Waits for a key, a click that stands for keys, or (in the editing loop) a
// paste; gives the key as get_key does. Outside pointer_start and
// pointer_finish it is get_key.
int16_t pointer_wait_key(int16_t* scan);

// While a macro plays the mouse stands for nothing: what it did then is
// forgotten, not acted on once the playing ends.
void pointer_forget();

// For tests: drops keys still waiting, ends a drag and forgets that the
// painter took the mouse (as after a run that did not end).
void pointer_reset();

}  // namespace vemra
