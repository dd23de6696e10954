// The mouse in rows and columns, over the driver's services.
#include "screenlib/mouse.h"

#include "pc/clipboard.h"
#include "pc/mouse.h"
#include "pc/pc.h"
#include "screenlib/keys.h"

namespace vemra {
namespace {

constexpr int kUnits = pc::kMouseUnitsPerCell;
constexpr int kButtonCount = 3;

// Driver units count from 0 and cells from 1. With 8 units to a cell, y 0-7 gives row 1 and y 199
// gives 199 / 8 + 1 = 25.
int16_t to_row(int y) { return static_cast<int16_t>(y / kUnits + 1); }
int16_t to_col(int x) { return static_cast<int16_t>(x / kUnits + 1); }

int16_t clamp(int16_t v, int16_t lo, int16_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The driver's button number (fn 5/6) of a button bit; -1 for none.
int button_number(int16_t bit) {
  switch (bit) {
    case kMouseLeftButton: return pc::kMouseLeft;
    case kMouseRightButton: return pc::kMouseRight;
    case kMouseMiddleButton: return pc::kMouseMiddle;
    default: return -1;
  }
}

// Takes position, held buttons and counts in one go. Reading the counts starts them again from 0,
// so what is read here must reach the caller through e or it is lost.
void read_mouse(MouseEvent* e) {
  int buttons, x, y;
  pc::mouse_get_state(&buttons, &x, &y);
  *e = MouseEvent{};
  e->row = to_row(y);
  e->col = to_col(x);
  e->buttons = static_cast<int16_t>(buttons);
  bool have_press = false, have_release = false;
  for (int b = 0; b < kButtonCount; ++b) {
    int count, px, py;
    // Asked for every button, also those not pressed, because the answer for one button says
    // nothing about the others.
    pc::mouse_press_info(b, nullptr, &count, &px, &py);
    int16_t bit = b == pc::kMouseLeft    ? kMouseLeftButton
                  : b == pc::kMouseRight ? kMouseRightButton
                                         : kMouseMiddleButton;
    if (count > 0) {
      e->pressed = static_cast<int16_t>(e->pressed | bit);
      if (b == pc::kMouseLeft) e->left_presses = static_cast<int16_t>(count);
      // The first button in loop order with a count keeps the cell; later ones only add their bit.
      // Left and right pressed together give pressed = 1 | 2 = 3 with the left button's cell.
      if (!have_press) {
        e->press_row = to_row(py);
        e->press_col = to_col(px);
        have_press = true;
      }
    }
    pc::mouse_release_info(b, nullptr, &count, &px, &py);
    if (count > 0) {
      e->released = static_cast<int16_t>(e->released | bit);
      if (!have_release) {
        e->release_row = to_row(py);
        e->release_col = to_col(px);
        have_release = true;
      }
    }
  }
}

}  // namespace

int16_t mouse_init() {
  int buttons = 0;
  if (!pc::mouse_reset(&buttons)) return 0;
  return static_cast<int16_t>(buttons);
}

int16_t mouse_installed() { return pc::mouse_in_use() ? 1 : 0; }

void mouse_done() { pc::mouse_give_up(); }

void show_pointer() { pc::mouse_show_pointer(); }
void hide_pointer() { pc::mouse_hide_pointer(); }

void get_mouse_units(int16_t* x, int16_t* y, int16_t* buttons) {
  int b, ux, uy;
  pc::mouse_get_state(&b, &ux, &uy);
  *x = static_cast<int16_t>(ux);
  *y = static_cast<int16_t>(uy);
  *buttons = static_cast<int16_t>(b);
}

void get_mouse(int16_t* row, int16_t* col, int16_t* buttons) {
  int16_t x, y;
  get_mouse_units(&x, &y, buttons);
  *row = to_row(y);
  *col = to_col(x);
}

void set_mouse(int16_t row, int16_t col) {
  // Clamped before the conversion, so the driver gets the units of a real cell: row 30 becomes 25,
  // then (25 - 1) * 8 = 192.
  row = clamp(row, 1, pc::kRows);
  col = clamp(col, 1, pc::kCols);
  pc::mouse_set_position((col - 1) * kUnits, (row - 1) * kUnits);
}

void limit_mouse(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  top = clamp(top, 1, pc::kRows);
  bottom = clamp(bottom, 1, pc::kRows);
  left = clamp(left, 1, pc::kCols);
  right = clamp(right, 1, pc::kCols);
  // Each limit is the first unit of its cell. Column 80 gives 632, which to_col() still turns into
  // 80.
  pc::mouse_set_x_limits((left - 1) * kUnits, (right - 1) * kUnits);
  pc::mouse_set_y_limits((top - 1) * kUnits, (bottom - 1) * kUnits);
}

// Takes one button bit; a combination such as 3 matches no case in button_number() and goes to the
// driver as -1.
int16_t mouse_presses(int16_t button, int16_t* row, int16_t* col) {
  int count = 0, x = 0, y = 0;
  pc::mouse_press_info(button_number(button), nullptr, &count, &x, &y);
  if (row) *row = to_row(y);
  if (col) *col = to_col(x);
  return static_cast<int16_t>(count);
}

int16_t mouse_releases(int16_t button, int16_t* row, int16_t* col) {
  int count = 0, x = 0, y = 0;
  pc::mouse_release_info(button_number(button), nullptr, &count, &x, &y);
  if (row) *row = to_row(y);
  if (col) *col = to_col(x);
  return static_cast<int16_t>(count);
}

bool poll_mouse(MouseEvent* mouse) {
  if (!pc::mouse_event_pending()) return false;
  read_mouse(mouse);
  return true;
}

// Each pass starts from a cleared event. A wake-up whose input is gone by the time it is checked
// leads to another pass, so the caller gets only a filled event.
void wait_event(InputEvent* event) {
  for (;;) {
    *event = InputEvent{};
    int waiting = pc::wait_input();
    if (waiting == 1) {
      event->kind = kInputKey;
      event->character = get_key(&event->scan);
    } else if (waiting == 2 && poll_mouse(&event->mouse)) {
      event->kind = kInputMouse;
      // Leaves at once because read_mouse() has already stored the position along with the counts.
      return;
    } else if (waiting == 3 && pc::paste_waiting()) {
      event->kind = kInputPaste;
    } else {
      continue;
    }
    // Where the mouse is, leaving its counts for the next look.
    int buttons, x, y;
    // Reached for keys and pastes only; the press and release fields stay 0.
    pc::mouse_get_state(&buttons, &x, &y);
    event->mouse.row = to_row(y);
    event->mouse.col = to_col(x);
    event->mouse.buttons = static_cast<int16_t>(buttons);
    return;
  }
}

}  // namespace vemra
