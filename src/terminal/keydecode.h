// Terminal bytes to PC keys: a pure decoder with no terminal behind it, so
// every sequence it knows can be checked against a table.
//
// It understands the sequences of xterm and tmux (and the common VT220,
// rxvt and Linux console variants): CSI and SS3 cursor and function keys
// with xterm modifiers, ESC + key as Alt + key, xterm's modifyOtherKeys
// (CSI 27;m;code~), the kitty keyboard protocol (CSI code;m u) and UTF-8
// text, which is mapped to code page 437. Besides keys it reads the
// terminal's mouse reports (SGR, CSI < b;x;y M/m, and the older CSI M b x y)
// and the brackets of a paste (CSI 200~ ... CSI 201~), whose text
// InputDecoder keeps as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// One mouse report. Rows and columns are 1-based as the terminal counts
// them, kept within 1..kMouseCoordinateLimit however large the report.
struct MouseReport {
  enum Button : uint8_t { left, middle, right, none, wheel_up, wheel_down, wheel_other, other };
  Button button = none;  // none: a move with no button held
  bool release = false;
  bool motion = false;
  uint8_t mods = 0;  // 1 Shift, 2 Alt, 4 Ctrl
  int row = 1, col = 1;
  bool operator==(const MouseReport&) const = default;
};
constexpr int kMouseCoordinateLimit = 10000;

enum class DecodeStatus {
  key,          // a key: `key` holds it
  dropped,      // unknown or malformed: `length` bytes are to be thrown away
  incomplete,   // the bytes so far are a prefix: wait for more
  mouse,        // a mouse report: `mouse` holds it
  paste_begin,  // CSI 200~: the text of a paste follows
  paste_end,    // CSI 201~ (outside a paste: nothing)
};

struct DecodeStep {
  DecodeStatus status;
  size_t length;  // bytes used (0 when incomplete)
  PcKey key;
  MouseReport mouse;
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

// What InputDecoder finds: a key, a mouse report or a whole paste.
struct InputItem {
  enum Kind { a_key, a_mouse, a_paste } kind = a_key;
  PcKey key{0, 0};
  MouseReport mouse;
  std::string text;    // paste: its bytes as sent, at most the limit
  size_t dropped = 0;  // paste: bytes beyond the limit, dropped
};

// The text of a paste, from after CSI 200~ up to CSI 201~, kept as it came
// (bounded: limit bytes; the rest counted, not kept), whichever way the reads
// cut it. Nothing inside is a key.
class PasteReader {
 public:
  explicit PasteReader(size_t limit) : limit_(limit) {}
  // Takes paste bytes; returns how many it used: all of them, or those up to
  // and including the closing sequence, when done() becomes true.
  size_t feed(const uint8_t* bytes, size_t length);
  bool done() const { return done_; }
  // The paste ends without its closing sequence: what was held as its
  // possible start is text.
  void finish();
  std::string& text() { return text_; }
  size_t dropped() const { return dropped_; }

 private:
  void add(uint8_t b);
  size_t limit_;
  size_t matched_ = 0;  // bytes of the closing sequence seen so far
  bool done_ = false;
  std::string text_;
  size_t dropped_ = 0;
};

// Keys, mouse reports and pastes from terminal bytes. With pastes off, the
// brackets are dropped and what is between them decodes as keys (what a
// terminal without bracketed paste sends).
class InputDecoder {
 public:
  explicit InputDecoder(size_t paste_limit = size_t{1} << 20) : paste_limit_(paste_limit) {}
  // As decode_keys(), appending items; max_keys bounds the keys only. Inside
  // a paste, at_end does not end it: see finish_paste().
  size_t decode(const uint8_t* bytes, size_t length, bool at_end, std::vector<InputItem>* items,
                size_t max_keys = SIZE_MAX);
  void set_pastes(bool on) { pastes_ = on; }
  bool in_paste() const { return reading_paste_; }
  // Ends a paste whose closing sequence never came (the terminal fell
  // silent): appends it as an item.
  void finish_paste(std::vector<InputItem>* items);

 private:
  size_t paste_limit_;
  bool pastes_ = true;
  bool reading_paste_ = false;
  PasteReader paste_{0};
};

// Escape-sequence timeout in milliseconds: ESCDELAY when set to a sane
// number, else 25.
int escape_delay_ms();

}  // namespace vemra::pc
