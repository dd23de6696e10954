// Block mode (marking, copy, move, blank, fill, recolour, box) and the F7 paste.
#include "painter_charts_fixture.h"
#include "pc/pc_internal.h"

namespace vemra::test {
namespace {

using namespace pc::keys;

class BlockTest : public ChartsTest {
 protected:
  // Cell (r, c) of the picture as it was in `before`.
  static uint8_t ch_of(const std::vector<uint8_t>& before, int r, int c) {
    return before[(r - 1) * 160 + (c - 1) * 2];
  }
  static std::string text_of(const std::vector<uint8_t>& before, int r) {
    std::string t;
    for (int c = 1; c <= 80; ++c) t += static_cast<char>(ch_of(before, r, c));
    return t;
  }
  static uint8_t attr_of(const std::vector<uint8_t>& before, int r, int c) {
    return before[(r - 1) * 160 + (c - 1) * 2 + 1];
  }
  // Arrow keys that take a destination from (r, c) to (dr, dc).
  void press_moves(int r, int c, int dr, int dc) {
    press_times(dr >= r ? down : up, std::abs(dr - r));
    press_times(dc >= c ? right : left, std::abs(dc - c));
  }
  void at(int16_t r, int16_t c) {
    painter.cur_row = r;
    painter.cur_col = c;
  }
  // Marks a block from the cursor with the given keys and stops while marking.
  void mark(std::initializer_list<pc::ScriptedKey> ks) {
    press(ks);
    EXPECT_TRUE(stopped_waiting([] { block_command(); }));
  }
  // The highlighted rectangle on the screen: cells with attribute 70h among
  // a picture that has none.
  static std::vector<int> highlight_box() {
    int top = 99, left = 99, bottom = 0, right = 0;
    for (int r = 1; r <= 24; ++r)
      for (int c = 1; c <= 80; ++c)
        if (attr(r, c) == 0x70) {
          top = std::min(top, r), left = std::min(left, c);
          bottom = std::max(bottom, r), right = std::max(right, c);
        }
    return {top, left, bottom, right};
  }
};

TEST_F(BlockTest, PromptAndNoHighlightBeforeTheFirstKey) {
  letters(0x1E);
  at(5, 5);
  mark({});
  EXPECT_EQ(text(25, 1, 79),
            "  Use the arrow keys to define your block then press C D M B X F or ESC to Quit");
  EXPECT_EQ(attr(25, 1), 0x30);
  EXPECT_EQ(highlight_box(), (std::vector<int>{99, 99, 0, 0}));
  EXPECT_EQ(cursor(), std::make_pair(5, 5));
}

TEST_F(BlockTest, CornerIsClampedAndAnchorCanBeAnyCorner) {
  struct Case {
    int16_t r, c;
    std::vector<pc::ScriptedKey> ks;
    std::vector<int> box;
  } cases[] = {
      {1, 1, {up, left, left}, {1, 1, 1, 1}},    {24, 80, {down, right, right}, {24, 80, 24, 80}},
      {10, 77, {tab}, {10, 77, 10, 80}},         {10, 70, {tab, tab}, {10, 70, 10, 80}},
      {10, 40, {up, up, left}, {8, 39, 10, 40}}, {10, 40, {down, left, home}, {10, 1, 11, 40}},
      {3, 3, {f5, {0, 0}, pgdn}, {3, 3, 3, 3}},  // other extended keys: highlight only
  };
  for (const Case& k : cases) {
    letters(0x1E);
    at(k.r, k.c);
    mark({});
    for (auto key : k.ks) press({key});
    EXPECT_TRUE(stopped_waiting([] { block_command(); }));
    EXPECT_EQ(highlight_box(), k.box) << k.r << "," << k.c;
  }
}

TEST_F(BlockTest, WordMovementsMoveTheCorner) {
  struct Case {
    int row;
    const char* text;  // written at column 1 of the row on a blank picture
    int col;           // where marking starts
    pc::ScriptedKey key;
    std::vector<int> box;
  };
  const Case cases[] = {
      {6, "alpha beta  gamma", 2, ctrl_right, {6, 2, 6, 7}},
      {6, "alpha beta  gamma", 2, end, {6, 2, 6, 17}},  // End: the last non-blank
      // End on a blank row gives column 1; Ctrl-Right past the last word 80.
      {9, "", 30, end, {9, 1, 9, 30}},
      {9, "ab", 1, ctrl_right, {9, 1, 9, 80}},
      {9, "ab cd", 5, ctrl_left, {9, 4, 9, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " from column " + std::to_string(c.col));
    blank_picture();
    locate(static_cast<int16_t>(c.row), 1);
    put_text(c.text, 7, 0);
    at(c.row, c.col);
    mark({c.key});
    EXPECT_EQ(highlight_box(), c.box);
  }
  // The cursor goes with the corner.
  blank_picture();
  locate(6, 1);
  put_text("alpha beta  gamma", 7, 0);
  at(6, 2);
  mark({ctrl_right});
  EXPECT_EQ(cursor(), std::make_pair(6, 7));
}

TEST_F(BlockTest, CornerMovementTouchesOnlyTheChangedCells) {
  letters(0x1E);
  auto before = snapshot();
  // The same marking twice, the second with one more key: the difference in
  // video writes is the cost of that one corner movement.
  auto writes_of = [&](std::vector<pc::ScriptedKey> extra) {
    letters(0x1E);
    at(5, 10);
    press_times(down, 9);
    press_times(right, 39);  // a block of 10 x 40
    for (auto k : extra) press({k});
    pc::reset_counters();
    EXPECT_TRUE(stopped_waiting([] { block_command(); }));
    return pc::counters().video_writes;
  };
  uint64_t marked = writes_of({});
  ASSERT_EQ(highlight_box(), (std::vector<int>{5, 10, 14, 49}));
  // Shrinking by one column: the strip gets its cells back from the image of
  // F3; no more than the new rectangle is repainted.
  uint64_t shrunk = writes_of({left}) - marked;
  EXPECT_EQ(highlight_box(), (std::vector<int>{5, 10, 14, 48}));
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      bool in = r >= 5 && r <= 14 && c >= 10 && c <= 48;
      ASSERT_EQ(attr(r, c), in ? 0x70 : attr_of(before, r, c)) << r << "," << c;
      ASSERT_EQ(ch(r, c), ch_of(before, r, c));
    }
  EXPECT_LE(shrunk, 10u + 10u * 39u);
  // Growing by a row: nothing needs restoring.
  EXPECT_LE(writes_of({down}) - marked, 11u * 40u);
  EXPECT_EQ(highlight_box(), (std::vector<int>{5, 10, 15, 49}));
  // Crossing the anchor: the block flips to the other side of it and the old
  // cells are whole again.
  writes_of(std::vector<pc::ScriptedKey>(12, up));
  EXPECT_EQ(highlight_box(), (std::vector<int>{2, 10, 5, 49}));
  for (int r = 6; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(attr(r, c), attr_of(before, r, c)) << r << "," << c;
}

TEST_F(BlockTest, EscapeRestoresTheScreenOfF3AndKeepsTheSavedBlock) {
  letters(0x1E);
  locate(25, 1);
  put_text("status", 0, 7);
  auto before = snapshot();
  painter.block_top = 2, painter.block_left = 3, painter.block_bottom = 4, painter.block_right = 5;
  at(7, 7);
  press({down, right, {'q', 16}, {'1', 2}, {13, 28}, {255, 0}, esc});
  block_command();
  EXPECT_TRUE(picture_equals(before));
  EXPECT_EQ(text(25, 1, 4), "Row=");
  EXPECT_EQ(painter.block_top, 2);
  EXPECT_EQ(painter.block_right, 5);
  EXPECT_EQ(painter.screen_changed, 0);
  EXPECT_EQ(std::memcmp(block_image, before.data(), 24 * 160), 0);
  EXPECT_EQ(painter.cur_row, 7);
  EXPECT_EQ(painter.cur_col, 7);
}

TEST_F(BlockTest, LowerCaseCommandsWorkLikeCapitals) {
  for (char c : {'d', 'D'}) {
    letters(0x1E);
    at(4, 4);
    press({right});
    press_char(c);
    block_command();
    EXPECT_EQ(text(4, 4, 5), "  ") << c;
  }
  for (char c : {'f', 'F'}) {
    letters(0x1E);
    at(4, 4);
    press_char(c);
    press_char('#');
    block_command();
    EXPECT_EQ(ch(4, 4), '#') << c;
  }
  for (char c : {'b', 'B'}) {
    letters(0x1E);
    at(4, 4);
    press({right, down});
    press_char(c);
    press({enter});
    block_command();
    EXPECT_EQ(ch(4, 4), 218) << c;
  }
  for (char c : {'x', 'X'}) {
    letters(0x1E);
    at(4, 4);
    press_char(c);
    press({enter, {'z', 44}});
    block_command();
    EXPECT_EQ(attr(4, 4), 0x07) << c;
  }
  for (char c : {'c', 'C', 'm', 'M'}) {
    letters(0x1E);
    at(4, 4);
    auto before = snapshot();
    press_char(c);
    press({right, enter});
    block_command();
    EXPECT_EQ(ch(4, 5), ch_of(before, 4, 4)) << c;
  }
}

TEST_F(BlockTest, BlankAtOnceTakesTheAnchorCellAndSavesIt) {
  letters(0x1E);
  auto before = snapshot();
  painter.cur_fg = 4;
  painter.cur_bg = 2;
  painter.blink_add = 128;
  at(12, 80);
  press_char('D');
  block_command();
  EXPECT_EQ(ch(12, 80), ' ');
  EXPECT_EQ(attr(12, 80), 0x24);  // typing colour without blink
  EXPECT_EQ(ch(12, 79), ch_of(before, 12, 79));
  EXPECT_EQ(painter.block_top, 12);
  EXPECT_EQ(painter.block_left, 80);
  EXPECT_EQ(painter.block_bottom, 12);
  EXPECT_EQ(painter.block_right, 80);
  EXPECT_EQ(painter.screen_changed, 1);
  // F7 elsewhere puts the cell back as it was at F3.
  at(1, 1);
  paste_block();
  EXPECT_EQ(ch(1, 1), ch_of(before, 12, 80));
  EXPECT_EQ(attr(1, 1), 0x1E);
}

TEST_F(BlockTest, WholePictureAndCornerBlocks) {
  letters(0x1E);
  at(1, 1);
  press_times(down, 30);
  press_times(tab, 12);
  press_char('d');
  block_command();
  for (int r = 1; r <= 24; ++r) ASSERT_EQ(text(r), std::string(80, ' '));
  EXPECT_EQ(painter.block_bottom, 24);
  EXPECT_EQ(painter.block_right, 80);
  // 2 x 2 blocks marked from each corner of the picture, copied into the
  // opposite corner.
  struct Case {
    int16_t r, c;
    pc::ScriptedKey v, h;
    int top, left, dr, dc;
  } cases[] = {{1, 1, down, right, 1, 1, 23, 79},
               {1, 80, down, left, 1, 79, 23, 1},
               {24, 1, up, right, 23, 1, 1, 79},
               {24, 80, up, left, 23, 79, 1, 1}};
  for (const Case& k : cases) {
    letters(0x1E);
    auto before = snapshot();
    at(k.r, k.c);
    press({k.v, k.h, {'c', 46}});
    press_moves(k.r, k.c, k.dr, k.dc);
    press({enter});
    block_command();
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        ASSERT_EQ(ch(k.dr + i, k.dc + j), ch_of(before, k.top + i, k.left + j))
            << k.r << "," << k.c;
        ASSERT_EQ(attr(k.dr + i, k.dc + j), 0x1E);
      }
    EXPECT_EQ(painter.block_top, k.top);
    EXPECT_EQ(painter.block_left, k.left);
    EXPECT_EQ(painter.cur_row, k.dr);
    EXPECT_EQ(painter.cur_col, k.dc);
  }
}

TEST_F(BlockTest, CopyLeavesSourceAndMovesCursorToDestination) {
  letters(0x1E);
  auto before = snapshot();
  at(2, 2);
  press({down, right, right, {'C', 46}});
  press_moves(2, 2, 10, 30);
  press({enter});
  block_command();
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      bool dest = r >= 10 && r <= 11 && c >= 30 && c <= 32;
      int sr = dest ? r - 8 : r, sc = dest ? c - 28 : c;
      ASSERT_EQ(ch(r, c), ch_of(before, sr, sc)) << r << "," << c;
      ASSERT_EQ(attr(r, c), 0x1E) << r << "," << c;  // no highlight left
    }
  EXPECT_EQ(painter.cur_row, 10);
  EXPECT_EQ(painter.cur_col, 30);
  EXPECT_EQ(painter.block_top, 2);
  EXPECT_EQ(painter.block_bottom, 3);
  EXPECT_EQ(painter.block_right, 4);
  EXPECT_EQ(painter.screen_changed, 1);
}

TEST_F(BlockTest, DestinationWrapsOnItsOwnRowAndColumn) {
  struct Case {
    int16_t r, c;
    std::vector<pc::ScriptedKey> ks;
    int16_t want_r, want_c;
  } cases[] = {
      {1, 5, {up}, 24, 5},
      {24, 5, {down}, 1, 5},
      {7, 80, {right}, 7, 1},
      {7, 1, {left}, 7, 80},
      {7, 40, {end}, 7, 80},  // a blank row: column 80 of the same row
      {7, 40, {home}, 7, 1},
      {7, 40, {ctrl_right}, 7, 1},  // nothing to the right: column 1
      {7, 40, {tab, {'z', 44}, f2, pgup}, 7, 40},
  };
  for (const Case& k : cases) {
    blank_picture();
    at(k.r, k.c);
    press({{'c', 46}});
    for (auto key : k.ks) press({key});
    EXPECT_TRUE(stopped_waiting([] { block_command(); }));
    EXPECT_EQ(painter.cur_row, k.want_r) << k.r << "," << k.c;
    EXPECT_EQ(painter.cur_col, k.want_c) << k.r << "," << k.c;
  }
}

TEST_F(BlockTest, EscapeWhileChoosingRestoresScreenAndLeavesCursorThere) {
  for (char command : {'C', 'M'}) {
    letters(0x1E);
    auto before = snapshot();
    at(3, 3);
    press({down, right});
    press_char(command);
    press({down, down, right, esc});
    block_command();
    EXPECT_TRUE(picture_equals(before)) << command;
    EXPECT_EQ(painter.cur_row, 5);
    EXPECT_EQ(painter.cur_col, 4);
    EXPECT_EQ(painter.block_top, 0);
    EXPECT_EQ(painter.screen_changed, 0);
  }
}

TEST_F(BlockTest, MoveOverItselfShowsTheWholeBlockAndBlanksTheRest) {
  letters(0x1E);
  auto before = snapshot();
  painter.cur_fg = 2;
  painter.cur_bg = 1;
  at(5, 5);
  press({down, right, right, right, right, right, {'m', 50}});  // rows 5-6, columns 5-10
  EXPECT_TRUE(stopped_waiting([] { block_command(); }));
  EXPECT_EQ(text(25, 1, 79),
            "  Use arrow keys to move where you wish block to be moved...                   ");
  letters(0x1E);
  at(5, 5);
  press({down, right, right, right, right, right, {'m', 50}});
  press({right, right, down, enter});  // to (6, 7)
  block_command();
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      bool dest = r >= 6 && r <= 7 && c >= 7 && c <= 12;
      bool source = r >= 5 && r <= 6 && c >= 5 && c <= 10;
      if (dest) {
        ASSERT_EQ(ch(r, c), ch_of(before, r - 1, c - 2)) << r << "," << c;
        ASSERT_EQ(attr(r, c), 0x1E);
      } else if (source) {
        ASSERT_EQ(ch(r, c), ' ') << r << "," << c;
        ASSERT_EQ(attr(r, c), 0x12);
      } else {
        ASSERT_EQ(ch(r, c), ch_of(before, r, c)) << r << "," << c;
        ASSERT_EQ(attr(r, c), 0x1E);
      }
    }
  EXPECT_EQ(painter.cur_row, 6);
  EXPECT_EQ(painter.cur_col, 7);
  EXPECT_EQ(painter.block_top, 5);
  EXPECT_EQ(painter.block_left, 5);
  EXPECT_EQ(painter.block_bottom, 6);
  EXPECT_EQ(painter.block_right, 10);
  EXPECT_EQ(painter.screen_changed, 1);
}

