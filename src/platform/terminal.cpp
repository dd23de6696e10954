#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/terminal_identify.h"

extern char** environ;

namespace vemra::pc {
namespace {

constexpr uint64_t kFrameNs = 1000000000ull / 60;
// How far emulated time may run ahead of the host when the program reads the
// clock: the time of day it reads is the host's within this, and a busy wait
// on the clock sleeps in steps of about this length.
constexpr uint64_t kClockLeadNs = 5000000;

// The PC's keyboard buffer holds 15 keys; input bytes not yet taken as keys
// are kept up to a bound.
constexpr int kKeyboardBufferKeys = 15;
constexpr size_t kMaxPendingBytes = 4096;

// Modes that make keys unambiguous: xterm's metaSendsEscape (Alt as an ESC
// prefix), modifyOtherKeys level 1 (Ctrl-Enter and friends get sequences
// of their own, ordinary typing stays plain), the kitty keyboard protocol
// flag 1 (the same, and Esc as CSI 27 u). Terminals that know none of them
// ignore them. kitty keeps a stack per screen: push after entering the
// alternate screen, pop before leaving it. metaSendsEscape is the user's
// own setting: saved first (XTSAVE) and given back (XTRESTORE), and only
// turned off where the terminal cannot give it back.
constexpr const char* kKeyModesOn = "\x1b[?1036s\x1b[?1036h\x1b[>4;1m\x1b[>1u";
constexpr const char* kKeyModesOff = "\x1b[<u\x1b[>4m\x1b[?1036l\x1b[?1036r";

// ---- state the signal handlers need (async-signal-safe use only) ----------
struct termios g_saved_termios;
struct termios g_raw_termios;
bool g_have_termios = false;
int g_in_fd = -1, g_out_fd = -1;
char g_enter_seq[512];
size_t g_enter_len = 0;
char g_leave_seq[512];
size_t g_leave_len = 0;
bool g_no_alternate_screen = false;  // terminfo has no smcup: one screen only
volatile sig_atomic_t g_in_terminal = 0;  // raw mode and alternate screen are on
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;
int g_wake[2] = {-1, -1};
TerminalBackend* g_active = nullptr;

void write_all_raw(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd pfd = {fd, POLLOUT, 0};
        ::poll(&pfd, 1, 100);
        continue;
      }
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void wake_up() {
  if (g_wake[1] >= 0) {
    char c = 1;
    ssize_t r = ::write(g_wake[1], &c, 1);
    (void)r;
  }
}

void leave_now() {
  if (!g_in_terminal) return;
  g_in_terminal = 0;
  write_all_raw(g_out_fd, g_leave_seq, g_leave_len);
  if (g_have_termios) tcsetattr(g_in_fd, TCSADRAIN, &g_saved_termios);
}

// When raw mode last came back (CLOCK_MONOTONIC); written with the signals
// that read it blocked.
struct timespec g_raw_since;

void enter_now() {
  if (g_in_terminal) return;
  if (g_have_termios) tcsetattr(g_in_fd, TCSADRAIN, &g_raw_termios);
  clock_gettime(CLOCK_MONOTONIC, &g_raw_since);
  write_all_raw(g_out_fd, g_enter_seq, g_enter_len);
  g_in_terminal = 1;
}

// Whether a Ctrl-C, Ctrl-\ or Ctrl-Z signal comes late from the terminal:
// the line discipline takes a key typed while the terminal was cooked, but
// may send its signal only after raw mode is back (it lets go of the
// terminal's settings before it signals and flushes). Such a key was typed
// for the shell, not for this program. In raw mode the terminal itself sends
// none of these, so one sent by the kernel soon after raw mode came back is
// such a late one; kill(1) and the like still work as ever.
bool late_terminal_signal(const siginfo_t* info) {
  if (!info || info->si_code != SI_KERNEL || !g_in_terminal) return false;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec - g_raw_since.tv_sec < 1 ||
         (now.tv_sec - g_raw_since.tv_sec == 1 && now.tv_nsec < g_raw_since.tv_nsec);
}

// Signals whose default action ends the process, besides the crashes below
// and the real-time signals: each gives the terminal back first.
const int kEndingSignals[] = {
    SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
    SIGXCPU, SIGXFSZ,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};
const int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
const int kJobSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

// The signals this program handles (a signal ignored when it started stays
// ignored), and those kept out while a frame is written so that a handler
// never cuts an escape sequence in two.
sigset_t g_handled;
sigset_t g_writing_mask;

template <class F>
void for_each_ending_signal(F f) {
  for (int s : kEndingSignals) f(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
}

// Blocks the signals kept out while writing; *old receives the mask before.
void block_writing_signals(sigset_t* old) { sigprocmask(SIG_BLOCK, &g_writing_mask, old); }

void reraise(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void on_ending_signal(int sig) {
  leave_now();
  reraise(sig);
}

void on_interrupt_signal(int sig, siginfo_t* info, void*) {
  if (late_terminal_signal(info)) return;
  on_ending_signal(sig);
}

void on_stop_signal(int, siginfo_t* info, void*) {
  if (late_terminal_signal(info)) return;
  int saved_errno = errno;
  bool was_in = g_in_terminal;
  leave_now();
  reraise(SIGTSTP);  // stops here until SIGCONT
  struct sigaction sa {};
  sa.sa_sigaction = on_stop_signal;
  sa.sa_mask = g_writing_mask;
  sa.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
  sigaction(SIGTSTP, &sa, nullptr);
  if (was_in) {
    enter_now();
    g_resumed = 1;
    wake_up();
  }
  errno = saved_errno;
}

void on_continue(int) {
  int saved_errno = errno;
  // Stopped by another signal: the shell may have reset the terminal.
  if (g_in_terminal) {
    g_in_terminal = 0;
    enter_now();
    g_resumed = 1;
    wake_up();
  }
  errno = saved_errno;
}

void on_resize(int) {
  int saved_errno = errno;
  g_resized = 1;
  wake_up();
  errno = saved_errno;
}

void install_handler(int sig, void (*handler)(int), void (*info_handler)(int, siginfo_t*, void*),
                     int flags) {
  struct sigaction sa {};
  if (info_handler) {
    sa.sa_sigaction = info_handler;
    flags |= SA_SIGINFO;
  } else {
    sa.sa_handler = handler;
  }
  sa.sa_mask = g_writing_mask;
  // On a stack of its own: a crash from a stack overflow still gives the
  // terminal back.
  sa.sa_flags = flags | SA_ONSTACK;
  if (sigaction(sig, &sa, nullptr) == 0) sigaddset(&g_handled, sig);
}

void install_handler(int sig, void (*handler)(int), int flags) {
  install_handler(sig, handler, nullptr, flags);
}

bool ignored_at_start(int sig) {
  struct sigaction old {};
  return sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) &&
         old.sa_handler == SIG_IGN;
}

void install_signal_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Storage for the handlers' own stack; the size SIGSTKSZ gives is not a
  // constant on every C library.
  static char alt_stack[64 * 1024];
  stack_t ss {};
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof alt_stack;
  sigaltstack(&ss, nullptr);

  sigemptyset(&g_handled);
  sigemptyset(&g_writing_mask);
  for (int s : kJobSignals) sigaddset(&g_writing_mask, s);
  for_each_ending_signal([](int s) { sigaddset(&g_writing_mask, s); });
  for_each_ending_signal([](int s) {
    if (ignored_at_start(s)) return;
    if (s == SIGINT || s == SIGQUIT)
      install_handler(s, nullptr, on_interrupt_signal, 0);
    else
      install_handler(s, on_ending_signal, 0);
  });
  for (int s : kCrashSignals) install_handler(s, on_ending_signal, SA_RESETHAND | SA_NODEFER);
  install_handler(SIGTSTP, nullptr, on_stop_signal, SA_RESTART);
  install_handler(SIGCONT, on_continue, SA_RESTART);
  install_handler(SIGWINCH, on_resize, SA_RESTART);
}

void at_exit_restore() { leave_now(); }

HostClock g_host_clock;

bool copy_seq(const std::string& s, char* buf, size_t size, size_t* len) {
  if (s.size() >= size) return false;
  std::memcpy(buf, s.data(), s.size());
  *len = s.size();
  return true;
}

}  // namespace

uint64_t HostClock::monotonic_ns() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

double HostClock::local_time_of_day() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  time_t t = ts.tv_sec;
  localtime_r(&t, &tm);
  return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + ts.tv_nsec / 1e9;
}

