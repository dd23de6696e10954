/// @file
/// Text from and to the desktop: pastes into the program, and the desktop's
/// clipboard.
///
/// A paste is one piece of text, never keys: an Escape, a function key's
/// sequence or a line break inside it starts no command. Pastes come as such
/// only while the program accepts them (accept_pastes()); wait_event()
/// (mouse.h) says when one is waiting. input_field() accepts them while it
/// edits and types a paste into the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vemra {

/// Accepts pastes as pastes (1) or lets the terminal type them as keys (0,
/// the start-up state); returns the setting before. Turning it off drops a
/// paste not yet read.
int16_t accept_pastes(int16_t on);
/// Takes the waiting paste: its text as UTF-8, at most 1 MiB, into *text,
/// and into *dropped (may be null) the bytes that came beyond that and were
/// dropped. Returns 0, with *text empty, when none is waiting.
int16_t read_paste(std::string* text, size_t* dropped);

/// Turns UTF-8 text into code page 437, a byte for each character:
/// characters code page 437 lacks (and malformed bytes) become "?", and
/// their number is returned. Control characters (line breaks, tabs,
/// Escape) are kept as they are, for the caller to decide about.
size_t paste_to_cp437(const std::string& utf8, std::string* out);
/// Code page 437 text (len bytes) as UTF-8, each byte its PC glyph;
/// NUL as a blank, and line feeds kept as line breaks.
std::string cp437_to_utf8(const char* text, size_t len);

/// 1 when text can be copied to the desktop's clipboard (the terminal takes
/// the clipboard sequence), else 0.
int16_t clipboard_ready();
/// Copies UTF-8 text to the desktop's clipboard. Returns 0, and writes
/// nothing anywhere, where the terminal takes no clipboard text.
int16_t copy_to_clipboard(const std::string& utf8);

}  // namespace vemra
