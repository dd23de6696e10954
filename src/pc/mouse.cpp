// The mouse driver: interrupt 33h's text-mode services over the host's mouse.
#include "pc/mouse.h"

#include <algorithm>

#include "pc/pc.h"

namespace vemra::pc {
namespace {

constexpr int kButtons = 3;

// One button's tallies since they were last read, and where the pointer stood at its latest press
// and release.
struct ButtonCounts {
  int presses = 0, releases = 0;
  int press_x = 0, press_y = 0, release_x = 0, release_y = 0;
};

// The initialisers are the power-on state. mouse_reset() and mouse_power_on() both assign a fresh
// Driver{}, so a new field needs a default that suits both.
struct Driver {
  bool host_present = false;
  bool in_use = false;
  int show_counter = -1;
  int x = 0, y = 0;
  int buttons = 0;
  int min_x = 0, max_x = kMouseMaxX, min_y = 0, max_y = kMouseMaxY;
  uint16_t screen_mask = kMouseScreenMask, cursor_mask = kMouseCursorMask;
  ButtonCounts counts[kButtons];
  bool event_pending = false;
  uint64_t changes = 0;
  // The host tells where its mouse is only once it is used; until then
  // (or until the program places it) no pointer is drawn, rather than one
  // in the middle of the screen that the real mouse is not at.
  bool placed = false;
};

Driver& d() {
  static Driver driver;
  return driver;
}

bool installed() { return d().host_present; }

// Text mode: the driver keeps the pointer on whole cells.
int to_cell(int units) { return units / kMouseUnitsPerCell * kMouseUnitsPerCell; }

// Limits first, then rounding down to a cell: x = 639 becomes 639 / 8 * 8 = 632, column 79.
// Callers run this after changing the position or the limits.
void clamp_position() {
  Driver& m = d();
  m.x = to_cell(std::clamp(m.x, m.min_x, m.max_x));
  m.y = to_cell(std::clamp(m.y, m.min_y, m.max_y));
}

// A counter that a program never reads must not overflow.
void count_up(int* n) {
  // Stops at 32767, the largest signed 16-bit value.
  if (*n < 0x7FFF) ++*n;
}

void fill(int* out, int value) {
  if (out) *out = value;
}

void button_info(bool presses, int button, int* buttons, int* count, int* x, int* y) {
  // Zeroed first, so that the early returns below leave defined results.
  fill(buttons, 0);
  fill(count, 0);
  fill(x, 0);
  fill(y, 0);
  if (!installed()) return;
  Driver& m = d();
  // A query for either kind of count acknowledges the event, whichever button it names.
  m.event_pending = false;
  fill(buttons, m.buttons);
  if (button < 0 || button >= kButtons) return;
  ButtonCounts& c = m.counts[button];
  if (presses) {
    fill(count, c.presses);
    fill(x, c.press_x);
    fill(y, c.press_y);
    // Only this tally restarts; the position stays, so asking again at once gives count 0 at the
    // same place.
    c.presses = 0;
  } else {
    fill(count, c.releases);
    fill(x, c.release_x);
    fill(y, c.release_y);
    c.releases = 0;
  }
}

}  // namespace

bool mouse_reset(int* buttons) {
  fill(buttons, 0);
  if (!installed()) return false;
  Driver& m = d();
  bool present = m.host_present;
  // Host presence belongs to the backend, so it is carried over the wipe. placed falls back to
  // false, which keeps the pointer undrawn until its place is known again.
  m = Driver{};
  m.host_present = present;
  m.in_use = true;
  // (639 + 1) / 2 = 320 is column 40; for y, 200 / 2 = 100 rounds down to 96, row 12.
  m.x = to_cell((kMouseMaxX + 1) / 2);
  m.y = to_cell((kMouseMaxY + 1) / 2);
  fill(buttons, kButtons);
  return true;
}

bool mouse_in_use() { return installed() && d().in_use; }

void mouse_give_up() {
  d().in_use = false;
  d().show_counter = -1;
  // Host reports are ignored once in_use is false, so no later release could clear a held button.
  d().buttons = 0;
}

void mouse_show_pointer() {
  // Hides nest: two from 0 give -2, and two shows are needed to bring the pointer back.
  if (installed() && d().show_counter < 0) ++d().show_counter;
}

void mouse_hide_pointer() {
  if (installed() && d().show_counter > -0x7FFF) --d().show_counter;
}

int mouse_show_counter() { return d().show_counter; }

void mouse_get_state(int* buttons, int* x, int* y) {
  fill(buttons, 0);
  fill(x, 0);
  fill(y, 0);
  if (!installed()) return;
  Driver& m = d();
  fill(buttons, m.buttons);
  fill(x, m.x);
  fill(y, m.y);
}

void mouse_set_position(int x, int y) {
  if (!installed()) return;
  d().x = x;
  d().y = y;
  d().placed = true;
  clamp_position();
}

void mouse_press_info(int button, int* buttons, int* count, int* x, int* y) {
  button_info(true, button, buttons, count, x, y);
}

void mouse_release_info(int button, int* buttons, int* count, int* x, int* y) {
  button_info(false, button, buttons, count, x, y);
}

void mouse_set_x_limits(int min_x, int max_x) {
  if (!installed()) return;
  // Ordered before clamping, because std::clamp() in clamp_position() is undefined when the lower
  // bound exceeds the upper.
  if (min_x > max_x) std::swap(min_x, max_x);
  d().min_x = std::clamp(min_x, 0, kMouseMaxX);
  d().max_x = std::clamp(max_x, 0, kMouseMaxX);
  clamp_position();
}

void mouse_set_y_limits(int min_y, int max_y) {
  if (!installed()) return;
  if (min_y > max_y) std::swap(min_y, max_y);
  d().min_y = std::clamp(min_y, 0, kMouseMaxY);
  d().max_y = std::clamp(max_y, 0, kMouseMaxY);
  clamp_position();
}

void mouse_set_text_pointer(uint16_t screen_mask, uint16_t cursor_mask) {
  if (!installed()) return;
  d().screen_mask = screen_mask;
  d().cursor_mask = cursor_mask;
}

void mouse_set_host_present(bool present) {
  d().host_present = present;
  if (!present) mouse_give_up();
}

bool mouse_host_present() { return d().host_present; }

void mouse_host_report(int row, int col, int buttons) {
  if (!mouse_in_use()) return;
  Driver& m = d();
  // Reports from anywhere (a terminal larger than the screen, nonsense
  // coordinates) end up on the screen's edge.
  row = std::clamp(row, 0, kRows - 1);
  col = std::clamp(col, 0, kCols - 1);
  // Kept to compare after clamping: a host move that leaves the pointer in the same cell is no
  // change.
  int old_x = m.x, old_y = m.y;
  m.x = col * kMouseUnitsPerCell;
  m.y = row * kMouseUnitsPerCell;
  // Must precede the loop, which records m.x and m.y as the place of a press or release.
  clamp_position();
  buttons &= kMouseLeftBit | kMouseRightBit | kMouseMiddleBit;
  bool changed = m.x != old_x || m.y != old_y || buttons != m.buttons;
  for (int b = 0; b < kButtons; ++b) {
    int bit = 1 << b;
    ButtonCounts& c = m.counts[b];
    // Only differences from the previous state count, so m.buttons is updated after the loop.
    // Going from 1 to 3 counts one press of button 1 and nothing for button 0, which is still
    // held.
    if ((buttons & bit) && !(m.buttons & bit)) {
      count_up(&c.presses);
      c.press_x = m.x;
      c.press_y = m.y;
    } else if (!(buttons & bit) && (m.buttons & bit)) {
      count_up(&c.releases);
      c.release_x = m.x;
      c.release_y = m.y;
    }
  }
  m.buttons = buttons;
  m.placed = true;
  if (changed) {
    m.event_pending = true;
    ++m.changes;
  }
}

bool mouse_event_pending() { return mouse_in_use() && d().event_pending; }

uint64_t mouse_change_count() { return d().changes; }

bool mouse_pointer_cell(int* row, int* col) {
  // On false, row and col are left untouched.
  if (!mouse_in_use() || d().show_counter < 0 || !d().placed) return false;
  fill(row, d().y / kMouseUnitsPerCell);
  fill(col, d().x / kMouseUnitsPerCell);
  return true;
}

void mouse_draw_pointer(uint8_t* cells) {
  int row, col;
  if (!mouse_pointer_cell(&row, &col)) return;
  // Two bytes a cell: row 12, column 40 starts at (12 * 80 + 40) * 2 = 2000.
  uint8_t* cell = cells + (row * kCols + col) * 2;
  uint16_t word = static_cast<uint16_t>(cell[0] | cell[1] << 8);
  // With the default masks 0x0741 becomes 0x7041: the character 0x41 stays and attribute 07 turns
  // into 70.
  word = static_cast<uint16_t>((word & d().screen_mask) ^ d().cursor_mask);
  cell[0] = static_cast<uint8_t>(word & 0xFF);
  cell[1] = static_cast<uint8_t>(word >> 8);
}

// Unlike mouse_reset(), this forgets host presence too.
void mouse_power_on() { d() = Driver{}; }

}  // namespace vemra::pc
