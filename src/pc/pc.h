// The emulated PC under the screen library: video memory of both adapters,
// the CGA status port, the interrupt flag, the BIOS video and keyboard
// services, the DOS clock, console, files, environment, drive and directory.
//
// Everything above this layer reaches the screen only through these calls,
// as the original reached the hardware. How the machine meets the host (a
// real terminal or a test script) is the job of a Backend (backend.h).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vemra::pc {

// ---- video memory -------------------------------------------------------
constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonoSegment = 0xB000;
constexpr int kScreenBytes = 4000;  // 80 x 25 cells of two bytes
constexpr int kRows = 25;
constexpr int kCols = 80;

// Byte and word accesses to a video segment (any other segment is ignored /
// reads 0). Offsets are taken modulo the adapter's memory size, so a stray
// offset can never reach outside the model. Each access costs emulated time.
uint8_t peek_byte(uint16_t segment, uint16_t offset);
void poke_byte(uint16_t segment, uint16_t offset, uint8_t value);
uint16_t peek_word(uint16_t segment, uint16_t offset);  // little-endian
void poke_word(uint16_t segment, uint16_t offset, uint16_t value);

// ---- ports and interrupts -------------------------------------------------
constexpr uint16_t kCgaStatusPort = 0x3DA;
uint8_t in_port(uint16_t port);  // 3DAh: bit 0 = retrace (h or v)
void disable_interrupts();
void enable_interrupts();
bool interrupts_enabled();

// ---- BIOS -------------------------------------------------------------------
uint16_t bios_equipment();  // INT 11h; bits 4-5: 2 colour 80x25, 3 monochrome
void bios_set_cursor_shape(uint8_t start_line, uint8_t end_line);  // 10h fn 1
void bios_get_cursor_shape(uint8_t* start_line, uint8_t* end_line);
void bios_set_cursor_pos(uint8_t row, uint8_t col);  // fn 2, 0-based, page 0
void bios_get_cursor_pos(uint8_t* row, uint8_t* col);  // fn 3
// fn 6 (up = true) / fn 7: scroll a window by lines (0 = blank it) with attr.
void bios_scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                 uint8_t bottom, uint8_t right);
uint16_t bios_read_char_attr();  // fn 8 at the cursor: attr << 8 | char
void bios_write_char_attr(uint8_t ch, uint8_t attr, uint16_t count);  // fn 9
void bios_teletype(uint8_t ch);  // fn 0Eh: CR, LF, BS, BEL; scrolls at bottom

// Keyboard (INT 16h): fn 0 waits for a key and removes it (scan << 8 | char);
// fn 1 tells whether one is waiting without removing it.
uint16_t bios_read_key();
bool bios_key_waiting();

// ---- text-position service (1-based, clamped) ---------------------------
void text_clear_screen();  // blanks in attribute 7 via the BIOS, cursor 1,1
void text_set_position(int row, int col);
void text_get_position(int* row, int* col);

// ---- console ----------------------------------------------------------------
bool con_key_waiting();  // kbhit
void con_put_char(int ch);  // teletype at the text position ('\n' = CR LF)
int con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int con_vprintf(const char* format, va_list args);

// ---- DOS --------------------------------------------------------------------
struct DosTime {
  uint8_t hours, minutes, seconds, hundredths;
};
DosTime dos_get_time();  // INT 21h fn 2Ch, in BIOS ticks of 1/18.2 s

// Files: DOS names ("A\B.SCR", case-blind against existing names). A bare
// name opened only for reading ("rb") that is not here falls back to the
// data directory of the shipped files; "r+b" and "wb" open the name as given.
// A directory never opens (errno EISDIR), in any mode.
FILE* dos_fopen(const char* dos_name, const char* mode);
// As dos_fopen, for screen files: only a regular file opens, and opening
// never waits. A directory gives errno EISDIR, a FIFO, a device or a socket
// EINVAL, each without being opened.
FILE* dos_fopen_screen(const char* dos_name, const char* mode);
// The name as given only, without the data-directory fallback; a regular
// file only, as dos_fopen_screen.
FILE* dos_fopen_local(const char* dos_name, const char* mode);
// The shipped file of a bare name, "rb"; null for a name with a directory.
FILE* dos_fopen_data(const char* dos_name);
// Host path a DOS name maps to (for messages and tests); false on failure.
bool dos_host_path(const char* dos_name, bool for_reading, char* out, size_t out_size);
// Host path of a bare name in the data directory, and where that directory
// comes from ("VEMRA_DATA_DIR", "beside the program", "installed"); false
// for a name with a directory part.
bool dos_data_path(const char* dos_name, char* out, size_t out_size, const char** origin);
// What a name that reading would open is when it is there but is no regular
// file ("a directory", "a FIFO", "a device", "a socket"); nullptr when it is
// a regular file or not there.
const char* dos_not_regular(const char* dos_name);

const char* dos_getenv(const char* name);
// "NAME=value"; an empty value keeps the variable with an empty value.
int dos_putenv(const char* assignment);

int dos_get_drive();  // 1 = A
void dos_set_drive(int drive);
// Current directory as "C:\..." into buf; false when it does not fit.
bool dos_get_cwd(char* buf, size_t size);
int dos_chdir(const char* dos_path);  // 0 on success

// Runs a command interpreter (a program path, no arguments) to its end with
// the screen handed over to it; returns its status or -1 when it cannot run.
int dos_run_interpreter(const char* program);

[[noreturn]] void dos_exit(int status);

// A note for standard error, written when the program ends, after the
// terminal has been given back (where the screen could not say enough).
// The latest note replaces an earlier one.
void dos_note_after_exit(const char* text);
const char* dos_exit_note();  // "" when there is none

}  // namespace vemra::pc
