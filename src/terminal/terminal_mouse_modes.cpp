// The terminal backend's mouse, paste and clipboard: what the decoder found
// handed to the PC, and the terminal's modes kept as the program uses them.
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pc/clipboard.h"
#include "pc/mouse.h"
#include "terminal/terminal.h"
#include "terminal/terminal_mouse.h"
#include "terminal/terminal_signals.h"

namespace vemra::pc {

using namespace tty;

namespace {

// Copies at most size - 1 bytes and writes no terminator, so *len alone marks the end. size must
// be at least 1, or the subtraction wraps.
void copy_mode_seq(const std::string& s, char* buf, size_t size, size_t* len) {
  size_t n = std::min(s.size(), size - 1);
  std::memcpy(buf, s.data(), n);
  *len = n;
}

}  // namespace

void TerminalBackend::take_item(const InputItem& item) {
  switch (item.kind) {
    case InputItem::a_key: push_key(item.key.character, item.key.scan); break;
    case InputItem::a_mouse:
      // The mask is updated before it is reported, so the PC sees the buttons as they are after
      // this event. Reports count cells from 1, the PC from 0.
      mouse_buttons_ = buttons_after(item.mouse, mouse_buttons_);
      mouse_host_report(item.mouse.row - 1, item.mouse.col - 1, mouse_buttons_);
      break;
    case InputItem::a_paste: host_paste(item.text, item.dropped); break;
  }
}

void TerminalBackend::sync_modes() {
  bool mouse = modes_.mouse && mouse_in_use();
  bool paste = modes_.paste && paste_mode_on();
  if (mouse == mouse_on_ && paste == paste_on_) return;
  // change holds only what differs from now, while on and off below hold the full set: with the
  // mouse already on and pastes newly wanted, change is kPasteModeOn but on has both.
  std::string change;
  if (mouse != mouse_on_) change += mouse ? kMouseModesOn : kMouseModesOff;
  if (paste != paste_on_) change += paste ? kPasteModeOn : kPasteModeOff;
  std::string on = std::string(mouse ? kMouseModesOn : "") + (paste ? kPasteModeOn : "");
  std::string off = std::string(mouse ? kMouseModesOff : "") + (paste ? kPasteModeOff : "");
  sigset_t old;
  // Blocked until the write is over, so that a handler never finds a sequence and its length out
  // of step, or the terminal in other modes than they say.
  block_writing_signals(&old);
  copy_mode_seq(on, g_modes_on_seq, sizeof g_modes_on_seq, &g_modes_on_len);
  copy_mode_seq(off, g_modes_off_seq, sizeof g_modes_off_seq, &g_modes_off_len);
  // Out of the terminal (a shell, a stop), the modes come with the next
  // enter sequence.
  if (g_in_terminal) write_all_raw(out_fd_, change.data(), change.size());
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (g_in_terminal) bytes_written_ += change.size();
  mouse_on_ = mouse;
  paste_on_ = paste;
  // With reports off, no release would arrive to clear a held button.
  if (!mouse) mouse_buttons_ = 0;
}

bool TerminalBackend::clipboard_available() {
  // Below zero means not yet worked out; the result is kept, so tmux is asked at most once.
  if (clipboard_ < 0) {
    const char* tmux = std::getenv("TMUX");
    clipboard_ = !modes_.clipboard_format.empty() && (!tmux || !*tmux || tmux_takes_clipboard());
  }
  return clipboard_ == 1;
}

bool TerminalBackend::clipboard_copy(const std::string& utf8) {
  // Availability is tested last, so no tmux process starts when nothing could be written anyway.
  if (!active_ || !g_in_terminal || !clipboard_available()) return false;
  std::string seq = clipboard_sequence(modes_.clipboard_format, utf8);
  if (seq.empty()) return false;
  write_out(seq);
  return true;
}

}  // namespace vemra::pc
