// The headless backend: keys from a script, a virtual clock that only
// emulated costs advance, no terminal. Used by the tests and batch runs.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/mouse.h"
#include "pc/pc_codes.h"

namespace vemra::pc {

// Thrown by dos_exit() under the headless backend, so a test can check the
// status and the screen the program left.
struct ProgramExit : std::runtime_error {
  explicit ProgramExit(int s);
  int status;
};

// Thrown when the program waits for a key the script does not have.
struct KeyScriptExhausted : std::runtime_error {
  explicit KeyScriptExhausted(const std::string& what);
};

struct ScriptedKey {
  uint8_t character;
  uint8_t scan;
  // Emulated time (ns since power-on) from which the key is in the buffer;
  // 0 = at once when the program next looks.
  uint64_t release_ns = 0;
};

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();

  void poll_keys(bool block) override;
  void wait_input() override;
  bool clipboard_available() override { return clipboard_; }
  bool clipboard_copy(const std::string& utf8) override;
  void charge(uint64_t ns) override;
  double seconds_since_midnight() override;
  int run_interpreter(const char* program) override;
  [[noreturn]] void exit_program(int status) override;

  // Script. Keys are delivered in order, never before their release time.
  void add_key(uint8_t character, uint8_t scan, uint64_t release_ns = 0);
  void add_keys(const std::vector<ScriptedKey>& keys);
  // Types printable text (US-layout scan codes), released at once.
  void type_text(const std::string& text, uint64_t release_ns = 0);
  size_t keys_left() const { return script_.size(); }

  // Mouse and paste, in the same script as the keys. The host has a mouse
  // from the first of these on (mouse_set_host_present(), which a test may
  // also call itself). The mouse is at 1-based cell (row, col) with the
  // buttons (kMouse*Bit) held; a click is a press and a release there.
  // While the program waits with wait_input(), each of these is delivered
  // on its own (a press with the reports after it up to its release as one),
  // after the keys before it have been read and before the keys after it,
  // so a script plays in its order.
  void add_mouse(int row, int col, int buttons, uint64_t release_ns = 0);
  void add_click(int row, int col, int button_bit = kMouseLeftBit);
  void add_paste(const std::string& text, size_t dropped = 0, uint64_t release_ns = 0);

  // The clipboard: off unless a test turns it on; what was copied.
  void set_clipboard(bool available) { clipboard_ = available; }
  const std::vector<std::string>& copied() const { return copied_; }

  // Clock: the time of day at power-on, in seconds since midnight.
  void set_time_of_day(double seconds) { start_of_day_ = seconds; }
  // How long the program may poll with an empty script before the test is
  // failed (emulated seconds).
  void set_idle_limit(double seconds) { idle_limit_ns_ = uint64_t(seconds * 1e9); }

  // Commands run by run_interpreter(), for tests.
  const std::vector<std::string>& commands_run() const { return commands_; }

 private:
  struct Item {
    enum Kind { a_key, a_mouse, a_paste } kind = a_key;
    ScriptedKey key{0, 0, 0};
    int row = 0, col = 0, buttons = 0;
    std::string text;
    size_t dropped = 0;
  };
  // Delivers what is due; with one_event, stops after a mouse report or a
  // paste, and before one while keys are waiting. True when it delivered.
  bool deliver_due(bool one_event = false);
  std::deque<Item> script_;
  bool one_event_ = false;  // waiting in wait_input()
  bool clipboard_ = false;
  std::vector<std::string> copied_;
  double start_of_day_ = 12 * 3600.0;
  uint64_t idle_limit_ns_ = 3600ull * 1000000000ull;
  uint64_t exhausted_since_ns_ = 0;
  bool exhausted_seen_ = false;
  std::vector<std::string> commands_;
};

// What the machine uses when no backend is installed: a program that uses
// the library without a terminal (a batch run). Console output goes to
// standard output as it is written; there is no keyboard, so waiting for a
// key ends the program with a message and status 2; the clock starts at the
// host's time of day and advances with emulated time; the interpreter runs
// on the program's own standard input and output.
// (batch_backend(), declared with the backend interface.)

// Common keys for scripts: {character, scan}.
namespace keys {
constexpr ScriptedKey enter{kCharEnter, kScanEnter}, esc{kCharEscape, kScanEscape},
    tab{kCharTab, kScanTab}, backspace{kCharBackspace, kScanBackspace};
constexpr ScriptedKey ctrl_enter{kCharCtrlEnter, kScanEnter};
constexpr ScriptedKey f1{0, kScanF1}, f2{0, kScanF2}, f3{0, kScanF3}, f4{0, kScanF4},
    f5{0, kScanF5}, f6{0, kScanF6}, f7{0, kScanF7}, f8{0, kScanF8}, f9{0, kScanF9},
    f10{0, kScanF10};
constexpr ScriptedKey home{0, kScanHome}, up{0, kScanUp}, pgup{0, kScanPgUp}, left{0, kScanLeft},
    right{0, kScanRight}, end{0, kScanEnd}, down{0, kScanDown}, pgdn{0, kScanPgDn},
    ins{0, kScanIns}, del{0, kScanDel};
constexpr ScriptedKey ctrl_left{0, kScanCtrlLeft}, ctrl_right{0, kScanCtrlRight},
    ctrl_end{0, kScanCtrlEnd}, ctrl_pgup{0, kScanCtrlPgUp}, shift_tab{0, kScanShiftTab},
    alt_1{0, kScanAlt1};
}  // namespace keys

}  // namespace vemra::pc
