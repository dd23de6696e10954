// The mailing-list form: eight text fields and one money amount, edited in
// any order; what is entered stays for the rest of the run.
#include "demo/demo.h"
#include "screenlib/field.h"
#include "screenlib/keys.h"
#include "screenlib/number.h"
#include "screenlib/region.h"
#include "screenlib/screenfile.h"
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

int16_t edit_text(const TextField& f) {
  return input_field(f.value, f.options, kPromptRow, kPromptCol, kPromptWidth, f.prompt, f.row,
                     f.col, f.length, kPromptFg, kPromptBg, kFieldFg, kFieldBg, kFill, f.mask);
}

int16_t edit_field(int16_t number) {
  MailingRecord& m = mailing_record;
  switch (number) {
    case 1: return edit_text({m.full_name, " ", "Enter the full name.", 5, 13, 30, ""});
    case 2: return edit_text({m.address, " ", "Enter the address.", 7, 13, 30, ""});
    case 3: return edit_text({m.city, " ", "Enter the city.", 9, 13, 18, ""});
    case 4: return edit_text({m.state, "U", "Enter the state.", 9, 39, 2, ""});
    case 5: return edit_text({m.zip_code, "N", "Enter the zipcode.", 9, 52, 5, ""});
    case 6:
      return edit_text(
          {m.phone_number, "N", "Enter the phone number.", 11, 13, 14, "(###)-###-####"});
    case 7:
      // The amount field ends at column 56: columns 46-56.
      return input_number(&m.ytd_sales, kPromptRow, kPromptCol, kPromptWidth,
                          "Enter their YTD Sales Amount", 11, 56, 11, kPromptFg, kPromptBg,
                          kFieldFg, kFieldBg, kFill);
    case 8:
      return edit_text({m.last_mail_date, " ", "Enter the last mail date.", 14, 20, 8, "##/##/##"});
    default: return edit_text({m.mail_code, "U", "Enter the mail code.", 14, 47, 4, ""});
  }
}

}  // namespace

int16_t data_entry_demo() {
  read_screen(demo_screen_file, 25, demo_image);
  if (wait_key() == 0) return 0;

  read_screen(demo_screen_file, 11, demo_image);
  scroll_window(3, 5, 7, 0, 20, 1, 20, 79);
  set_cursor_type(20, 0);

  field_no = 1;
  for (;;) {
    if (field_no < 1) field_no = 9;
    if (field_no > 9) field_no = 1;
    last_key = static_cast<int16_t>(edit_field(field_no) & 0xFF);
    if (last_key == 72)
      --field_no;
    else
      ++field_no;
    if (last_key == 68 || last_key == 27) break;
  }

  read_screen(demo_screen_file, 26, demo_image);
  return wait_key();
}

}  // namespace vemra