int HostClock::wait(struct pollfd* fds, int count, int64_t timeout_ns) {
  // ppoll: waits shorter than a millisecond are real waits, not spins.
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(timeout_ns / 1000000000);
  ts.tv_nsec = static_cast<long>(timeout_ns % 1000000000);
  return ::ppoll(fds, static_cast<nfds_t>(count), timeout_ns < 0 ? nullptr : &ts, nullptr);
}

std::string shell_prompt_from_dos(const char* dos_prompt, bool zsh) {
  std::string out;
  auto literal = [&](char c) {
    if (zsh) {
      if (c == '%') out += '%';
    } else if (c == '\\' || c == '$' || c == '`') {
      out += '\\';
    }
    out += c;
  };
  for (const char* p = dos_prompt; *p; ++p) {
    if (*p != '$') {
      literal(*p);
      continue;
    }
    char code = p[1];
    if (!code) break;
    ++p;
    switch (code) {
      case '_': out += '\n'; break;
      case 'P': case 'p': out += zsh ? "%/" : "${PWD}"; break;
      case 'G': case 'g': out += '>'; break;
      case 'L': case 'l': out += '<'; break;
      case 'B': case 'b': out += '|'; break;
      case 'Q': case 'q': out += '='; break;
      case '$': literal('$'); break;
      case 'E': case 'e': out += '\x1b'; break;
      default: break;  // date, time, version, drive letter: not on this host
    }
  }
  return out;
}

bool charset_takes_utf8(const std::string& codeset) {
  std::string c;
  for (char ch : codeset)
    if (ch != '-' && ch != '_') c += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return c.empty() || c == "UTF8" || c == "ANSIX3.41968" || c == "ASCII" || c == "USASCII" ||
         c == "POSIX";
}

std::string locale_charset(std::string* variable) {
  variable->clear();
  const char* name = nullptr;
  for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(v); value && *value) {
      *variable = v;
      name = value;
      break;
    }
  // Asked of a locale object of our own: the program's global locale (and
  // with it every character class and case change) stays "C".
  if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    std::string codeset = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    return codeset;
  }
  if (!name) return "";
  const char* dot = std::strchr(name, '.');
  if (!dot) return "";
  std::string codeset = dot + 1;
  return codeset.substr(0, codeset.find('@'));
}

