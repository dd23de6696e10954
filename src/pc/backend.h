// How the emulated PC meets the host. The machine (machine.cpp) calls its
// backend whenever it waits, polls, pays emulated time or ends; the backend
// decides what that means: a real terminal, or a scripted test run.
#pragma once

#include <cstdint>
#include <string>

#include "pc/pc.h"
#include "pc/pc_codes.h"

namespace vemra::pc {

// Settings of the emulated machine, read from VEMRA_* environment variables
// by settings_from_environment() (or set directly by tests).
enum class Pace { original, fast };
enum class Palette { cga, terminal16 };

enum class MouseSetting { automatic, on, off };
// How a terminal shows the screen: as text in its own font, or as a
// picture in the VGA glyphs where it can show images (auto: where it can).
enum class Display { text, pixels, automatic };

struct Settings {
  bool monochrome = false;          // VEMRA_ADAPTER=mono
  Pace pace = Pace::original;       // VEMRA_PACE=fast
  Palette palette = Palette::cga;   // VEMRA_PALETTE=terminal
  Display display = Display::text;  // VEMRA_DISPLAY=pixels, auto
  // VEMRA_MOUSE: the terminal's mouse where it has one (auto), always
  // (on), never (off).
  MouseSetting mouse = MouseSetting::automatic;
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

  // The program waits for any input (clipboard.h's wait_input()): deliver
  // what has arrived (keys, mouse reports, a paste) and, when there is
  // nothing, wait until something comes. A backend without a mouse or
  // pastes waits for a key.
  virtual void wait_input() { poll_keys(true); }

  // The desktop's clipboard: whether text can go there, and copying it
  // (false, writing nothing, where it cannot).
  virtual bool clipboard_available() { return false; }
  virtual bool clipboard_copy(const std::string&) { return false; }

  // One character of console output (code page 437), written into video
  // memory by the machine as well. A backend that has no screen to show
  // (a batch run) shows it here; the others need not.
  virtual void console_char(uint8_t) {}
};

// The backend the machine runs on until a program installs one: a batch run
// without a terminal (pc/headless.h says what it does).
Backend& batch_backend();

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

// The pace of an IBM PC/XT: an 8088 at 4.77 MHz with the colour (CGA) or
// the monochrome (MDA) adapter. docs/pace.md derives every figure.
constexpr double kCpuHz = 14318180.0 / 3;  // the 8088's clock
constexpr double kNsPerClock = 1e9 / kCpuHz;

// Costs in 8088 clocks.
struct Costs {
  // One access to video memory inside a primitive's walk: the loop's own
  // instructions, four clocks a byte on the 8-bit bus, and the adapter's
  // wait states for each byte.
  uint32_t walk_step = 28;
  uint32_t bus_per_byte = 4;
  uint32_t cga_waits_per_byte = 4;
  uint32_t mda_waits_per_byte = 1;
  uint32_t port_read = 30;    // one round of a status wait: IN AL,DX; TEST; jump
  uint32_t bios_call = 1000;  // an INT 10h call made from C, with its own work
  // BIOS scroll (fn 6/7): per row, per cell moved (REP MOVSW, video to
  // video) and per cell blanked (REP STOSW), wait states not included.
  uint32_t scroll_row = 60;
  uint32_t scroll_move_cell = 25;
  uint32_t scroll_blank_cell = 14;
  uint32_t bios_char_cell = 40;  // a cell read or written by fn 8 / 9
  uint32_t clock_read = 2400;    // INT 21h fn 2Ch made from C
};
const Costs& costs();
// Emulated nanoseconds of a number of 8088 clocks.
uint64_t clocks_ns(uint64_t clocks);

// Raster of the colour adapter in 80 x 25 text: 912 dots of 1/14.318 MHz a
// line (640 shown), 262 lines a frame (200 shown, vertical sync on 224-239).
// Bit 0 of 3DAh is 1 whenever no character is shown, bit 3 during the sync.
constexpr double kDotNs = 1e9 / 14318180.0;
constexpr uint64_t kLineNs = static_cast<uint64_t>(912 * kDotNs + 0.5);       // 63.7 us
constexpr uint64_t kLineShownNs = static_cast<uint64_t>(640 * kDotNs + 0.5);  // 44.7 us
constexpr uint64_t kRasterFrameNs = 262 * kLineNs;                            // 59.9 Hz
bool raster_in_retrace(uint64_t ns);
bool raster_in_vertical_sync(uint64_t ns);

}  // namespace vemra::pc
