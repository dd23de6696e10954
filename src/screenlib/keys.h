// Keyboard and timing: the only way the system reads keys and measures time.
#pragma once

#include <cstdint>

namespace vemra {

// Shared by the demonstration driver and the painter.
extern int16_t scan_code;
extern int16_t last_key;

int16_t get_key(int16_t* scan);
void flush_keys();
void seconds_now(float* seconds);
void delay_seconds(double seconds);

}  // namespace vemra
