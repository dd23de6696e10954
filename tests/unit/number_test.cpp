// The money field: layout, calculator entry, cents, sign, limits, results.
#include <string>
#include <vector>

#include "harness.h"
#include "screenlib/number.h"

namespace vemra::test {
namespace {

namespace k = pc::keys;
constexpr char kFill = 22;
// With the usual length of 11 the field is columns 46 to 56: units digit at 52, point at 53, cents
// at 54 and 55, sign at 56. The cursor checks below rest on this.
constexpr int kRow = 12, kRight = 56;

std::string fills(int n) { return std::string(static_cast<size_t>(n), kFill); }

class NumberTest : public PcTest {
 protected:
  // The prompt bar is columns 1 to 20 in 15 on 4, attribute 4Fh; the field is 14 on 1, attribute
  // 1Eh.
  int16_t run(double* amount, int length = 11) {
    return input_number(amount, kRow, 1, 20, "Sales:", kRow, kRight, static_cast<int16_t>(length),
                        15, 4, 14, 1, kFill);
  }
  void run_until_keys_end(double* amount, int length = 11) {
    // input_number asks for keys until one of them ends it, so running out of keys throws out of
    // the call. The tests then read the screen and the amount as they stood at that wait, which
    // means the amount must be stored while typing goes on, not just on return.
    EXPECT_THROW(run(amount, length), pc::KeyScriptExhausted);
  }
  void add(std::initializer_list<pc::ScriptedKey> list) {
    for (const auto& key : list) keys().add_key(key.character, key.scan);
  }
  static std::string field(int length = 11) { return text(kRow, kRight - length + 1, kRight); }
};

TEST(FormatAmount, GroupsDigitsAndAddsSignColumn) {
  struct Case {
    const char* whole;
    const char* cents;
    int16_t negative;
    const char* out;
  };
  // The last column is a minus or a space, so a positive amount is as wide as a negative one and
  // the points line up.
  const std::vector<Case> cases = {
      {"1234567", "89", 1, "1,234,567.89-"}, {"0", "00", 0, "0.00 "},
      {"123", "45", 0, "123.45 "},           {"1234", "05", 0, "1,234.05 "},
      {"999999", "99", 1, "999,999.99-"},    {"100000", "00", 0, "100,000.00 "},
  };
  for (const auto& c : cases) {
    char out[64];
    format_amount(c.whole, c.cents, out, c.negative);
    EXPECT_STREQ(out, c.out);
  }
}

TEST_F(NumberTest, StartingZeroLayout) {
  double amount = 0;
  run_until_keys_end(&amount);
  EXPECT_EQ(text(kRow, 46, 56), fills(6) + "0.00 ");
  for (int c = 46; c <= 56; ++c) EXPECT_EQ(attr(kRow, c), 0x1E) << c;
  EXPECT_EQ(text(kRow, 45, 45), " ");  // nothing left of the field
  EXPECT_EQ(cursor(), std::make_pair(kRow, 52));
  EXPECT_EQ(text(kRow, 1, 20), "Sales:              ");
  EXPECT_EQ(attr(kRow, 20), 0x4F);
}

TEST_F(NumberTest, StartingAmountIsRoundedAndReplacedByFirstDigit) {
  struct Case {
    double start;
    std::string shown;
    double rewritten;
  };
  // The start is rounded to cents and written back before a key is typed: 1234.567 becomes
  // 1234.57, 0.999 carries into 1.00, and -0.001 loses its minus. EXPECT_EQ compares doubles
  // exactly, so the result must be the same double as the literal.
  const std::vector<Case> cases = {
      {1234.5, fills(2) + "1,234.50 ", 1234.5},   {0.05, fills(6) + "0.05 ", 0.05},
      {-1234.5, fills(2) + "1,234.50-", -1234.5}, {1234.567, fills(2) + "1,234.57 ", 1234.57},
      {0.999, fills(6) + "1.00 ", 1.0},           {-0.001, fills(6) + "0.00 ", 0.0},
      {999999.99, "999,999.99 ", 999999.99},
  };
  for (const auto& c : cases) {
    SetUp();
    double amount = c.start;
    run_until_keys_end(&amount);
    EXPECT_EQ(field(), c.shown) << c.start;
    EXPECT_EQ(amount, c.rewritten) << c.start;
  }

  SetUp();
  double amount = 1234.5;
  keys().type_text("7");
  run_until_keys_end(&amount);
  EXPECT_EQ(field(), fills(6) + "7.00 ");
  EXPECT_EQ(amount, 7.0);

  SetUp();
  amount = 1234.5;
  // Just the first digit replaces the start; the second is appended, 7 and then 78, as on a
  // calculator.
  keys().type_text("78");
  run_until_keys_end(&amount);
  EXPECT_EQ(field(), fills(5) + "78.00 ");
  EXPECT_EQ(amount, 78.0);
}

TEST_F(NumberTest, CentsLoop) {
  double amount = 1234.5;
  keys().type_text("78.25");
  run_until_keys_end(&amount);
  EXPECT_EQ(field(), fills(5) + "78.25 ");
  EXPECT_EQ(amount, 78.25);
  EXPECT_EQ(cursor(), std::make_pair(kRow, 56));  // the sign column

  // Digits past the cents are ignored; Backspace takes back the second one.
  SetUp();
  amount = 0;
  // The cursor tells how many cents are typed: column 54 for none, 55 for one, 56 for two. Here
  // the 9 finds both places taken, and Backspace turns 25 into 20.
  keys().type_text("78.259");
  add({k::backspace});
  run_until_keys_end(&amount);
  EXPECT_EQ(field(), fills(5) + "78.20 ");
  EXPECT_EQ(cursor(), std::make_pair(kRow, 55));

  SetUp();
  amount = 0;
  keys().type_text("78.2");
  add({k::backspace});
  run_until_keys_end(&amount);
  EXPECT_EQ(field(), fills(5) + "78.00 ");
  EXPECT_EQ(cursor(), std::make_pair(kRow, 54));

  // Backspace on the first cents digit goes back to the whole part, which
  // then grows again.
  SetUp();
  amount = 0;
  keys().type_text("78.");
  add({k::backspace});
  keys().type_text("9");
  add({k::enter});
  EXPECT_EQ(run(&amount), 13);
  EXPECT_EQ(amount, 789.0);
  EXPECT_EQ(field(), fills(4) + "789.00 ");
}

TEST_F(NumberTest, WholePartEditing) {
  struct Case {
    double start;
    std::vector<pc::ScriptedKey> keys;
    std::string shown;
    double amount;
  };
  const pc::ScriptedKey d1{'1', 2}, d2{'2', 3}, d9{'9', 10}, d0{'0', 11};
  // Six whole digits are the most this width takes: 999,999.99 and the sign fill all 11 columns,
  // and a seventh digit with its second comma would need 13. Two of the eight nines are therefore
  // ignored, yet the point still leads on to the cents.
  const std::vector<Case> cases = {
      {1234.5, {k::backspace}, fills(6) + "0.00 ", 0},  // replaces the start
      {1234.5, {k::backspace, d1, d2, k::backspace}, fills(6) + "1.00 ", 1},
      {0, {d1, k::backspace, k::backspace}, fills(6) + "0.00 ", 0},
      {0, {d0, d0, d1}, fills(6) + "1.00 ", 1},  // no leading zeros
      {1234.5, {k::ctrl_end}, fills(6) + "0.00 ", 0},
      // Ctrl-End keeps the starting flag: the next digit still starts afresh.
      {1234.5, {k::ctrl_end, d9}, fills(6) + "9.00 ", 9},
      {0, {d9, d9, d9, d9, d9, d9, d9, d9, {'.', 52}, d9, d9}, "999,999.99 ", 999999.99},
      {0, {d1, d2, d1, d2, d1, d2, d9}, "121,212.00 ", 121212},  // seventh digit ignored
      // A full field refuses the first digit too; Backspace clears it first.
      {999999.99, {d1}, "999,999.99 ", 999999.99},
  };
  for (const auto& c : cases) {
    SetUp();
    double amount = c.start;
    for (const auto& key : c.keys) keys().add_key(key.character, key.scan);
    run_until_keys_end(&amount);
    EXPECT_EQ(field(), c.shown) << c.start << " / " << c.keys.size();
    EXPECT_EQ(amount, c.amount) << c.start << " / " << c.keys.size();
  }
}

TEST_F(NumberTest, SignFlipsInBothLoops) {
  double amount = 0;
  keys().type_text("5-");
  run_until_keys_end(&amount);
  EXPECT_EQ(field(), fills(6) + "5.00-");
  EXPECT_EQ(amount, -5.0);

  SetUp();
  amount = 0;
  keys().type_text("5--");
  run_until_keys_end(&amount);
  EXPECT_EQ(field(), fills(6) + "5.00 ");
  EXPECT_EQ(amount, 5.0);

  SetUp();
  amount = 0;
  // Minus is a toggle, not a prefix, and does not disturb the place in the cents: after 5.2- the
  // next 5 is still the second cents digit.
  keys().type_text("5.2-5");
  run_until_keys_end(&amount);
  EXPECT_EQ(field(), fills(6) + "5.25-");
  EXPECT_EQ(amount, -5.25);
}

TEST_F(NumberTest, ResultKeysFromBothLoops) {
  struct Case {
    const char* typed;
    pc::ScriptedKey key;
    int16_t result;
    double amount;
  };
  // Enter, Esc and Tab return their character code, the extended keys their scan code. Two keys
  // depend on the loop: Ctrl-End returns 117 from the cents but clears the amount in the whole
  // part, and Left returns 75 from the whole part but deletes in the cents.
  const std::vector<Case> cases = {
      {"5", k::esc, 27, 5.0},         {"5", k::enter, 13, 5.0},     {"5", k::tab, 9, 5.0},
      {"5", k::up, 72, 5.0},          {"5", k::left, 75, 5.0},      {"5", k::right, 77, 5.0},
      {"5", k::ctrl_pgup, 132, 5.0},  {"5.1", k::up, 72, 5.1},      {"5.1", k::esc, 27, 5.1},
      {"5.1", k::ctrl_end, 117, 5.1}, {"5.12", k::enter, 13, 5.12}, {"5.1", k::down, 80, 5.1},
  };
  for (const auto& c : cases) {
    SetUp();
    double amount = 1234.5;
    keys().type_text(c.typed);
    keys().add_key(c.key.character, c.key.scan);
    EXPECT_EQ(run(&amount), c.result) << c.typed << " " << int(c.key.scan);
    EXPECT_EQ(amount, c.amount) << c.typed << " " << int(c.key.scan);
  }
}

TEST_F(NumberTest, LeftActsAsBackspaceInCents) {
  double amount = 0;
  keys().type_text("7.25");
  add({k::left, k::left});
  run_until_keys_end(&amount);
  EXPECT_EQ(field(), fills(6) + "7.00 ");
  EXPECT_EQ(cursor(), std::make_pair(kRow, 54));
  // One more Left hands back to the whole part; the next Left ends the input.
  SetUp();
  amount = 0;
  keys().type_text("7.2");
  add({k::left, k::left, k::left});
  EXPECT_EQ(run(&amount), 75);
  EXPECT_EQ(amount, 7.0);
}

TEST_F(NumberTest, NarrowFieldRefusesADigitThatWouldPushTheSignOut) {
  // The fourth digit brings a comma with it, so the columns in use would go from seven straight to
  // nine, past the eight there are.
  double amount = 0;
  keys().type_text("9999");
  run_until_keys_end(&amount, 8);
  // 9,999.00 and the sign need nine columns; the fourth digit is refused.
  EXPECT_EQ(field(8), fills(1) + "999.00 ");
  EXPECT_EQ(amount, 999.0);
}

TEST_F(NumberTest, StartingAmountTooWideForTheField) {
  // 12,345,678.90 and its sign need 14 columns, so asterisks are shown. A first digit does not
  // replace this start as it does a fitting one; Backspace has to clear it first.
  double amount = 12345678.9;
  keys().type_text("5");
  run_until_keys_end(&amount);
  EXPECT_EQ(field(), std::string(11, '*'));
  EXPECT_EQ(amount, 12345678.9);  // kept, not cut

  SetUp();
  amount = 12345678.9;
  add({k::backspace});
  keys().type_text("5");
  add({k::enter});
  EXPECT_EQ(run(&amount), 13);
  EXPECT_EQ(field(), fills(6) + "5.00 ");
  EXPECT_EQ(amount, 5.0);
}

TEST_F(NumberTest, FieldWiderThan39IsCut) {
  // The dots tell written cells from cells left alone. Of the 60 columns asked for 39 remain,
  // starting at 56 - 39 + 1 = 18, so the field covers the last three columns of the prompt bar.
  fill_screen([](int, int) { return uint16_t('.' | 0x0700); });
  double amount = 0;
  run_until_keys_end(&amount, 60);
  EXPECT_EQ(text(kRow, 18, 56), fills(34) + "0.00 ");
  EXPECT_EQ(text(kRow, 17, 17), " ");  // the prompt bar ends at 20; 17 is its blank
  EXPECT_EQ(attr(kRow, 17), 0x4F);
}

}  // namespace
}  // namespace vemra::test
