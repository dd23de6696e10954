// The emulated PC: memory, ports, BIOS video and keyboard, clock, console.
#include <strings.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "pc/backend.h"
#include "pc/clipboard.h"
#include "pc/mouse.h"
#include "pc/pc.h"
#include "pc/pc_codes.h"
#include "pc/pc_internal.h"
#include "pc/quote.h"

namespace vemra::pc {
namespace {

constexpr uint16_t kColourMemSize = 0x4000;  // 16 KB on the CGA
constexpr uint16_t kMonoMemSize = 0x1000;    // 4 KB on the MDA

struct Machine {
  uint8_t colour_mem[kColourMemSize] = {};
  uint8_t mono_mem[kMonoMemSize] = {};
  uint16_t equipment = 0x0020;
  uint8_t cursor_row = 0, cursor_col = 0;
  uint8_t cursor_start = 6, cursor_end = 7;
  bool blink = true;  // attribute bit 7: blink (power-on) or bright background
  bool interrupts = true;
  std::deque<uint16_t> keyboard;
  uint64_t emu_ns = 0;
  bool toggle_retrace = false;  // fast pace: the status bit flips on each read
  int drive = 3;
  Counters counters;
  Settings settings;
  Backend* backend = nullptr;
};

Machine& m() {
  static Machine machine;
  return machine;
}

const Costs kCosts{};

// A program that installed none runs as a batch program.
Backend& backend() { return m().backend ? *m().backend : batch_backend(); }

void charge_video(uint64_t ns) {
  if (m().settings.pace == Pace::fast) return;
  m().emu_ns += ns;
  if (m().backend) m().backend->charge(ns);
}

void charge_clocks(uint64_t clocks) { charge_video(clocks_ns(clocks)); }

bool colour_adapter() { return displayed_segment() == kColourSegment; }

// The end of the retrace interval under way at ns (bit 0 of 3DAh falls).
uint64_t retrace_end(uint64_t ns) {
  uint64_t in_frame = ns % kRasterFrameNs;
  uint64_t line = in_frame / kLineNs;
  if (line >= 199) return ns - in_frame + kRasterFrameNs;  // the vertical blank
  return ns - in_frame % kLineNs + kLineNs;
}

// How long the BIOS waits before it touches the colour adapter's memory, as
// a loop on 3DAh would: for the start of a fresh horizontal retrace (fn 8,
// 9, 0Ah), or for the vertical sync (fn 6, 7). No wait on the monochrome
// adapter, which has no snow.
void bios_retrace_wait(bool vertical) {
  if (m().settings.pace == Pace::fast || !colour_adapter()) return;
  uint64_t t = m().emu_ns;
  if (vertical) {
    uint64_t line = t % kRasterFrameNs / kLineNs;
    if (line < 224 || line >= 240) {
      uint64_t frame_start = t - t % kRasterFrameNs;
      t = frame_start + 224 * kLineNs + (line >= 240 ? kRasterFrameNs : 0);
    }
  } else {
    if (raster_in_retrace(t)) t = retrace_end(t);
    uint64_t in_frame = t % kRasterFrameNs;
    t += kLineShownNs - in_frame % kLineNs;  // t lies in a shown part of a line
  }
  charge_video(t - m().emu_ns);
}

uint64_t waits_per_byte(uint16_t segment) {
  return segment == kColourSegment ? kCosts.cga_waits_per_byte : kCosts.mda_waits_per_byte;
}

uint8_t* segment_memory(uint16_t segment, uint16_t* size) {
  if (segment == kColourSegment) {
    *size = kColourMemSize;
    return m().colour_mem;
  }
  if (segment == kMonoSegment) {
    *size = kMonoMemSize;
    return m().mono_mem;
  }
  *size = 0;
  return nullptr;
}

uint8_t* screen_cell(int row, int col) {
  return video_memory(displayed_segment()) + row * 160 + col * 2;
}

void set_power_on_state() {
  Machine& mm = m();
  std::memset(mm.colour_mem, 0, sizeof mm.colour_mem);
  std::memset(mm.mono_mem, 0, sizeof mm.mono_mem);
  for (int i = 0; i < kScreenBytes; i += 2) {
    mm.colour_mem[i] = ' ';
    mm.colour_mem[i + 1] = 7;
    mm.mono_mem[i] = ' ';
    mm.mono_mem[i + 1] = 7;
  }
  mm.equipment = mm.settings.monochrome ? 0x0030 : 0x0020;
  mm.cursor_row = mm.cursor_col = 0;
  bool mono = mm.settings.monochrome;
  mm.cursor_start = mono ? 12 : 6;
  mm.cursor_end = mono ? 13 : 7;
  mm.blink = true;
  mm.interrupts = true;
  mm.keyboard.clear();
  mm.emu_ns = 0;
  mm.toggle_retrace = false;
  mm.drive = 3;
  mm.counters = Counters{};
  mouse_power_on();
  paste_power_on();
}

}  // namespace

// ---- machine set-up --------------------------------------------------------

namespace {

// One setting: its accepted spellings (any case) for each value; an unset or
// empty variable means the first value.
template <class T>
struct Choice {
  T value;
  const char* names[3];
};

template <class T, size_t N>
bool read_setting(const char* variable, const Choice<T> (&choices)[N], T* out, std::string* error) {
  const char* v = std::getenv(variable);
  if (!v || !*v) {
    *out = choices[0].value;
    return true;
  }
  for (const auto& c : choices)
    for (const char* name : c.names)
      if (name && strcasecmp(v, name) == 0) {
        *out = c.value;
        return true;
      }
  *error = std::string(variable) + " is '" + v + "'; it takes ";
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) *error += i + 1 == N ? " or " : ", ";
    *error += choices[i].names[0];
    if (i == 0) *error += " (the default)";
  }
  return false;
}

}  // namespace

