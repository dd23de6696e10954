// The terminal backend: the emulated PC in a real terminal. The screen goes
// out through the renderer, keys come in through the key decoder, emulated
// time is paid by sleeping, and the terminal is always given back sane.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "glyphs/vga_glyphs.h"
#include "pc/backend.h"
#include "terminal/keydecode.h"
#include "terminal/pixel_display.h"
#include "terminal/render.h"
#include "terminal/terminal_mouse.h"
#include "terminal/terminal_identify.h"

struct pollfd;
struct winsize;

namespace vemra::pc {

// The host's clocks and its one way of waiting. The backend runs on the real
// ones; a test can give it a clock of its own and see every wait it makes.
class HostClock {
 public:
  virtual ~HostClock() = default;
  virtual uint64_t monotonic_ns();
  virtual double local_time_of_day();  // seconds since local midnight
  // poll(2) on count descriptors (none: a plain sleep) for at most
  // timeout_ns, or without limit when it is negative; returns what poll does.
  virtual int wait(struct pollfd* fds, int count, int64_t timeout_ns);
};

// The terminfo strings the backend sends as they are.
struct TerminfoStrings {
  std::string enter_screen, leave_screen;  // smcup, rmcup
  std::string keypad_on, keypad_off;       // smkx, rmkx
};

// Loads the terminal's description (TERM) for the terminal open as fd.
bool terminfo_setup(int fd, TerminfoStrings* strings, std::string* error);

// What the terminal can do, from terminfo (setupterm() must have been called
// for it) and COLORTERM, with the palette the user asked for.
TerminalProfile profile_from_terminfo(Palette palette);

// Whether text in the locale's character set (nl_langinfo's CODESET name)
// may go out as UTF-8: yes for UTF-8, and for the C locale's ASCII, which
// names no character set of the terminal's own; no for any other (Latin-1,
// KOI8-R, ...), whose terminal would show UTF-8 as wrong characters.
bool charset_takes_utf8(const std::string& codeset);

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG), and in
// *variable the setting it comes from ("" when none is set). Where the
// locale is not installed, the set its name gives.
std::string locale_charset(std::string* variable);

// The notice shown while the terminal (rows x cols) is smaller than 80 x 25,
// a line for each of its rows from the top: no more lines than rows, none
// wider than cols, and the size needed always in the first.
std::vector<std::string> size_notice_lines(const std::string& program, int rows, int cols);

class TerminalBackend : public Backend {
 public:
  // Works on the terminal open as in_fd (keys) and out_fd (screen).
  // Times and waits go through clock (the host's own when null; not owned).
  TerminalBackend(const char* program_name, int in_fd, int out_fd, HostClock* clock = nullptr);
  ~TerminalBackend() override;

  // Takes the terminal over: terminfo, raw mode, alternate screen, key
  // modes, signal handlers. Call after install_backend(). False (with a
  // message) when the terminal cannot be used.
  bool start(std::string* error);

  void poll_keys(bool block) override;
  void wait_input() override;
  bool clipboard_available() override;
  bool clipboard_copy(const std::string& utf8) override;
  void charge(uint64_t ns) override;
  double seconds_since_midnight() override;
  int run_interpreter(const char* program) override;
  [[noreturn]] void exit_program(int status) override;

  // Shows the emulated screen now (force) or when a frame is due.
  void present(bool force);
  // Clears the terminal and paints everything again.
  void redraw();

  // Gives the terminal back (modes off, normal screen, saved termios). Safe
  // to call more than once.
  void stop();

  // Bytes written to the terminal so far (for benchmarks).
  uint64_t bytes_written() const { return bytes_written_; }
  // The pixel display, when the screen is shown as a picture; else null.
  const PixelDisplay* pixel_display() const { return pixels_.get(); }

 private:
  void enter_terminal();
  void leave_terminal();
  void write_out(const std::string& bytes);
  void read_input(bool timed_out);
  bool input_ready(int timeout_ms);
  bool wait_for_input(int64_t timeout_ns);
  void service_events();
  void check_size(bool first);
  void wait_until_large_enough(int rows, int cols);
  void hand_keys_to_shell();
  void settle_clock(uint64_t keep_ns = 1000000000ull / 60);
  // Blocks until a key is buffered or, with any_input, also a mouse event
  // or a paste.
  void block_for_input(bool any_input);
  // Turns the terminal's mouse and paste modes on or off as the program
  // uses them now.
  void sync_modes();
  void take_item(const InputItem& item);
  uint64_t real_ns() const;
  // The pixel display (terminal_pixels.cpp).
  void choose_display(const IdentifyReplies& answers, Display asked);
  void update_cell_size(const struct winsize& ws);
  bool tall_enough_for_sixel();
  void drop_pixels_if_too_small(int rows);
  void invalidate_picture();
  bool output_backlogged() const;
  void present_pixels(uint64_t now);

  std::string program_;
  int in_fd_, out_fd_;
  bool active_ = false;
  Renderer renderer_;
  std::string pending_;  // undecoded input bytes
  // The terminal's replies to the identification that had not come when
  // the wait ended: taken out of the input until late_until_ns_.
  IdentifyReplies late_replies_;
  bool late_open_ = false;
  uint64_t late_until_ns_ = 0;
  uint64_t late_held_since_ns_ = 0;  // when the filter began holding bytes
  uint64_t pending_since_ns_ = 0;
  int escape_delay_ms_ = 25;
  uint64_t start_real_ns_ = 0;
  double start_time_of_day_ = 0;
  uint64_t charged_since_settle_ = 0;
  HostClock* clock_;
  uint64_t last_present_ns_ = 0;
  bool presented_once_ = false;
  bool frame_held_ = false;  // a present was held back by the frame-rate cap
  // When the picture is drawn whole again after output was flushed (0: not).
  uint64_t repaint_due_ns_ = 0;
  uint8_t last_cells_[kScreenBytes] = {};
  CursorState last_cursor_{};
  bool last_mono_ = false;
  int term_rows_ = kRows, term_cols_ = kCols;  // the terminal's size
  uint64_t bytes_written_ = 0;
  InputDecoder decoder_;
  InputModes modes_;
  bool mouse_on_ = false, paste_on_ = false;  // what the terminal has on
  int mouse_buttons_ = 0;                     // held, as the reports said
  uint64_t last_input_ns_ = 0;                // when bytes last came
  int clipboard_ = -1;                        // -1: not yet known
  // The screen as a picture: the display, its glyphs, the cell size the
  // terminal said, the note for a user who asked for pixels in vain.
  std::unique_ptr<PixelDisplay> pixels_;
  std::unique_ptr<glyphs::VgaFont> font8_, font9_;
  int said_cell_w_ = 0, said_cell_h_ = 0;
  bool pixel_clear_ = true;
  std::string display_note_;
};

}  // namespace vemra::pc
