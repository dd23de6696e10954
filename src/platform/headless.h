// The headless backend: keys from a script, a virtual clock that only
// emulated costs advance, no terminal. Used by the tests and batch runs.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.h"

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
Backend& batch_backend();
// One character of console output in a batch run (code page 437).
void batch_console_put(uint8_t character);

// Common keys for scripts: {character, scan}.
namespace keys {
constexpr ScriptedKey enter{13, 28}, esc{27, 1}, tab{9, 15}, backspace{8, 14};
constexpr ScriptedKey ctrl_enter{10, 28};
constexpr ScriptedKey f1{0, 59}, f2{0, 60}, f3{0, 61}, f4{0, 62}, f5{0, 63},
    f6{0, 64}, f7{0, 65}, f8{0, 66}, f9{0, 67}, f10{0, 68};
constexpr ScriptedKey home{0, 71}, up{0, 72}, pgup{0, 73}, left{0, 75},
    right{0, 77}, end{0, 79}, down{0, 80}, pgdn{0, 81}, ins{0, 82}, del{0, 83};
constexpr ScriptedKey ctrl_left{0, 115}, ctrl_right{0, 116}, ctrl_end{0, 117},
    ctrl_pgup{0, 132}, shift_tab{0, 15}, alt_1{0, 120};
}  // namespace keys

}  // namespace vemra::pc