bool read_settings(Settings* settings, std::string* error) {
  static const Choice<bool> kAdapters[] = {{false, {"colour", "color", "cga"}},
                                           {true, {"mono", "monochrome", "mda"}}};
  static const Choice<Pace> kPaces[] = {{Pace::original, {"original"}}, {Pace::fast, {"fast"}}};
  static const Choice<Palette> kPalettes[] = {{Palette::cga, {"cga"}},
                                              {Palette::terminal16, {"terminal", "16"}}};
  static const Choice<MouseSetting> kMice[] = {{MouseSetting::automatic, {"auto"}},
                                               {MouseSetting::on, {"on", "yes", "1"}},
                                               {MouseSetting::off, {"off", "no", "0"}}};
  static const Choice<Display> kDisplays[] = {{Display::text, {"text"}},
                                              {Display::pixels, {"pixels", "pixel"}},
                                              {Display::automatic, {"auto"}}};
  Settings s;
  if (!read_setting("VEMRA_ADAPTER", kAdapters, &s.monochrome, error) ||
      !read_setting("VEMRA_PACE", kPaces, &s.pace, error) ||
      !read_setting("VEMRA_PALETTE", kPalettes, &s.palette, error) ||
      !read_setting("VEMRA_MOUSE", kMice, &s.mouse, error) ||
      !read_setting("VEMRA_DISPLAY", kDisplays, &s.display, error))
    return false;
  *settings = s;
  return true;
}

Settings settings_from_environment() {
  Settings s;
  std::string error;
  if (!read_settings(&s, &error)) {
    // The message holds the variable's value as it was set.
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, quote_text(error).c_str());
    std::exit(2);
  }
  return s;
}

void install_backend(Backend* backend, const Settings& settings) {
  m().backend = backend;
  m().settings = settings;
  set_power_on_state();
}

Backend* current_backend() { return m().backend; }
const Settings& current_settings() { return m().settings; }
const Costs& costs() { return kCosts; }
uint64_t clocks_ns(uint64_t clocks) {
  return static_cast<uint64_t>(static_cast<double>(clocks) * kNsPerClock + 0.5);
}
uint64_t emulated_ns() { return m().emu_ns; }
Counters& counters() { return m().counters; }
void reset_counters() { m().counters = Counters{}; }

void advance_emulated_to(uint64_t ns) {
  if (ns > m().emu_ns) m().emu_ns = ns;
}

void push_key(uint8_t character, uint8_t scan) {
  m().keyboard.push_back(static_cast<uint16_t>(scan << 8 | character));
}
int keys_buffered() { return static_cast<int>(m().keyboard.size()); }