TEST_F(BlockTest, PasteWrapsPastColumn80AndDropsPastTheLastCell) {
  letters(0x1E);
  auto before = snapshot();
  // A block 10 wide, 2 high at rows 3-4, columns 1-10; F7 at column 75.
  painter.block_top = 3, painter.block_left = 1, painter.block_bottom = 4, painter.block_right = 10;
  std::memcpy(block_image, before.data(), kRecordBytes);
  at(10, 75);
  paste_block();
  for (int j = 0; j < 10; ++j) {
    int r = 10 + (74 + j) / 80, c = (74 + j) % 80 + 1;
    ASSERT_EQ(ch(r, c), ch_of(before, 3, 1 + j)) << j;
    r = 11 + (74 + j) / 80;
    ASSERT_EQ(ch(r, c), ch_of(before, 4, 1 + j)) << j;
  }
  EXPECT_EQ(ch(12, 5), ch_of(before, 12, 5));
  EXPECT_EQ(painter.cur_row, 10);  // the cursor does not move
  EXPECT_EQ(painter.cur_col, 75);
  EXPECT_EQ(painter.screen_changed, 1);
  // 5 rows high at row 22: rows 22-25 receive it, the fifth row is dropped,
  // and the status line row is whole again afterwards.
  letters(0x1E);
  painter.block_top = 1, painter.block_left = 1, painter.block_bottom = 5, painter.block_right = 80;
  at(22, 1);
  paste_block();
  for (int r = 22; r <= 24; ++r) ASSERT_EQ(text(r), text_of(before, r - 21));
  EXPECT_EQ(text(25, 1, 4), "Row=");
  EXPECT_EQ(text(25, 8, 8), " ");  // nothing pasted stays between the texts
  EXPECT_EQ(ch(25, 80), ' ');
  for (int c = 1; c <= 79; ++c) {
    if (c < 18 || c > 22) {
      ASSERT_EQ(attr(25, c), 0x70) << c;
    }
  }
  // The last cell of the screen is as far as a paste reaches.
  letters(0x1E);
  at(24, 80);
  paste_block();
  EXPECT_EQ(ch(24, 80), ch_of(before, 1, 1));
  EXPECT_EQ(text(1), text_of(before, 1));
}

