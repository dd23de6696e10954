// The screen painter: its state, its three screen images, and the operations
// its parts offer one another. The picture is rows 1-24 of the visible screen
// itself; row 25 is the status line.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdio>

#include "screenlib/screenfile.h"

namespace vemra {

// A file name as typed on a command line may be a host path as long as the
// host takes; the dialogs and the status line show only their own widths of
// it.
constexpr int kPainterNameMax = PATH_MAX - 1;

// Everything the painter's parts share. Zero at program start; painter_main
// sets most of it at every entry.
struct PainterState {
  int16_t cur_row;
  int16_t cur_col;
  int16_t cur_fg;
  int16_t cur_bg;
  int16_t blink_add;  // 0 or 128; not reset by painter_main
  int16_t insert_mode;
  int16_t screen_changed;
  int16_t right_margin;
  int16_t bottom_margin;
  int16_t block_top, block_left, block_bottom, block_right;  // block_top 0: none saved
  char file_name[kPainterNameMax + 1];                       // "New File" when there is none
  int16_t record_no;
  int16_t record_count;
  char record_text[7];    // the screen number as last shown, padded to 3
  char ui_file_name[13];  // "QOR.SCR" or "QOR.BW"
  int16_t prompt_fg, prompt_bg;
  int16_t note_fg, note_bg;
  int16_t saved_fg, saved_bg;
  // Keystroke macros.
  int16_t macro_recording;
  int16_t macro_playing;
  int16_t macro_open;
  int16_t interrupt_ok;
  double pause_delay;
  FILE* macro_fp;
  int16_t macro_line_len;
};

extern PainterState painter;

extern uint8_t work_image[kRecordBytes];   // the screen under every dialog
extern uint8_t block_image[kRecordBytes];  // the screen as block mode found it
extern uint8_t ui_image[kRecordBytes];     // records of the painter's own file

// The line character set shared by boxes and line drawing; all 0 until the
// first set_line_chars.
struct LineCharSet {
  int16_t horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
  int16_t tee_down, tee_up, tee_right, tee_left, cross;
};
extern LineCharSet line_chars;

// ---- state and status line ------------------------------------------------
void draw_status_line();
void restore_cursor_shape();
// Alt-V: attribute bit 7 between blink (the start) and bright backgrounds,
// the status line's mark with it.
void switch_bright_backgrounds();

// ---- word movements: the column is moved, the row written back ------------
void word_right(int16_t* row, int16_t* column);
void word_left(int16_t* row, int16_t* column);
void line_end(int16_t* row, int16_t* column);

// ---- key input and keystroke macros -----------------------------------------
int16_t painter_get_key(int16_t* scan);
void macro_write_key(int16_t character, int16_t scan);
int16_t macro_read_key(int16_t* scan);
void toggle_recording();

// ---- file handling ------------------------------------------------------------
// failed: the file opened but the record could not be positioned or written
// in full; the picture is still on the screen.
enum class SaveOutcome { written, cancelled, rejected, not_opened, failed };
int16_t ask_save();
SaveOutcome save_dialog();
int16_t count_records(const char* name);
void load_dialog();
void new_screen();

// The file commands of the editing loop. settle_changed_screen asks about a
// changed screen and is true when the command may go on (nothing unsaved is
// lost: No, or Yes and a save that was written).
bool settle_changed_screen();
void page_screen(int16_t direction);  // -1 PgUp, +1 PgDn
void new_screen_command();            // F9
void save_command();                  // F10
constexpr int kExportBytes = 24 * 82 + 1;
bool export_text();  // screen.fil; false (after saying so) when it was not written

// Windows of the file commands: "cannot be opened for writing" with a name,
// and a framed message of up to 8 lines drawn over the screen.
void show_not_writable(const char* name);
void show_message_box(const char* const* lines, int count);

// ---- help, reference pages, note window -------------------------------------
void show_help();
int16_t help_page_key(int16_t page);
void show_reference();
void note_window();

// ---- colours ------------------------------------------------------------------
int16_t choose_color();
int16_t replace_foreground();
int16_t replace_background();
void recolor_to_corner();
void draw_marker(int16_t a, int16_t b, int16_t foreground, int16_t background);
void erase_marker(int16_t a, int16_t b, int16_t foreground, int16_t background);

// ---- line styles ----------------------------------------------------------------
int16_t choose_line_style();
void set_line_chars(int16_t style);

// ---- blocks -----------------------------------------------------------------------
void block_command();
void paste_block();
void paste_block_transparent();  // Alt-F7: the blank cells of the block left out

// ---- text from and to the desktop ------------------------------------------------
// A paste waiting in the editing loop, laid down at the cursor; a note on
// row 25 (paste_note_shown) says what did not fit or was not code page 437.
void paste_text();
extern bool paste_note_shown;
// Block mode's K: the block (in block_image) to the desktop's clipboard.
void copy_block_to_clipboard(int16_t top, int16_t left, int16_t bottom, int16_t right);

// ---- line drawing -------------------------------------------------------------------
void line_draw_mode();
int16_t line_arms(int16_t character);
void show_row_col();

// ---- the editing loop ---------------------------------------------------------------
void parse_painter_args(int16_t argc, char** argv);

}  // namespace vemra