void set_equipment_word(uint16_t word) { m().equipment = word; }

uint16_t displayed_segment() {
  return (m().equipment & 0x30) == 0x30 || (m().equipment & 0x30) == 0 ? kMonoSegment
                                                                       : kColourSegment;
}

CursorState cursor_state() {
  const Machine& mm = m();
  return {mm.cursor_row, mm.cursor_col, mm.cursor_start, mm.cursor_end,
          (mm.cursor_start & 0x20) == 0 && mm.cursor_start <= mm.cursor_end};
}

bool raster_in_retrace(uint64_t ns) {
  uint64_t in_frame = ns % kRasterFrameNs;
  if (in_frame / kLineNs >= 200) return true;  // vertical blank
  return in_frame % kLineNs >= kLineShownNs;   // horizontal blank
}

bool raster_in_vertical_sync(uint64_t ns) {
  uint64_t line = ns % kRasterFrameNs / kLineNs;
  return line >= 224 && line < 240;
}

// ---- video memory -----------------------------------------------------------

uint8_t* video_memory(uint16_t segment) {
  uint16_t size;
  return segment_memory(segment, &size);
}

namespace {

// One access to video memory (bytes 1 or 2): counted and paid for. Null for
// other segments.
uint8_t* video_access(uint16_t segment, bool write, int bytes, uint16_t* size) {
  uint8_t* mem = segment_memory(segment, size);
  if (!mem) return nullptr;
  Counters& c = m().counters;
  if (write) {
    c.video_writes++;
    (segment == kColourSegment ? c.colour_writes : c.mono_writes)++;
  }
  charge_clocks(kCosts.walk_step +
                static_cast<uint64_t>(bytes) * (kCosts.bus_per_byte + waits_per_byte(segment)));
  return mem;
}

}  // namespace

uint8_t peek_byte(uint16_t segment, uint16_t offset) {
  uint16_t size;
  uint8_t* mem = video_access(segment, false, 1, &size);
  return mem ? mem[offset % size] : 0;
}

void poke_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  uint16_t size;
  if (uint8_t* mem = video_access(segment, true, 1, &size)) mem[offset % size] = value;
}

uint16_t peek_word(uint16_t segment, uint16_t offset) {
  uint16_t size;
  uint8_t* mem = video_access(segment, false, 2, &size);
  return mem ? static_cast<uint16_t>(mem[offset % size] | mem[(offset + 1) % size] << 8) : 0;
}

void poke_word(uint16_t segment, uint16_t offset, uint16_t value) {
  uint16_t size;
  if (uint8_t* mem = video_access(segment, true, 2, &size)) {
    mem[offset % size] = static_cast<uint8_t>(value & 0xFF);
    mem[(offset + 1) % size] = static_cast<uint8_t>(value >> 8);
  }
}

// ---- ports and interrupts -------------------------------------------------------

uint8_t in_port(uint16_t port) {
  m().counters.port_reads++;
  if (port != kCgaStatusPort) return 0xFF;
  if (m().settings.pace == Pace::fast) {
    // No real raster to wait for: report the retrace on every other read, so
    // each wait costs its two reads and nothing more.
    m().toggle_retrace = !m().toggle_retrace;
    return m().toggle_retrace ? 0 : 1;
  }
  // Each read takes time, so a wait loop really moves along the raster.
  uint64_t ns = clocks_ns(kCosts.port_read);
  m().emu_ns += ns;
  if (m().backend) m().backend->charge(ns);
  return static_cast<uint8_t>((raster_in_retrace(m().emu_ns) ? 1 : 0) |
                              (raster_in_vertical_sync(m().emu_ns) ? 8 : 0));
}

void disable_interrupts() {
  m().interrupts = false;
  m().counters.interrupt_disables++;
}
void enable_interrupts() {
  m().interrupts = true;
  m().counters.interrupt_enables++;
}
bool interrupts_enabled() { return m().interrupts; }

// ---- BIOS video -----------------------------------------------------------------

uint16_t bios_equipment() { return m().equipment; }

static void bios_call() { charge_clocks(kCosts.bios_call); }

void bios_set_cursor_shape(uint8_t start_line, uint8_t end_line) {
  bios_call();
  m().cursor_start = start_line;
  m().cursor_end = end_line;
}