TEST_F(BlockTest, PasteWithNothingSavedDoesNothing) {
  letters(0x1E);
  auto before = snapshot();
  at(5, 5);
  paste_block();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(painter.screen_changed, 0);
}

TEST_F(BlockTest, PasteAfterALaterEscapeUsesTheScreenOfThatF3) {
  letters(0x1E);
  at(2, 2);
  press({right, {'d', 32}});
  block_command();  // saves (2, 2)-(2, 3) and blanks it
  locate(2, 2);
  put_text("QR", 7, 0);
  at(2, 2);
  press({esc});
  block_command();
  at(9, 9);
  paste_block();
  EXPECT_EQ(text(9, 9, 10), "QR");
}

TEST_F(BlockTest, FillAnswers) {
  struct Case {
    pc::ScriptedKey answer;
    bool fills;
    uint8_t character;
  } cases[] = {{{'#', 4}, true, '#'}, {esc, true, 27},        {f1, false, 0},
               {{0, 0}, false, 0},    {ctrl_right, false, 0}, {{255, 0}, true, 255}};
  for (const Case& k : cases) {
    letters(0x1E);
    auto before = snapshot();
    painter.screen_changed = 0;
    painter.cur_fg = 14;
    painter.cur_bg = 4;
    painter.blink_add = 128;
    at(3, 3);
    press({down, right, {'f', 33}});
    EXPECT_TRUE(stopped_waiting([] { block_command(); }));
    EXPECT_EQ(text(25, 1, 77), "Enter the fill character:" + std::string(52, ' '));
    EXPECT_EQ(attr(25, 1), 0x30);
    EXPECT_EQ(cursor(), std::make_pair(25, 27));
    letters(0x1E);
    press({down, right, {'f', 33}, k.answer});
    block_command();
    for (int r = 1; r <= 24; ++r)
      for (int c = 1; c <= 80; ++c) {
        bool in = k.fills && r >= 3 && r <= 4 && c >= 3 && c <= 4;
        ASSERT_EQ(ch(r, c), in ? k.character : ch_of(before, r, c)) << r << "," << c;
        ASSERT_EQ(attr(r, c), in ? 0x4E : 0x1E) << r << "," << c;
      }
    EXPECT_EQ(painter.screen_changed, 1);
    EXPECT_EQ(painter.block_top, 0);
    EXPECT_EQ(keys().keys_left(), 0u);
  }
}

