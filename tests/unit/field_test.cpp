// The masked text field: display, masks, options, editing keys, results.
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "pc/pc_internal.h"
#include "screenlib/field.h"

namespace vemra::test {
namespace {

namespace k = pc::keys;
// Runs input_field on a scripted keyboard and checks the caller's buffer, the text and attributes
// on the screen, the cursor and the returned key code. Keys are queued before the field starts. A
// test then either ends the script with a finishing key and looks at the result through run(), or
// lets the script run dry through run_until_keys_end() and looks at the field in the middle of an
// edit. In that second state the buffer still holds fill characters, which finishing turns to
// blanks or trims. Table tests call SetUp() again for each case.
constexpr char kFill = 22;
constexpr int kRow = 10, kCol = 21;    // field start
// An attribute is background * 16 + foreground. The field's 14 on 1 gives 16 + 14 = 0x1E and the
// prompt's 15 on 4 gives 64 + 15 = 0x4F, so these two must change together with the colours passed
// in run().
constexpr uint8_t kFieldAttr = 0x1E;   // yellow on blue
constexpr uint8_t kPromptAttr = 0x4F;  // white on red

std::string fills(int n) { return std::string(static_cast<size_t>(n), kFill); }

// Shared helpers that keep the field at one place on the screen, so the tests can work in
// positions within the field instead of screen columns.
class FieldTest : public PcTest {
 protected:
  // Runs one field at row 10, column 21 with a prompt bar in front of it.
  int16_t run(char* value, int length, const char* mask = "", const char* options = " ") {
    // value is edited in place and needs room for length characters and the terminator, as a full
    // field uses them all. The prompt bar takes columns 1 to 15, well clear of the field at 21.
    return input_field(value, options, kRow, 1, 15, "Field:", kRow, kCol,
                       static_cast<int16_t>(length), 15, 4, 14, 1, kFill, mask);
  }
  // Runs the field until the scripted keys are used up, to look at it mid-edit.
  void run_until_keys_end(char* value, int length, const char* mask = "",
                          const char* options = " ") {
    // The exception leaves input_field from inside its key loop, so none of the finishing work on
    // value has been done when the test looks at it.
    EXPECT_THROW(run(value, length, mask, options), pc::KeyScriptExhausted);
  }
  void add(std::initializer_list<pc::ScriptedKey> list) {
    for (const auto& key : list) keys().add_key(key.character, key.scan);
  }
  // Cursor position within the field (1-based).
  int position() {
    // Column 21 is position 1. The result can be length + 1, where the cursor rests after the last
    // character.
    auto [r, c] = cursor();
    EXPECT_EQ(r, kRow);
    return c - kCol + 1;
  }
};

TEST_F(FieldTest, PhoneMaskShowsLiteralsAndStartsOnFirstSlot) {
  char value[32] = "";
  run_until_keys_end(value, 14, "(###)-###-####");
  EXPECT_EQ(text(kRow, kCol, kCol + 13), "(" + fills(3) + ")-" + fills(3) + "-" + fills(4));
  for (int c = kCol; c < kCol + 14; ++c) EXPECT_EQ(attr(kRow, c), kFieldAttr) << c;
  EXPECT_EQ(position(), 2);
  // The prompt bar is 15 wide from column 1.
  EXPECT_EQ(text(kRow, 1, 15), "Field:         ");
  EXPECT_EQ(attr(kRow, 15), kPromptAttr);
}

// Positions 1, 5, 6 and 10 of the mask are literals. After 555 the cursor jumps from 4 to 7, where
// a and b are refused. The typed "-" is refused too, as position 8 wants a digit; the mask's own
// "-" at 10 is stepped over after 123. The last 7 goes in at 14 and leaves the cursor at 15.
TEST_F(FieldTest, PhoneMaskTakesDigitsOnlyAndJumpsLiterals) {
  char value[32] = "";
  keys().type_text("555ab1-23x4567");
  run_until_keys_end(value, 14, "(###)-###-####");
  EXPECT_EQ(text(kRow, kCol, kCol + 13), "(555)-123-4567");
  EXPECT_EQ(position(), 15);

  char done[32] = "";
  keys().type_text("5551234567");
  add({k::enter});
  EXPECT_EQ(run(done, 14, "(###)-###-####"), 13);
  EXPECT_STREQ(done, "(555)-123-4567");
}

// Typing 123 fills positions 1, 2 and 4 and leaves the cursor at 5. The first backspace clears 4,
// the second steps over the "/" at 3 and clears 2, the third clears 1, and a fourth changes
// nothing.
TEST_F(FieldTest, DateBackspaceClearsAndSkipsLiterals) {
  struct Case {
    int backspaces;
    std::string shown;
    int pos;
  };
  const std::vector<Case> cases = {
      {0, "12/3" + fills(1) + "/" + fills(2), 5},
      {1, "12/" + fills(2) + "/" + fills(2), 4},
      {2, "1" + fills(1) + "/" + fills(2) + "/" + fills(2), 2},
      {3, fills(2) + "/" + fills(2) + "/" + fills(2), 1},
      {4, fills(2) + "/" + fills(2) + "/" + fills(2), 1},  // nothing left to clear
  };
  for (const auto& c : cases) {
    SetUp();
    char value[16] = "";
    keys().type_text("123");
    for (int i = 0; i < c.backspaces; ++i) add({k::backspace});
    run_until_keys_end(value, 8, "##/##/##");
    EXPECT_EQ(text(kRow, kCol, kCol + 7), c.shown) << c.backspaces;
    EXPECT_EQ(position(), c.pos) << c.backspaces;
  }
}

// For a date with only "1" typed, the fills become blanks, giving "1 /  /  ", and the blanks at
// the end are then cut, giving "1 /  /". A mask whose slots were never filled comes back empty, so
// a caller can tell it from an entry.
TEST_F(FieldTest, FinishingBlanksFillTrimsAndEmptiesUntouchedMask) {
  struct Case {
    const char* start;
    int length;
    const char* mask;
    std::string typed;
    const char* result;
  };
  const std::vector<Case> cases = {
      {"", 14, "(###)-###-####", "", ""},      // untouched: not its literals
      {"", 8, "##/##/##", "1", "1 /  /"},      // touched: literals stay
      {"", 30, "", "John", "John"},            // no fill characters come back
      {"", 30, "", "Jo  hn", "Jo  hn"},        // inner blanks stay
      {"old text", 10, "", "", "old text"},    // no mask: the starting value
      {"too long value", 5, "", "", "too l"},  // cut to the field
      {"", 4, "-", "", ""},                    // only a literal and blank slots
  };
  for (const auto& c : cases) {
    SetUp();
    char value[64];
    std::strcpy(value, c.start);
    keys().type_text(c.typed);
    add({k::tab});
    EXPECT_EQ(run(value, c.length, c.mask), 9) << c.typed;
    EXPECT_STREQ(value, c.result) << c.start << "|" << c.typed;
  }
}

TEST_F(FieldTest, UpperAndNumericOptions) {
  char upper[8] = "";
  keys().type_text("ny");
  add({k::enter});
  EXPECT_EQ(run(upper, 2, "", "U"), 13);
  EXPECT_STREQ(upper, "NY");
  EXPECT_EQ(text(kRow, kCol, kCol + 1), "NY");

  SetUp();
  char numeric[8] = "";
  keys().type_text("a1.5b");
  add({k::enter});
  EXPECT_EQ(run(numeric, 5, "", "N"), 13);
  EXPECT_STREQ(numeric, "1.5");
}

// The screen is filled with dots first so that cells the field never draws can be told from cells
// it draws as fill. Three typed characters overwrite "sec" in the buffer but draw only three
// fills, and the other seven cells keep their dots.
TEST_F(FieldTest, PrivateOptionShowsOnlyFillCharacters) {
  fill_screen([](int, int) { return uint16_t('.' | 0x0700); });
  char value[16] = "secret";
  keys().type_text("pw1");
  run_until_keys_end(value, 10, "", "P");
  // The starting value is never drawn; typed characters show as fill.
  EXPECT_EQ(text(kRow, kCol, kCol + 9), fills(3) + ".......");
  EXPECT_EQ(std::string(value, 10), "pw1ret" + fills(4));

  SetUp();
  char typed[16] = "";
  keys().type_text("pw1");
  add({k::enter});
  EXPECT_EQ(run(typed, 10, "", "P"), 13);
  EXPECT_STREQ(typed, "pw1");
}

// End goes one past the last character that is not fill, and literals count: in an empty phone
// mask that is the "-" at 10, so the cursor goes to 11. From 15, five lefts visit 14, 13, 12, 11
// and then 9, as the literal at 10 is no stop.
TEST_F(FieldTest, CursorKeys) {
  struct Case {
    const char* name;
    const char* start;
    const char* mask;
    std::vector<pc::ScriptedKey> keys;
    int pos;
  };
  const char* phone = "(###)-###-####";
  const std::vector<Case> cases = {
      {"end on empty", "", "", {k::end}, 1},
      {"end after four letters", "abcd", "", {k::end}, 5},
      {"end counts literals", "", phone, {k::end}, 11},
      {"right to length + 1",
       "abcde",
       "",
       {k::right, k::right, k::right, k::right, k::right, k::right},
       6},
      {"left stops at 1", "abc", "", {k::right, k::left, k::left, k::left}, 1},
      {"left over literals",
       "(555)-123-4567",
       phone,
       {k::end, k::left, k::left, k::left, k::left, k::left},
       9},
      {"home", "abc", "", {k::right, k::right, k::home}, 1},
      {"home on mask skips literal", "", phone, {k::right, k::home}, 2},
  };
  for (const auto& c : cases) {
    SetUp();
    char value[32];
    std::strcpy(value, c.start);
    for (const auto& key : c.keys) keys().add_key(key.character, key.scan);
    run_until_keys_end(value, c.mask[0] ? 14 : 5, c.mask);
    EXPECT_EQ(position(), c.pos) << c.name;
  }
}

// In "one two  three" the words start at 1, 5 and 10. Ctrl-right stops after a single blank, so
// the second press stops at 9, on the other blank. Ctrl-left skips both blanks: from 10 it goes to
// 5. The third case ends at 10, so its third ctrl-right must have gone beyond the start of
// "three". In a mask the literals part the words, giving stops at 2, 7, 11 and 15.
TEST_F(FieldTest, WordMoves) {
  struct Case {
    const char* start;
    const char* mask;
    std::vector<pc::ScriptedKey> keys;
    int pos;
  };
  const char* phone = "(###)-###-####";
  const std::vector<Case> cases = {
      {"one two  three", "", {k::ctrl_right}, 5},
      {"one two  three", "", {k::ctrl_right, k::ctrl_right}, 9},
      {"one two  three", "", {k::ctrl_right, k::ctrl_right, k::ctrl_right, k::ctrl_left}, 10},
      {"one two  three", "", {k::ctrl_right, k::ctrl_right, k::right, k::ctrl_left}, 5},
      {"one two  three", "", {k::ctrl_right, k::right, k::right, k::ctrl_left}, 5},
      {"one two  three", "", {k::ctrl_right, k::ctrl_left}, 1},
      {"(555)-123-4567", phone, {k::ctrl_right}, 7},
      {"(555)-123-4567", phone, {k::ctrl_right, k::ctrl_right}, 11},
      {"(555)-123-4567", phone, {k::ctrl_right, k::ctrl_right, k::ctrl_right}, 15},
      {"(555)-123-4567", phone, {k::ctrl_right, k::ctrl_left}, 2},
      {"(555)-123-4567", phone, {k::end, k::ctrl_left, k::ctrl_left}, 7},
  };
  for (const auto& c : cases) {
    SetUp();
    char value[32];
    std::strcpy(value, c.start);
    for (const auto& key : c.keys) keys().add_key(key.character, key.scan);
    run_until_keys_end(value, 14, c.mask);
    EXPECT_EQ(position(), c.pos) << c.start << " keys " << c.keys.size();
  }
}

// Del and ins shift characters only within a run of slots between literals: ins at 4 in "12/34/56"
// moves the 3 to 5 and drops the 4, leaving "/56" alone. Without a mask the run is the whole
// field.
TEST_F(FieldTest, DeleteInsertAndClearToEnd) {
  struct Case {
    const char* name;
    const char* start;
    int length;
    const char* mask;
    std::vector<pc::ScriptedKey> keys;
    std::string shown;
    // In this table it differs from shown only where del shortens a free field: "ABC" leaves "BC"
    // and a fill on the screen, but just "BC" in the buffer. Typing beyond such a shortened end
    // has to bridge the gap: x at position 4 after "CD" puts a fill at 3.
    std::string value;
    int pos;
  };
  const std::vector<Case> cases = {
      {"del shortens the value", "ABC", 3, "", {k::del}, "BC" + fills(1), "BC", 1},
      {"del twice", "ABC", 3, "", {k::del, k::del}, "C" + fills(2), "C", 1},
      {"del past the end does nothing",
       "AB",
       3,
       "",
       {k::right, k::right, k::right, k::del},
       "AB" + fills(1),
       "AB" + fills(1),
       4},
      {"del stops at a literal",
       "12/34/56",
       8,
       "##/##/##",
       {k::del},
       "2" + fills(1) + "/34/56",
       "2" + fills(1) + "/34/56",
       1},
      {"ins drops the run's last",
       "12/34/56",
       8,
       "##/##/##",
       {k::right, k::right, k::ins},
       "12/" + fills(1) + "3/56",
       "12/" + fills(1) + "3/56",
       4},
      {"ins in a free field",
       "ABC",
       5,
       "",
       {k::ins},
       fills(1) + "ABC" + fills(1),
       fills(1) + "ABC" + fills(1),
       1},
      {"ins at length + 1 does nothing",
       "ABC",
       3,
       "",
       {k::right, k::right, k::right, k::ins},
       "ABC",
       "ABC",
       4},
      {"ins after a shortening del",
       "ABC",
       3,
       "",
       {k::del, k::ins},
       fills(1) + "BC",
       fills(1) + "BC",
       1},
      {"ctrl-end clears slots only",
       "(555)-123-4567",
       14,
       "(###)-###-####",
       {k::right, k::right, k::right, k::ctrl_end},
       "(555)-" + fills(3) + "-" + fills(4),
       "(555)-" + fills(3) + "-" + fills(4),
       7},
      {"ctrl-end in a free field",
       "ABCDE",
       5,
       "",
       {k::right, k::right, k::ctrl_end},
       "AB" + fills(3),
       "AB" + fills(3),
       3},
      {"typing after length + 1 ignored", "ABC", 3, "", {k::end, {'x', 45}}, "ABC", "ABC", 4},
      {"typing past a gap left by del",
       "ABCD",
       4,
       "",
       {k::del, k::del, k::end, k::right, {'x', 45}},
       "CD" + fills(1) + "x",
       "CD" + fills(1) + "x",
       5},
  };
  for (const auto& c : cases) {
    SetUp();
    char value[32];
    std::strcpy(value, c.start);
    for (const auto& key : c.keys) keys().add_key(key.character, key.scan);
    run_until_keys_end(value, c.length, c.mask);
    EXPECT_EQ(text(kRow, kCol, kCol + c.length - 1), c.shown) << c.name;
    // Reads up to the terminator, so it also checks the length that del has left.
    EXPECT_EQ(std::string(value), c.value) << c.name;
    EXPECT_EQ(position(), c.pos) << c.name;
  }
}

// The buffer closes up to "BC", but only the cell at the cursor is drawn. The dots in the other
// two show that the rest of the field was not redrawn.
TEST_F(FieldTest, DeleteWithPrivateOptionDrawsOneFillAtTheCursor) {
  fill_screen([](int, int) { return uint16_t('.' | 0x0700); });
  char value[8] = "ABC";
  add({k::del});
  run_until_keys_end(value, 3, "", "P");
  EXPECT_EQ(text(kRow, kCol, kCol + 2), fills(1) + "..");
  EXPECT_STREQ(value, "BC");
}

// A key with a character returns that character, such as 13 for Enter. A key without one returns
// its scan code as a signed byte: up gives 72, ctrl-PgUp 132 - 256 = -124, and scan code 255 gives
// -1.
TEST_F(FieldTest, ResultKeys) {
  struct Case {
    pc::ScriptedKey key;
    int16_t result;
  };
  const std::vector<Case> cases = {
      {k::esc, 27},       {k::tab, 9},          {k::enter, 13}, {k::ctrl_enter, 10}, {k::up, 72},
      {k::down, 80},      {k::pgup, 73},        {k::pgdn, 81},  {k::f1, 59},         {k::f10, 68},
      {k::shift_tab, 15}, {k::ctrl_pgup, -124}, {{0, 255}, -1},
  };
  for (const auto& c : cases) {
    SetUp();
    char value[16] = "";
    keys().type_text("ab");
    keys().add_key(c.key.character, c.key.scan);
    EXPECT_EQ(run(value, 10), c.result) << int(c.key.scan);
    // Whatever the key, the edits stay.
    EXPECT_STREQ(value, "ab") << int(c.key.scan);
  }
}

TEST_F(FieldTest, ControlAndHighCodesAreIgnored) {
  char value[16] = "";
  keys().add_key(1, 30);    // Ctrl-A
  keys().add_key(200, 0);   // a code above 127
  keys().add_key(127, 14);  // still typed: 32-127
  keys().type_text("z");
  add({k::enter});
  EXPECT_EQ(run(value, 5), 13);
  // The letter after \x7f must not be a hex digit, or the compiler would read it as part of the
  // escape; z ends it.
  EXPECT_STREQ(value, "\x7fz");
}

TEST_F(FieldTest, OverlongPromptMaskAndFieldAreCutTo80) {
  std::string long_prompt(120, 'p');
  std::string long_mask(120, '#');
  // Larger than the 120 asked for, so the buffer does not itself decide where the field is cut.
  std::vector<char> value(200, 0);
  keys().type_text("12");
  add({k::enter});
  int16_t r = input_field(value.data(), " ", 1, 1, 100, long_prompt.c_str(), 2, 1, 120, 7, 0, 7, 0,
                          kFill, long_mask.c_str());
  EXPECT_EQ(r, 13);
  EXPECT_STREQ(value.data(), "12");
  // An 80-wide prompt bar fills row 1 and nothing of row 2 before the field.
  EXPECT_EQ(text(1), std::string(80, 'p'));
  // Two typed characters and 78 fills make 80, and the blank row 3 shows that the field did not
  // run on.
  EXPECT_EQ(text(2), "12" + fills(78));
  EXPECT_EQ(text(3), std::string(80, ' '));
}

// Column 0 asks for a centred bar. It is 20 wide and covers columns 30 to 49, and the four letters
// leave 16 blanks, eight on each side. The cells at 29 and 50 must keep another attribute.
TEST_F(FieldTest, CentredPrompt) {
  char value[8] = "";
  add({k::enter});
  input_field(value, " ", 3, 0, 20, "Name", 4, 1, 5, 15, 4, 7, 0, kFill, "");
  // Column 40 - 20 / 2 = 30; eight blanks lead, eight follow.
  EXPECT_EQ(text(3, 30, 49), std::string(8, ' ') + "Name" + std::string(8, ' '));
  EXPECT_NE(attr(3, 29), kPromptAttr);
  EXPECT_EQ(attr(3, 30), kPromptAttr);
  EXPECT_EQ(attr(3, 49), kPromptAttr);
  EXPECT_NE(attr(3, 50), kPromptAttr);
}

// Stands in for the command interpreter: scribbles over the screen and
// moves the cursor, as a user at the prompt would.
class ScribblingBackend : public pc::HeadlessBackend {
 public:
  int run_interpreter(const char* program) override {
    commands.emplace_back(program);
    // Goes over all the bytes of the screen, so attributes are overwritten as well as characters.
    for (int i = 0; i < pc::kScreenBytes; ++i) pc::video_memory(pc::kColourSegment)[i] = 'X';
    pc::text_set_position(25, 1);
    return 0;
  }
  std::vector<std::string> commands;
};

// The shell leaves X everywhere and the cursor at row 25, column 1. The field must bring back the
// screen and its own cursor before it takes the next key: c then lands at position 3, after "ab",
// and leaves the cursor at 4.
TEST_F(FieldTest, AltOneShellsOutAndEditingGoesOn) {
  auto* backend = new ScribblingBackend;
  // backend_ owns the object from here on; the raw pointer is kept only to install it and to read
  // commands afterwards.
  backend_.reset(backend);
  pc::install_backend(backend, pc::Settings{});
  ::setenv("COMSPEC", "/bin/true", 1);

  char value[16] = "";
  keys().type_text("ab");
  add({k::alt_1});
  keys().type_text("c");
  run_until_keys_end(value, 6);
  ASSERT_EQ(backend->commands.size(), 1u);
  EXPECT_EQ(text(kRow, kCol, kCol + 5), "abc" + fills(3));
  EXPECT_EQ(text(kRow, 1, 15), "Field:         ");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(text(r).find('X'), std::string::npos) << r;
  EXPECT_EQ(position(), 4);
}

}  // namespace
}  // namespace vemra::test
