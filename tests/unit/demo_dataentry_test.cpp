// The mailing-list form: field order, leaving it, and values kept between visits.
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "pc/pc_internal.h"

namespace vemra::test {
namespace {

namespace k = pc::keys;

// Checks a nine-field form by queuing timed keys, running data_entry_demo to its end and then
// comparing the screens recorded at each wait for a key. The keys must be queued before the call,
// because nothing else runs until it returns. The field in use is recognised by its prompt on row
// 19, so a list of waits reads as the path taken through the form. The text typed ends up in the
// global mailing_record, which a second run in the same test shows again. Entry 0 of this table is
// a placeholder that makes the index equal the field number.
const char* const kPrompts[10] = {"",
                                  "Enter the full name.",
                                  "Enter the address.",
                                  "Enter the city.",
                                  "Enter the state.",
                                  "Enter the zipcode.",
                                  "Enter the phone number.",
                                  "Enter their YTD Sales Amount",
                                  "Enter the last mail date.",
                                  "Enter the mail code."};

// Removes trailing spaces only, so a short prompt in the 50-column area can be compared with its
// table entry.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Field number whose prompt the screen shows on row 19 (0 if none).
int prompt_on(const Screen& s) {
  std::string p = trimmed(text_of(s, 19, 10, 59));
  // Starts at 1 because a blank row trims to an empty string, which would match entry 0.
  for (int i = 1; i <= 9; ++i)
    if (p == kPrompts[i]) return i;
  return 0;
}

class FormTest : public DemoTest {
 protected:
  // The base SetUp goes first: it builds the records that write_files joins into the screen files,
  // and it clears mailing_record, so each test starts with empty fields.
  void SetUp() override {
    DemoTest::SetUp();
    write_files();
    choose_colour();
  }
  // Runs the form with the keys, released one a second; returns the field
  // each wait for a key belonged to (0 = not in a field).
  std::vector<int> visit(std::initializer_list<pc::ScriptedKey> ks, int16_t* result = nullptr) {
    shots().clear();
    // Times count from the current emulated clock, so on a second visit the first key still lies
    // one second ahead instead of in the past. The shots were cleared above, so waits() covers
    // this visit alone.
    press(ks, static_cast<double>(pc::emulated_ns()) / 1e9 + 1.0);
    int16_t r = data_entry_demo();
    if (result) *result = r;
    std::vector<int> fields;
    for (const auto& w : waits()) fields.push_back(prompt_on(w));
    return fields;
  }
};

TEST_F(FormTest, KeysThatEndAFieldMoveToTheNextAndUpToThePrevious) {
  int16_t result = -1;
  auto fields = visit({letter('a'),                                        // introduction
                       k::enter, k::tab, k::ctrl_enter, k::down, k::pgup,  // 1-5
                       k::pgdn, k::down, k::f1, k::enter,                  // 6-9
                       k::up, k::up, k::f10, letter('q')},
                      &result);
  // Each entry is the field in which the key at the same position was pressed. Enter in field 9
  // wraps to 1, Up in field 1 wraps back to 9, and PgUp moves forward like the other ending keys.
  // The last 0 is the closing screen waiting for 'q'.
  const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 9, 8, 0};
  EXPECT_EQ(expected, fields);
  EXPECT_EQ("", same_rows(now(), colour_[26], 1, 25));
  EXPECT_EQ('q', result) << "the closing screen's key is the result";
  EXPECT_EQ(0u, keys().keys_left());
}

TEST_F(FormTest, FormScreenPromptBarAndFields) {
  shots().clear();
  press({letter('a'), k::f10, k::esc}, 1.0);
  int16_t result = data_entry_demo();
  // Escape on the closing screen gives 0, not its character code.
  EXPECT_EQ(0, result);
  auto w = waits();
  ASSERT_EQ(3u, w.size());
  EXPECT_EQ("", same_rows(w[0], colour_[25], 1, 25)) << "the introduction";
  const Screen& form = w[1];
  // Record 11 with every (empty) field drawn over it in white on blue: fill
  // characters, and the literals of the two masks.
  Screen expected_form = colour_[11];
  auto draw = [&expected_form](int row, int col, const std::string& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
      // A row is 160 bytes, a character and an attribute for each of 80 columns. Row 5, column 13
      // gives 4 * 160 + 12 * 2 = 664.
      size_t at = static_cast<size_t>((row - 1) * 160 + (col - 1 + static_cast<int>(i)) * 2);
      expected_form[at] = static_cast<uint8_t>(cells[i]);
      expected_form[at + 1] = 0x1F;
    }
  };
  const std::string f = "\x16";
  auto fills = [&f](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += f;
    return s;
  };
  draw(5, 13, fills(30));
  draw(7, 13, fills(30));
  draw(9, 13, fills(18));
  draw(9, 39, fills(2));
  draw(9, 52, fills(5));
  draw(11, 13, "(" + fills(3) + ")-" + fills(3) + "-" + fills(4));
  // Eleven cells, columns 46 to 56; the last one stays a space after the amount.
  draw(11, 46, fills(6) + "0.00 ");
  draw(14, 20, fills(2) + "/" + fills(2) + "/" + fills(2));
  draw(14, 47, fills(4));
  EXPECT_EQ("", same_rows(form, expected_form, 1, 18));
  // The prompt area is columns 10 to 59. The cells on either side, 9 and 60, must still hold the
  // record's own content.
  for (int c = 10; c <= 59; ++c) EXPECT_EQ(0x0A, attr_at(form, 19, c)) << c;
  EXPECT_EQ(cell_at(colour_[11], 19, 9), cell_at(form, 19, 9));
  EXPECT_EQ(cell_at(colour_[11], 19, 60), cell_at(form, 19, 60));
  // 0x0720 is a space in grey on black. The blanked part of row 20 stops at column 79, so column
  // 80 keeps the record's cell.
  for (int c = 1; c <= 79; ++c) EXPECT_EQ(0x0720, cell_at(form, 20, c)) << c;
  EXPECT_EQ(cell_at(colour_[11], 20, 80), cell_at(form, 20, 80));
  EXPECT_EQ("", same_rows(form, colour_[11], 21, 25));
  // Field 1: 30 fill characters, white on blue, the normal cursor on it.
  for (int c = 13; c <= 42; ++c) EXPECT_EQ(0x1F16, cell_at(form, 5, c)) << c;
  std::vector<pc::CursorState> cursors;
  // The same filter as waits(), so index 1 here is the same moment as w[1], the wait in field 1.
  for (const auto& sh : shots())
    if (sh.poll && sh.blocking) cursors.push_back(sh.cursor);
  EXPECT_EQ(4, cursors[1].row) << "0-based";
  EXPECT_EQ(12, cursors[1].col);
  EXPECT_TRUE(cursors[1].visible);
  EXPECT_EQ(6, cursors[1].start_line) << "the normal cursor";
  EXPECT_EQ("", same_rows(w[2], colour_[26], 1, 25));
}

