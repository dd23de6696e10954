/// @file
/// The emulated PC under the screen library: video memory of both adapters,
/// the CGA status port, the interrupt flag, the BIOS video and keyboard
/// services, the DOS clock, console, files, environment, drive and directory.
///
/// Everything above this layer reaches the screen only through these calls,
/// as the original reached the hardware. How the machine meets the host (a
/// real terminal or a test script) is the job of a backend, chosen by
/// start_host() (host.h). None of these calls reports an error unless its
/// comment says so.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

/// The emulated PC: hardware, BIOS and DOS services.
namespace vemra::pc {

// ---- video memory -------------------------------------------------------
constexpr uint16_t kColourSegment = 0xB800;  ///< Video segment of the colour adapter.
constexpr uint16_t kMonoSegment = 0xB000;    ///< Video segment of the monochrome adapter.
constexpr int kScreenBytes = 4000;           ///< 80 x 25 cells of two bytes.
constexpr int kRows = 25;                    ///< Rows of the text screen.
constexpr int kCols = 80;                    ///< Columns of the text screen.

/// Reads one byte of a video segment (kColourSegment or kMonoSegment; any
/// other segment reads 0). Offsets are taken modulo the adapter's memory
/// size, so a stray offset can never reach outside the model. Each access
/// costs emulated time.
uint8_t peek_byte(uint16_t segment, uint16_t offset);
/// Writes one byte of a video segment, as peek_byte() reads it (any other
/// segment is ignored).
void poke_byte(uint16_t segment, uint16_t offset, uint8_t value);
/// Reads a little-endian word (a cell: character low, attribute high), as
/// peek_byte().
uint16_t peek_word(uint16_t segment, uint16_t offset);
/// Writes a little-endian word, as poke_byte().
void poke_word(uint16_t segment, uint16_t offset, uint16_t value);

// ---- ports and interrupts -------------------------------------------------
constexpr uint16_t kCgaStatusPort = 0x3DA;  ///< CGA status port; bit 0 = retrace.
/// Reads an I/O port. Port 3DAh: bit 0 is 1 during a horizontal or vertical
/// retrace; any other port reads 0.
uint8_t in_port(uint16_t port);
/// Clears the interrupt flag (CLI).
void disable_interrupts();
/// Sets the interrupt flag (STI).
void enable_interrupts();
/// True while interrupts are enabled.
bool interrupts_enabled();

// ---- BIOS -------------------------------------------------------------------
/// INT 11h: the equipment word; bits 4-5 give the initial video mode (2 =
/// colour 80 x 25, 3 = monochrome).
uint16_t bios_equipment();
/// INT 10h fn 1: sets the cursor's start and end scan lines (bit 5 of the
/// start line hides it).
void bios_set_cursor_shape(uint8_t start_line, uint8_t end_line);
/// The cursor's start and end scan lines, into the two out-arguments.
void bios_get_cursor_shape(uint8_t* start_line, uint8_t* end_line);
/// INT 10h AX=1003h: with blink = true (the power-on state) attribute bit 7
/// makes a cell blink; with false it selects the eight bright backgrounds.
/// Video memory is not touched: the cells are only shown the other way.
void bios_set_blink(bool blink);
/// Whether attribute bit 7 blinks (true) or brightens the background.
bool video_blink_enabled();
/// INT 10h fn 2: cursor to row 0-24, column 0-79 (0-based), page 0.
void bios_set_cursor_pos(uint8_t row, uint8_t col);
/// INT 10h fn 3: the cursor's 0-based row and column.
void bios_get_cursor_pos(uint8_t* row, uint8_t* col);
/// INT 10h fn 6 (up = true) / fn 7: scrolls the window of 0-based rows
/// top-bottom and columns left-right by lines lines (0 blanks it); the new
/// lines are blanks in attribute attr.
void bios_scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                 uint8_t right);
/// INT 10h fn 8: the cell at the cursor as attr << 8 | char.
uint16_t bios_read_char_attr();
/// INT 10h fn 9: writes count copies of ch in attr from the cursor on; the
/// cursor does not move.
void bios_write_char_attr(uint8_t ch, uint8_t attr, uint16_t count);
/// INT 10h fn 0Eh: writes ch at the cursor and moves it on; CR, LF, BS and
/// BEL act as controls; the screen scrolls up at the bottom.
void bios_teletype(uint8_t ch);

/// INT 16h fn 0: waits for a key and removes it; scan code << 8 | character
/// (character 0 for an extended key).
uint16_t bios_read_key();
/// INT 16h fn 1: whether a key is waiting, without removing it.
bool bios_key_waiting();