std::vector<std::string> size_notice_lines(const std::string& program, int rows, int cols) {
  if (rows <= 0 || cols <= 0) return {};
  const std::string size = std::to_string(cols) + " columns and " + std::to_string(rows) + " rows";
  const std::string small = std::to_string(cols) + " x " + std::to_string(rows);
  std::vector<std::string> full = {
      program + " needs a terminal of at least 80 columns and 25 rows;",
      "this one has " + size + ".",
      "",
      "Please make the window larger (or the font smaller),",
      "and the program goes on where it was.",
      "",
      "Ctrl-C quits."};
  bool fits = static_cast<size_t>(rows) >= full.size();
  for (const std::string& line : full) fits = fits && line.size() <= static_cast<size_t>(cols);
  if (fits) return full;
  // Smaller: one line for each thing to say, the size needed first, each
  // said as fully as the width allows and cut at it when even the shortest
  // is too wide.
  const std::vector<std::vector<std::string>> compact = {
      {program + " needs at least 80 x 25;", "needs 80 x 25;", "needs 80x25", "80x25"},
      {"this one is " + small + ".", "this is " + small + ".", "now " + small,
       std::to_string(cols) + "x" + std::to_string(rows)},
      {"Please make it larger.", "Make it larger.", "larger"},
      {"Ctrl-C quits.", "^C quits"}};
  std::vector<std::string> lines;
  for (const auto& choices : compact) {
    if (lines.size() >= static_cast<size_t>(rows)) break;
    std::string line = choices.back().substr(0, static_cast<size_t>(cols));
    for (const std::string& c : choices)
      if (c.size() <= static_cast<size_t>(cols)) {
        line = c;
        break;
      }
    lines.push_back(line);
  }
  return lines;
}

TerminalBackend::TerminalBackend(const char* program_name, int in_fd, int out_fd,
                                 HostClock* clock)
    : program_(program_name ? program_name : "vemra"),
      in_fd_(in_fd),
      out_fd_(out_fd),
      renderer_(TerminalProfile{}),
      clock_(clock ? clock : &g_host_clock) {}

TerminalBackend::~TerminalBackend() { stop(); }

bool TerminalBackend::start(std::string* error) {
  TerminfoStrings caps;
  if (!terminfo_setup(out_fd_, &caps, error)) return false;
  std::string variable;
  if (std::string codeset = locale_charset(&variable); !charset_takes_utf8(codeset)) {
    const char* value = variable.empty() ? nullptr : std::getenv(variable.c_str());
    *error = "the locale (" + variable + "=" + (value ? value : "") +
             ") has the character set " + codeset +
             ", but this program writes UTF-8: run it with a UTF-8 locale (LANG=C.UTF-8, "
             "say) in a UTF-8 terminal";
    return false;
  }
  if (tcgetattr(in_fd_, &g_saved_termios) != 0) {
    *error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return false;
  }
  g_have_termios = true;
  g_raw_termios = g_saved_termios;
  struct termios& t = g_raw_termios;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;

  TerminalProfile profile = profile_from_terminfo(current_settings().palette);
  renderer_ = Renderer(profile);
  std::string enter = caps.enter_screen + caps.keypad_on + kKeyModesOn;
  std::string leave = std::string(kKeyModesOff) + caps.keypad_off + renderer_.reset_sequence() +
                      caps.leave_screen;
  // With one screen only (the Linux console, a VT100) the picture stays: the
  // shell goes on below it, on a fresh last line, not in the middle of it.
  g_no_alternate_screen = caps.enter_screen.empty();
  if (g_no_alternate_screen) leave += "\x1b[999;1H\r\n";
  if (!copy_seq(enter, g_enter_seq, sizeof g_enter_seq, &g_enter_len) ||
      !copy_seq(leave, g_leave_seq, sizeof g_leave_seq, &g_leave_len)) {
    *error = "the terminal description has implausibly long strings";
    return false;
  }
  if (g_wake[0] < 0) {
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
      *error = std::string("cannot make a pipe: ") + std::strerror(errno);
      return false;
    }
  }
  g_in_fd = in_fd_;
  g_out_fd = out_fd_;
  g_active = this;
  escape_delay_ms_ = escape_delay_ms();
  install_signal_handlers();
  static bool at_exit_set = false;
  if (!at_exit_set) {
    std::atexit(at_exit_restore);
    at_exit_set = true;
  }
  active_ = true;
  enter_terminal();
  if (isatty(in_fd_) && isatty(out_fd_)) {
    // Who the terminal is, before the first frame: it decides what the
    // renderer may send. Keys typed meanwhile go on to the key decoder.
    write_out(kIdentifyQuery);
    late_replies_ = IdentifyReplies();
    std::string version = read_identity(in_fd_, kIdentifyTimeoutMs, &pending_, &late_replies_);
    renderer_ = Renderer(with_identity(profile, version));
    late_open_ = !late_replies_.done();
    late_until_ns_ = clock_->monotonic_ns() + kIdentifyLateMs * 1000000ull;
  }
  start_real_ns_ = clock_->monotonic_ns();
  start_time_of_day_ = clock_->local_time_of_day();
  // The first frame is the program's first picture, painted when it first
  // waits or reads the clock: a blank frame before it would be wasted.
  check_size(true);
  return true;
}