struct LeaveCase {
  const char* name;
  std::vector<pc::ScriptedKey> keys;  // after the introduction's key
  int last_field;
};

TEST_F(FormTest, EscapeOrF10InAnyFieldShowsTheClosingScreen) {
  const std::vector<LeaveCase> cases = {
      {"ESC in field 1", {k::esc}, 1},
      {"F10 in field 3", {k::tab, k::tab, k::f10}, 3},
      {"ESC in the amount", {k::up, k::up, k::up, k::esc}, 7},
      {"F10 in the amount", {k::up, k::up, k::up, k::f10}, 7},
      {"ESC in field 9", {k::up, k::esc}, 9},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    use_spy(pc::Settings{});
    shots().clear();
    double t = 1.0;
    keys().add_key('a', pc::us_scan_code('a'), seconds_ns(t));
    for (const auto& key : tc.keys) keys().add_key(key.character, key.scan, seconds_ns(t += 1.0));
    keys().add_key('z', pc::us_scan_code('z'), seconds_ns(t + 1.0));
    EXPECT_EQ('z', data_entry_demo());
    auto w = waits();
    // One wait for each listed key, plus the introduction and the closing screen.
    ASSERT_EQ(tc.keys.size() + 2, w.size());
    // Wait 0 is the introduction, so wait n is where the nth listed key was pressed. For Tab, Tab,
    // F10, w[3] is the wait for F10, in field 3.
    EXPECT_EQ(tc.last_field, prompt_on(w[tc.keys.size()]));
    EXPECT_EQ("", same_rows(w.back(), colour_[26], 1, 25));
  }
}

TEST_F(FormTest, EscapeOnTheIntroductionReturnsWithoutTheForm) {
  // Character 27 with scan code 1 is the Escape key.
  keys().add_key(27, 1);
  EXPECT_EQ(0, data_entry_demo());
  EXPECT_EQ("", same_rows(now(), colour_[25], 1, 25));
  EXPECT_EQ(0u, keys().keys_left());
}