TEST_F(BlockTest, RecolourKeepsTheChosenNibbles) {
  // Various backgrounds, some blinking, under one foreground.
  auto picture = [] {
    fill_screen([](int r, int c) -> uint16_t {
      if (r == 25) return 0x0720;
      uint8_t a = static_cast<uint8_t>((c % 16) << 4 | (r % 16));
      return static_cast<uint16_t>('m' | a << 8);
    });
  };
  struct Case {
    pc::ScriptedKey answer;
    uint8_t keep;
  } cases[] = {{{'F', 33}, 0xF0}, {{'f', 33}, 0xF0}, {{'B', 48}, 0x0F}, {{'b', 48}, 0x0F},
               {{'x', 45}, 0x00}, {esc, 0x00},       {f3, 0x00}};
  for (const Case& k : cases) {
    picture();
    auto before = snapshot();
    painter.cur_fg = 7, painter.cur_bg = 0, painter.blink_add = 0;
    painter.saved_fg = 3, painter.saved_bg = 5;
    at(2, 2);
    press_times(down, 3);
    press_times(right, 20);
    press({{'x', 45}});
    // Foreground 9 on background 2, blinking.
    press({right, right, down, down, alt_b, enter, k.answer});
    block_command();
    uint8_t chosen = 0xA9;
    for (int r = 1; r <= 24; ++r)
      for (int c = 1; c <= 80; ++c) {
        uint8_t old = attr_of(before, r, c);
        bool in = r >= 2 && r <= 5 && c >= 2 && c <= 22;
        uint8_t want = in ? static_cast<uint8_t>((old & k.keep) | (chosen & ~k.keep)) : old;
        ASSERT_EQ(attr(r, c), want) << r << "," << c << " key " << int(k.answer.character);
        ASSERT_EQ(ch(r, c), 'm');
      }
    EXPECT_EQ(painter.cur_fg, 7);
    EXPECT_EQ(painter.cur_bg, 0);
    EXPECT_EQ(painter.blink_add, 0);
    // The typing colour was kept where Alt-C keeps it too.
    EXPECT_EQ(painter.saved_fg, 7);
    EXPECT_EQ(painter.saved_bg, 0);
    EXPECT_EQ(painter.screen_changed, 1);
  }
}

