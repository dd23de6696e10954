/// @file
/// The mouse, in rows and columns: a small layer over the PC's mouse driver
/// (interrupt 33h), and the one wait for "a key, a mouse event or a paste"
/// that programs of the time made by polling the keyboard and the driver in
/// one loop.
///
/// Rows and columns are 1-based, as everywhere in the library. Where no mouse
/// is installed every call is harmless: mouse_init() gives 0, the position is
/// row 1, column 1 with no buttons, and wait_event() only ever returns keys,
/// so a program works with the keyboard as before.
#pragma once

#include <cstdint>

namespace vemra {

constexpr int16_t kMouseLeftButton = 1;    ///< The left button in MouseEvent's button bits.
constexpr int16_t kMouseRightButton = 2;   ///< The right button.
constexpr int16_t kMouseMiddleButton = 4;  ///< The middle button.

/// What the mouse did since the program last looked, as wait_event() gives
/// it.
struct MouseEvent {
  int16_t row;           ///< where the pointer is now: row
  int16_t col;           ///< and column
  int16_t buttons;       ///< the buttons held now
  int16_t pressed;       ///< buttons pressed at least once since the last look
  int16_t released;      ///< buttons released at least once since the last look
  int16_t press_row;     ///< cell of the last press of the lowest button in pressed
  int16_t press_col;     ///< (the left one before the right, the right before the middle)
  int16_t release_row;   ///< cell of the last release of the lowest button in released
  int16_t release_col;   ///< (as press_col)
  int16_t left_presses;  ///< presses of the left button since the last look
};

/// What wait_event() found.
enum InputKind : int16_t {
  kInputKey = 1,    ///< a key: character and scan code as get_key() gives them
  kInputMouse = 2,  ///< the mouse did something: see MouseEvent
  kInputPaste = 3,  ///< a paste is waiting: take it with read_paste() (clipboard.h)
};

/// One input of any kind.
struct InputEvent {
  int16_t kind;       ///< an InputKind
  int16_t character;  ///< kInputKey: the character code, 0 for an extended key
  int16_t scan;       ///< kInputKey: the scan code
  MouseEvent mouse;   ///< kInputMouse (also filled for the others: where the mouse is)
};

/// Resets the driver and starts using the mouse: the pointer hidden in the
/// middle of the screen, reachable everywhere. Returns the number of
/// buttons, 0 when no mouse is installed.
int16_t mouse_init();
/// 1 when mouse_init() found a mouse and the program still uses it, else 0.
int16_t mouse_installed();
/// Stops using the mouse: the pointer goes and the terminal keeps its mouse
/// for itself again (text selection).
void mouse_done();

/// Shows the pointer (the cell under it with its colours inverted). Each
/// hide_pointer() needs one show_pointer() to show it again, as the driver
/// counts them; more shows than hides do not add up.
void show_pointer();
/// Hides the pointer.
void hide_pointer();

/// Where the pointer is (row 1-25, column 1-80) and the buttons held.
void get_mouse(int16_t* row, int16_t* col, int16_t* buttons);
/// The same in the driver's own units (8 to a cell, 0-based: x 0-639,
/// y 0-199).
void get_mouse_units(int16_t* x, int16_t* y, int16_t* buttons);
/// Moves the pointer to row, column (kept within the limits).
void set_mouse(int16_t row, int16_t col);
/// Keeps the pointer within the rectangle (top, left, bottom, right).
void limit_mouse(int16_t top, int16_t left, int16_t bottom, int16_t right);
/// Presses of a button (kMouseLeftButton, ...) since the last call for it;
/// *row, *col (may be null) receive the cell of its last press.
int16_t mouse_presses(int16_t button, int16_t* row, int16_t* col);
/// As mouse_presses(), for releases.
int16_t mouse_releases(int16_t button, int16_t* row, int16_t* col);

/// Waits for a key, a mouse event or a paste and reports the first there,
/// keys before the mouse and the mouse before a paste. A key is taken out of
/// the keyboard buffer, as get_key() takes it; a mouse event is what the
/// mouse did since the last look (the press and release counts are read and
/// start again from 0); a paste stays waiting for read_paste(). A mouse
/// event comes only when the mouse did something since the program last
/// looked at it; moves are reported too (while a button is held, on the
/// terminal). Never a mouse event without mouse_init().
void wait_event(InputEvent* event);

/// Looks at the mouse as wait_event() does, without waiting: true, with
/// *mouse filled, when it did something since the last look.
bool poll_mouse(MouseEvent* mouse);

}  // namespace vemra
