#include "terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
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

#include "pc/clipboard.h"
#include "pc/mouse.h"
#include "pc/pc_internal.h"
#include "terminal/keydecode.h"
#include "terminal/shell_launch.h"
#include "terminal/terminal_identify.h"
#include "terminal/terminal_signals.h"

namespace vemra::pc {

using namespace tty;

namespace {

constexpr uint64_t kFrameNs = 1000000000ull / 60;
// A picture lost to a flush of the output is drawn again this long after
// the last late terminal signal.
constexpr uint64_t kRepaintAfterFlushNs = 50000000ull;
// How far emulated time may run ahead of the host when the program reads the
// clock: the time of day it reads is the host's within this, and a busy wait
// on the clock sleeps in steps of about this length.
constexpr uint64_t kClockLeadNs = 5000000;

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

TerminalBackend::TerminalBackend(const char* program_name, int in_fd, int out_fd, HostClock* clock)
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
    *error = "the locale (" + variable + "=" + (value ? value : "") + ") has the character set " +
             codeset +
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
  modes_ = input_modes_from_terminfo(current_settings().mouse);
  mouse_set_host_present(modes_.mouse);
  renderer_ = Renderer(profile);
  std::string enter = caps.enter_screen + caps.keypad_on + kKeyModesOn;
  std::string leave =
      std::string(kKeyModesOff) + caps.keypad_off + renderer_.reset_sequence() + caps.leave_screen;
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
    // What it can show as well, where pictures are asked for.
    const Display asked = current_settings().display;
    write_out(asked == Display::text ? std::string(kIdentifyQuery)
                                     : std::string(kPixelQuery) + kIdentifyQuery);
    late_replies_ = IdentifyReplies();
    IdentifyReplies answered;
    std::string version =
        read_identity(in_fd_, kIdentifyTimeoutMs, &pending_, &late_replies_, &answered);
    renderer_ = Renderer(with_identity(profile, version));
    late_open_ = !late_replies_.done();
    late_until_ns_ = clock_->monotonic_ns() + kIdentifyLateMs * 1000000ull;
    if (asked != Display::text) choose_display(answered, asked);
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
  invalidate_picture();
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
  // Given back with the terminal: nothing turns them on again.
  g_modes_on_len = g_modes_off_len = 0;
  mouse_on_ = paste_on_ = false;
  active_ = false;
  if (g_active == this) g_active = nullptr;
  if (!display_note_.empty()) {
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), display_note_.c_str());
    display_note_.clear();
  }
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
  sync_modes();
  if (pixels_) {
    present_pixels(now);
    return;
  }
  uint16_t segment = displayed_segment();
  // The mouse pointer is drawn over the picture, as the driver drew it.
  uint8_t cells[kScreenBytes];
  std::memcpy(cells, video_memory(segment), kScreenBytes);
  mouse_draw_pointer(cells);
  CursorState cursor = cursor_state();
  bool mono = segment == kMonoSegment;
  bool blink = video_blink_enabled();
  if (presented_once_ && mono == last_mono_ && blink == renderer_.blink() &&
      std::memcmp(cells, last_cells_, kScreenBytes) == 0 && cursor.row == last_cursor_.row &&
      cursor.col == last_cursor_.col && cursor.start_line == last_cursor_.start_line &&
      cursor.end_line == last_cursor_.end_line && cursor.visible == last_cursor_.visible)
    return;
  std::string out;
  renderer_.set_blink(blink);
  renderer_.frame(cells, mono, cursor, &out);
  write_out(out);
  std::memcpy(last_cells_, cells, kScreenBytes);
  last_cursor_ = cursor;
  last_mono_ = mono;
  last_present_ns_ = now;
  presented_once_ = true;
}

