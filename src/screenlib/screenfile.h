// Screen files: records of 4000 bytes read into a caller's image and shown
// whole, as windows, growing from the centre, or not at all.
#pragma once

#include <cstdint>

namespace vemra {

constexpr int kRecordBytes = 4000;

void read_screen(const char* file_name, int16_t record, uint8_t* image);
void read_screen_path(const char* file_name, int16_t record, uint8_t* image);
void load_screen(const char* file_name, int16_t record, uint8_t* image);
void read_window(const char* file_name, int16_t record, uint8_t* image, int16_t top, int16_t left,
                 int16_t bottom, int16_t right, int16_t dest_row, int16_t dest_col);
void read_window_path(const char* file_name, int16_t record, uint8_t* image, int16_t top,
                      int16_t left, int16_t bottom, int16_t right, int16_t dest_row,
                      int16_t dest_col);
void show_region(const uint8_t* image, int16_t top, int16_t left, int16_t bottom, int16_t right,
                 int16_t dest_row, int16_t dest_col);
void explode_screen(const char* file_name, int16_t record, uint8_t* image);

}  // namespace vemra
