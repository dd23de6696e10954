// Masked text field input: a prompt bar, then a fixed-length field edited in
// the caller's buffer under a picture mask and option letters.
#include "screenlib/field.h"

#include <algorithm>
#include <cstring>

#include "pc/clipboard.h"
#include "pc/pc_codes.h"
#include "screenlib/clipboard.h"
#include "screenlib/field_input.h"
#include "screenlib/keys.h"
#include "screenlib/shell.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"

namespace vemra {

// Longest prompt, mask and field; working copies are this plus the NUL.
constexpr int16_t kMaxText = 80;

namespace detail {

// Draws the prompt bar; shared with the money field.
void draw_field_prompt(int16_t row, int16_t column, int16_t width, const char* prompt, int16_t fg,
                       int16_t bg) {
  // The clamp comes before anything is written: bar holds 80 characters and the NUL, so a larger
  // width would let the padding below run past it.
  if (width < 0) width = 0;
  if (width > kMaxText) width = kMaxText;
  char bar[kMaxText + 1];
  size_t n = prompt ? std::strlen(prompt) : 0;
  if (n > kMaxText) n = kMaxText;
  if (n) std::memcpy(bar, prompt, n);
  bar[n] = '\0';
  if (column == 0) {
    // Leading blanks centre the text inside the bar: width 40 with a 10-character prompt leaves 30
    // spare, so 15 go in front. A prompt as wide as the bar or wider gets none.
    int16_t spare = static_cast<int16_t>(width - static_cast<int16_t>(n));
    if (spare >= 1) insert_leading(bar, ' ', static_cast<int16_t>(spare / 2));
  }
  pad_to_width(bar, width);
  if (column == 0) column = static_cast<int16_t>(40 - width / 2);
  locate(row, column);
  put_text(bar, fg, bg);
}

}  // namespace detail

namespace {

bool is_digit_or_point(int c) { return (c >= '0' && c <= '9') || c == '.'; }

// The state of one edit, shared by the key actions below.
struct Field {
  // The caller's own buffer, edited in place. It needs length + 1 bytes, since extend_to() can put
  // the NUL at value[length].
  char* value;
  char mask[kMaxText + 1];
  int16_t length;
  int16_t row, column;
  int16_t fg, bg;
  char fill;
  bool is_private, upper, numeric;
  // Cursor position counted from 1. length + 1 is the place after the last slot, where type() and
  // key_insert() do nothing.
  int16_t pos;

  int16_t value_length() const { return static_cast<int16_t>(std::strlen(value)); }

  // Positions outside the field are not literals, so the loops that skip literals stop at length +
  // 1 instead of reading beyond the mask.
  bool literal(int16_t p) const {
    if (p < 1 || p > length) return false;
    char m = mask[p - 1];
    return m != '#' && m != ' ';
  }

  void go(int16_t p) {
    pos = p;
    locate(row, static_cast<int16_t>(column + p - 1));
  }

  // Moves the screen cursor but not pos, so the key actions that draw with it finish with go().
  void draw_at(int16_t p, char c) {
    locate(row, static_cast<int16_t>(column + p - 1));
    put_char(static_cast<uint8_t>(c), fg, bg);
  }

  // Makes the value reach position p, filling any gap left by a shortening
  // delete with the fill character (which is what the screen shows there).
  void extend_to(int16_t p) {
    int16_t n = value_length();
    if (n >= p) return;
    for (int16_t i = n; i < p; ++i) value[i] = fill;
    value[p] = '\0';
  }

  // Last position of the run of entry slots that holds p.
  int16_t run_end(int16_t p) const {
    // With the mask "##/##", position 1 gives 2 and position 4 gives 5: inserting never pushes
    // characters across a literal.
    int16_t e = p;
    while (e < length && !literal(static_cast<int16_t>(e + 1))) ++e;
    return e;
  }

  // Steps back over literals. If position 1 is itself a literal the cursor stops there, and the
  // loop in input_field() moves it right again to the first entry slot.
  void key_left() {
    if (pos == 1) return;
    int16_t p = static_cast<int16_t>(pos - 1);
    while (p > 1 && literal(p)) --p;
    go(p);
  }

  // Goes one past the last character from 33 to 127; blanks and a fill below 33 are passed over.
  // With none found, p stays 0 and the cursor goes to position 1.
  void key_end() {
    int16_t p = 0;
    int16_t n = value_length();
    for (int16_t i = std::min(length, n); i >= 1; --i) {
      unsigned char c = static_cast<unsigned char>(value[i - 1]);
      if (c >= 33 && c <= 127) {
        p = i;
        break;
      }
    }
    go(static_cast<int16_t>(p + 1));
  }