void TerminalBackend::redraw() {
  invalidate_picture();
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
    if (g_output_flushed || repaint_due_ns_ != 0) {
      service_events();
      if (repaint_due_ns_ != 0) {
        int64_t to_due = static_cast<int64_t>(repaint_due_ns_ - std::min(repaint_due_ns_, now));
        if (slice < 0 || to_due < slice) slice = to_due;
      }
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
    if (pixels_ && presented_once_ && g_in_terminal) {
      // The picture blinks by itself, as the adapter does: the next phase
      // is drawn when it comes.
      uint64_t due = pixels_->next_change_ns();
      if (due != UINT64_MAX) {
        if (now >= due) {
          present(true);
          continue;
        }
        int64_t to_due = static_cast<int64_t>(due - now);
        if (slice < 0 || to_due < slice) slice = to_due;
      }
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
    last_input_ns_ = real_ns();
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
    if (!late_replies_.holding())
      late_held_since_ns_ = 0;
    else if (late_held_since_ns_ == 0)
      late_held_since_ns_ = now;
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
  uint64_t now = real_ns();
  if (decoder_.in_paste() && now - last_input_ns_ >= uint64_t{kPasteSilenceMs} * 1000000) {
    // The paste's closing bracket never came: it ends here, and what comes
    // later is typed again.
    std::vector<InputItem> items;
    decoder_.finish_paste(&items);
    for (const InputItem& item : items) take_item(item);
  }
  if (pending_.empty()) return;
  // Keys go to the keyboard buffer only as far as it has room; the rest of
  // the store, and what the terminal still holds beyond it, waits in order.
  // So a paste of any length is typed whole, and a flood only keeps the
  // program busy taking keys: nothing is ever cut out of the middle. Mouse
  // reports and the text of a paste need no room.
  int room = std::max(0, kKeyboardBufferKeys - keys_buffered());
  bool at_end = drained && (timed_out || now - pending_since_ns_ >=
                                             static_cast<uint64_t>(escape_delay_ms_) * 1000000);
  std::vector<InputItem> items;
  decoder_.set_pastes(paste_mode_on());
  size_t used = decoder_.decode(reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size(),
                                at_end, &items, static_cast<size_t>(room));
  pending_.erase(0, used);
  if (!pending_.empty() && used > 0) pending_since_ns_ = now;
  for (const InputItem& item : items) take_item(item);
}

void TerminalBackend::service_events() {
  if (g_output_flushed) {
    // The flush follows the signal: drawn again once the flushes of a run
    // of late signals are over, so that the new picture is not flushed too.
    g_output_flushed = 0;
    repaint_due_ns_ = real_ns() + kRepaintAfterFlushNs;
  }
  if (repaint_due_ns_ != 0 && real_ns() >= repaint_due_ns_) {
    repaint_due_ns_ = 0;
    invalidate_picture();
    present(true);
  }
  if (g_resumed) {
    g_resumed = 0;
    invalidate_picture();
    check_size(false);
    present(true);
  }
  if (g_resized) {
    g_resized = 0;
    check_size(false);
    present(true);
  }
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
  block_for_input(false);
}

void TerminalBackend::wait_input() {
  if (!active_) return;
  service_events();
  settle_clock();
  read_input(false);
  block_for_input(true);
}

void TerminalBackend::block_for_input(bool any_input) {
  present(true);
  auto nothing = [&] {
    return keys_buffered() == 0 && (!any_input || (!mouse_event_pending() && !paste_waiting()));
  };
  while (nothing()) {
    int timeout = -1;
    if (!pending_.empty()) {
      uint64_t waited_ms = (real_ns() - pending_since_ns_) / 1000000;
      timeout = waited_ms >= static_cast<uint64_t>(escape_delay_ms_)
                    ? 0
                    : escape_delay_ms_ - static_cast<int>(waited_ms);
    }
    if (decoder_.in_paste()) {
      // A paste that falls silent ends after a while, closed or not.
      uint64_t silent_ms = (real_ns() - last_input_ns_) / 1000000;
      int until = silent_ms >= uint64_t{kPasteSilenceMs}
                      ? 0
                      : kPasteSilenceMs - static_cast<int>(silent_ms) + 1;
      if (timeout < 0 || until < timeout) timeout = until;
    }
    if (late_open_ && late_replies_.holding()) {
      // Bytes held as the start of a late reply are typed once a lone
      // Escape would be, even if nothing else is typed.
      uint64_t now = clock_->monotonic_ns();
      uint64_t due = late_held_since_ns_ + static_cast<uint64_t>(escape_delay_ms_) * 1000000;
      int until = late_held_since_ns_ == 0 ? 0
                  : now >= due             ? 0
                                           : static_cast<int>((due - now) / 1000000 + 1);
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

int TerminalBackend::run_interpreter(const char* program) {
  if (!program || !*program) return -1;
  // Ctrl-C, Ctrl-\ and Ctrl-Z, typed in the shell or still arriving in a
  // paste, are for the shell, never for this program: ignored from before
  // the terminal is cooked until after it is raw again.
  struct sigaction ignore {
  }, old_int, old_quit, old_tstp;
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
  int result = run_shell(program);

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
    renderer_.set_blink(video_blink_enabled());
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
