// The mailing-list form: eight text fields and one money amount, edited in
// any order; what is entered stays for the rest of the run.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "demo/demo.h"
#include "pc/pc_codes.h"
#include "screenlib/field.h"
#include "screenlib/keys.h"
#include "screenlib/number.h"
#include "screenlib/region.h"
#include "screenlib/screenfile.h"
#include "screenlib/strings.h"
#include "screenlib/video.h"

namespace vemra {

MailingRecord mailing_record;
int16_t field_no;

namespace {

constexpr int16_t kPromptRow = 19, kPromptCol = 10, kPromptWidth = 50;
constexpr int16_t kPromptFg = 10, kPromptBg = 0, kFieldFg = 15, kFieldBg = 1;
constexpr char kFill = 22;

struct TextField {
  char* value;
  const char* options;
  const char* prompt;
  int16_t row, col, length;
  const char* mask;
};

// Field 7 is the amount; the others are text fields, in field order.
TextField text_field(int16_t number) {
  MailingRecord& m = mailing_record;
  switch (number) {
    case 1: return {m.full_name, " ", "Enter the full name.", 5, 13, 30, ""};
    case 2: return {m.address, " ", "Enter the address.", 7, 13, 30, ""};
    case 3: return {m.city, " ", "Enter the city.", 9, 13, 18, ""};
    case 4: return {m.state, "U", "Enter the state.", 9, 39, 2, ""};
    case 5: return {m.zip_code, "N", "Enter the zipcode.", 9, 52, 5, ""};
    case 6: return {m.phone_number, "N", "Enter the phone number.", 11, 13, 14, "(###)-###-####"};
    case 8: return {m.last_mail_date, " ", "Enter the last mail date.", 14, 20, 8, "##/##/##"};
    default: return {m.mail_code, "U", "Enter the mail code.", 14, 47, 4, ""};
  }
}

// The amount field ends at column 56: columns 46-56.
constexpr int16_t kAmountRow = 11, kAmountCol = 56, kAmountLength = 11;

int16_t edit_field(int16_t number) {
  if (number == 7)
    return input_number(&mailing_record.ytd_sales, kPromptRow, kPromptCol, kPromptWidth,
                        "Enter their YTD Sales Amount", kAmountRow, kAmountCol, kAmountLength,
                        kPromptFg, kPromptBg, kFieldFg, kFieldBg, kFill);
  TextField f = text_field(number);
  return input_field(f.value, f.options, kPromptRow, kPromptCol, kPromptWidth, f.prompt, f.row,
                     f.col, f.length, kPromptFg, kPromptBg, kFieldFg, kFieldBg, kFill, f.mask);
}

// The field (1-9) whose cells hold row, column; 0 for none.
int16_t field_at(int16_t row, int16_t col) {
  for (int16_t number = 1; number <= 9; ++number) {
    if (number == 7) {
      if (row == kAmountRow && col > kAmountCol - kAmountLength && col <= kAmountCol) return 7;
      continue;
    }
    TextField f = text_field(number);
    if (row == f.row && col >= f.col && col < f.col + f.length) return number;
  }
  return 0;
}

// Puts what the record holds into every field of the form, drawn as the
// field routines draw it, so that a second visit shows the earlier entries
// at once rather than one by one as the cursor reaches them.
void show_stored_values() {
  for (int16_t number = 1; number <= 9; ++number) {
    char shown[81];
    if (number == 7) {
      double amount = mailing_record.ytd_sales;
      char digits[48];
      std::snprintf(digits, sizeof digits, "%.2f", std::fabs(amount));
      char* point = std::strchr(digits, '.');
      if (!point || point - digits > 39) continue;  // not an amount the field can show
      *point = '\0';
      char formatted[48];
      format_amount(digits, point + 1, formatted, amount < 0 && std::fabs(amount) >= 0.005);
      right_justify(formatted, kAmountLength, kFill);
      std::snprintf(shown, sizeof shown, "%s", formatted);
      locate(kAmountRow, static_cast<int16_t>(kAmountCol - kAmountLength + 1));
    } else {
      TextField f = text_field(number);
      std::snprintf(shown, sizeof shown, "%s", f.value);
      pad_with_char(shown, f.length, kFill);
      for (int i = 0; f.mask[i] && shown[i]; ++i)
        if (f.mask[i] != '#' && f.mask[i] != ' ') shown[i] = f.mask[i];
      locate(f.row, f.col);
    }
    put_text(shown, kFieldFg, kFieldBg);
  }
}

}  // namespace

int16_t data_entry_demo() {
  read_screen(demo_screen_file, 25, demo_image);
  if (wait_key() == 0) return 0;

  read_screen(demo_screen_file, 11, demo_image);
  scroll_window(pc::kScrollDown, 5, 7, 0, 20, 1, 20, 79);
  set_cursor_type(pc::kCursorUnderline, 0);
  show_stored_values();

  field_no = 1;
  // A click in another field moves there, as the keys move between fields.
  set_field_clicks(1);
  for (;;) {
    if (field_no < 1) field_no = 9;
    if (field_no > 9) field_no = 1;
    int16_t ended = edit_field(field_no);
    if (ended == kFieldClicked) {
      int16_t row, col;
      last_field_click(&row, &col);
      if (int16_t clicked = field_at(row, col)) field_no = clicked;
      continue;
    }
    last_key = static_cast<int16_t>(ended & 0xFF);
    if (last_key == pc::kScanUp)
      --field_no;
    else
      ++field_no;
    if (last_key == pc::kScanF10 || last_key == pc::kCharEscape) break;
  }

  set_field_clicks(0);
  read_screen(demo_screen_file, 26, demo_image);
  return wait_key();
}

}  // namespace vemra
