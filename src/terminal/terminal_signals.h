// The terminal backend's own state that its signal handlers use, shared by
// the backend's files and by nothing else. Handlers touch only what is
// async-signal-safe: the fixed byte strings, the saved settings, flags.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>

namespace vemra::pc {

class TerminalBackend;

namespace tty {

// The PC's keyboard buffer holds 15 keys; input bytes not yet taken as keys
// are kept up to a bound.
constexpr int kKeyboardBufferKeys = 15;
constexpr size_t kMaxPendingBytes = 4096;

extern struct termios g_saved_termios;
extern struct termios g_raw_termios;
extern bool g_have_termios;
extern int g_in_fd, g_out_fd;
extern char g_enter_seq[512];
extern size_t g_enter_len;
extern char g_leave_seq[512];
extern size_t g_leave_len;
// The input modes the program has on (mouse, paste): sent after the enter
// sequence and, turned off, before the leave sequence. Changed only with the
// writing signals blocked.
extern char g_modes_on_seq[64];
extern size_t g_modes_on_len;
extern char g_modes_off_seq[64];
extern size_t g_modes_off_len;
extern bool g_no_alternate_screen;           // terminfo has no smcup: one screen only
extern volatile sig_atomic_t g_in_terminal;  // raw mode and alternate screen are on
extern volatile sig_atomic_t g_resized;
extern volatile sig_atomic_t g_resumed;
// A late Ctrl-C, Ctrl-\ or Ctrl-Z came, and with it the line discipline
// flushed the output the terminal had not read yet.
extern volatile sig_atomic_t g_output_flushed;
extern int g_wake[2];
extern TerminalBackend* g_active;

// Writes all of p[0..n), waiting out a full terminal; safe in a handler.
void write_all_raw(int fd, const char* p, size_t n);
// Wakes the backend's wait (the handlers' way of saying something happened).
void wake_up();
// Raw mode and the program's screen off (leave) or on (enter), each once.
void leave_now();
void enter_now();

// Blocks the signals kept out while writing; *old receives the mask before.
void block_writing_signals(sigset_t* old);
void install_signal_handlers();
// Every signal the handlers took over back to its default, and none blocked:
// for a child about to start another program.
void default_signals_for_child();
void at_exit_restore();

}  // namespace tty
}  // namespace vemra::pc