  // Closes the gap only within the run of slots up to the next literal: deleting at position 1 of
  // "12/34" under "##/##" moves the 2 left and leaves fill in position 2. In the last run the
  // value gets one character shorter instead.
  void key_delete() {
    int16_t n = value_length();
    if (pos > n) return;
    int16_t p = pos;
    for (;;) {
      if (p == n) {  // the run ends with the value
        value[p - 1] = '\0';
        if (!is_private) draw_at(p, fill);
        break;
      }
      if (literal(static_cast<int16_t>(p + 1))) {  // the run ends at a literal
        value[p - 1] = fill;
        if (!is_private) draw_at(p, fill);
        break;
      }
      value[p - 1] = value[p];
      if (!is_private) draw_at(p, value[p - 1]);
      ++p;
    }
    if (is_private) draw_at(pos, fill);
    go(pos);
  }

  void key_insert() {
    if (pos > length) return;
    int16_t e = run_end(pos);
    extend_to(e);
    // Copies from right to left so that each character is read before it is overwritten. The last
    // one in the run is lost: "1234" in a field of 4 without literals, at position 2, becomes 1,
    // fill, 2, 3.
    for (int16_t k = e; k > pos; --k) {
      value[k - 1] = value[k - 2];
      if (!is_private) draw_at(k, value[k - 1]);
    }
    value[pos - 1] = fill;
    if (!is_private) draw_at(pos, fill);
    go(pos);
  }

  // Overwrites with fill instead of cutting the value short, so literals to the right of the
  // cursor survive.
  void key_clear_to_end() {
    int16_t n = value_length();
    for (int16_t p = pos; p <= n; ++p) {
      if (literal(p)) continue;
      value[p - 1] = fill;
      draw_at(p, fill);
    }
    go(pos);
  }

  void key_word_right() {
    int16_t n = value_length();
    int16_t p = pos;
    while (p <= n && value[p - 1] == ' ') ++p;
    // Keeps a literal under the starting position from stopping the move at once. Later literals
    // do stop it: from 1 in "12/34" the cursor goes to 3, and input_field() takes it on to 4.
    bool moved = false;
    while (p <= n && value[p - 1] != ' ') {
      if (moved && literal(p)) {
        go(p);
        return;
      }
      ++p;
      moved = true;
    }
    if (p <= n && value[p - 1] == ' ') ++p;
    go(p);
  }

  void key_word_left() {
    if (pos == 1) return;
    int16_t n = value_length();
    // Positions past the end of the value count as blank; testing p > n first avoids reading
    // beyond the NUL. From 6 in "AB CD" the loops below reach the D at 5, then the word's start at
    // 4.
    auto blank = [&](int16_t p) { return p > n || value[p - 1] == ' '; };
    int16_t p = static_cast<int16_t>(pos - 1);
    while (p > 1 && (blank(p) || literal(p))) --p;
    while (p > 1 && !blank(static_cast<int16_t>(p - 1)) && !literal(static_cast<int16_t>(p - 1)))
      --p;
    go(p);
  }

  // Puts fill in the nearest entry slot to the left and does not pull later characters back. From
  // position 4 of "12/34" it skips the literal and clears position 2; with only literals to the
  // left, nothing happens.
  void key_backspace() {
    if (pos == 1) return;
    int16_t q = static_cast<int16_t>(pos - 1);
    while (q >= 1 && literal(q)) --q;
    if (q < 1) return;
    if (q <= value_length()) value[q - 1] = fill;
    draw_at(q, fill);
    go(q);
  }