TEST_F(BlockTest, RecolourAsksInRecordOneAndAcceptsEscapeInTheChart) {
  letters(0x1E);
  at(2, 2);
  press({{'x', 45}, right, enter});
  EXPECT_TRUE(stopped_waiting([] { block_command(); }));
  for (int r = 8; r <= 14; ++r) ASSERT_EQ(text(r, 25, 55), std::string(31, kRecolourQuestionChar));
  EXPECT_NE(ch(8, 24), kRecolourQuestionChar);
  EXPECT_NE(ch(8, 56), kRecolourQuestionChar);
  EXPECT_EQ(cursor(), std::make_pair(13, 44));
  // Escape in the chart: the block takes the colour the dialog left, which
  // is the typing colour.
  letters(0x1E);
  painter.cur_fg = 3, painter.cur_bg = 1;
  at(2, 2);
  press({{'x', 45}, right, down, esc, {'q', 16}});
  block_command();
  EXPECT_EQ(attr(2, 2), 0x13);
  EXPECT_EQ(attr(2, 3), 0x1E);
}

TEST_F(BlockTest, BoxesOnTheBorderOfTheBlock) {
  struct Case {
    int16_t r, c;
    std::vector<pc::ScriptedKey> mark;
    std::vector<std::string> rows;  // from the anchor's row, columns from the block's left
    int left;
  } cases[] = {
      {3,
       3,
       {down, down, right, right, right},
       {"\xC9\xCD\xCD\xBB",
        "\xBA"
        "mm"
        "\xBA",
        "\xC8\xCD\xCD\xBC"},
       3},
      // One row high: the bottom edge is what stays.
      {3, 3, {right, right, right}, {"\xC8\xCD\xCD\xBC"}, 3},
      // One column wide: the corners land in the block's column and the next.
      {3,
       3,
       {down, down},
       {"\xC9\xBB",
        "\xBA"
        "m",
        "\xC8\xBC"},
       3},
      // 1 x 1 in column 80: bottom_right alone.
      {3, 80, {}, {"\xBC"}, 80},
  };
  for (const Case& k : cases) {
    fill_screen([](int r, int) -> uint16_t { return r == 25 ? 0x0720 : ('m' | 0x1E00); });
    painter.cur_fg = 11, painter.cur_bg = 1, painter.blink_add = 128;
    at(k.r, k.c);
    for (auto key : k.mark) press({key});
    press({{'b', 48}, right, enter});  // style 2
    block_command();
    for (size_t i = 0; i < k.rows.size(); ++i) {
      int r = k.r + static_cast<int>(i);
      EXPECT_EQ(text(r, k.left, k.left + static_cast<int>(k.rows[i].size()) - 1), k.rows[i]) << r;
      EXPECT_EQ(attr(r, k.left), 0x1B);  // typing colour, no blink
    }
    EXPECT_EQ(line_chars.cross, 206);
    EXPECT_EQ(painter.screen_changed, 1);
    EXPECT_EQ(painter.block_top, 0);
  }
}

