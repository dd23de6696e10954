// The line style menu and the eleven-character line sets.
#include "painter_charts_fixture.h"

namespace vemra::test {
namespace {

using namespace pc::keys;

class LineStyleTest : public ChartsTest {};

// Returns the set in the order the expected lists below use: the two strokes, the four corners,
// the four tees, then the cross. A swapped pair therefore shows up as a mismatch, printed as
// numbers because the elements are ints.
std::vector<int> members() {
  const LineCharSet& s = line_chars;
  return {s.horizontal, s.vertical, s.top_left,  s.top_right, s.bottom_left, s.bottom_right,
          s.tee_down,   s.tee_up,   s.tee_right, s.tee_left,  s.cross};
}

TEST_F(LineStyleTest, EachStyleFillsItsSet) {
  struct Case {
    int16_t style;
    std::vector<int> want;
  } cases[] = {
      {1, {196, 179, 218, 191, 192, 217, 194, 193, 195, 180, 197}},
      {2, {205, 186, 201, 187, 200, 188, 203, 202, 204, 185, 206}},
      {3, std::vector<int>(11, 176)},
      {4, std::vector<int>(11, 177)},
      {5, std::vector<int>(11, 178)},
      {6, std::vector<int>(11, 219)},
      {7, std::vector<int>(11, 220)},
      {8, std::vector<int>(11, 223)},
      {9, std::vector<int>(11, 221)},
      {10, std::vector<int>(11, 222)},
      {11, std::vector<int>(11, 32)},
  };
  // The set isn't cleared between cases, so each style has to overwrite what the one before it
  // left.
  for (const Case& k : cases) {
    set_line_chars(k.style);
    EXPECT_EQ(members(), k.want) << "style " << k.style;
  }
}

TEST_F(LineStyleTest, NumbersOutsideTheStylesChangeNothing) {
  // Needs a set no earlier test has filled: the loop below compares against all zeros.
  EXPECT_EQ(members(), std::vector<int>(11, 0));
  for (int16_t style : {0, 12, -1, 27, 255}) {
    set_line_chars(style);
    EXPECT_EQ(members(), std::vector<int>(11, 0)) << style;
  }
  // Zeros alone can't tell a refused number from one that clears the set, so the check is repeated
  // with style 2 in force. 27 is what the menu returns on Escape, so handing that result on keeps
  // the old set.
  set_line_chars(2);
  for (int16_t style : {0, 12, 27}) set_line_chars(style);
  EXPECT_EQ(line_chars.cross, 206);
}

TEST_F(LineStyleTest, MenuShowsRecordThirteenWithMarkerOnStyleOne) {
  letters(0x07);
  // No key is queued, so the menu is still on screen when the checks run.
  EXPECT_TRUE(stopped_waiting([] { choose_line_style(); }));
  // Record rows 1-9, columns 1-46 at row 7, column 17.
  EXPECT_EQ(ch(7, 17), kStyleMenuChar);
  // The last cell covered: row 7 + 9 - 1 = 15, column 17 + 46 - 1 = 62. The next two checks look
  // just past it.
  EXPECT_EQ(ch(15, 62), kStyleMenuChar);
  EXPECT_NE(ch(16, 62), kStyleMenuChar);
  EXPECT_NE(ch(7, 63), kStyleMenuChar);
  // The marker frames the sample of style 1 in white on red.
  EXPECT_EQ(text(8, 19, 23), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(text(9, 20, 22), "111");
  EXPECT_EQ(text(10, 19, 23), "\xC0\xC4\xC4\xC4\xD9");
  EXPECT_EQ(attr(8, 19), 0x4F);
  EXPECT_FALSE(pc::cursor_state().visible);
}

// The arrows go round styles 1 to 10; the blank style 11 is not among them.
TEST_F(LineStyleTest, MenuWrapsBothWaysAndFramesEachSample) {
  letters(0x07);
  press({left});  // 1 -> 10
  EXPECT_TRUE(stopped_waiting([] { choose_line_style(); }));
  // Nine samples on from style 1, four columns each: 19 + 9 * 4 = 55.
  EXPECT_EQ(text(8, 55, 59), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(text(9, 56, 58), "000");    // style 10's sample
  EXPECT_EQ(text(8, 19, 23), "     ");  // style 1's marker erased, in its colours
  EXPECT_EQ(attr(8, 19), 0x4F);

  struct Case {
    std::vector<pc::ScriptedKey> ks;
    int16_t want;
  } cases[] = {
      {{enter}, 1},
      {{left, enter}, 10},
      {{left, right, enter}, 1},
      {{right, right, right, enter}, 4},
      {std::vector<pc::ScriptedKey>(10, right), 1},  // completed by Enter below
      {{up, down, {'x', 45}, f2, tab, enter}, 1},
      {{right, esc}, 27},
  };
  for (auto& k : cases) {
    letters(0x07);
    auto before = snapshot();
    for (auto key : k.ks) press({key});
    // Nine Rights reach style 10 and the tenth wraps to 1. The case is recognised by its length
    // alone, so another one with ten keys would also get an extra Enter.
    if (k.ks.size() == 10) press({enter});
    EXPECT_EQ(choose_line_style(), k.want);
    EXPECT_TRUE(picture_equals(before));
    EXPECT_EQ(text(25, 1, 4), "Row=");
    EXPECT_TRUE(pc::cursor_state().visible);
  }
  EXPECT_EQ(members(), std::vector<int>(11, 0));  // choosing alone sets nothing
}

// The digits printed under the samples take their style at once, 0 the tenth,
// wherever the marker stands.
TEST_F(LineStyleTest, DigitTakesItsStyleAtOnce) {
  struct Case {
    std::vector<char> before;  // arrows as 'l' and 'r'
    // '0' must give 10, since set_line_chars ignores 0. With three Rights first the marker stands
    // on 4, yet '2' still gives 2: the digit is absolute, not a step.
    char digit;
    int16_t want;
  } cases[] = {
      {{}, '1', 1},    {{}, '2', 2},  {{}, '5', 5},
      {{}, '9', 9},    {{}, '0', 10}, {{'r', 'r', 'r'}, '2', 2},
      {{'l'}, '1', 1},
  };
  for (const Case& k : cases) {
    letters(0x07);
    auto before = snapshot();
    for (char a : k.before) press({a == 'l' ? left : right});
    press_char(k.digit);
    EXPECT_EQ(choose_line_style(), k.want) << k.digit;
    EXPECT_EQ(keys().keys_left(), 0u) << "no Enter needed after " << k.digit;
    EXPECT_TRUE(picture_equals(before)) << k.digit;
    EXPECT_TRUE(pc::cursor_state().visible);
  }
}

}  // namespace
}  // namespace vemra::test
