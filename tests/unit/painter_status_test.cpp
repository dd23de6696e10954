// The status line on row 25 and the word movements over the screen.
#include "painter_fixture.h"

namespace vemra::test {
namespace {

// Draws the painter's status line, sets its cursor shape and runs word movements on a prepared
// screen, then reads the cells and cursor state back. StatusLineTest puts known values in the
// shared painter state; a test changes the fields it needs before it calls draw_status_line() or
// restore_cursor_shape(). The dots on row 25 show which characters the drawing leaves alone.
// WordsTest fills the screen with short words, and its operations take row and column by pointer.
class StatusLineTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    // Fields a test does not set are 0, so the line shows Rep and blink_add adds nothing.
    std::memset(&painter, 0, sizeof painter);
    // Row 25 full of dots in a colour the status line does not use.
    fill_screen(
        [](int r, int) { return r == 25 ? uint16_t('.' | 0x1E << 8) : uint16_t(' ' | 7 << 8); });
    painter.cur_row = 12;
    painter.cur_col = 34;
    painter.cur_fg = 14;
    painter.cur_bg = 1;
    painter.record_no = 1;
    std::strcpy(painter.file_name, "New File");
  }
};

TEST_F(StatusLineTest, TextsAtTheirColumnsInBlackOnGreyAndColumn80Untouched) {
  draw_status_line();
  // A dot here is a filler character the drawing skipped: column 17 keeps its dot, yet the loop
  // below finds its attribute changed to 0x70.
  EXPECT_EQ(text(25, 1, 79),
            "Row=12 .Col=34 ..COLOR...Rep...F1=Help...File:.New File             Screen:.1  ");
  for (int c = 1; c <= 79; ++c) {
    if (c < 18 || c > 22) {
      EXPECT_EQ(attr(25, c), 0x70) << "column " << c;
    }
  }
  for (int c = 18; c <= 22; ++c) EXPECT_EQ(attr(25, c), 0x1E) << "COLOR in the typing colour";
  EXPECT_EQ(ch(25, 80), '.');
  EXPECT_EQ(attr(25, 80), 0x1E);
  EXPECT_STREQ(painter.record_text, "1  ");
}

TEST_F(StatusLineTest, InsertModeBlinkLongNameAndScreenNumber) {
  painter.insert_mode = 1;
  painter.blink_add = 128;
  // The name has columns 48 to 68, 21 in all: three dots leave 18, so A to L drop out.
  std::strcpy(painter.file_name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");  // 30 characters
  painter.record_no = 7;
  draw_status_line();
  EXPECT_EQ(text(25, 26, 28), "Ins");
  EXPECT_EQ(attr(25, 18), 0x80 | 0x1E);
  // A longer name shows its end, as typed, after three dots.
  EXPECT_EQ(text(25, 48, 68), "...MNOPQRSTUVWXYZ1234");
  EXPECT_EQ(text(25, 69, 79), "Screen:.7  ");
  EXPECT_STREQ(painter.record_text, "7  ");
  // The number has three columns, so 1234 loses its last digit and column 80 keeps its dot.
  painter.record_no = 1234;
  draw_status_line();
  EXPECT_EQ(text(25, 77, 79), "123");
  EXPECT_EQ(ch(25, 80), '.');
}

// Names as they are, of every length up to the room and past it: a host
// path shows its end (the file), never its first characters cut.
TEST_F(StatusLineTest, FileNameKeepsItsCaseAndShowsTheEndOfALongPath) {
  // Lengths 8, 20, 21 and 28: 21 still fits whole, while of 28 the last 18 follow the dots.
  struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"mine.scr", "mine.scr             "},
      {"Twenty.One.Chars.scr", "Twenty.One.Chars.scr "},
      {"Twenty-One.Chars..scr", "Twenty-One.Chars..scr"},
      {"/home/user/Pictures/menu.scr", ".../Pictures/menu.scr"},
  };
  for (const auto& c : cases) {
    std::strcpy(painter.file_name, c.name);
    draw_status_line();
    EXPECT_EQ(text(25, 42, 75), std::string("File:.") + c.shown + "Screen:") << c.name;
  }
  std::string deep(3000, 'd');
  deep += "/End.scr";
  // The path has 3008 characters, and file_name must hold them all: snprintf would cut the end
  // that the test looks for.
  std::snprintf(painter.file_name, sizeof painter.file_name, "%s", deep.c_str());
  draw_status_line();
  EXPECT_EQ(text(25, 48, 68), "...dddddddddd/End.scr");
}

TEST_F(StatusLineTest, CursorShapeFollowsTheMode) {
  painter.insert_mode = 1;
  restore_cursor_shape();
  EXPECT_EQ(pc::cursor_state().start_line, 2);
  painter.insert_mode = 0;
  restore_cursor_shape();
  EXPECT_EQ(pc::cursor_state().start_line, 6);
}

// Row 3: "AB PQ" from column 1, blanks after; characters 0 and 255 on row 4.
class WordsTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    fill_screen([](int r, int c) -> uint16_t {
      const char* row3 = "AB PQ";
      if (r == 3 && c <= 5) return static_cast<uint16_t>(row3[c - 1] | 7 << 8);
      if (r == 4 && c == 10) return 0 | 7 << 8;
      if (r == 4 && c == 11) return 255 | 7 << 8;
      if (r == 4 && c == 13) return 'X' | 7 << 8;
      if (r == 5 && c == 1) return 'Z' | 7 << 8;
      if (r == 6 && c == 80) return 'E' | 7 << 8;
      return ' ' | 7 << 8;
    });
  }
  static int16_t moved(void (*op)(int16_t*, int16_t*), int16_t row, int16_t col) {
    int16_t r = row, c = col;
    op(&r, &c);
    EXPECT_EQ(r, row) << "the row is written back unchanged";
    return c;
  }
};

// Without a later word word_right gives 81, one past the screen, and line_end gives 0 on a blank
// row. On row 4 word_left goes from 12 to 10, so character 0 belongs to a word.
TEST_F(WordsTest, MovementsOnTheExampleRow) {
  struct Case {
    void (*op)(int16_t*, int16_t*);
    int16_t row, col, expected;
  } cases[] = {
      {word_right, 3, 1, 4},  {word_right, 3, 2, 4},  {word_right, 3, 3, 4},
      {word_right, 3, 4, 81}, {word_right, 3, 6, 81}, {word_left, 3, 5, 4},
      {word_left, 3, 4, 1},   {word_left, 3, 2, 1},   {word_left, 3, 1, 1},
      {word_left, 3, 30, 4},  {line_end, 3, 1, 5},    {line_end, 5, 40, 1},
      {line_end, 7, 40, 0},   {line_end, 6, 1, 80},   {word_right, 4, 10, 13},
      {word_left, 4, 12, 10}, {line_end, 4, 1, 13},
  };
  for (const Case& k : cases)
    EXPECT_EQ(moved(k.op, k.row, k.col), k.expected) << "row " << k.row << " column " << k.col;
}

}  // namespace
}  // namespace vemra::test
