// The colour chart, Alt-C, Alt-F, Alt-B and the selection marker.
#include "painter_charts_fixture.h"

namespace vemra::test {
namespace {

using namespace pc::keys;

class ColorTest : public ChartsTest {};

// The marker is a frame five columns wide and three rows high around a chart entry. Drawing may
// change only the frame's cells, and erasing writes blanks in the colour given instead of bringing
// back what stood there, so both halves also check the cells outside it.
TEST_F(ColorTest, MarkerDrawsAndErasesOnlyTheBoxAroundTheEntry) {
  struct Case {
    int a, b;
  } cases[] = {{0, 0}, {15, 7}, {4, 3}, {13, 3}};
  for (const Case& k : cases) {
    // Low byte is the character, high byte the attribute. 0x12 differs from the marker's 0x4F and
    // the erased 0x07, so a stray write anywhere shows.
    fill_screen([](int, int) -> uint16_t { return '.' | 0x1200; });
    draw_marker(static_cast<int16_t>(k.a), static_cast<int16_t>(k.b), 15, 4);
    // Entries lie four columns and two rows apart, less than the frame's size, so neighbouring
    // frames share an edge. Entry (15, 7) gives row 2*7+2 = 16 and column 4*15+3 = 63.
    int top = 2 * k.b + 2, left = 4 * k.a + 3;
    EXPECT_EQ(text(top, left, left + 4), "\xDA\xC4\xC4\xC4\xBF") << k.a << "," << k.b;
    EXPECT_EQ(text(top + 2, left, left + 4), "\xC0\xC4\xC4\xC4\xD9");
    EXPECT_EQ(ch(top + 1, left), 179);
    EXPECT_EQ(ch(top + 1, left + 4), 179);
    EXPECT_EQ(text(top + 1, left + 1, left + 3), "...");  // inside untouched
    auto box = marker_cells(k.a, k.b);
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        EXPECT_EQ(attr(r, c), box.count({r, c}) ? 0x4F : 0x12) << r << "," << c;
    erase_marker(static_cast<int16_t>(k.a), static_cast<int16_t>(k.b), 7, 0);
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        bool in = box.count({r, c}) != 0;
        EXPECT_EQ(ch(r, c), in ? ' ' : '.');
        EXPECT_EQ(attr(r, c), in ? 0x07 : 0x12);
      }
  }
}

TEST_F(ColorTest, ChartShowsRecordNineWithMarkerAndSampleAndWraps) {
  letters(0x07);
  painter.cur_fg = 0;
  painter.cur_bg = 0;
  // Left from foreground 0 gives 15, Up from background 0 gives 7.
  press({left, up});
  // No Enter or Escape is queued, so the chart is still waiting when the keys run out and the
  // checks below see it on the screen.
  EXPECT_TRUE(stopped_waiting([] { choose_color(); }));
  EXPECT_EQ(painter.cur_fg, 15);
  EXPECT_EQ(painter.cur_bg, 7);
  // Only the marker of (15, 7) is on the chart; the other markers' cells are
  // blank light grey on black.
  auto box = marker_cells(15, 7);
  for (int r = 1; r <= 19; ++r)
    for (int c = 1; c <= 80; ++c) {
      uint16_t want = ChartsTest::chart_cell(r, c);
      // The marker's cells differ from the record and are checked separately after the loop.
      if (box.count({r, c})) continue;
      ASSERT_EQ(ch(r, c), want & 0xFF) << r << "," << c;
      ASSERT_EQ(attr(r, c), want >> 8) << r << "," << c;
    }
  EXPECT_EQ(text(16, 63, 67), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(attr(16, 63), 0x07);
  EXPECT_EQ(text(17, 64, 66), "XXX");
  // The sample takes the current colour over the record's characters.
  for (int r = 20; r <= 24; ++r)
    for (int c = 50; c <= 64; ++c) ASSERT_EQ(attr(r, c), 0x7F);
  // Columns 49 and 65 lie just outside the sample, so they must not take its 0x7F (background 7,
  // foreground 15).
  EXPECT_EQ(attr(20, 49), 0x1F);
  EXPECT_EQ(attr(20, 65), 0x1F);
  EXPECT_EQ(ch(20, 50), kChartChar);
  // The cursor is hidden while the chart is up.
  EXPECT_FALSE(pc::cursor_state().visible);
}

// Foreground runs through 16 values and background through 8, each wrapping on its own. Left 17
// times from 7 is one full round and one step more, giving 6; Down 8 times comes back to the same
// 5.
TEST_F(ColorTest, ValuesWrapInEveryDirection) {
  struct Case {
    pc::ScriptedKey k;
    int times;
    int16_t fg, bg, want_fg, want_bg;
  } cases[] = {
      {right, 16, 7, 0, 7, 0}, {right, 1, 15, 3, 0, 3}, {left, 1, 0, 3, 15, 3},
      {down, 1, 2, 7, 2, 0},   {up, 1, 2, 0, 2, 7},     {down, 8, 2, 5, 2, 5},
      {left, 17, 7, 0, 6, 0},
  };
  for (const Case& k : cases) {
    painter.cur_fg = k.fg;
    painter.cur_bg = k.bg;
    press_times(k.k, k.times);
    // Enter closes the chart with result 1; the keys are queued before the call because
    // choose_color reads them while it runs.
    press({enter});
    EXPECT_EQ(choose_color(), 1);
    EXPECT_EQ(painter.cur_fg, k.want_fg);
    EXPECT_EQ(painter.cur_bg, k.want_bg);
  }
}

TEST_F(ColorTest, EnterKeepsColourAndPutsScreenBack) {
  letters(0x1E);
  auto before = snapshot();
  // F1 and 'q' neither close the chart nor move the marker: two Rights take 7 to 9 and one Down
  // takes 0 to 1, shown as 0x19 on the status line.
  press({right, right, down, f1, {'q', 16}, enter});
  EXPECT_EQ(choose_color(), 1);
  EXPECT_EQ(painter.cur_fg, 9);
  EXPECT_EQ(painter.cur_bg, 1);
  EXPECT_TRUE(picture_equals(before));
  EXPECT_EQ(text(25, 18, 22), "COLOR");
  EXPECT_EQ(attr(25, 18), 0x19);
  EXPECT_EQ(text(25, 1, 4), "Row=");
  EXPECT_TRUE(pc::cursor_state().visible);
  // Choosing a colour is no change to the picture, so it must not set the flag.
  EXPECT_EQ(painter.screen_changed, 0);
}

TEST_F(ColorTest, AltBBlinkSurvivesEscapeButColoursDoNot) {
  letters(0x07);
  auto before = snapshot();
  press({alt_b, right, down, esc});
  EXPECT_EQ(choose_color(), 0);
  EXPECT_EQ(painter.blink_add, 128);
  EXPECT_EQ(painter.cur_fg, 7);
  EXPECT_EQ(painter.cur_bg, 0);
  EXPECT_TRUE(picture_equals(before));
  EXPECT_EQ(attr(25, 18), 0x87);  // the status line's sample blinks
  // The sample follows each Alt-B at once: off again, then on.
  press({alt_b});
  // blink_add is still 128 from the first call, so this Alt-B turns it off; the next call starts
  // from 0 and turns it on again.
  EXPECT_TRUE(stopped_waiting([] { choose_color(); }));
  EXPECT_EQ(attr(20, 50), 0x07);
  EXPECT_EQ(painter.blink_add, 0);
  press({alt_b});
  EXPECT_TRUE(stopped_waiting([] { choose_color(); }));
  EXPECT_EQ(attr(24, 64), 0x87);
}

TEST_F(ColorTest, AltCPaintsFromCursorToCornerAndKeepsTypingColour) {
  letters(0x1E);
  auto before = snapshot();
  painter.cur_row = 10;
  painter.cur_col = 40;
  painter.cur_fg = 7;
  painter.cur_bg = 0;
  // Choose foreground 4 on background 2, blinking.
  press_times(left, 3);
  press({down, down, alt_b, enter});
  recolor_to_corner();
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      // The snapshot holds character and attribute byte pairs, 160 bytes a row: cell 10,40 is at
      // 9*160 + 39*2 = 1518.
      int at = (r - 1) * 160 + (c - 1) * 2;
      ASSERT_EQ(ch(r, c), before[at]);
      bool in = r >= 10 && c >= 40;
      // 0xA4 is the blink bit 0x80, background 2 in bits 4-6 and foreground 4. Row 25 is left out,
      // as it belongs to the status line.
      ASSERT_EQ(attr(r, c), in ? 0xA4 : 0x1E) << r << "," << c;
    }
  EXPECT_EQ(painter.cur_fg, 7);
  EXPECT_EQ(painter.cur_bg, 0);
  // choose_color called alone leaves its blink setting behind, even after Escape;
  // recolor_to_corner must end with the earlier one.
  EXPECT_EQ(painter.blink_add, 0);
  EXPECT_EQ(painter.screen_changed, 1);
  // The status line shows the typing colour, not the chart's.
  EXPECT_EQ(attr(25, 18), 0x07);
}

TEST_F(ColorTest, AltCWithEscapePaintsNothing) {
  letters(0x1E);
  auto before = snapshot();
  painter.cur_row = 3;
  painter.cur_col = 3;
  press({right, alt_b, esc});
  recolor_to_corner();
  EXPECT_TRUE(picture_equals(before));
  EXPECT_EQ(painter.screen_changed, 0);
  EXPECT_EQ(painter.blink_add, 0);
  EXPECT_EQ(painter.cur_fg, 7);
}

TEST_F(ColorTest, ForegroundChartMarkersFollowTheArrowsAndWrap) {
  blank_picture();
  press({right});  // from 8
  EXPECT_TRUE(stopped_waiting([] { replace_foreground(); }));
  EXPECT_EQ(ch(9, 4 * 8 + 9), kForegroundChartChar);
  EXPECT_EQ(text(8, 4 * 8 + 7, 4 * 8 + 11), "\xDA\xC4\xC4\xC4\xBF");
  // Only four of the five columns are blank: the fifth, 4*7+11 = 39, is now the left edge of the
  // marker at 8.
  EXPECT_EQ(text(8, 4 * 7 + 7, 4 * 7 + 10), "    ");  // the old place erased
  EXPECT_EQ(attr(8, 4 * 7 + 7), 0x07);
  // From 7, Left eight times is 15; the new colour's marker starts at 7 on
  // rows 16-18 while the first stays; Right nine times from 7 wraps to 0.
  press_times(left, 8);
  // Enter fixes the colour to be replaced and moves the arrows on to the marker of the new colour.
  press({enter});
  press_times(right, 9);
  EXPECT_TRUE(stopped_waiting([] { replace_foreground(); }));
  EXPECT_EQ(text(8, 67, 71), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(text(16, 7, 11), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(text(18, 7, 11), "\xC0\xC4\xC4\xC4\xD9");
}

TEST_F(ColorTest, BackgroundChartMarkersFollowTheArrowsAndWrap) {
  blank_picture();
  press_times(left, 4);   // 3 -> 7
  press({enter, right});  // 3 -> 4
  EXPECT_TRUE(stopped_waiting([] { replace_background(); }));
  EXPECT_EQ(text(8, 4 * 7 + 23, 4 * 7 + 27), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(text(16, 4 * 4 + 23, 4 * 4 + 27), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(ch(9, 4 * 7 + 25), kBackgroundChartChar);
  // Four columns again, since column 39 is shared with the new marker at 4.
  EXPECT_EQ(text(16, 4 * 3 + 23, 4 * 3 + 26), "    ");
}

TEST_F(ColorTest, AltFReplacesOneForegroundKeepingBackgroundsAndBlink) {
  // Light grey on various backgrounds, some blinking, and other foregrounds.
  fill_screen([](int r, int c) -> uint16_t {
    // Every third column has foreground 7, with a high nibble from 0 to 15, so values of 8 and up
    // blink. The other columns use foregrounds 0 to 6 and must stay as they are.
    uint8_t a = (c % 3 == 0) ? static_cast<uint8_t>(((r + c) % 16) << 4 | 7)
                             : static_cast<uint8_t>(0x10 | (c % 7));
    return static_cast<uint16_t>(('A' + c % 26) | a << 8);
  });
  auto before = snapshot();
  press({enter});
  press_times(right, 7);  // 7 -> 14
  press({enter});
  EXPECT_EQ(replace_foreground(), 1);
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      int at = (r - 1) * 160 + (c - 1) * 2;
      uint8_t old = before[at + 1];
      // Only the low nibble is replaced: 0x97 becomes 0x9E, keeping background 1 and the blink.
      uint8_t want = (old & 0x0F) == 7 ? static_cast<uint8_t>((old & 0xF0) | 14) : old;
      ASSERT_EQ(attr(r, c), want) << r << "," << c;
      ASSERT_EQ(ch(r, c), before[at]);
    }
  EXPECT_EQ(painter.screen_changed, 1);
  EXPECT_EQ(painter.cur_fg, 7);  // the typing colour is not touched
}

TEST_F(ColorTest, AltFStartsAtTheCursorAndSevenForSevenMarksChanged) {
  letters(0x07);
  auto before = snapshot();
  painter.cur_row = 5;
  painter.cur_col = 70;
  press({enter, right, enter});  // 7 -> 8
  replace_foreground();
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c)
      ASSERT_EQ(attr(r, c), r >= 5 && c >= 70 ? 0x08 : 0x07) << r << "," << c;
  // Cleared so that the next call has to set it itself, although replacing 7 by 7 alters no cell.
  painter.screen_changed = 0;
  press({enter, enter});
  EXPECT_EQ(replace_foreground(), 1);
  EXPECT_EQ(painter.screen_changed, 1);
  EXPECT_EQ(attr(5, 70), 0x08);
  (void)before;
}

TEST_F(ColorTest, AltBLeavesBlinkingCellsAlone) {
  fill_screen([](int r, int c) -> uint16_t {
    if (r == 25) return 0x0720;
    // The two attributes differ only in the blink bit. The plain 0x1E becomes 0x4E, while 0x9E
    // stays, unlike Alt-F, which recolours blinking cells too.
    uint8_t a = c % 2 ? 0x1E : 0x9E;  // background 1, every other blinking
    return static_cast<uint16_t>('z' | a << 8);
  });
  press({left, left, enter, right, enter});  // 1 -> 4
  EXPECT_EQ(replace_background(), 1);
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(attr(r, c), c % 2 ? 0x4E : 0x9E);
}

TEST_F(ColorTest, ReplacementDialogsCloseOnLettersAndEscape) {
  struct Case {
    int16_t (*op)();
    // The keys cover closing at the first colour and, after an Enter, at the second. F1 and Home
    // are passed over, and the Escape after them closes the dialog.
    std::vector<pc::ScriptedKey> ks;
  } cases[] = {
      {replace_foreground, {{'x', 45}}},     {replace_foreground, {enter, {'x', 45}}},
      {replace_foreground, {f1, home, esc}}, {replace_background, {right, enter, right, esc}},
      {replace_background, {{' ', 57}}},
  };
  for (const Case& k : cases) {
    letters(0x07);
    painter.screen_changed = 0;
    auto before = snapshot();
    for (auto key : k.ks) press({key});
    EXPECT_EQ(k.op(), 0);
    EXPECT_TRUE(picture_equals(before));
    EXPECT_EQ(painter.screen_changed, 0);
    // A dialog that closed too early would leave keys unread.
    EXPECT_EQ(keys().keys_left(), 0u);
  }
}

}  // namespace
}  // namespace vemra::test