TEST_F(BlockTest, BoxAfterEscapeInTheMenuUsesTheSetInForce) {
  fill_screen([](int r, int) -> uint16_t { return r == 25 ? 0x0720 : ('m' | 0x1E00); });
  at(5, 5);
  press({down, right, {'B', 48}, esc});
  block_command();
  // Never chosen: character 0 on the border, in the typing colour.
  for (int r = 5; r <= 6; ++r)
    for (int c = 5; c <= 6; ++c) {
      EXPECT_EQ(ch(r, c), 0);
      EXPECT_EQ(attr(r, c), 0x07);
    }
  set_line_chars(6);
  at(5, 5);
  press({down, right, {'B', 48}, esc});
  block_command();
  EXPECT_EQ(ch(5, 5), 219);
  EXPECT_EQ(ch(6, 6), 219);
}

}  // namespace
}  // namespace vemra::test

namespace vemra::test {
namespace {

using namespace pc::keys;

// Every key in every modal state: nothing but what the key means happens.
class ModalKeysTest : public ChartsTest {};

TEST_F(ModalKeysTest, EveryKeyWhileMarkingOrChoosingADestination) {
  letters(0x1E);
  auto before = snapshot();
  const std::string commands = "CDMBXFHVcdmbxfhv";
  for (int code = 0; code < 256; ++code) {
    // An extended key of this scan code and a character key of this code,
    // then Escape: the screen is as it was at F3.
    painter.cur_row = 12, painter.cur_col = 40;
    press({{0, static_cast<uint8_t>(code)}});
    if (code != 27 && commands.find(static_cast<char>(code)) == std::string::npos)
      press({{static_cast<uint8_t>(code), 0}});
    press({esc});
    block_command();
    ASSERT_TRUE(picture_equals(before)) << code;
    ASSERT_EQ(keys().keys_left(), 0u) << code;
    // The same keys while choosing a copy destination.
    painter.cur_row = 12, painter.cur_col = 40;
    press({{'c', 46}, {0, static_cast<uint8_t>(code)}});
    if (code != 13 && code != 27) press({{static_cast<uint8_t>(code), 0}});
    press({esc});
    block_command();
    ASSERT_TRUE(picture_equals(before)) << code;
    ASSERT_GE(painter.cur_row, 1);
    ASSERT_LE(painter.cur_row, 24);
    ASSERT_GE(painter.cur_col, 1);
    ASSERT_LE(painter.cur_col, 80);
  }
  EXPECT_EQ(painter.screen_changed, 0);
  EXPECT_EQ(painter.block_top, 0);
}

TEST_F(ModalKeysTest, EveryKeyInTheDialogs) {
  letters(0x1E);
  auto before = snapshot();
  for (int code = 0; code < 256; ++code) {
    uint8_t c = static_cast<uint8_t>(code);
    // Colour chart: any key but the arrows, Alt-B, Enter and Escape is ignored.
    press({{0, c}});
    if (c != 13 && c != 27) press({{c, 0}});
    press({esc});
    EXPECT_EQ(choose_color(), 0);
    ASSERT_TRUE(picture_equals(before)) << code;
    ASSERT_GE(painter.cur_fg, 0);
    ASSERT_LE(painter.cur_fg, 15);
    ASSERT_GE(painter.cur_bg, 0);
    ASSERT_LE(painter.cur_bg, 7);
    // Style menu: a digit takes its style at once (0 the tenth); any other
    // key is ignored.
    const bool digit = c >= '0' && c <= '9';
    press({{0, c}});
    if (c != 13 && c != 27) press({{c, 0}});
    if (!digit) press({esc});
    EXPECT_EQ(choose_line_style(), digit ? (c == '0' ? 10 : c - '0') : 27) << code;
    ASSERT_TRUE(picture_equals(before)) << code;
    // Replacement charts: extended keys are ignored, character keys other
    // than Enter close them.
    press({{0, c}, esc});
    EXPECT_EQ(replace_foreground(), 0);
    press({{0, c}, esc});
    EXPECT_EQ(replace_background(), 0);
    ASSERT_TRUE(picture_equals(before)) << code;
    ASSERT_EQ(keys().keys_left(), 0u) << code;
  }
  EXPECT_EQ(painter.screen_changed, 0);
}

TEST_F(ModalKeysTest, EveryKeyInLineDrawing) {
  letters(0x1E);
  auto before = snapshot();
  for (int code = 0; code < 256; ++code) {
    uint8_t c = static_cast<uint8_t>(code);
    bool arrow_or_f2 = c == 72 || c == 75 || c == 77 || c == 80 || c == 60;
    press({enter});
    if (!arrow_or_f2) press({{0, c}});
    if (c != 27 && c != 'e' && c != 'E' && c != 'l' && c != 'L') press({{c, 0}});
    press({esc});
    painter.cur_row = 12, painter.cur_col = 40;
    line_draw_mode();
    ASSERT_TRUE(picture_equals(before)) << code;
    ASSERT_EQ(keys().keys_left(), 0u) << code;
  }
  EXPECT_EQ(painter.screen_changed, 0);
}

}  // namespace
}  // namespace vemra::test
