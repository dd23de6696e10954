// Signals and restore: whatever ends, stops or resumes the program, the
// terminal is given back sane first and taken over again after.
#include "terminal/terminal_signals.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace vemra::pc::tty {

// ---- state the signal handlers need (async-signal-safe use only) ----------
struct termios g_saved_termios;
struct termios g_raw_termios;
bool g_have_termios = false;
int g_in_fd = -1, g_out_fd = -1;
char g_enter_seq[512];
size_t g_enter_len = 0;
char g_leave_seq[512];
size_t g_leave_len = 0;
char g_modes_on_seq[64];
size_t g_modes_on_len = 0;
char g_modes_off_seq[64];
size_t g_modes_off_len = 0;
bool g_no_alternate_screen = false;       // terminfo has no smcup: one screen only
volatile sig_atomic_t g_in_terminal = 0;  // raw mode and alternate screen are on
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;
volatile sig_atomic_t g_output_flushed = 0;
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
  write_all_raw(g_out_fd, g_modes_off_seq, g_modes_off_len);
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
  write_all_raw(g_out_fd, g_modes_on_seq, g_modes_on_len);
  g_in_terminal = 1;
}

namespace {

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
  bool late = now.tv_sec - g_raw_since.tv_sec < 1 ||
              (now.tv_sec - g_raw_since.tv_sec == 1 && now.tv_nsec < g_raw_since.tv_nsec);
  // With the signal the line discipline throws away what the terminal has
  // not yet read of our output: the picture has to be drawn again.
  if (late) g_output_flushed = 1;
  return late;
}

// Signals whose default action ends the process, besides the crashes below
// and the real-time signals: each gives the terminal back first.
const int kEndingSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGUSR1,
    SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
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

}  // namespace

// Blocks the signals kept out while writing; *old receives the mask before.
void block_writing_signals(sigset_t* old) { sigprocmask(SIG_BLOCK, &g_writing_mask, old); }

namespace {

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

}  // namespace

void install_signal_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Storage for the handlers' own stack; the size SIGSTKSZ gives is not a
  // constant on every C library.
  static char alt_stack[64 * 1024];
  stack_t ss{};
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

void default_signals_for_child() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int s = 1; s <= SIGRTMAX; ++s)
    if (sigismember(&g_handled, s) == 1) sigaction(s, &dfl, nullptr);
  for (int s : {SIGTSTP, SIGCONT, SIGWINCH, SIGTTOU, SIGTTIN}) sigaction(s, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace vemra::pc::tty