void bios_set_blink(bool blink) {
  bios_call();
  m().blink = blink;
}

bool video_blink_enabled() { return m().blink; }

void bios_get_cursor_shape(uint8_t* start_line, uint8_t* end_line) {
  *start_line = m().cursor_start;
  *end_line = m().cursor_end;
}

void bios_set_cursor_pos(uint8_t row, uint8_t col) {
  bios_call();
  m().cursor_row = row;
  m().cursor_col = col;
}

void bios_get_cursor_pos(uint8_t* row, uint8_t* col) {
  bios_call();
  *row = m().cursor_row;
  *col = m().cursor_col;
}

void bios_scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                 uint8_t right) {
  bios_call();
  if (bottom >= kRows) bottom = kRows - 1;
  if (right >= kCols) right = kCols - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  int width = right - left + 1;
  int n = lines == 0 || lines >= height ? height : lines;
  {
    // On the colour adapter the BIOS waits for the vertical sync and turns
    // the display off while it moves the rows, so that the move makes no snow.
    bios_retrace_wait(true);
    uint64_t waits = waits_per_byte(displayed_segment());
    uint64_t moved = static_cast<uint64_t>(height - n) * static_cast<uint64_t>(width);
    uint64_t blanked = static_cast<uint64_t>(n) * static_cast<uint64_t>(width);
    charge_clocks(static_cast<uint64_t>(height) * kCosts.scroll_row +
                  moved * (kCosts.scroll_move_cell + 4 * waits) +
                  blanked * (kCosts.scroll_blank_cell + 2 * waits));
  }
  auto copy_row = [&](int to, int from) {
    std::memmove(screen_cell(to, left), screen_cell(from, left), static_cast<size_t>(width) * 2);
  };
  auto blank_row = [&](int row) {
    uint8_t* p = screen_cell(row, left);
    for (int c = 0; c < width; ++c) {
      p[c * 2] = ' ';
      p[c * 2 + 1] = attr;
    }
  };
  if (up) {
    for (int r = top; r + n <= bottom; ++r) copy_row(r, r + n);
    for (int r = bottom - n + 1; r <= bottom; ++r) blank_row(r);
  } else {
    for (int r = bottom; r - n >= top; --r) copy_row(r, r - n);
    for (int r = top; r < top + n; ++r) blank_row(r);
  }
}

// One cell read or written by the BIOS at the cursor: in 80-column colour
// text it waits for a horizontal retrace first.
static void bios_cell_access() {
  bios_retrace_wait(false);
  charge_clocks(kCosts.bios_char_cell + 2 * waits_per_byte(displayed_segment()));
}

uint16_t bios_read_char_attr() {
  bios_call();
  bios_cell_access();
  const uint8_t* p = screen_cell(m().cursor_row % kRows, m().cursor_col % kCols);
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void bios_write_char_attr(uint8_t ch, uint8_t attr, uint16_t count) {
  bios_call();
  int pos = (m().cursor_row % kRows) * kCols + m().cursor_col % kCols;
  uint8_t* mem = video_memory(displayed_segment());
  for (int i = 0; i < count && pos + i < kRows * kCols; ++i) {
    bios_cell_access();
    mem[(pos + i) * 2] = ch;
    mem[(pos + i) * 2 + 1] = attr;
  }
}

void bios_teletype(uint8_t ch) {
  bios_call();
  Machine& mm = m();
  auto line_feed = [&] {
    if (mm.cursor_row + 1 >= kRows) {
      bios_scroll(true, 1, 7, 0, 0, kRows - 1, kCols - 1);
      mm.cursor_row = kRows - 1;
    } else {
      mm.cursor_row++;
    }
  };
  switch (ch) {
    case '\r': mm.cursor_col = 0; return;
    case '\n': line_feed(); return;
    case '\b':
      if (mm.cursor_col > 0) mm.cursor_col--;
      return;
    case '\a': return;
    default: break;
  }
  bios_cell_access();
  screen_cell(mm.cursor_row % kRows, mm.cursor_col % kCols)[0] = ch;  // attribute kept
  if (++mm.cursor_col >= kCols) {
    mm.cursor_col = 0;
    line_feed();
  }
}

// ---- keyboard -----------------------------------------------------------------------

uint16_t bios_read_key() {
  while (m().keyboard.empty()) backend().poll_keys(true);
  uint16_t key = m().keyboard.front();
  m().keyboard.pop_front();
  return key;
}

bool bios_key_waiting() {
  if (m().keyboard.empty()) backend().poll_keys(false);
  return !m().keyboard.empty();
}

// ---- text position ----------------------------------------------------------------------

void text_clear_screen() {
  bios_scroll(true, 0, 7, 0, 0, kRows - 1, kCols - 1);
  bios_set_cursor_pos(0, 0);
}

void text_set_position(int row, int col) {
  row = row < 1 ? 1 : row > kRows ? kRows : row;
  col = col < 1 ? 1 : col > kCols ? kCols : col;
  bios_set_cursor_pos(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(col - 1));
}

void text_get_position(int* row, int* col) {
  *row = m().cursor_row + 1;
  *col = m().cursor_col + 1;
}

// ---- console ------------------------------------------------------------------------------

bool con_key_waiting() { return bios_key_waiting(); }

void con_put_char(int ch) {
  backend().console_char(static_cast<uint8_t>(ch));
  if (ch == '\n') bios_teletype('\r');
  bios_teletype(static_cast<uint8_t>(ch));
}

int con_vprintf(const char* format, va_list args) {
  char buffer[1024];
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n < 0) return n;
  size_t len = std::strlen(buffer);  // longer output is cut, never overrun
  for (size_t i = 0; i < len; ++i) con_put_char(static_cast<unsigned char>(buffer[i]));
  return n;
}

