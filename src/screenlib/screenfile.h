/// @file
/// Screen files: records of 4000 bytes read into a caller's image and shown
/// whole, as windows, growing from the centre, or not at all.
///
/// A screen file is a sequence of 4000-byte records and nothing else; record
/// N (from 1) holds bytes (N - 1) x 4000 to N x 4000 - 1. Each call opens,
/// reads and closes the file; a bare name not found here is read from the
/// shipped data directory. Rows are 1-25, columns 1-80; a rectangle has
/// top <= bottom and left <= right.
///
/// Every failure is fatal: the screen is cleared, two messages are printed
/// on the console and the program ends with status 1:
/// - the file does not open: "Unable to open screen file: <name>" and
///   "Cannot continue..." (where it was looked for goes to standard error
///   after the terminal is given back);
/// - the record lies before the file (record 0 or less): "There are not that
///   many records in file: <name>" and "Cannot continue...  Record number
///   attempted: N";
/// - a whole record cannot be read (past the end, or a short last record):
///   "Unable to read attempted record in file: <name>" and the same second
///   message.
#pragma once

#include <cstdint>

namespace vemra {

constexpr int kRecordBytes = 4000;  ///< Bytes of one screen record.

/// Reads record (1 = first) of the file into the 4000-byte image and shows
/// it on the whole screen; the cursor ends at row 1, column 1.
void read_screen(const char* file_name, int16_t record, uint8_t* image);
/// As read_screen(), but when the file does not open under its name, each
/// directory of PATH (";"-separated, a backslash added when missing) is
/// tried in order, before the shipped data.
void read_screen_path(const char* file_name, int16_t record, uint8_t* image);
/// Reads the record into the image only; the screen and cursor stay as they
/// were.
void load_screen(const char* file_name, int16_t record, uint8_t* image);
/// Reads the record into the image, then copies its rows top-bottom, columns
/// left-right to the screen with the top-left corner at (dest_row,
/// dest_col), as show_region().
void read_window(const char* file_name, int16_t record, uint8_t* image, int16_t top, int16_t left,
                 int16_t bottom, int16_t right, int16_t dest_row, int16_t dest_col);
/// As read_window(), with the PATH search of read_screen_path().
void read_window_path(const char* file_name, int16_t record, uint8_t* image, int16_t top,
                      int16_t left, int16_t bottom, int16_t right, int16_t dest_row,
                      int16_t dest_col);
/// Copies rows top-bottom, columns left-right of the image to the screen
/// with the top-left corner at (dest_row, dest_col). Each row is one run of
/// cells in screen order: past column 80 it goes on at column 1 of the next
/// row, and nothing is written beyond row 25, column 80. The cursor ends at
/// (dest_row + bottom - top, dest_col), clamped. Reports no error.
void show_region(const uint8_t* image, int16_t top, int16_t left, int16_t bottom, int16_t right,
                 int16_t dest_row, int16_t dest_col);
/// load_screen() (no PATH search), then shows rows 1-24 of the image as a
/// rectangle growing from the centre; row 25 of the screen stays as it was
/// and the cursor ends at row 24, column 1.
void explode_screen(const char* file_name, int16_t record, uint8_t* image);

}  // namespace vemra
