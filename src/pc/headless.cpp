/*
 * Plays a script of keys, mouse reports and pastes into the emulated machine, and provides a
 * second backend for programs run without a terminal. Script items wait in one queue until
 * deliver_due() finds their release time reached on the emulated clock, then go to the keyboard
 * buffer or to the mouse and paste code. A blocking poll moves that clock forward to the next
 * item, so no real time is spent waiting. A script that runs dry ends the wait with an exception.
 */
#include "pc/headless.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "pc/clipboard.h"
#include "pc/cp437.h"
#include "pc/mouse.h"
#include "pc/pc_internal.h"

extern char** environ;

namespace vemra::pc {

ProgramExit::ProgramExit(int s)
    : std::runtime_error("the program ended with exit status " + std::to_string(s)), status(s) {}

KeyScriptExhausted::KeyScriptExhausted(const std::string& what) : std::runtime_error(what) {}

HeadlessBackend::HeadlessBackend() = default;

void HeadlessBackend::add_key(uint8_t character, uint8_t scan, uint64_t release_ns) {
  Item item;
  item.kind = Item::a_key;
  item.key = {character, scan, release_ns};
  script_.push_back(item);
  // New input ends the idle spell, so poll_keys() measures the limit afresh when the script next
  // runs out.
  exhausted_seen_ = false;
}

void HeadlessBackend::add_mouse(int row, int col, int buttons, uint64_t release_ns) {
  mouse_set_host_present(true);
  Item item;
  item.kind = Item::a_mouse;
  item.key = {0, 0, release_ns};
  item.row = row;
  item.col = col;
  item.buttons = buttons;
  script_.push_back(item);
  exhausted_seen_ = false;
}

// Both reports have release time 0, so they are due as soon as they reach the front of the queue.
void HeadlessBackend::add_click(int row, int col, int button_bit) {
  add_mouse(row, col, button_bit);
  add_mouse(row, col, 0);
}

void HeadlessBackend::add_paste(const std::string& text, size_t dropped, uint64_t release_ns) {
  Item item;
  item.kind = Item::a_paste;
  item.key = {0, 0, release_ns};
  item.text = text;
  item.dropped = dropped;
  script_.push_back(item);
  exhausted_seen_ = false;
}

bool HeadlessBackend::clipboard_copy(const std::string& utf8) {
  if (!clipboard_) return false;
  copied_.push_back(utf8);
  return true;
}

void HeadlessBackend::add_keys(const std::vector<ScriptedKey>& keys) {
  for (const auto& k : keys) add_key(k.character, k.scan, k.release_ns);
}

// Bytes that are not on the US layout, a newline among them, are queued with scan code 0.
void HeadlessBackend::type_text(const std::string& text, uint64_t release_ns) {
  for (unsigned char c : text) add_key(c, us_scan_code(c), release_ns);
}

// Only the front item's time is tested, so queue order wins over release times: an item for 0 ns
// behind one for 500 ns waits until 500.
bool HeadlessBackend::deliver_due(bool one_event) {
  bool delivered = false;
  while (!script_.empty() && script_.front().key.release_ns <= emulated_ns()) {
    const Item& item = script_.front();
    if (item.kind == Item::a_key) {
      push_key(item.key.character, item.key.scan);
    } else {
      if (one_event && keys_buffered() > 0) break;
      if (item.kind == Item::a_mouse)
        mouse_host_report(item.row - 1, item.col - 1, item.buttons);
      else
        host_paste(item.text, item.dropped);
      // Taken before pop_front(), which destroys the element that item refers to.
      bool held = item.kind == Item::a_mouse && item.buttons != 0;
      script_.pop_front();
      delivered = true;
      // A press and the reports after it up to the release (a click, a
      // drag) come as one event.
      if (one_event && !(held && !script_.empty() && script_.front().kind == Item::a_mouse))
        break;
      continue;
    }
    script_.pop_front();
    delivered = true;
    // Keys come before the event that follows them, one event at a time.
    if (one_event && !script_.empty() && script_.front().kind != Item::a_key) break;
  }
  return delivered;
}


static std::string emulated_time_text() {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f s", static_cast<double>(emulated_ns()) / 1e9);
  return buf;
}

void HeadlessBackend::wait_input() {
  // Through poll_keys(), which a test's backend may take over, one event at
  // a time.
  one_event_ = true;
  try {
    poll_keys(true);
  } catch (...) {
    // poll_keys() throws when the script is exhausted; a flag left set would make later plain
    // polls stop after one event.
    one_event_ = false;
    throw;
  }
  one_event_ = false;
}

void HeadlessBackend::poll_keys(bool block) {
  // A mouse report may leave the key buffer empty, so without this return a blocking wait would go
  // on to the next item.
  if (deliver_due(one_event_) && one_event_) return;
  if (keys_buffered() > 0) return;
  if (block) {
    if (script_.empty())
      throw KeyScriptExhausted(
          "the program waits for a key, but the key script is exhausted "
          "(emulated time " +
          emulated_time_text() + ")");
    // Everything due has been delivered by now, so the front item lies ahead. At 2 s with a key
    // set for 5 s, the clock jumps to 5 s and the key is delivered.
    advance_emulated_to(script_.front().key.release_ns);
    deliver_due(one_event_);
    return;
  }
  // The first empty poll only notes the time. With the default limit of 3600 s and a first empty
  // poll at 10 s, polls throw once the clock is past 3610 s.
  if (script_.empty()) {
    if (!exhausted_seen_) {
      exhausted_seen_ = true;
      exhausted_since_ns_ = emulated_ns();
    } else if (emulated_ns() - exhausted_since_ns_ > idle_limit_ns_) {
      throw KeyScriptExhausted(
          "the program keeps polling for a key, but the key script is "
          "exhausted (emulated time " +
          emulated_time_text() + ")");
    }
  }
}

// The machine has already added the cost to its own clock.
void HeadlessBackend::charge(uint64_t) {}

double HeadlessBackend::seconds_since_midnight() {
  // Wraps at midnight: a start of 86390 s plus 20 s emulated gives 10 s.
  return std::fmod(start_of_day_ + static_cast<double>(emulated_ns()) / 1e9, 86400.0);
}

int HeadlessBackend::run_interpreter(const char* program) {
  commands_.emplace_back(program);
  pid_t pid;
  char* argv[] = {const_cast<char*>(program), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads end of file at once instead of taking the test's own input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int rc = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal can interrupt the wait while the child still runs, so only other errors give up.
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Unwinds to the caller, so the _Exit() in dos_exit() is not reached.
void HeadlessBackend::exit_program(int status) { throw ProgramExit(status); }

namespace {

class BatchBackend : public Backend {
 public:
  void poll_keys(bool block) override {
    if (!block) return;
    // Puts the program's buffered output ahead of the message.
    std::fflush(stdout);
    std::fprintf(stderr,
                 "%s: the program waits for a key, but there is no keyboard: it runs without a "
                 "terminal\n",
                 program_invocation_short_name);
    std::exit(2);
  }
  void charge(uint64_t) override {}
  double seconds_since_midnight() override {
    // The host clock is read once, on first use; from then on only emulated time moves the result.
    if (start_of_day_ < 0) {
      struct timespec ts;
      clock_gettime(CLOCK_REALTIME, &ts);
      struct tm tm;
      time_t t = ts.tv_sec;
      localtime_r(&t, &tm);
      start_of_day_ = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec;
    }
    return std::fmod(start_of_day_ + static_cast<double>(emulated_ns()) / 1e9, 86400.0);
  }
  int run_interpreter(const char* program) override {
    // Without this, text still buffered here could appear after the child's output.
    std::fflush(stdout);
    pid_t pid;
    char* argv[] = {const_cast<char*>(program), nullptr};
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  [[noreturn]] void exit_program(int status) override {
    std::fflush(stdout);
    std::exit(status);
  }

  // Nobody sees the screen: console text goes to standard output. Control
  // characters go out as they are (newline, tab, bell); the rest as their
  // PC glyphs.
  void console_char(uint8_t character) override {
    char out[4];
    size_t n = 1;
    out[0] = static_cast<char>(character);
    // UTF-8 takes at most four bytes, which sizes the buffer; n carries the length because no
    // terminator is needed.
    if (character >= 0x80) n = utf8_encode(kCp437ToUnicode[character], out);
    std::fwrite(out, 1, n, stdout);
  }

 private:
  double start_of_day_ = -1;
};

}  // namespace

Backend& batch_backend() {
  static BatchBackend backend;
  return backend;
}

}  // namespace vemra::pc