int con_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = con_vprintf(format, args);
  va_end(args);
  return n;
}

// ---- DOS clock ----------------------------------------------------------------------------

DosTime dos_get_time() {
  m().counters.clock_reads++;
  // A clock read costs its time at any pace, so that busy waits end.
  uint64_t ns = clocks_ns(kCosts.clock_read);
  m().emu_ns += ns;
  backend().charge(ns);
  double seconds = backend().seconds_since_midnight();
  // The BIOS counts 1193180 / 65536 ticks a second; DOS turns the count into
  // a time of day, so the clock advances in steps of about 0.055 s.
  constexpr double kTicksPerSecond = 1193180.0 / 65536.0;
  double ticks = std::floor(seconds * kTicksPerSecond);
  double t = ticks / kTicksPerSecond;
  long hundredths = static_cast<long>(std::floor(t * 100.0 + 1e-6)) % (86400L * 100);
  DosTime d;
  d.hours = static_cast<uint8_t>(hundredths / 360000);
  d.minutes = static_cast<uint8_t>(hundredths / 6000 % 60);
  d.seconds = static_cast<uint8_t>(hundredths / 100 % 60);
  d.hundredths = static_cast<uint8_t>(hundredths % 100);
  return d;
}

// ---- drive, interpreter, exit --------------------------------------------------------

int dos_get_drive() { return m().drive; }
void dos_set_drive(int drive) {
  if (drive >= 1 && drive <= 26) m().drive = drive;
}

int dos_run_interpreter(const char* program) { return backend().run_interpreter(program); }

void dos_exit(int status) {
  backend().exit_program(status);
  std::_Exit(status);  // a backend that returns still ends the program
}

uint8_t us_scan_code(uint8_t c) {
  // The US keyboard's rows, each a run of consecutive scan codes: the keys
  // unshifted, then shifted.
  struct Row {
    int16_t first_scan;
    const char* plain;
    const char* shifted;
  };
  static const Row kLayout[] = {
      {kScan1, "1234567890-=", "!@#$%^&*()_+"},
      {kScanQ, "qwertyuiop[]", "QWERTYUIOP{}"},
      {kScanA, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {kScanBackslash, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
      {kScanSpace, " ", " "},
  };
  // Looked up on every key the terminal sends: a table, made once.
  static const auto kTable = [] {
    std::array<uint8_t, 256> t{};
    for (const Row& row : kLayout)
      for (int i = 0; row.plain[i]; ++i)
        t[static_cast<uint8_t>(row.plain[i])] = t[static_cast<uint8_t>(row.shifted[i])] =
            static_cast<uint8_t>(row.first_scan + i);
    return t;
  }();
  return kTable[c];
}

}  // namespace vemra::pc
