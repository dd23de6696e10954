// The terminal's mouse, bracketed paste and clipboard: what the terminal
// can do, the sequences that turn the modes on and off, and the clipboard
// sequence (OSC 52).
#pragma once

#include <string>

#include "pc/backend.h"
#include "terminal/keydecode.h"

namespace vemra::pc {

// xterm's button-event tracking (presses, releases, moves while a button is
// held) in SGR form, which has no limit of 223 on the coordinates. Not
// any-event tracking: Shift with the mouse stays the terminal's selection.
constexpr const char* kMouseModesOn = "\x1b[?1002h\x1b[?1006h";
constexpr const char* kMouseModesOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
constexpr const char* kPasteModeOn = "\x1b[?2004h";
constexpr const char* kPasteModeOff = "\x1b[?2004l";

// A paste whose closing bracket has not come after this long without input
// ends there: the terminal broke off, and the program must stay usable.
constexpr int kPasteSilenceMs = 1000;
// The most text the clipboard sequence carries (before base64).
constexpr size_t kMostClipboardBytes = 256 * 1024;

struct InputModes {
  bool mouse = false;  // SGR mouse reports with button-event tracking
  bool paste = false;  // bracketed paste
  std::string clipboard_format;  // Ms, the clipboard sequence; empty: none
};

// From terminfo (setupterm() must have been called) and the user's
// VEMRA_MOUSE: the mouse where the description has a mouse key (kmous) or
// xterm's mouse string (XM), or always with "on", never with "off"; pastes
// where it has the bracketed-paste strings (BE) or a mouse.
InputModes input_modes_from_terminfo(MouseSetting setting);

// Whether a program in tmux may set the clipboard: tmux's set-clipboard is
// "on" (asked of the tmux server, with a short timeout). Only asked when
// TMUX is set.
bool tmux_takes_clipboard();

// The clipboard sequence for UTF-8 text, from the terminal's Ms; empty when
// it cannot be made.
std::string clipboard_sequence(const std::string& format, const std::string& utf8);

std::string base64(const std::string& bytes);

// The driver's buttons (kMouse*Bit) after a report, from those held before.
int buttons_after(const MouseReport& report, int held);

}  // namespace vemra::pc
