// Money field input, calculator style: whole digits grow to the left, cents
// follow the point key, the sign sits in the rightmost column.
#include "screenlib/number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/pc_codes.h"
#include "screenlib/field.h"
#include "screenlib/field_input.h"
#include "screenlib/keys.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"

namespace vemra {

namespace detail {
// The prompt bar is drawn exactly as the text field draws it (field.cpp).
void draw_field_prompt(int16_t row, int16_t column, int16_t width, const char* prompt, int16_t fg,
                       int16_t bg);
}  // namespace detail

void format_amount(const char* whole, const char* cents, char* destination, int16_t negative) {
  size_t digits = std::strlen(whole);
  char* out = destination;
  for (size_t i = 0; i < digits; ++i) {
    *out++ = whole[i];
    size_t after = digits - 1 - i;
    if (after > 0 && after % 3 == 0) *out++ = ',';
  }
  *out++ = '.';
  *out++ = cents[0];
  *out++ = cents[1];
  *out++ = negative ? '-' : ' ';
  *out = '\0';
}

namespace {

constexpr int16_t kMaxWhole = 39;  // digits of the whole part
constexpr int16_t kMaxField = 39;  // widest field
// Formatted amount of kMaxWhole digits: commas, point, cents, sign, NUL.
constexpr size_t kFormatted = kMaxWhole + (kMaxWhole - 1) / 3 + 5;

struct Amount {
  char whole[kMaxWhole + 1] = "0";
  char cents[3] = "00";
  int16_t negative = 0;

  void clear() {
    std::strcpy(whole, "0");
    std::strcpy(cents, "00");
  }

  // The starting amount, rounded to two decimals. One that cannot be held in
  // the whole part (or is not finite) is taken as the largest that can.
  void set(double value) {
    if (std::isnan(value)) value = 0.0;
    bool below = value < 0;
    char text[400];
    int n = std::isinf(value) ? -1 : std::snprintf(text, sizeof text, "%.2f", std::fabs(value));
    const char* point =
        n > 0 && n < static_cast<int>(sizeof text) ? std::strchr(text, '.') : nullptr;
    if (!point || point - text > kMaxWhole) {
      std::memset(whole, '9', kMaxWhole);
      whole[kMaxWhole] = '\0';
      std::strcpy(cents, "99");
    } else {
      size_t w = static_cast<size_t>(point - text);
      std::memcpy(whole, text, w);
      whole[w] = '\0';
      cents[0] = point[1];
      cents[1] = point[2];
      cents[2] = '\0';
    }
    // A tiny negative amount that rounds to zero is shown as plain zero.
    negative = below && !(std::strcmp(whole, "0") == 0 && std::strcmp(cents, "00") == 0);
  }

  double value() const {
    char text[kMaxWhole + 6];
    std::snprintf(text, sizeof text, "%s%s.%s", negative ? "-" : "", whole, cents);
    return std::strtod(text, nullptr);
  }

  size_t formatted_length() const {
    char text[kFormatted];
    format_amount(whole, cents, text, negative);
    return std::strlen(text);
  }
};

struct MoneyField {
  double* amount;
  Amount a;
  int16_t row, right, length;
  int16_t fg, bg;
  char fill;
  bool starting = true;
  char shown[kFormatted];

  // Shows the amount and hands it to the caller, so that the variable always
  // equals the screen, however the user leaves.
  void show() {
    format_amount(a.whole, a.cents, shown, a.negative);
    if (std::strlen(shown) > static_cast<size_t>(length)) {
      // Too wide for the field: marks instead of a misleading cut amount.
      std::memset(shown, '*', static_cast<size_t>(length));
      shown[length] = '\0';
    } else {
      right_justify(shown, length, fill);
    }
    *amount = a.value();
    locate(row, static_cast<int16_t>(right - length + 1));
    put_text(shown, fg, bg);
  }

