/// @file
/// Keyboard and timing: the only way the system reads keys and measures time.
/// None of these operations reports an error.
#pragma once

#include <cstdint>

namespace vemra {

/// Scan code of the last key, shared by the demonstration driver and the
/// painter (they pass it to get_key()).
extern int16_t scan_code;
/// Character code of the last key, shared as scan_code.
extern int16_t last_key;

/// Waits for a key and removes it from the keyboard buffer; stores its scan
/// code (0-255) through scan and returns its character code (0-255), 0 for
/// an extended key (for example F1: 0, scan 59; "a": 97, scan 30).
int16_t get_key(int16_t* scan);
/// Reads and discards every key waiting; returns at once when there is none.
void flush_keys();
/// Stores the time of day in seconds since midnight (DOS clock, steps of
/// about 0.055 s) through seconds.
void seconds_now(float* seconds);
/// Busy-waits until at least seconds seconds have passed by the clock of
/// seconds_now(), also across midnight; zero or less returns after two
/// clock readings.
void delay_seconds(double seconds);

}  // namespace vemra
