// Line drawing: joining lines, styles that never join, erase mode, the edges.
#include "painter_charts_fixture.h"

namespace vemra::test {
namespace {

using namespace pc::keys;

// Style 1 members.
constexpr uint8_t H = 196, V = 179, TL = 218, TR = 191, BL = 192, BR = 217, TD = 194, TU = 193,
                  TRT = 195, TLT = 180, X = 197;

class LineDrawTest : public ChartsTest {
 protected:
  void SetUp() override {
    ChartsTest::SetUp();
    blank_picture();
  }
  void at(int16_t r, int16_t c) {
    painter.cur_row = r;
    painter.cur_col = c;
  }
  // F6 in style n (Right n - 1 times in the menu), the keys, then Escape.
  void draw(int style, std::initializer_list<pc::ScriptedKey> ks) {
    press_times(right, style - 1);
    press({enter});
    press(ks);
    press({esc});
    line_draw_mode();
  }
  static void vertical_line(int col, int top, int bottom, uint8_t c) {
    for (int r = top; r <= bottom; ++r) screen()[(r - 1) * 160 + (col - 1) * 2] = c;
  }
  static void horizontal_line(int row, int left, int right, uint8_t c) {
    for (int k = left; k <= right; ++k) screen()[(row - 1) * 160 + (k - 1) * 2] = c;
  }
};

TEST_F(LineDrawTest, RightRightDownMakesACorner) {
  at(5, 10);
  painter.cur_fg = 14;
  painter.cur_bg = 1;
  painter.blink_add = 128;
  draw(1, {right, right, down});
  EXPECT_EQ(ch(5, 10), H);
  EXPECT_EQ(ch(5, 11), H);
  EXPECT_EQ(ch(5, 12), TR);
  EXPECT_EQ(ch(6, 12), V);
  EXPECT_EQ(attr(5, 10), 0x1E);  // typing colour without blink
  EXPECT_EQ(attr(6, 12), 0x1E);
  EXPECT_EQ(ch(5, 9), ' ');
  EXPECT_EQ(ch(5, 13), ' ');
  EXPECT_EQ(ch(7, 12), ' ');
  EXPECT_EQ(painter.cur_row, 6);
  EXPECT_EQ(painter.cur_col, 12);
  EXPECT_EQ(painter.screen_changed, 1);
}

TEST_F(LineDrawTest, CrossingAVerticalLineGivesATeeThenACross) {
  vertical_line(20, 5, 15, V);
  at(10, 18);
  press({enter, right, right});
  EXPECT_TRUE(stopped_waiting([this] { line_draw_mode(); }));
  EXPECT_EQ(ch(10, 20), TLT);
  blank_picture();
  vertical_line(20, 5, 15, V);
  at(10, 18);
  draw(1, {right, right, right});
  EXPECT_EQ(text(10, 18, 21), (std::string{char(H), char(H), char(X), char(H)}));
  EXPECT_EQ(ch(9, 20), V);
  EXPECT_EQ(ch(11, 20), V);
}

TEST_F(LineDrawTest, LinesMeetInTeesAndCorners) {
  // Down onto a horizontal line: a tee pointing up at the meeting cell.
  horizontal_line(10, 10, 30, H);
  at(7, 20);
  draw(1, {down, down, down});
  EXPECT_EQ(ch(10, 20), TU);
  EXPECT_EQ(ch(7, 20), V);
  // Up from below onto it: a tee pointing down.
  blank_picture();
  horizontal_line(11, 10, 30, H);
  at(14, 20);
  draw(1, {up, up, up});
  EXPECT_EQ(ch(11, 20), TD);
  EXPECT_EQ(ch(12, 20), V);
  // Left along row 3 and then down: the corner opens to the right.
  blank_picture();
  at(3, 40);
  draw(1, {left, left, down, down});
  EXPECT_EQ(text(3, 38, 40), (std::string{char(TL), char(H), char(H)}));
  EXPECT_EQ(ch(5, 38), V);
  // Up out of a horizontal line: tee_up where the line leaves it.
  blank_picture();
  horizontal_line(12, 1, 80, H);
  at(12, 40);
  draw(1, {up, up});
  EXPECT_EQ(ch(12, 40), TU);
  EXPECT_EQ(ch(11, 40), V);
  EXPECT_EQ(ch(10, 40), V);
  // A vertical line met from the left by a step Left into it.
  blank_picture();
  vertical_line(5, 1, 24, V);
  at(8, 8);
  draw(1, {left, left, left});
  EXPECT_EQ(ch(8, 5), TRT);
  // Coming back up over a drawn line and turning: bottom corners.
  blank_picture();
  at(20, 10);
  draw(1, {up, right, down});
  EXPECT_EQ(ch(19, 10), TL);
  EXPECT_EQ(ch(19, 11), TR);
  EXPECT_EQ(ch(20, 10), V);
  EXPECT_EQ(ch(20, 11), V);
  blank_picture();
  at(5, 10);
  draw(1, {down, right, up});
  EXPECT_EQ(ch(6, 10), BL);
  EXPECT_EQ(ch(6, 11), BR);
  // A plus sign drawn in four strokes from its centre ends as a cross.
  blank_picture();
  at(10, 40);
  draw(1, {right, left, left, right, up, down, down});
  EXPECT_EQ(ch(10, 40), X);
  EXPECT_EQ(ch(10, 39), H);
  EXPECT_EQ(ch(10, 41), H);
  EXPECT_EQ(ch(9, 40), V);
  EXPECT_EQ(ch(11, 40), V);
}

TEST_F(LineDrawTest, DifferentStylesNeverJoin) {
  vertical_line(20, 5, 15, 186);  // a style 2 line
  at(10, 18);
  draw(1, {right, right, right, right});
  EXPECT_EQ(text(10, 18, 22), std::string(5, char(H)));
  EXPECT_EQ(ch(9, 20), 186);
  // A double line across a single one: only double horizontals.
  blank_picture();
  vertical_line(20, 5, 15, V);
  at(10, 18);
  draw(2, {right, right, right});
  EXPECT_EQ(text(10, 18, 21), std::string(4, char(205)));
  // And a double line joining a double line does join.
  vertical_line(30, 5, 15, 186);
  at(10, 28);
  draw(2, {right, right, right});
  EXPECT_EQ(ch(10, 30), 206);
}

TEST_F(LineDrawTest, SolidStylesWriteTheirCharacterInBothCells) {
  horizontal_line(9, 1, 80, 219);
  at(10, 10);
  draw(6, {right, down, up, left});
  EXPECT_EQ(ch(10, 10), 219);
  EXPECT_EQ(ch(10, 11), 219);
  EXPECT_EQ(ch(11, 11), 219);
  EXPECT_EQ(ch(11, 10), ' ');
  EXPECT_EQ(line_chars.cross, 219);
}

TEST_F(LineDrawTest, EraseModeBlanksAndLineModeDrawsAgain) {
  fill_screen([](int r, int) -> uint16_t { return r == 25 ? 0x0720 : ('m' | 0x1E00); });
  at(5, 5);
  painter.cur_fg = 2;
  painter.cur_bg = 4;
  press({right, enter, {'e', 18}});
  EXPECT_TRUE(stopped_waiting([] { line_draw_mode(); }));
  EXPECT_EQ(text(25, 18, 78), "ERASE MODE: Press L for Line Draw or ESC to Quit Line Draw...");
  EXPECT_EQ(text(25, 1, 4), "Row=");
  at(5, 5);
  draw(2, {{'E', 18}, right, right, {'l', 38}, right, {'L', 38}, right});
  // The step after L writes in the cell it leaves too.
  EXPECT_EQ(text(5, 5, 6), "  ");
  EXPECT_EQ(attr(5, 5), 0x42);
  EXPECT_EQ(attr(5, 6), 0x42);
  EXPECT_EQ(ch(5, 7), 205);
  EXPECT_EQ(ch(5, 8), 205);
  EXPECT_EQ(ch(5, 9), 205);
  EXPECT_EQ(ch(5, 4), 'm');
  // Ended in erase mode: the blanks are the set in force.
  at(8, 8);
  draw(1, {{'e', 18}, down});
  EXPECT_EQ(line_chars.horizontal, ' ');
  EXPECT_EQ(line_chars.cross, ' ');
}

TEST_F(LineDrawTest, DownOnRow24WritesOnRow25UntilEscape) {
  at(24, 30);
  press({enter, down});
  EXPECT_TRUE(stopped_waiting([] { line_draw_mode(); }));
  EXPECT_EQ(ch(24, 30), V);
  EXPECT_EQ(ch(25, 30), V);
  EXPECT_EQ(attr(25, 30), 0x70);  // the next cycle's row 25 repaint
  EXPECT_EQ(text(25, 1, 7), "Row=24 ");
  // Escape clears row 25 and puts the status line back.
  at(24, 30);
  draw(1, {down});
  EXPECT_EQ(ch(25, 30), ' ');
  EXPECT_EQ(text(25, 1, 4), "Row=");
  EXPECT_EQ(text(25, 32, 38), "F1=Help");
  EXPECT_EQ(attr(25, 80), 0x70);
}

TEST_F(LineDrawTest, EdgesWriteTheSecondCharacterOverTheFirst) {
  struct Case {
    int16_t r, c;
    pc::ScriptedKey k;
    uint8_t want;
  } cases[] = {{1, 40, up, V}, {10, 1, left, H}, {10, 80, right, H}};
  for (const Case& k : cases) {
    blank_picture();
    // Neighbours that would join if they counted.
    horizontal_line(k.r, 1, 80, H);
    if (k.r > 1) horizontal_line(k.r - 1, 1, 80, H);
    vertical_line(k.c, 1, 24, V);
    at(k.r, k.c);
    draw(1, {k.k});
    EXPECT_EQ(ch(k.r, k.c), k.want) << k.r << "," << k.c;
    EXPECT_EQ(painter.cur_row, k.r);
    EXPECT_EQ(painter.cur_col, k.c);
  }
  // Along all four edges around the whole picture: a closed frame.
  blank_picture();
  at(1, 1);
  press({enter});
  press_times(right, 79);
  press_times(down, 23);
  press_times(left, 79);
  press_times(up, 23);
  press({esc});
  line_draw_mode();
  EXPECT_EQ(ch(1, 80), TR);
  EXPECT_EQ(ch(24, 80), BR);
  EXPECT_EQ(ch(24, 1), BL);
  EXPECT_EQ(ch(1, 1), TL);
  EXPECT_EQ(ch(1, 40), H);
  EXPECT_EQ(ch(12, 1), V);
  EXPECT_EQ(ch(12, 80), V);
  EXPECT_EQ(ch(24, 40), H);
  EXPECT_EQ(ch(12, 40), ' ');
}

TEST_F(LineDrawTest, EscapeInTheMenuChangesNothing) {
  letters(0x1E);
  set_line_chars(2);
  auto before = snapshot();
  at(5, 5);
  press({right, right, esc});
  line_draw_mode();
  EXPECT_TRUE(picture_equals(before));
  EXPECT_EQ(line_chars.cross, 206);
  EXPECT_EQ(painter.screen_changed, 0);
  EXPECT_EQ(keys().keys_left(), 0u);
}

TEST_F(LineDrawTest, F2ChangesTheColourOfWhatIsDrawnNext) {
  at(5, 5);
  press({enter, right, f2, right, down, enter});  // foreground 8 on background 1
  EXPECT_TRUE(stopped_waiting([] { line_draw_mode(); }));
  EXPECT_EQ(painter.cur_fg, 8);
  EXPECT_EQ(painter.cur_bg, 1);
  // The dialog redrew the status line: no mode message until E or L, and
  // no piece of it left in the gaps between the status line's texts.
  EXPECT_EQ(text(25, 32, 38), "F1=Help");
  EXPECT_EQ(text(25, 23, 25), "   ");
  EXPECT_EQ(text(25, 29, 31), "   ");
  EXPECT_EQ(text(25, 39, 41), "   ");
  EXPECT_EQ(text(25, 47, 47), " ");
  EXPECT_EQ(text(25, 76, 79), " 1  ");
  blank_picture();
  at(5, 5);
  painter.cur_fg = 7, painter.cur_bg = 0;
  draw(1, {right, f2, right, down, enter, right});
  EXPECT_EQ(attr(5, 5), 0x07);
  EXPECT_EQ(attr(5, 6), 0x18);  // rewritten by the second step
  EXPECT_EQ(attr(5, 7), 0x18);
}

TEST_F(LineDrawTest, ModeMessageAndPositionOnRow25) {
  at(12, 34);
  press({enter});
  EXPECT_TRUE(stopped_waiting([] { line_draw_mode(); }));
  EXPECT_EQ(text(25, 1, 17), "Row=12  Col=34   ");
  EXPECT_EQ(text(25, 18, 78), "LINE DRAW MODE: Press E to erase or ESC to Quit Line Draw....");
  for (int c = 1; c <= 79; ++c) ASSERT_EQ(attr(25, c), 0x70);
  EXPECT_EQ(cursor(), std::make_pair(12, 34));
  EXPECT_TRUE(pc::cursor_state().visible);
  // L writes its message over the first; the last two dots stay.
  at(12, 34);
  press({enter, {'l', 38}});
  EXPECT_TRUE(stopped_waiting([] { line_draw_mode(); }));
  EXPECT_EQ(text(25, 18, 78), "LINE DRAW MODE: Press E to erase or ESC to Quit Line Draw....");
  // The trailing blank wipes a longer number.
  locate(25, 1);
  put_text("Row=100 Col=100", 0, 7);
  painter.cur_row = 9;
  painter.cur_col = 7;
  show_row_col();
  EXPECT_EQ(text(25, 1, 15), "Row=9 0 Col=7 0");
}

TEST_F(LineDrawTest, ArmsFollowTheSetInForce) {
  EXPECT_EQ(line_arms(0), 12);  // never chosen: all members 0
  set_line_chars(1);
  struct Case {
    int16_t c, mask;
  } cases[] = {{V, 3},    {H, 12},  {TL, 5},  {TR, 9}, {BL, 6},  {BR, 10}, {TRT, 7},
               {TLT, 11}, {TD, 13}, {TU, 14}, {X, 15}, {' ', 0}, {205, 0}, {0, 0}};
  for (const Case& k : cases) EXPECT_EQ(line_arms(k.c), k.mask) << k.c;
  set_line_chars(3);
  EXPECT_EQ(line_arms(176), 12);
  EXPECT_EQ(line_arms(196), 0);
}

TEST_F(LineDrawTest, OtherKeysDoNothing) {
  letters(0x1E);
  auto before = snapshot();
  at(6, 6);
  draw(1, {{'q', 16}, {'1', 2}, {13, 28}, {255, 0}, f1, f3, home, pgup, {0, 0}, alt_b, tab});
  EXPECT_TRUE(picture_equals(before));
  EXPECT_EQ(painter.screen_changed, 0);
  EXPECT_EQ(painter.cur_row, 6);
  EXPECT_EQ(painter.cur_col, 6);
}

}  // namespace
}  // namespace vemra::test
