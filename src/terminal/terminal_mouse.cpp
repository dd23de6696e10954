// The terminal's mouse, pastes and clipboard. terminfo through ncursesw,
// kept apart like terminal_terminfo.cpp: <term.h> defines everyday names.
#include "terminal/terminal_mouse.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pc/mouse.h"
#include "terminal/terminal_signals.h"

// Last: their macros would rename our own identifiers.
#include <curses.h>
#include <term.h>

// Works out from terminfo which input modes and clipboard sequence the terminal gets, then turns
// data into the form the other side takes: copied text into base64 inside that sequence, mouse
// reports into a mask of held buttons. No state is kept here between calls; the caller passes the
// button mask in and stores what comes back. The terminfo lookups read the current terminal entry,
// so setupterm() must come before them. The tmux question is the slow part: it starts a child
// process and waits up to a second for its answer.
extern char** environ;

namespace vemra::pc {
namespace {

// tigetstr() gives null for an absent string and -1 for a name that is no string capability; both
// become empty, so callers need only test empty().
std::string cap(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  return s;
}

}  // namespace

InputModes input_modes_from_terminfo(MouseSetting setting) {
  InputModes m;
  bool described = !cap("kmous").empty() || !cap("XM").empty();
  m.mouse = setting == MouseSetting::on || (setting == MouseSetting::automatic && described);
  // The mouse setting plays no part here: with the mouse off, a described mouse still turns pastes
  // on.
  m.paste = !cap("BE").empty() || described;
  m.clipboard_format = cap("Ms");
  return m;
}

bool tmux_takes_clipboard() {
  const char* inside = std::getenv("TMUX");
  if (!inside || !*inside) return false;
  int out[2];
  // Close-on-exec keeps both pipe ends out of the tmux program; only the copy made as its standard
  // output stays open there.
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // A fixed command, no shell: nothing from outside changes what it does.
  char* argv[] = {const_cast<char*>("tmux"), const_cast<char*>("show-options"),
                  const_cast<char*>("-gv"), const_cast<char*>("set-clipboard"), nullptr};
  pid_t pid;
  int rc = posix_spawnp(&pid, "tmux", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end, read() would never see the end of the output and the
  // loop would run to its deadline.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return false;
  }
  std::string answer;
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative: from 5.9 s to 6.1 s gives 1000 - 800 = 200 ms.
    long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (waited >= 1000) break;
    struct pollfd pfd = {out[0], POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(1000 - waited)) <= 0) break;
    char buf[64];
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || answer.size() > 64) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  // A child still running after the deadline would otherwise keep waitpid() below blocked.
  kill(pid, SIGTERM);
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  return answer == "on";
}

std::string base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts keep bytes from 0x80 up from sign-extending over their neighbours. "Man" is
    // 0x4D616E, split into 19, 22, 5, 46: "TWFu".
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                 static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += kDigits[v >> 6 & 63];
    out += kDigits[v & 63];
  }
  // One or two bytes are left, padded with zero bits: "M" gives "TQ==", "Ma" gives "TWE=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += i + 1 < bytes.size() ? kDigits[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::string clipboard_sequence(const std::string& format, const std::string& utf8) {
  if (format.empty() || utf8.size() > kMostClipboardBytes) return "";
  std::string encoded = base64(utf8);
  // Ms takes the selection ("c", the clipboard) and the base64 text.
  char* r = tiparm(format.c_str(), "c", encoded.c_str());
  // Copied into a string at once, since tiparm() reuses its buffer on the next call.
  return r ? r : "";
}

int buttons_after(const MouseReport& report, int held) {
  int bit = 0;
  switch (report.button) {
    case MouseReport::left: bit = kMouseLeftBit; break;
    case MouseReport::right: bit = kMouseRightBit; break;
    case MouseReport::middle: bit = kMouseMiddleBit; break;
    case MouseReport::none:
      // A move with no button held, or the older report's release, which
      // does not say which: none is held now.
      return report.motion || report.release ? 0 : held;
    default: return held;  // the wheel and the rest are no buttons of the PC's
  }
  // Only the named button's bit goes: with left and right held, releasing right leaves left.
  if (report.release) return held & ~bit;
  return held | bit;
}

}  // namespace vemra::pc