  void whole_digit(char d) {
    if (count_unlike(shown, fill) >= length) return;
    Amount next = a;
    if (starting) next.clear();
    size_t n = std::strlen(next.whole);
    if (std::strcmp(next.whole, "0") == 0) {
      next.whole[0] = d;
    } else {
      if (n >= static_cast<size_t>(kMaxWhole)) return;
      next.whole[n] = d;
      next.whole[n + 1] = '\0';
    }
    // A digit that would push the sign or the cents out of the field is
    // refused like one that finds the field full.
    if (next.formatted_length() > static_cast<size_t>(length)) return;
    a = next;
    starting = false;
  }

  void whole_backspace() {
    if (starting) {
      a.clear();
      starting = false;
      return;
    }
    size_t n = std::strlen(a.whole);
    if (n > 0) a.whole[n - 1] = '\0';
    if (a.whole[0] == '\0') std::strcpy(a.whole, "0");
  }

  // The next key; false when a left click outside the field ends the input
  // (where the form asked for that). Other clicks and pastes count for
  // nothing here.
  bool next_key(int16_t* scan, int* code) {
    for (;;) {
      detail::FieldInput in;
      detail::read_field_input(&in);
      if (in.kind == detail::FieldInput::key) {
        *scan = in.scan;
        *code = in.character & 0xFF;
        return true;
      }
      bool inside = in.row == row && in.col > right - length && in.col <= right;
      if (in.kind == detail::FieldInput::click && !inside && detail::clicks_end_fields()) {
        detail::note_field_click(in.row, in.col);
        return false;
      }
    }
  }

  // Returns the key that ends the input, or -1 when Backspace hands back to
  // the whole part.
  int16_t cents_loop() {
    int16_t place = 1;
    for (;;) {
      show();
      locate(row, static_cast<int16_t>(right + place - 3));
      int16_t scan = 0;
      int code = 0;
      if (!next_key(&scan, &code)) return kFieldClicked;
      int ext = scan & 0xFF;
      if (code == 0 && ext == pc::kScanLeft) code = pc::kCharBackspace;
      if (code == 0) return static_cast<int16_t>(ext);
      if (code == pc::kCharEnter || code == pc::kCharTab || code == pc::kCharEscape)
        return static_cast<int16_t>(code);
      if (code == pc::kCharBackspace) {
        if (place == 1) return -1;
        a.cents[place - 2] = '0';
        --place;
      } else if (code == '-') {
        a.negative = !a.negative;
      } else if (code >= '0' && code <= '9' && place <= 2) {
        a.cents[place - 1] = static_cast<char>(code);
        ++place;
      }
    }
  }

  int16_t run() {
    for (;;) {
      show();
      locate(row, static_cast<int16_t>(right - 4));
      int16_t scan = 0;
      int code = 0;
      if (!next_key(&scan, &code)) return kFieldClicked;
      int ext = scan & 0xFF;
      if (code == 0 && ext == pc::kScanCtrlEnd) {
        a.clear();
      } else if (code == '-') {
        a.negative = !a.negative;
      } else if (code == 0) {
        return static_cast<int16_t>(ext);
      } else if (code == pc::kCharEnter || code == pc::kCharTab || code == pc::kCharEscape) {
        return static_cast<int16_t>(code);
      } else if (code == pc::kCharBackspace) {
        whole_backspace();
      } else if (code == '.') {
        starting = false;
        int16_t result = cents_loop();
        if (result >= 0) return result;
      } else if (code >= '0' && code <= '9') {
        whole_digit(static_cast<char>(code));
      }
    }
  }
};

}  // namespace

int16_t input_number(double* amount, int16_t prompt_row, int16_t prompt_col, int16_t prompt_width,
                     const char* prompt, int16_t field_row, int16_t field_col, int16_t field_length,
                     int16_t prompt_fg, int16_t prompt_bg, int16_t field_fg, int16_t field_bg,
                     char fill) {
  detail::draw_field_prompt(prompt_row, prompt_col, prompt_width, prompt, prompt_fg, prompt_bg);
  MoneyField f;
  f.amount = amount;
  f.a.set(*amount);
  f.row = field_row;
  f.right = field_col;
  f.length = field_length < 1 ? 1 : (field_length > kMaxField ? kMaxField : field_length);
  f.fg = field_fg;
  f.bg = field_bg;
  f.fill = fill;
  return f.run();
}

}  // namespace vemra
