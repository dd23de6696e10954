// Colours, line styles, blocks and line drawing do nothing until they land.
#include "painter/painter.h"

namespace vemra {

int16_t choose_color() { return 0; }
int16_t replace_foreground() { return 0; }
int16_t replace_background() { return 0; }
void recolor_to_corner() {}
void draw_marker(int16_t, int16_t, int16_t, int16_t) {}
void erase_marker(int16_t, int16_t, int16_t, int16_t) {}
int16_t choose_line_style() { return 0; }
void set_line_chars(int16_t) {}
void block_command() {}
void paste_block() {}
void line_draw_mode() {}
int16_t line_arms(int16_t) { return 0; }
void show_row_col() {}

}  // namespace vemra
