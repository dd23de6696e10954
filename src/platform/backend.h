// How the emulated PC meets the host. The machine (machine.cpp) calls its
// backend whenever it waits, polls, pays emulated time or ends; the backend
// decides what that means: a real terminal, or a scripted test run.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc.h"

namespace vemra::pc {

// Settings of the emulated machine, read from VEMRA_* environment variables
// by settings_from_environment() (or set directly by tests).
enum class Pace { original, fast };
enum class Palette { cga, terminal16 };

struct Settings {
  bool monochrome = false;  // VEMRA_ADAPTER=mono
  Pace pace = Pace::original;  // VEMRA_PACE=fast
  Palette palette = Palette::cga;  // VEMRA_PALETTE=terminal
};
// False, with a message that names the variable and the values it takes,
// when one is set to anything else.
bool read_settings(Settings* settings, std::string* error);
// read_settings(), or its message on standard error and exit status 2: call
// it before the terminal is touched.
Settings settings_from_environment();

class Backend {
 public:
  virtual ~Backend() = default;

  // The program waits or polls for a key. Deliver any keys that have arrived
  // into the BIOS buffer with push_key(). With block = true, do not return
  // before at least one key is in the buffer.
  virtual void poll_keys(bool block) = 0;

  // Emulated time has been spent (ns). The machine clock has already been
  // advanced; a real-time backend pays it by sleeping.
  virtual void charge(uint64_t ns) = 0;

  // Time of day in seconds since midnight (0 <= t < 86400); the machine
  // quantises it to BIOS ticks. Called on every clock read.
  virtual double seconds_since_midnight() = 0;

  // Hand the screen to a command interpreter and take it back afterwards.
  virtual int run_interpreter(const char* program) = 0;

  [[noreturn]] virtual void exit_program(int status) = 0;
};

// The machine: installs a backend (not owned) and resets the PC to its
// power-on state (video memory blank, cursor at 0,0 underline, empty keyboard
// buffer, equipment word from the settings).
void install_backend(Backend* backend, const Settings& settings);
Backend* current_backend();
const Settings& current_settings();

// Keys arrive here from the backend (scan << 8 | char).
void push_key(uint8_t character, uint8_t scan);
int keys_buffered();

// Replaces the equipment word (for tests of adapter detection).
void set_equipment_word(uint16_t word);

// The adapter whose memory is displayed.
uint16_t displayed_segment();
// Cursor as the display shows it: 0-based position and the shape lines.
struct CursorState {
  int row, col;
  uint8_t start_line, end_line;
  bool visible;
};
CursorState cursor_state();

// Moves the emulated clock forward to ns (never back); for backends that
// wait for something, such as the next scripted key.
void advance_emulated_to(uint64_t ns);

// US-layout PC scan code of a printable ASCII character (0 when none).
uint8_t us_scan_code(uint8_t character);

// Costs in emulated nanoseconds of a PC/XT-class machine.
struct Costs {
  uint64_t video_access = 2000;   // one byte or word in video memory
  uint64_t port_read = 1000;      // IN from 3DAh
  uint64_t bios_call = 30000;     // any INT 10h call
  uint64_t bios_cell = 4000;      // per cell moved or blanked by a BIOS scroll
  uint64_t clock_read = 50000;    // INT 21h fn 2Ch
};
const Costs& costs();

// Raster of the colour adapter: 262 lines of 1/15 700 s, 60 frames a second;
// bit 0 of 3DAh is 1 in the horizontal blank and during vertical retrace.
bool raster_in_retrace(uint64_t ns);

}  // namespace vemra::pc