// ---- text-position service (1-based, clamped) ---------------------------
/// Blanks the screen in attribute 7 through the BIOS and puts the cursor at
/// row 1, column 1.
void text_clear_screen();
/// Sets the text position and the hardware cursor; a row outside 1-25 or a
/// column outside 1-80 is clamped to the nearer bound.
void text_set_position(int row, int col);
/// The text position: row 1-25, column 1-80.
void text_get_position(int* row, int* col);

// ---- console ----------------------------------------------------------------
/// kbhit: whether a key is waiting.
bool con_key_waiting();
/// Writes one byte by teletype at the text position ('\n' = CR LF).
void con_put_char(int ch);
/// printf to the console (teletype at the text position); returns the
/// number of bytes written, negative when the format fails.
int con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// As con_printf(), with a va_list.
int con_vprintf(const char* format, va_list args);

// ---- DOS --------------------------------------------------------------------
/// Time of day as DOS gives it.
struct DosTime {
  uint8_t hours;       ///< 0-23
  uint8_t minutes;     ///< 0-59
  uint8_t seconds;     ///< 0-59
  uint8_t hundredths;  ///< 0-99
};
/// INT 21h fn 2Ch: the time of day, advancing in BIOS ticks of 1/18.2 s.
DosTime dos_get_time();

/// Opens a file by its DOS name ("A\B.SCR", matched case-blind against
/// existing names). A bare name opened only for reading ("rb") that is not
/// here falls back to the data directory of the shipped files; "r+b" and
/// "wb" open the name as given. A directory never opens (errno EISDIR), in
/// any mode. Returns null with errno set on failure.
FILE* dos_fopen(const char* dos_name, const char* mode);
/// As dos_fopen(), for screen files: only a regular file opens, and opening
/// never waits. A directory gives errno EISDIR, a FIFO, a device or a socket
/// EINVAL, each without being opened.
FILE* dos_fopen_screen(const char* dos_name, const char* mode);
/// The name as given only, without the data-directory fallback; a regular
/// file only, as dos_fopen_screen().
FILE* dos_fopen_local(const char* dos_name, const char* mode);
/// The shipped file of a bare name, "rb"; null for a name with a directory
/// or one that is not shipped.
FILE* dos_fopen_data(const char* dos_name);
/// Host path a DOS name maps to (for messages and tests), NUL-terminated in
/// out; false when it cannot be mapped or does not fit in out_size bytes.
bool dos_host_path(const char* dos_name, bool for_reading, char* out, size_t out_size);
/// Host path of a bare name in the data directory, and where that directory
/// comes from ("VEMRA_DATA_DIR", "beside the program", "installed"); false
/// for a name with a directory part or a path that does not fit.
bool dos_data_path(const char* dos_name, char* out, size_t out_size, const char** origin);
/// What a name that reading would open is when it is there but is no regular
/// file ("a directory", "a FIFO", "a device", "a socket"); nullptr when it is
/// a regular file or not there.
const char* dos_not_regular(const char* dos_name);

/// The value of an environment variable; nullptr when it is not set.
const char* dos_getenv(const char* name);
/// Sets a variable from "NAME=value" for this program and the programs it
/// starts; an empty value keeps the variable with an empty value. Returns 0,
/// or -1 when the text has no "=" or no name before it.
int dos_putenv(const char* assignment);

/// The current drive, 1 = A.
int dos_get_drive();
/// Makes drive 1-26 (1 = A) current; another number changes nothing.
void dos_set_drive(int drive);
/// Current directory as "C:\..." into buf; false when it does not fit in
/// size bytes.
bool dos_get_cwd(char* buf, size_t size);
/// Changes the current directory to a DOS path; 0 on success, -1 when it
/// cannot (not there, no directory, no access).
int dos_chdir(const char* dos_path);

/// Runs a command interpreter (a program path, no arguments) to its end with
/// the screen handed over to it; returns its status or -1 when it cannot run.
int dos_run_interpreter(const char* program);

/// Ends the program with the status, giving the terminal back first and then
/// writing the note of dos_note_after_exit(), if any, to standard error.
[[noreturn]] void dos_exit(int status);

/// A note for standard error, written when the program ends, after the
/// terminal has been given back (where the screen could not say enough).
/// The latest note replaces an earlier one.
void dos_note_after_exit(const char* text);
/// The note dos_exit() will write; "" when there is none.
const char* dos_exit_note();

}  // namespace vemra::pc