TEST_F(FormTest, LeftInTheAmountMovesToField8) {
  auto fields = visit({letter('a'), k::up, k::up, k::up, k::left, k::esc, letter('z')});
  // Three Ups lead from field 1 through 9 and 8 to 7. Left then goes forward to 8, unlike Up,
  // which would go to 6.
  const std::vector<int> expected = {0, 1, 9, 8, 7, 8, 0};
  EXPECT_EQ(expected, fields);
}

TEST_F(FormTest, ValuesAreStoredAndShownOnASecondVisit) {
  std::vector<pc::ScriptedKey> first = {letter('a')};
  auto type = [&first](const std::string& s) {
    for (char c : s) first.push_back(letter(c));
  };
  type("John Smith");
  first.push_back(k::enter);
  type("12 Main Street");
  first.push_back(k::enter);
  type("Springfield");
  first.push_back(k::enter);
  // Two letters fill the state field, yet Enter must still follow: the expected values hold only
  // if a full field does not move on by itself. The letters are stored as capitals.
  type("ny");
  first.push_back(k::enter);
  type("ab12345");  // letters refused
  first.push_back(k::enter);
  type("x555y1234567");  // letters refused
  first.push_back(k::enter);
  type("1234.56");
  first.push_back(k::enter);
  type("070489");
  first.push_back(k::enter);
  type("ab1");
  first.push_back(k::f10);
  first.push_back(letter('z'));
  double t = 1.0;
  for (const auto& key : first) keys().add_key(key.character, key.scan, seconds_ns(t += 0.1));
  data_entry_demo();

  EXPECT_STREQ("John Smith", mailing_record.full_name);
  EXPECT_STREQ("12 Main Street", mailing_record.address);
  EXPECT_STREQ("Springfield", mailing_record.city);
  EXPECT_STREQ("NY", mailing_record.state);
  EXPECT_STREQ("12345", mailing_record.zip_code);
  // Only the ten digits are typed; the brackets and dashes come from the mask and are stored with
  // them.
  EXPECT_STREQ("(555)-123-4567", mailing_record.phone_number);
  EXPECT_DOUBLE_EQ(1234.56, mailing_record.ytd_sales);
  EXPECT_STREQ("07/04/89", mailing_record.last_mail_date);
  EXPECT_STREQ("AB1", mailing_record.mail_code);

  // Second visit: the form starts again at field 1 and shows every stored
  // value in its field at once, before the first key.
  std::vector<int> fields = visit({letter('a'), k::enter, k::enter, k::enter, k::enter, k::enter,
                                   k::enter, k::enter, k::enter, k::f10, letter('z')});
  const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  EXPECT_EQ(expected, fields);
  auto w = waits();
  // Wait 0 is the introduction and each Enter moves on one field, so here the wait's index equals
  // the field number.
  for (size_t shot : {size_t{1}, size_t{9}}) {  // in field 1, and in field 9
    SCOPED_TRACE(shot);
    const Screen& s = w[shot];
    EXPECT_EQ("John Smith", text_of(s, 5, 13, 22));
    EXPECT_EQ("12 Main Street", text_of(s, 7, 13, 26));
    EXPECT_EQ("Springfield", text_of(s, 9, 13, 23));
    EXPECT_EQ("NY", text_of(s, 9, 39, 40));
    EXPECT_EQ("12345", text_of(s, 9, 52, 56));
    EXPECT_EQ("(555)-123-4567", text_of(s, 11, 13, 26));
    // The literal is split because a hex escape takes in all hex digits after it: "\x161" would be
    // read as one character. Two fill characters and nine of text make up the eleven cells.
    EXPECT_EQ(
        "\x16\x16"
        "1,234.56 ",
        text_of(s, 11, 46, 56));
    EXPECT_EQ("07/04/89", text_of(s, 14, 20, 27));
    EXPECT_EQ("AB1\x16", text_of(s, 14, 47, 50));
    // The added 1 picks the attribute byte of column 50, the unused fourth cell of the mail code.
    EXPECT_EQ(0x1F, s[(14 - 1) * 160 + (50 - 1) * 2 + 1]) << "fields drawn white on blue";
  }
  EXPECT_STREQ("John Smith", mailing_record.full_name) << "passing through keeps the values";
  EXPECT_DOUBLE_EQ(1234.56, mailing_record.ytd_sales);
}

}  // namespace
}  // namespace vemra::test
