/// @file
/// The desktop around the emulated PC: text pasted into the program and
/// text copied out to the desktop's clipboard, and the one wait for "a key,
/// a mouse event or a paste". The PC had none of this; the host gives it.
///
/// A paste comes as one piece of text, never as keys: what it holds (an
/// Escape, a function key's sequence, a line break) cannot start a command.
/// It is only sent as a paste while the program asks for pastes
/// (paste_mode()); otherwise the terminal types it as keys, as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vemra::pc {

/// The most of one paste that is kept, in bytes; the rest is counted and
/// dropped.
constexpr size_t kPasteLimit = 1u << 20;

/// Asks the host to hand pastes over as pastes (true) or to type them as
/// keys (false, the power-on state). Turning it off drops a paste not yet
/// taken.
void paste_mode(bool on);
/// Whether pastes come as pastes.
bool paste_mode_on();
/// Whether a paste is waiting to be taken.
bool paste_waiting();
/// Takes the waiting paste: its text as the desktop gave it (UTF-8, at most
/// kPasteLimit bytes) into *text and the number of bytes dropped beyond the
/// limit into *dropped (may be null). False, with *text empty, when none
/// is waiting.
bool take_paste(std::string* text, size_t* dropped);

/// Whether text can be copied to the desktop's clipboard.
bool clipboard_available();
/// Copies UTF-8 text to the desktop's clipboard. False, with nothing
/// written anywhere, where the host has no clipboard (or the text is longer
/// than it takes).
bool clipboard_copy(const std::string& utf8);

/// Waits until a key is in the keyboard buffer, the mouse has done
/// something the program has not asked about yet (mouse_event_pending()),
/// or a paste is waiting; returns at once when one of them is there. Says
/// which came first of those there: 1 a key, 2 the mouse, 3 a paste.
int wait_input();

// ---- the host's side ---------------------------------------------------

/// A paste has arrived: text (the host keeps it within kPasteLimit) and
/// the bytes it dropped. Ignored unless paste_mode_on(). A second paste
/// before the first is taken is added to it, within the limit.
void host_paste(const std::string& text, size_t dropped);
/// Back to the power-on state: no paste mode, no paste waiting.
void paste_power_on();

}  // namespace vemra::pc
