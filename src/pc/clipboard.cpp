// Pastes in, clipboard text out, and the wait for any input.
#include "pc/clipboard.h"

#include <algorithm>

#include "pc/backend.h"
#include "pc/mouse.h"

namespace vemra::pc {
namespace {

// Holds pasted text between host_paste(), which adds to it, and take_paste(), which empties it.
// Both work on one static state, and pastes are accepted only in paste mode. Clipboard calls and
// waiting go to the installed backend, or else the batch one.
struct PasteState {
  bool mode = false;
  bool waiting = false;
  std::string text;
  size_t dropped = 0;
};

PasteState& p() {
  static PasteState state;
  return state;
}

Backend& host() { return current_backend() ? *current_backend() : batch_backend(); }

bool anything_waiting() { return keys_buffered() > 0 || mouse_event_pending() || paste_waiting(); }

}  // namespace

void paste_mode(bool on) {
  p().mode = on;
  if (!on) {
    p().waiting = false;
    p().text.clear();
    p().text.shrink_to_fit();
    p().dropped = 0;
  }
}

bool paste_mode_on() { return p().mode; }
bool paste_waiting() { return p().waiting; }

bool take_paste(std::string* text, size_t* dropped) {
  text->clear();
  if (dropped) *dropped = 0;
  if (!p().waiting) return false;
  // The caller's string was cleared above, so the swap also leaves the stored text empty for the
  // next paste.
  text->swap(p().text);
  if (dropped) *dropped = p().dropped;
  p().waiting = false;
  p().dropped = 0;
  return true;
}

void host_paste(const std::string& text, size_t dropped) {
  if (!p().mode) return;
  PasteState& s = p();
  // The min keeps the unsigned subtraction from wrapping. With room for 10 bytes, a 15-byte paste
  // keeps 10 and counts 5 dropped.
  size_t room = kPasteLimit - std::min(kPasteLimit, s.text.size());
  size_t kept = std::min(room, text.size());
  s.text.append(text, 0, kept);
  s.dropped += dropped + (text.size() - kept);
  s.waiting = true;
}

void paste_power_on() { p() = PasteState{}; }

bool clipboard_available() { return host().clipboard_available(); }

bool clipboard_copy(const std::string& utf8) { return host().clipboard_copy(utf8); }

int wait_input() {
  while (!anything_waiting()) host().wait_input();
  // The order is fixed: a key is reported before a mouse event or paste.
  return keys_buffered() > 0 ? 1 : mouse_event_pending() ? 2 : 3;
}

}  // namespace vemra::pc
