// The headless backend: keys from a script, a virtual clock that only
// emulated costs advance, no terminal. Used by the tests and batch runs.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/backend.h"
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

  // Clock: the time of day at power-on, in seconds since midnight.
  void set_time_of_day(double seconds) { start_of_day_ = seconds; }
  // How long the program may poll with an empty script before the test is
  // failed (emulated seconds).
  void set_idle_limit(double seconds) { idle_limit_ns_ = uint64_t(seconds * 1e9); }

  // Commands run by run_interpreter(), for tests.
  const std::vector<std::string>& commands_run() const { return commands_; }

 private:
  void deliver_due();
  std::deque<ScriptedKey> script_;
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
