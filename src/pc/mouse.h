/// @file
/// The mouse driver of the emulated PC: the services of interrupt 33h that
/// text-mode programs used. Positions are in the driver's units, 8 to a
/// text cell (x = column x 8, y = row x 8, both from 0, on a virtual screen
/// of 640 x 200), as the driver gave them; the screen library turns them
/// into rows and columns.
///
/// The pointer is the driver's default text pointer: the cell under it shown
/// with its colours inverted. It is drawn by the display over the cell,
/// never into video memory, so a program may write under it without hiding
/// it first and reads back what it wrote.
///
/// Where the host has no mouse (or the user turned it off), the driver is not
/// installed: mouse_reset() says so, and every other service does nothing and
/// reports no buttons, as a PC without a driver would.
#pragma once

#include <cstdint>

namespace vemra::pc {

constexpr int kMouseUnitsPerCell = 8;  ///< Driver units in one text cell, either way.
constexpr int kMouseMaxX = 639;        ///< Right edge of the virtual screen in text mode.
constexpr int kMouseMaxY = 199;        ///< Bottom edge of the virtual screen in text mode.

constexpr int kMouseLeftBit = 1;    ///< The left button in a button state (fn 3, 5, 6).
constexpr int kMouseRightBit = 2;   ///< The right button in a button state.
constexpr int kMouseMiddleBit = 4;  ///< The middle button in a button state.
constexpr int kMouseLeft = 0;       ///< The left button's number (fn 5, 6).
constexpr int kMouseRight = 1;      ///< The right button's number.
constexpr int kMouseMiddle = 2;     ///< The middle button's number.

/// The driver's default text pointer: cell word AND screen mask, XOR cursor
/// mask; the character stays, the attribute's colours are inverted.
constexpr uint16_t kMouseScreenMask = 0x77FF;
constexpr uint16_t kMouseCursorMask = 0x7700;  ///< See kMouseScreenMask.

/// fn 0: resets the driver (pointer hidden, show counter -1, pointer in the
/// middle of the screen, limits the whole screen, counts cleared, default
/// text pointer). Returns true when a driver is installed; *buttons (may be
/// null) receives the number of buttons, 0 when none is installed.
bool mouse_reset(int* buttons);
/// Whether a program has reset an installed driver since the machine was
/// switched on or the driver was last given up (mouse_give_up()).
bool mouse_in_use();
/// Says that the program no longer uses the mouse: the host stops sending
/// it, and the pointer goes. (No interrupt 33h service did this; a program
/// ended instead.)
void mouse_give_up();

/// fn 1: adds one to the show counter, not beyond 0; at 0 the pointer shows.
void mouse_show_pointer();
/// fn 2: takes one from the show counter; below 0 the pointer is hidden.
void mouse_hide_pointer();
/// The show counter (0: shown).
int mouse_show_counter();

/// fn 3: the buttons held now (kMouse*Bit) and the position in driver units.
void mouse_get_state(int* buttons, int* x, int* y);
/// fn 4: moves the pointer, clamped to the limits and to whole cells.
void mouse_set_position(int x, int y);
/// fn 5: for button (kMouseLeft ...): the buttons held now, the presses of
/// that button since the last call for it (then 0 again), and the position
/// of its last press.
void mouse_press_info(int button, int* buttons, int* count, int* x, int* y);
/// fn 6: as mouse_press_info(), for releases.
void mouse_release_info(int button, int* buttons, int* count, int* x, int* y);
/// fn 7: the horizontal range of the pointer (given either way round).
void mouse_set_x_limits(int min_x, int max_x);
/// fn 8: the vertical range of the pointer.
void mouse_set_y_limits(int min_y, int max_y);
/// fn 0Ah with the software pointer: the masks of the text pointer.
void mouse_set_text_pointer(uint16_t screen_mask, uint16_t cursor_mask);

// ---- the host's side ---------------------------------------------------

/// The backend says whether the host has a mouse the driver can use (at
/// start-up, before the program runs). Off at power-on.
void mouse_set_host_present(bool present);
/// What the backend said: whether the host has a mouse.
bool mouse_host_present();
/// The host's mouse is at 0-based cell (row, col) with these buttons held
/// (kMouse*Bit): moves the pointer (within the limits) and counts every
/// press and release. Ignored while the driver is not in use.
void mouse_host_report(int row, int col, int buttons);
/// True when the mouse has done something (a press, a release or a move to
/// another cell) since the program last asked for press or release counts
/// (fn 5 or 6).
bool mouse_event_pending();
/// Counts every such change; a backend that waits for one compares it.
uint64_t mouse_change_count();

/// Whether the pointer is shown, and in which 0-based cell. It is drawn only
/// once its place is known: from the host's first report, or from
/// mouse_set_position().
bool mouse_pointer_cell(int* row, int* col);
/// Draws the pointer, if shown, into a copy of the displayed screen (4000
/// bytes in video-memory layout).
void mouse_draw_pointer(uint8_t* cells);

/// Back to the power-on state: no mouse until the backend says there is one.
void mouse_power_on();

}  // namespace vemra::pc