void TerminalBackend::enter_terminal() {
  sigset_t old;
  block_writing_signals(&old);
  enter_now();
  sigprocmask(SIG_SETMASK, &old, nullptr);
  renderer_.invalidate(term_rows_, term_cols_);
  presented_once_ = false;
}

void TerminalBackend::leave_terminal() {
  sigset_t old;
  block_writing_signals(&old);
  leave_now();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TerminalBackend::stop() {
  if (!active_) return;
  leave_terminal();
  active_ = false;
  if (g_active == this) g_active = nullptr;
}

uint64_t TerminalBackend::real_ns() const { return clock_->monotonic_ns() - start_real_ns_; }

void TerminalBackend::write_out(const std::string& bytes) {
  if (bytes.empty()) return;
  // One write per frame, never cut by a handler that writes to the terminal.
  sigset_t old;
  block_writing_signals(&old);
  write_all_raw(out_fd_, bytes.data(), bytes.size());
  sigprocmask(SIG_SETMASK, &old, nullptr);
  bytes_written_ += bytes.size();
}

void TerminalBackend::present(bool force) {
  frame_held_ = false;
  if (!active_ || !g_in_terminal) return;
  uint64_t now = real_ns();
  if (!force && presented_once_ && now - last_present_ns_ < kFrameNs) {
    frame_held_ = true;  // shown when the frame falls due (wait_for_input)
    return;
  }
  uint16_t segment = displayed_segment();
  const uint8_t* cells = video_memory(segment);
  CursorState cursor = cursor_state();
  bool mono = segment == kMonoSegment;
  if (presented_once_ && mono == last_mono_ && std::memcmp(cells, last_cells_, kScreenBytes) == 0 &&
      cursor.row == last_cursor_.row && cursor.col == last_cursor_.col &&
      cursor.start_line == last_cursor_.start_line && cursor.end_line == last_cursor_.end_line &&
      cursor.visible == last_cursor_.visible)
    return;
  std::string out;
  renderer_.frame(cells, mono, cursor, &out);
  write_out(out);
  std::memcpy(last_cells_, cells, kScreenBytes);
  last_cursor_ = cursor;
  last_mono_ = mono;
  last_present_ns_ = now;
  presented_once_ = true;
}

void TerminalBackend::redraw() {
  renderer_.invalidate(term_rows_, term_cols_);
  presented_once_ = false;
  present(true);
}

bool TerminalBackend::input_ready(int timeout_ms) {
  return wait_for_input(timeout_ms < 0 ? -1 : int64_t{timeout_ms} * 1000000);
}

// Every wait of the backend comes here. A frame held back by the rate cap
// goes out as soon as it falls due, so the terminal never shows a half-done
// picture for longer than a frame while the program waits.
bool TerminalBackend::wait_for_input(int64_t timeout_ns) {
  uint64_t start = real_ns();
  for (bool first = true;; first = false) {
    uint64_t now = real_ns();
    int64_t slice = -1;  // no limit
    if (timeout_ns >= 0) {
      slice = std::max<int64_t>(0, timeout_ns - static_cast<int64_t>(now - start));
      if (slice == 0 && !first) return false;
    }
    if (frame_held_) {
      uint64_t due = last_present_ns_ + kFrameNs;
      if (now >= due) {
        present(false);
        continue;
      }
      int64_t to_due = static_cast<int64_t>(due - now);
      if (slice < 0 || to_due < slice) slice = to_due;
    }
    // Input that could not be taken (the keyboard buffer and the store both
    // full) is not waited on: it would wake this wait at once, again and
    // again, until the program reads keys.
    bool input_full = pending_.size() >= kMaxPendingBytes && keys_buffered() >= kKeyboardBufferKeys;
    struct pollfd fds[2] = {{input_full ? -1 : in_fd_, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    int n = clock_->wait(fds, 2, slice);
    if (n < 0) return false;  // a signal: the caller looks at what it did
    if (n > 0) {
      if (fds[1].revents & POLLIN) {
        char buf[64];
        while (::read(g_wake[0], buf, sizeof buf) > 0) {
        }
      }
      return fds[0].revents & (POLLIN | POLLHUP | POLLERR);
    }
  }
}

void TerminalBackend::read_input(bool timed_out) {
  // Whatever is there now, without waiting, as far as the store has room:
  // the rest waits in the terminal.
  bool drained = false;
  for (int rounds = 0; rounds < 16 && pending_.size() < kMaxPendingBytes; ++rounds) {
    struct pollfd pfd = {in_fd_, POLLIN, 0};
    if (::poll(&pfd, 1, 0) <= 0) {
      drained = true;
      break;
    }
    bool gone = !(pfd.revents & POLLIN) && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
    if (!gone && !(pfd.revents & POLLIN)) {
      drained = true;
      break;
    }
    char buf[512];
    size_t room = std::min(sizeof buf, kMaxPendingBytes - pending_.size());
    ssize_t n = gone ? 0 : ::read(in_fd_, buf, room);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      // The terminal has gone (hung up): nobody can see or type any more.
      stop();
      std::exit(128 + SIGHUP);
    }
    if (n < 0) break;
    if (pending_.empty()) pending_since_ns_ = real_ns();
    if (late_open_) {
      late_replies_.feed(buf, static_cast<size_t>(n));
      pending_ += late_replies_.take_typed();
    } else {
      pending_.append(buf, static_cast<size_t>(n));
    }
  }
  if (late_open_) {
    // A reply comes in one piece: bytes held as a reply's start for as long
    // as a lone Escape waits are a key after all (Escape, Alt-P...), and
    // go on as typed, as they would have without the filter.
    uint64_t now = clock_->monotonic_ns();
    if (!late_replies_.holding()) late_held_since_ns_ = 0;
    else if (late_held_since_ns_ == 0) late_held_since_ns_ = now;
    bool over = late_replies_.done() || now >= late_until_ns_;
    if (over || (late_replies_.holding() &&
                 now - late_held_since_ns_ >= static_cast<uint64_t>(escape_delay_ms_) * 1000000)) {
      late_replies_.finish();
      late_held_since_ns_ = 0;
      if (pending_.empty()) pending_since_ns_ = real_ns();
      pending_ += late_replies_.take_typed();
    }
    if (over) late_open_ = false;
  }
  if (pending_.empty()) return;
  // Keys go to the keyboard buffer only as far as it has room; the rest of
  // the store, and what the terminal still holds beyond it, waits in order.
  // So a paste of any length is typed whole, and a flood only keeps the
  // program busy taking keys: nothing is ever cut out of the middle.
  int room = kKeyboardBufferKeys - keys_buffered();
  if (room <= 0) return;
  bool at_end = drained && (timed_out || real_ns() - pending_since_ns_ >=
                                             static_cast<uint64_t>(escape_delay_ms_) * 1000000);
  std::vector<PcKey> keys;
  size_t used = decode_keys(reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size(),
                            at_end, &keys, static_cast<size_t>(room));
  pending_.erase(0, used);
  if (!pending_.empty() && used > 0) pending_since_ns_ = real_ns();
  for (const PcKey& k : keys) push_key(k.character, k.scan);
}

void TerminalBackend::service_events() {
  if (g_resumed) {
    g_resumed = 0;
    renderer_.invalidate(term_rows_, term_cols_);
    presented_once_ = false;
    check_size(false);
    present(true);
  }
  if (g_resized) {
    g_resized = 0;
    check_size(false);
    present(true);
  }
}

void TerminalBackend::check_size(bool first) {
  g_resized = 0;  // the size read now covers every resize so far
  struct winsize ws {};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  int rows = ws.ws_row, cols = ws.ws_col;
  if ((rows < kRows || cols < kCols) && first) {
    // Ask the terminal to make itself 80 x 25 (xterm and others that allow
    // it), and give it a moment.
    write_out("\x1b[8;25;80t");
    for (int i = 0; i < 20; ++i) {
      input_ready(10);
      if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row >= kRows && ws.ws_col >= kCols) break;
    }
    g_resized = 0;
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  if (rows < kRows || cols < kCols) {
    wait_until_large_enough(rows, cols);
    return;
  }
  // Whatever the terminal kept through a resize, the picture is painted
  // whole at the new size.
  term_rows_ = rows;
  term_cols_ = cols;
  renderer_.invalidate(term_rows_, term_cols_);
  presented_once_ = false;
}

void TerminalBackend::wait_until_large_enough(int rows, int cols) {
  for (;;) {
    // Each line in its own row, autowrap off: nothing wraps or scrolls the
    // first lines away, whatever the size.
    std::string notice = "\x1b[0m\x1b[H\x1b[2J\x1b[?7l";
    std::vector<std::string> lines = size_notice_lines(program_, rows, cols);
    for (size_t i = 0; i < lines.size(); ++i)
      notice += "\x1b[" + std::to_string(i + 1) + ";1H" + lines[i];
    notice += "\x1b[?7h";
    write_out(notice);
    renderer_.invalidate(term_rows_, term_cols_);
    presented_once_ = false;
    frame_held_ = false;  // nothing is painted over the notice
    for (;;) {
      bool ready = input_ready(-1);
      if (ready) {
        char buf[256];
        ssize_t n = ::read(in_fd_, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {  // the terminal is gone
          stop();
          std::exit(128 + SIGHUP);
        }
        if (n < 0) continue;
        if (std::memchr(buf, 0x03, static_cast<size_t>(n))) {
          stop();
          std::fprintf(stderr, "%s: stopped: the terminal stayed smaller than 80 x 25\n",
                       program_.c_str());
          std::exit(130);
        }
        continue;  // keys typed at the notice are not for the program
      }
      if (g_resized || g_resumed) break;
    }
    g_resized = 0;
    g_resumed = 0;
    struct winsize ws {};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0) continue;
    rows = ws.ws_row;
    cols = ws.ws_col;
    if (rows >= kRows && cols >= kCols) break;
  }
  term_rows_ = rows;
  term_cols_ = cols;
  renderer_.invalidate(term_rows_, term_cols_);
  presented_once_ = false;
  settle_clock();
}

// Pays emulated time that has run ahead of the host by sleeping, until less
// than keep_ns is owed. Keys typed meanwhile reach the BIOS buffer, as the
// keyboard interrupt would put them there.
void TerminalBackend::settle_clock(uint64_t keep_ns) {
  auto owed = [this]() -> uint64_t {
    uint64_t now = real_ns();
    uint64_t emu = emulated_ns();
    if (emu > now) return emu - now;
    // The host was slower than the PC (or the program waited): emulated
    // time never lags real time.
    advance_emulated_to(now);
    return 0;
  };
  for (;;) {
    uint64_t due = owed();
    if (due == 0 || due < keep_ns) return;  // carried on
    present(false);
    // Drawing the frame took host time as well: only what is still owed
    // after it is slept, or every frame would add its drawing to the PC's
    // time.
    uint64_t left = owed();
    if (left == 0) return;
    if (wait_for_input(static_cast<int64_t>(left))) read_input(false);
    service_events();
  }
}

void TerminalBackend::charge(uint64_t ns) {
  if (!active_) return;
  charged_since_settle_ += ns;
  if (charged_since_settle_ < kFrameNs) return;
  charged_since_settle_ = 0;
  service_events();
  settle_clock();
  read_input(false);
  present(false);
}

void TerminalBackend::poll_keys(bool block) {
  if (!active_) return;
  service_events();
  settle_clock();
  read_input(false);
  if (!block) {
    present(false);
    return;
  }
  present(true);
  while (keys_buffered() == 0) {
    int timeout = -1;
    if (!pending_.empty()) {
      uint64_t waited_ms = (real_ns() - pending_since_ns_) / 1000000;
      timeout = waited_ms >= static_cast<uint64_t>(escape_delay_ms_)
                    ? 0
                    : escape_delay_ms_ - static_cast<int>(waited_ms);
    }
    if (late_open_ && late_replies_.holding()) {
      // Bytes held as the start of a late reply are typed once a lone
      // Escape would be, even if nothing else is typed.
      uint64_t now = clock_->monotonic_ns();
      uint64_t due = late_held_since_ns_ + static_cast<uint64_t>(escape_delay_ms_) * 1000000;
      int until = late_held_since_ns_ == 0 ? 0 : now >= due ? 0 : static_cast<int>((due - now) / 1000000 + 1);
      if (timeout < 0 || until < timeout) timeout = until;
    }
    bool ready = input_ready(timeout);
    service_events();
    read_input(!ready && !pending_.empty());
    present(true);
  }
  advance_emulated_to(real_ns());
}

double TerminalBackend::seconds_since_midnight() {
  if (active_) {
    // Each reading costs the PC its time (the machine has charged it). A
    // busy wait on the clock is therefore the host's idle: what runs ahead
    // of the host is slept off here, so the reading is the host's time of
    // day, and the wait lasts as long as the ticks it counts, no longer.
    service_events();
    present(false);
    settle_clock(kClockLeadNs);
    if (!pending_.empty()) read_input(false);  // a lone Escape comes due
  }
  return std::fmod(start_time_of_day_ + static_cast<double>(emulated_ns()) / 1e9, 86400.0);
}

// Typed ahead for the interpreter: the bytes a key would have come as from
// the terminal (keypad mode off, as the interpreter finds it), or nothing for
// a key no terminal sends.
static std::string key_bytes_for_shell(uint16_t key, uint8_t erase) {
  uint8_t ch = static_cast<uint8_t>(key & 0xFF), scan = static_cast<uint8_t>(key >> 8);
  if (ch == 8 && scan == 14) return std::string(1, static_cast<char>(erase));
  if (ch != 0 && ch != 0xE0) {
    char buf[4];
    if (ch < 0x80) return std::string(1, static_cast<char>(ch));
    return std::string(buf, utf8_encode(kCp437ToUnicode[ch], buf));
  }
  switch (scan) {
    case 72: return "\x1b[A";
    case 80: return "\x1b[B";
    case 77: return "\x1b[C";
    case 75: return "\x1b[D";
    case 71: return "\x1b[H";
    case 79: return "\x1b[F";
    case 82: return "\x1b[2~";
    case 83: return "\x1b[3~";
    case 73: return "\x1b[5~";
    case 81: return "\x1b[6~";
    case 115: return "\x1b[1;5D";
    case 116: return "\x1b[1;5C";
    case 59: return "\x1bOP";
    case 60: return "\x1bOQ";
    case 61: return "\x1bOR";
    case 62: return "\x1bOS";
    default: break;
  }
  if (scan >= 63 && scan <= 68) {  // F5-F10
    static const char* const kF[] = {"15", "17", "18", "19", "20", "21"};
    return std::string("\x1b[") + kF[scan - 63] + "~";
  }
  if (scan >= 120 && scan <= 129)  // Alt-1 ... Alt-0
    return std::string("\x1b") + "1234567890"[scan - 120];
  // Alt and a letter: the letter row of the scan code, as ESC and the letter.
  static const char kLetters[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  if (scan >= 16 && scan <= 50 && kLetters[scan - 16]) return std::string("\x1b") + kLetters[scan - 16];
  return {};
}

void TerminalBackend::hand_keys_to_shell() {
  // Keys typed since the escape began: decoded ones in the BIOS buffer, bytes
  // not yet decoded, and what the terminal holds unread. On the PC they wait
  // in the keyboard buffer for the interpreter; here they go back into the
  // terminal's input queue (TIOCSTI), in their order, before it starts.
  std::vector<uint16_t> keys;
  while (keys_buffered() > 0) keys.push_back(bios_read_key());
  std::string raw = pending_;
  pending_.clear();
  // What is there now, up to what the program itself would hold: a paste or
  // a flood still coming in is not waited out.
  bool flood = false;
  for (;;) {
    struct pollfd pfd = {in_fd_, POLLIN, 0};
    if (::poll(&pfd, 1, 0) <= 0 || !(pfd.revents & POLLIN)) break;
    if (raw.size() >= kMaxPendingBytes) {
      flood = true;
      break;
    }
    char buf[512];
    ssize_t n = ::read(in_fd_, buf, std::min(sizeof buf, kMaxPendingBytes - raw.size()));
    if (n <= 0) break;
    raw.append(buf, static_cast<size_t>(n));
  }
  if (keys.empty() && raw.empty()) return;
  if (flood) {
    // The rest waits in the terminal ahead of anything queued now, so
    // nothing is queued: the interpreter reads the rest, and what the
    // program holds stays the program's, each in its order.
    for (uint16_t k : keys) push_key(static_cast<uint8_t>(k & 0xFF), static_cast<uint8_t>(k >> 8));
    pending_ = raw;
    return;
  }
  const struct termios& cooked = g_saved_termios;
  std::string bytes;
  for (uint16_t k : keys) bytes += key_bytes_for_shell(k, cooked.c_cc[VERASE]);
  bytes += raw;
  // Queued without echo (the interpreter shows what it reads), and without
  // the keys that would signal this program instead of reaching the shell.
  struct termios quiet = cooked;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  bool quiet_set = tcsetattr(in_fd_, TCSANOW, &quiet) == 0;
  size_t done = 0;
  for (; done < bytes.size(); ++done) {
    unsigned char b = static_cast<unsigned char>(bytes[done]);
    if ((cooked.c_lflag & ISIG) && b != _POSIX_VDISABLE &&
        (b == cooked.c_cc[VINTR] || b == cooked.c_cc[VQUIT] || b == cooked.c_cc[VSUSP]))
      continue;
    if (::ioctl(in_fd_, TIOCSTI, &b) != 0) break;  // not allowed on this system
  }
  if (quiet_set) tcsetattr(in_fd_, TCSANOW, &cooked);
  if (done < bytes.size() && done == 0) {
    // Nothing could be handed over: the keys stay the program's, as before.
    for (uint16_t k : keys) push_key(static_cast<uint8_t>(k & 0xFF), static_cast<uint8_t>(k >> 8));
    pending_ = raw;
  }
}

// Waits for the interpreter to end (or, with no_hang, looks whether it
// has: false while it runs). One stopped by Ctrl-Z, which it did not take
// for itself, is put back to work: there is no job control here to bring it
// back, and the program would wait for it for ever.
static bool reap_interpreter(pid_t pid, int* status, bool no_hang) {
  for (;;) {
    pid_t w = waitpid(pid, status, WUNTRACED | (no_hang ? WNOHANG : 0));
    if (w < 0 && errno == EINTR) continue;
    if (w == pid && WIFSTOPPED(*status)) {
      ::kill(pid, SIGCONT);
      continue;
    }
    return w != 0;
  }
}

int TerminalBackend::run_interpreter(const char* program) {
  if (!program || !*program) return -1;
  // Ctrl-C, Ctrl-\ and Ctrl-Z, typed in the shell or still arriving in a
  // paste, are for the shell, never for this program: ignored from before
  // the terminal is cooked until after it is raw again.
  struct sigaction ignore {}, old_int, old_quit, old_tstp;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  sigaction(SIGTSTP, &ignore, &old_tstp);
  // No last frame: the alternate screen goes and the shell's is cleared.
  leave_terminal();
  hand_keys_to_shell();
  // The interpreter starts on a cleared screen, as the program left it.
  write_out("\x1b[0m\x1b[H\x1b[2J");

  // The DOS prompt, in the shell's own prompt language.
  const char* base = std::strrchr(program, '/');
  base = base ? base + 1 : program;
  bool is_bash = std::strcmp(base, "bash") == 0;
  bool is_zsh = std::strcmp(base, "zsh") == 0;
  bool is_sh = false;
  for (const char* name : {"sh", "dash", "ash", "ksh", "mksh", "posh"})
    if (std::strcmp(base, name) == 0) is_sh = true;
  std::vector<std::string> env_strings;
  const char* dos_prompt = std::getenv("PROMPT");
  const char* old_env = std::getenv("ENV");
  // The reminder says "Type Exit": DOS takes its commands in any case, so the
  // shell is taught Exit and EXIT, bash by functions in its environment, sh by
  // a start-up file (ENV) read from a pipe, which closes itself, puts ENV
  // back and then reads the user's own start-up file as sh would have. An ENV
  // too long for the pipe to take at once is left alone (no words taught).
  int rc_pipe[2] = {-1, -1};
  if (dos_prompt && is_sh && (!old_env || std::strlen(old_env) < 2048) && pipe2(rc_pipe, O_CLOEXEC) == 0) {
    std::string text = "exec " + std::to_string(rc_pipe[0]) + "<&-\nalias Exit=exit EXIT=exit\n";
    if (old_env) {
      std::string quoted;
      for (const char* c = old_env; *c; ++c) quoted += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
      text += "ENV='" + quoted + "'\n[ -r \"$ENV\" ] && . \"$ENV\"\n";
    } else {
      text += "unset ENV\n";
    }
    ssize_t w = ::write(rc_pipe[1], text.data(), text.size());
    close(rc_pipe[1]);
    // sh names only the descriptors 0-9 in a redirection.
    if (w != static_cast<ssize_t>(text.size()) || rc_pipe[0] > 9) {
      close(rc_pipe[0]);
      rc_pipe[0] = -1;
    }
  }
  std::string rc_file = rc_pipe[0] >= 0 ? "/dev/fd/" + std::to_string(rc_pipe[0]) : "";
  for (char** e = environ; *e; ++e) {
    if (dos_prompt && (std::strncmp(*e, "PS1=", 4) == 0 || std::strncmp(*e, "PROMPT_COMMAND=", 15) == 0))
      continue;
    if (!rc_file.empty() && std::strncmp(*e, "ENV=", 4) == 0) continue;
    if (dos_prompt && is_bash &&
        (std::strncmp(*e, "BASH_FUNC_Exit%%=", 17) == 0 || std::strncmp(*e, "BASH_FUNC_EXIT%%=", 17) == 0))
      continue;
    env_strings.emplace_back(*e);
  }
  if (dos_prompt) env_strings.push_back("PS1=" + shell_prompt_from_dos(dos_prompt, is_zsh));
  if (!rc_file.empty()) env_strings.push_back("ENV=" + rc_file);
  if (dos_prompt && is_bash)
    for (const char* name : {"Exit", "EXIT"})
      env_strings.push_back(std::string("BASH_FUNC_") + name + "%%=() {  exit \"$@\"\n}");
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  std::string norc = is_bash ? "--norc" : "-f";
  std::vector<char*> argv = {arg0.data()};
  // The user's start-up file would set its own prompt over ours.
  if (dos_prompt && (is_bash || is_zsh)) argv.push_back(norc.data());
  argv.push_back(nullptr);

  int status_pipe[2];
  int result = -1;
  if (pipe2(status_pipe, O_CLOEXEC) == 0) {
    pid_t pid = fork();
    if (pid == 0) {
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigemptyset(&dfl.sa_mask);
      for (int s = 1; s <= SIGRTMAX; ++s)
        if (sigismember(&g_handled, s) == 1) sigaction(s, &dfl, nullptr);
      for (int s : {SIGTSTP, SIGCONT, SIGWINCH, SIGTTOU, SIGTTIN}) sigaction(s, &dfl, nullptr);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      close(status_pipe[0]);
      if (rc_pipe[0] >= 0) fcntl(rc_pipe[0], F_SETFD, 0);
      execvpe(program, argv.data(), envp.data());
      int err = errno;
      ssize_t w = ::write(status_pipe[1], &err, sizeof err);
      (void)w;
      _exit(127);
    }
    close(status_pipe[1]);
    if (pid > 0) {
      // Until the child has started the interpreter (the pipe closes) or
      // failed to (it writes errno). Looked in on meanwhile: a Ctrl-Z may
      // stop it even before it starts the interpreter.
      int err = 0, status = 0;
      ssize_t n = 0;
      bool ended = false;
      for (;;) {
        struct pollfd pfd = {status_pipe[0], POLLIN, 0};
        int r = ::poll(&pfd, 1, 100);
        if (r > 0) {
          while ((n = ::read(status_pipe[0], &err, sizeof err)) < 0 && errno == EINTR) {
          }
          break;
        }
        if (r < 0 && errno != EINTR) break;
        if (!ended) ended = reap_interpreter(pid, &status, true);
      }
      if (!ended) reap_interpreter(pid, &status, false);
      if (n <= 0) result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(status_pipe[0]);
  }
  if (rc_pipe[0] >= 0) close(rc_pipe[0]);

  // The shell may have left the terminal to another process group.
  struct sigaction old_ttou;
  sigaction(SIGTTOU, &ignore, &old_ttou);
  if (tcgetpgrp(in_fd_) != getpgrp()) tcsetpgrp(in_fd_, getpgrp());
  sigaction(SIGTTOU, &old_ttou, nullptr);

  enter_terminal();
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  sigaction(SIGTSTP, &old_tstp, nullptr);
  check_size(false);
  present(true);
  advance_emulated_to(real_ns());
  return result;
}

void TerminalBackend::exit_program(int status) {
  if (active_) {
    // No last frame on the alternate screen, which is about to go: the
    // last screen is shown once, on the normal screen.
    uint16_t segment = displayed_segment();
    std::string rows = renderer_.final_rows(video_memory(segment), segment == kMonoSegment);
    // With one screen only, what the last frame showed is still there.
    if (g_no_alternate_screen) rows = "\x1b[H\x1b[J" + rows;
    // Cooked again, the terminal would turn Ctrl-C, Ctrl-\ and Ctrl-Z still
    // arriving (a paste) into signals: the program ends with its own status.
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP}) std::signal(sig, SIG_IGN);
    stop();
    // The last screen stays readable on the normal screen, as DOS leaves it.
    write_all_raw(out_fd_, rows.data(), rows.size());
    // Keys typed ahead (the next command, typed while the credits roll)
    // wait in the PC's keyboard buffer for the command interpreter: they
    // are the shell's. More than a person types ahead is a flood or a
    // paste still coming in: that stays where it is, unread, and what the
    // program holds of it goes.
    int unread = 0;
    if (::ioctl(in_fd_, FIONREAD, &unread) != 0) unread = 0;
    constexpr size_t kMostTypedAhead = 256;
    if (static_cast<size_t>(keys_buffered()) * 8 + pending_.size() + static_cast<size_t>(unread) <=
        kMostTypedAhead)
      hand_keys_to_shell();
  }
  std::fflush(nullptr);
  std::exit(status);
}

}  // namespace vemra::pc
