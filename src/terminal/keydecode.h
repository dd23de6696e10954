// Terminal bytes to PC keys: a pure decoder with no terminal behind it, so
// every sequence it knows can be checked against a table.
//
// It understands the sequences of xterm and tmux (and the common VT220,
// rxvt and Linux console variants): CSI and SS3 cursor and function keys
// with xterm modifiers, ESC + key as Alt + key, xterm's modifyOtherKeys
// (CSI 27;m;code~), the kitty keyboard protocol (CSI code;m u) and UTF-8
// text, which is mapped to code page 437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What the decoder needs of the PC: its code page (UTF-8 text to code page
// 437) and its codes (the keyboard layout's scan codes).
#include "pc/cp437.h"
#include "pc/pc_codes.h"

namespace vemra::pc {

struct PcKey {
  uint8_t character;
  uint8_t scan;
  bool operator==(const PcKey&) const = default;
};

enum class DecodeStatus {
  key,         // a key: `key` holds it
  dropped,     // unknown or malformed: `length` bytes are to be thrown away
  incomplete,  // the bytes so far are a prefix: wait for more
};

struct DecodeStep {
  DecodeStatus status;
  size_t length;  // bytes used (0 when incomplete)
  PcKey key;
};

// Decodes the first key of bytes[0..length). With at_end, no more bytes are
// coming soon (the ESC timeout has passed): a lone ESC is then the Esc key
// and any other unfinished sequence is dropped. length must be at least 1.
DecodeStep decode_key(const uint8_t* bytes, size_t length, bool at_end);

// Decodes all it can, appending keys; returns how many bytes were used. What
// is left is an unfinished prefix (never when at_end), or, once max_keys keys
// have been found, the bytes after the last of them.
size_t decode_keys(const uint8_t* bytes, size_t length, bool at_end, std::vector<PcKey>* keys,
                   size_t max_keys = SIZE_MAX);

// Escape-sequence timeout in milliseconds: ESCDELAY when set to a sane
// number, else 25.
int escape_delay_ms();

}  // namespace vemra::pc