  void type(int c) {
    if (upper && c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    if (numeric && !is_digit_or_point(c)) return;
    if (pos <= length && mask[pos - 1] == '#' && !is_digit_or_point(c)) return;
    if (pos > length) return;
    locate(row, static_cast<int16_t>(column + pos - 1));
    // A private field shows the fill character, while value still receives the character typed.
    put_char(is_private ? static_cast<uint8_t>(fill) : c, fg, bg);
    if (value_length() < pos) extend_to(pos);
    value[pos - 1] = static_cast<char>(c);
    ++pos;
  }

  // A left click in the field: the cursor to the position clicked.
  bool click(int16_t click_row, int16_t click_col) {
    // A field of length 5 at column 10 takes columns 10 to 14; column 12 becomes position 3.
    if (click_row != row || click_col < column || click_col >= column + length) return false;
    go(static_cast<int16_t>(click_col - column + 1));
    return true;
  }

  // A paste typed in from the cursor: one line, as far as the field goes.
  void paste(const std::string& utf8) {
    std::string text;
    paste_to_cp437(utf8, &text);
    for (char ch : text) {
      auto c = static_cast<unsigned char>(ch);
      if (c == '\r' || c == '\n' || pos > length) break;
      if (c == '\t') c = ' ';
      if (c < 32) continue;
      // A refused character leaves pos alone, so the next one tries the same slot: "12-34" pasted
      // into an empty "##/##" field drops the hyphen at position 4 and gives "12/34".
      type(c);
      while (pos <= length && literal(pos)) ++pos;
    }
    go(pos);
  }
};

}  // namespace

int16_t input_field(char* value, const char* options, int16_t prompt_row, int16_t prompt_col,
                    int16_t prompt_width, const char* prompt, int16_t field_row, int16_t field_col,
                    int16_t field_length, int16_t prompt_fg, int16_t prompt_bg, int16_t field_fg,
                    int16_t field_bg, char fill, const char* mask) {
  Field f;
  f.value = value;
  f.length = field_length < 0 ? 0 : (field_length > kMaxText ? kMaxText : field_length);
  f.row = field_row;
  f.column = field_col;
  f.fg = field_fg;
  f.bg = field_bg;
  f.fill = fill;
  if (!options) options = "";
  f.is_private = std::strchr(options, 'P') != nullptr;
  f.upper = std::strchr(options, 'U') != nullptr;
  f.numeric = std::strchr(options, 'N') != nullptr;

  size_t mask_len = mask ? std::strlen(mask) : 0;
  if (mask_len > kMaxText) mask_len = kMaxText;
  if (mask_len) std::memcpy(f.mask, mask, mask_len);
  f.mask[mask_len] = '\0';
  pad_to_width(f.mask, f.length);

  detail::draw_field_prompt(prompt_row, prompt_col, prompt_width, prompt, prompt_fg, prompt_bg);

  locate(field_row, field_col);
  // Padding comes first so that every position exists when the literals are written over whatever
  // the caller had there.
  pad_with_char(value, f.length, fill);
  for (int16_t p = 1; p <= f.length; ++p)
    if (f.literal(p)) value[p - 1] = f.mask[p - 1];
  if (!f.is_private) put_text(value, field_fg, field_bg);
  f.go(1);

  // Pastes come as pastes while the field edits, so that nothing in one
  // can end the input.
  bool pastes_before = pc::paste_mode_on();
  pc::paste_mode(true);
  int16_t key = 0;
  int16_t result = 0;
  bool done = false;
  while (!done) {
    // Key actions, clicks and the start may leave the cursor on a literal. It moves one step right
    // per turn before any input is read, so typing never overwrites a literal.
    if (f.literal(f.pos)) {
      f.go(static_cast<int16_t>(f.pos + 1));
    } else {
      detail::FieldInput in;
      detail::read_field_input(&in);
      if (in.kind == detail::FieldInput::paste) {
        f.paste(in.text);
        continue;
      }
      if (in.kind == detail::FieldInput::click) {
        // click() moves the cursor itself when the cell is in the field. A click outside ends the
        // input only if the program asked for that, and its cell is noted for last_field_click().
        if (!f.click(in.row, in.col) && detail::clicks_end_fields()) {
          detail::note_field_click(in.row, in.col);
          result = kFieldClicked;
          done = true;
        }
        continue;
      }
      int16_t scan = in.scan;
      key = in.character;
      // A zero character byte marks an extended key, which the scan code then identifies.
      int code = key & 0xFF;
      if (code == 0) {
        switch (scan & 0xFF) {
          case pc::kScanAlt1: shell_to_dos(); break;
          case pc::kScanLeft: f.key_left(); break;
          case pc::kScanRight:
            if (f.pos <= f.length) f.go(static_cast<int16_t>(f.pos + 1));
            break;
          case pc::kScanHome: f.go(1); break;
          case pc::kScanEnd: f.key_end(); break;
          case pc::kScanDel: f.key_delete(); break;
          case pc::kScanIns: f.key_insert(); break;
          case pc::kScanCtrlEnd: f.key_clear_to_end(); break;
          case pc::kScanCtrlRight: f.key_word_right(); break;
          case pc::kScanCtrlLeft: f.key_word_left(); break;
          default:
            // The scan code comes back as a signed byte, as callers expect.
            result = static_cast<int8_t>(static_cast<uint8_t>(scan & 0xFF));
            done = true;
        }
      } else if (code == pc::kCharEscape || code == pc::kCharTab || code == pc::kCharEnter) {
        result = static_cast<int16_t>(code);
        done = true;
      } else if (code == pc::kCharBackspace) {
        f.key_backspace();
      } else if (code >= 32 && code <= 127) {
        f.type(code);
      }
      // Ctrl-Enter ends the input after its (empty) action.
      if (!done && code == pc::kCharCtrlEnter) {
        result = pc::kCharCtrlEnter;
        done = true;
      }
    }
  }

  // The loop above has no early return, so the caller's paste setting is restored however the
  // input ended.
  pc::paste_mode(pastes_before);
  // Fill must become blanks before the trim, or unused positions at the end would stay in the
  // result.
  blank_out(value, fill);
  trim_blanks_right(value);
  if (mask && *mask) {
    // Literals alone would leave a value that is not empty: an unfilled "##/##" trims to two
    // blanks and a slash. Unless some entry slot holds a non-blank, the caller gets the empty
    // string.
    bool touched = false;
    for (int16_t p = 1; value[p - 1] != '\0'; ++p)
      if (!f.literal(p) && value[p - 1] != ' ') touched = true;
    if (!touched) value[0] = '\0';
  }
  return result;
}

}  // namespace vemra
