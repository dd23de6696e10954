#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/keydecode.h"

extern char** environ;

namespace vemra::pc {
namespace {

constexpr uint64_t kFrameNs = 1000000000ull / 60;

// Modes that make keys unambiguous: xterm's metaSendsEscape (Alt as an ESC
// prefix), modifyOtherKeys level 1 (Ctrl-Enter and friends get sequences
// of their own, ordinary typing stays plain), the kitty keyboard protocol
// flag 1 (the same, and Esc as CSI 27 u). Terminals that know none of them
// ignore them. kitty keeps a stack per screen: push after entering the
// alternate screen, pop before leaving it.
constexpr const char* kKeyModesOn = "\x1b[?1036h\x1b[>4;1m\x1b[>1u";
constexpr const char* kKeyModesOff = "\x1b[<u\x1b[>4m\x1b[?1036l";

// ---- state the signal handlers need (async-signal-safe use only) ----------
struct termios g_saved_termios;
struct termios g_raw_termios;
bool g_have_termios = false;
int g_in_fd = -1, g_out_fd = -1;
char g_enter_seq[512];
size_t g_enter_len = 0;
char g_leave_seq[512];
size_t g_leave_len = 0;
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

void enter_now() {
  if (g_in_terminal) return;
  if (g_have_termios) tcsetattr(g_in_fd, TCSADRAIN, &g_raw_termios);
  write_all_raw(g_out_fd, g_enter_seq, g_enter_len);
  g_in_terminal = 1;
}

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
const int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
const int kBlockedWhileWriting[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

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

void on_stop_signal(int) {
  int saved_errno = errno;
  bool was_in = g_in_terminal;
  leave_now();
  reraise(SIGTSTP);  // stops here until SIGCONT
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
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

void install_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  for (int s : kBlockedWhileWriting) sigaddset(&sa.sa_mask, s);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

void install_signal_handlers() {
  for (int s : kEndingSignals) install_handler(s, on_ending_signal, 0);
  for (int s : kCrashSignals) install_handler(s, on_ending_signal, SA_RESETHAND | SA_NODEFER);
  install_handler(SIGTSTP, on_stop_signal, SA_RESTART);
  install_handler(SIGCONT, on_continue, SA_RESTART);
  install_handler(SIGWINCH, on_resize, SA_RESTART);
}

void at_exit_restore() { leave_now(); }

uint64_t monotonic_ns() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

double local_time_of_day() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  time_t t = ts.tv_sec;
  localtime_r(&t, &tm);
  return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + ts.tv_nsec / 1e9;
}

void sleep_ns(uint64_t ns) {
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000ull);
  ts.tv_nsec = static_cast<long>(ns % 1000000000ull);
  while (nanosleep(&ts, &ts) < 0 && errno == EINTR) {
  }
}

bool copy_seq(const std::string& s, char* buf, size_t size, size_t* len) {
  if (s.size() >= size) return false;
  std::memcpy(buf, s.data(), s.size());
  *len = s.size();
  return true;
}

}  // namespace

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

TerminalBackend::TerminalBackend(const char* program_name, int in_fd, int out_fd)
    : program_(program_name ? program_name : "vemra"),
      in_fd_(in_fd),
      out_fd_(out_fd),
      renderer_(TerminalProfile{}) {}

TerminalBackend::~TerminalBackend() { stop(); }

bool TerminalBackend::start(std::string* error) {
  TerminfoStrings caps;
  if (!terminfo_setup(out_fd_, &caps, error)) return false;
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
  start_real_ns_ = monotonic_ns();
  start_time_of_day_ = local_time_of_day();
  // The first frame is the program's first picture, painted when it first
  // waits or reads the clock: a blank frame before it would be wasted.
  check_size(true);
  return true;
}

void TerminalBackend::enter_terminal() {
  sigset_t block, old;
  sigemptyset(&block);
  for (int s : kBlockedWhileWriting) sigaddset(&block, s);
  sigprocmask(SIG_BLOCK, &block, &old);
  enter_now();
  sigprocmask(SIG_SETMASK, &old, nullptr);
  renderer_.invalidate(term_rows_, term_cols_);
  presented_once_ = false;
}

void TerminalBackend::leave_terminal() {
  sigset_t block, old;
  sigemptyset(&block);
  for (int s : kBlockedWhileWriting) sigaddset(&block, s);
  sigprocmask(SIG_BLOCK, &block, &old);
  leave_now();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TerminalBackend::stop() {
  if (!active_) return;
  leave_terminal();
  active_ = false;
  if (g_active == this) g_active = nullptr;
}

uint64_t TerminalBackend::real_ns() const { return monotonic_ns() - start_real_ns_; }

void TerminalBackend::write_out(const std::string& bytes) {
  if (bytes.empty()) return;
  // One write per frame, never cut by a handler that writes to the terminal.
  sigset_t block, old;
  sigemptyset(&block);
  for (int s : kBlockedWhileWriting) sigaddset(&block, s);
  sigprocmask(SIG_BLOCK, &block, &old);
  write_all_raw(out_fd_, bytes.data(), bytes.size());
  sigprocmask(SIG_SETMASK, &old, nullptr);
  bytes_written_ += bytes.size();
}

void TerminalBackend::present(bool force) {
  if (!active_ || !g_in_terminal) return;
  uint64_t now = real_ns();
  if (!force && presented_once_ && now - last_present_ns_ < kFrameNs) return;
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
  struct pollfd fds[2] = {{in_fd_, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
  int n = ::poll(fds, 2, timeout_ms);
  if (n <= 0) return false;
  if (fds[1].revents & POLLIN) {
    char buf[64];
    while (::read(g_wake[0], buf, sizeof buf) > 0) {
    }
  }
  return fds[0].revents & (POLLIN | POLLHUP | POLLERR);
}

void TerminalBackend::read_input(bool timed_out) {
  // Whatever is there now, without waiting.
  for (int rounds = 0; rounds < 16; ++rounds) {
    struct pollfd pfd = {in_fd_, POLLIN, 0};
    if (::poll(&pfd, 1, 0) <= 0) break;
    bool gone = !(pfd.revents & POLLIN) && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
    if (!gone && !(pfd.revents & POLLIN)) break;
    char buf[512];
    ssize_t n = gone ? 0 : ::read(in_fd_, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      // The terminal has gone (hung up): nobody can see or type any more.
      stop();
      std::exit(128 + SIGHUP);
    }
    if (n < 0) break;
    if (pending_.empty()) pending_since_ns_ = real_ns();
    pending_.append(buf, static_cast<size_t>(n));
  }
  if (pending_.empty()) return;
  bool at_end = timed_out ||
                real_ns() - pending_since_ns_ >= static_cast<uint64_t>(escape_delay_ms_) * 1000000;
  std::vector<PcKey> keys;
  size_t used = decode_keys(reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size(),
                            at_end, &keys);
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
    char notice[512];
    std::snprintf(notice, sizeof notice,
                  "\x1b[0m\x1b[H\x1b[2J%s needs a terminal of at least 80 columns and 25 rows;"
                  "\r\nthis one has %d columns and %d rows.\r\n\r\n"
                  "Please make the window larger (or the font smaller),\r\n"
                  "and the program goes on where it was.\r\n\r\n"
                  "Ctrl-C quits.",
                  program_.c_str(), cols, rows);
    write_out(notice);
    renderer_.invalidate(term_rows_, term_cols_);
    presented_once_ = false;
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

void TerminalBackend::settle_clock() {
  for (;;) {
    uint64_t now = real_ns();
    uint64_t emu = emulated_ns();
    if (emu <= now) {
      // The host was slower than the PC (or the program waited): emulated
      // time never lags real time.
      advance_emulated_to(now);
      return;
    }
    uint64_t owed = emu - now;
    if (owed < kFrameNs) return;  // carried to the next frame
    present(false);
    sleep_ns(std::min(owed, kFrameNs));
    read_input(false);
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
    bool ready = input_ready(timeout);
    service_events();
    read_input(!ready && !pending_.empty());
    present(true);
  }
  advance_emulated_to(real_ns());
}

double TerminalBackend::seconds_since_midnight() {
  constexpr double kTicksPerSecond = 1193180.0 / 65536.0;
  auto time_of_day = [this] {
    return std::fmod(start_time_of_day_ + static_cast<double>(emulated_ns()) / 1e9, 86400.0);
  };
  if (active_) {
    service_events();
    settle_clock();
    present(false);
    // The host's idle: a busy wait on the clock sleeps here a little, and
    // keys typed meanwhile arrive. A program that keeps reading the same
    // tick is waiting for the next one: it sleeps until then.
    int timeout_ms = 1;
    double now = time_of_day();
    int64_t tick = static_cast<int64_t>(std::floor(now * kTicksPerSecond));
    if (tick == last_tick_ && ++same_tick_reads_ >= 3) {
      double next = static_cast<double>(tick + 1) / kTicksPerSecond;
      timeout_ms = std::clamp(static_cast<int>(std::ceil((next - now) * 1000.0)), 1, 60);
    }
    if (tick != last_tick_) same_tick_reads_ = 0;
    if (input_ready(timeout_ms) || !pending_.empty()) read_input(false);
    advance_emulated_to(real_ns());
    last_tick_ = static_cast<int64_t>(std::floor(time_of_day() * kTicksPerSecond));
  }
  return time_of_day();
}

int TerminalBackend::run_interpreter(const char* program) {
  if (!program || !*program) return -1;
  // No last frame: the alternate screen goes and the shell's is cleared.
  leave_terminal();
  // The interpreter starts on a cleared screen, as the program left it.
  write_out("\x1b[0m\x1b[H\x1b[2J");

  // The DOS prompt, in the shell's own prompt language.
  const char* base = std::strrchr(program, '/');
  base = base ? base + 1 : program;
  bool is_bash = std::strcmp(base, "bash") == 0;
  bool is_zsh = std::strcmp(base, "zsh") == 0;
  std::vector<std::string> env_strings;
  const char* dos_prompt = std::getenv("PROMPT");
  for (char** e = environ; *e; ++e) {
    if (dos_prompt && (std::strncmp(*e, "PS1=", 4) == 0 || std::strncmp(*e, "PROMPT_COMMAND=", 15) == 0))
      continue;
    env_strings.emplace_back(*e);
  }
  if (dos_prompt) env_strings.push_back("PS1=" + shell_prompt_from_dos(dos_prompt, is_zsh));
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  std::string norc = is_bash ? "--norc" : "-f";
  std::vector<char*> argv = {arg0.data()};
  // The user's start-up file would set its own prompt over ours.
  if (dos_prompt && (is_bash || is_zsh)) argv.push_back(norc.data());
  argv.push_back(nullptr);

  // Ctrl-C and Ctrl-Z in the shell are for the shell, not for this program.
  struct sigaction ignore {}, old_int, old_quit, old_tstp;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  sigaction(SIGTSTP, &ignore, &old_tstp);

  int status_pipe[2];
  int result = -1;
  if (pipe2(status_pipe, O_CLOEXEC) == 0) {
    pid_t pid = fork();
    if (pid == 0) {
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigemptyset(&dfl.sa_mask);
      for (int s : kEndingSignals) sigaction(s, &dfl, nullptr);
      for (int s : kCrashSignals) sigaction(s, &dfl, nullptr);
      for (int s : {SIGTSTP, SIGCONT, SIGWINCH, SIGTTOU, SIGTTIN}) sigaction(s, &dfl, nullptr);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      close(status_pipe[0]);
      execvpe(program, argv.data(), envp.data());
      int err = errno;
      ssize_t w = ::write(status_pipe[1], &err, sizeof err);
      (void)w;
      _exit(127);
    }
    close(status_pipe[1]);
    if (pid > 0) {
      int err = 0;
      ssize_t n;
      while ((n = ::read(status_pipe[0], &err, sizeof err)) < 0 && errno == EINTR) {
      }
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (n <= 0) result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(status_pipe[0]);
  }

  // The shell may have left the terminal to another process group.
  struct sigaction old_ttou;
  sigaction(SIGTTOU, &ignore, &old_ttou);
  if (tcgetpgrp(in_fd_) != getpgrp()) tcsetpgrp(in_fd_, getpgrp());
  sigaction(SIGTTOU, &old_ttou, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  sigaction(SIGTSTP, &old_tstp, nullptr);

  enter_terminal();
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
    stop();
    // The last screen stays readable on the normal screen, as DOS leaves it.
    write_all_raw(out_fd_, rows.data(), rows.size());
  }
  std::fflush(nullptr);
  std::exit(status);
}

}  // namespace vemra::pc
