// Bright backgrounds in the painter: Alt-V and the status line's mark, the
// second set of the colour chart and of the background replacement, and a
// saved record that keeps bit 7.
#include "painter_argv.h"
#include "painter_charts_fixture.h"

namespace vemra::test {
namespace {

using namespace pc::keys;

constexpr pc::ScriptedKey alt_v{0, pc::kScanAltV};

class BrightTest : public ChartsTest {
 protected:
  // painter_main with these arguments after "qor".
  static void run_main(std::vector<std::string> args = {}) {
    call_with_argv(std::move(args), painter_main);
  }
  // The chart's sample cells of pair (f, b): row 2b + 3, columns 4f + 4 to 4f + 6.
  void expect_chart_samples(bool second_set) {
    for (int b = 0; b < 8; ++b)
      for (int f = 0; f < 16; ++f)
        for (int c = 4 * f + 4; c <= 4 * f + 6; ++c) {
          int want = (b | (second_set ? 8 : 0)) * 16 + f;
          ASSERT_EQ(attr(2 * b + 3, c), want) << "pair " << f << "," << b;
          ASSERT_EQ(ch(2 * b + 3, c), 'X');
        }
  }
};

TEST_F(BrightTest, AltVSwitchesBit7AndTheMarkBetweenColorAndRep) {
  // With blink, the status line writes nothing at column 24.
  screen()[24 * 160 + 23 * 2] = '.';
  draw_status_line();
  EXPECT_EQ(ch(25, 24), '.');
  letters(0x9E);
  auto before = snapshot();
  write_file("PIC.SCR", before);
  press({alt_v});
  EXPECT_TRUE(stopped_waiting([] { run_main({"PIC.SCR"}); }));
  EXPECT_EQ(bright_backgrounds(), 1);
  EXPECT_EQ(ch(25, 24), 0x0F);
  EXPECT_EQ(attr(25, 24), 0x70);
  EXPECT_EQ(text(25, 18, 28), "COLOR \x0F Rep");
  EXPECT_EQ(text(25, 1, 4), "Row=");
  EXPECT_EQ(painter.screen_changed, 0);
  // The picture is the same bytes; only how bit 7 shows has changed.
  EXPECT_EQ(std::memcmp(before.data(), screen(), 24 * 160), 0);
  // And back: a blank where the mark was.
  switch_bright_backgrounds();
  EXPECT_EQ(bright_backgrounds(), 0);
  EXPECT_EQ(ch(25, 24), ' ');
  EXPECT_EQ(attr(25, 24), 0x70);
  EXPECT_EQ(std::memcmp(before.data(), screen(), 24 * 160), 0);
}

TEST_F(BrightTest, ChartPgDnShowsBackgrounds8To15OnlyWithBrightBackgrounds) {
  painter.cur_fg = 15;
  painter.cur_bg = 1;
  // Blink: PgDn does nothing; the chart and the typing colour are as ever.
  press({pgdn});
  EXPECT_TRUE(stopped_waiting([] { choose_color(); }));
  expect_chart_samples(false);
  EXPECT_EQ(painter.blink_add, 0);
  EXPECT_EQ(attr(20, 50), 0x1F);

  set_bright_backgrounds(1);
  press({pgdn});
  EXPECT_TRUE(stopped_waiting([] { choose_color(); }));
  expect_chart_samples(true);
  EXPECT_EQ(text(4, 63, 67), "\xDA\xC4\xC4\xC4\xBF");  // the marker of (15, 1) stays
  EXPECT_EQ(ch(5, 63), 179);
  EXPECT_EQ(attr(20, 50), 0x9F);  // the sample: white on bright blue
  EXPECT_EQ(attr(24, 64), 0x9F);
  EXPECT_EQ(painter.blink_add, 128);
  // Every other cell as the record has it.
  auto box = marker_cells(15, 1);
  for (int r = 1; r <= 19; ++r)
    for (int c = 1; c <= 80; ++c) {
      uint16_t want = chart_cell(r, c);
      if (box.count({r, c}) || (want & 0xFF) == 'X') continue;
      ASSERT_EQ(attr(r, c), want >> 8) << r << "," << c;
    }
}

TEST_F(BrightTest, ChoosingInTheSecondSetTypesWithBit7AndEscapeKeepsTheOldSet) {
  set_bright_backgrounds(1);
  painter.cur_fg = 7;
  painter.cur_bg = 0;
  // PgDn, Down, Right x 8: bright blue background, foreground 15.
  press({pgdn, down});
  press_times(right, 8);
  press({enter});
  EXPECT_EQ(choose_color(), 1);
  EXPECT_EQ(painter.cur_fg, 15);
  EXPECT_EQ(painter.cur_bg, 1);
  EXPECT_EQ(painter.blink_add, 128);
  EXPECT_EQ(attr(25, 18), 0x9F);
  // Opened again, the chart shows that set; PgUp goes back to 0-7 and
  // Escape leaves the colour as it was, set and all.
  press({pgup});
  EXPECT_TRUE(stopped_waiting([] { choose_color(); }));
  expect_chart_samples(false);
  EXPECT_EQ(attr(20, 50), 0x1F);
  painter.blink_add = 128;  // as before that dialog, which never ended
  press({pgup, esc});
  EXPECT_EQ(choose_color(), 0);
  EXPECT_EQ(painter.blink_add, 128);
  EXPECT_EQ(painter.cur_bg, 1);
  // Alt-B is the same switch of set while backgrounds are bright.
  press({alt_b});
  EXPECT_TRUE(stopped_waiting([] { choose_color(); }));
  expect_chart_samples(false);
  EXPECT_EQ(painter.blink_add, 0);
}

TEST_F(BrightTest, ASavedRecordKeepsBit7ByteForByte) {
  // A picture of every attribute; the painter types one bright cell at 1,1
  // and saves it over itself.
  std::vector<uint8_t> picture = make_record([](int r, int c) {
    return static_cast<uint16_t>(r == 25 ? 0x0720 : ('a' + c % 26) | ((r * 80 + c) & 0xFF) << 8);
  });
  write_file("PIC.SCR", picture);
  press({alt_v, f2, pgdn, down});
  press_times(right, 8);  // 15 on 9
  press({enter, {'Q', 16}, f10, enter, {'1', 2}, enter});
  press({esc});
  run_main({"PIC.SCR"});
  std::vector<uint8_t> saved = read_file("PIC.SCR");
  ASSERT_EQ(saved.size(), 4000u);
  std::vector<uint8_t> want = picture;
  want[0] = 'Q';
  want[1] = 0x9F;
  EXPECT_EQ(saved, want);
}

TEST_F(BrightTest, BackgroundReplacementReachesBackgrounds8To15) {
  set_bright_backgrounds(1);
  // Backgrounds 3 (0x3E), 11 (0xBE) and 9 (0x9E) in turn.
  fill_screen([](int r, int c) -> uint16_t {
    if (r == 25) return 0x0720;
    static const uint8_t kAttr[3] = {0x3E, 0xBE, 0x9E};
    return static_cast<uint16_t>('m' | kAttr[(r + c) % 3] << 8);
  });
  auto before = snapshot();
  // From: PgDn on 3 gives 11; the row's samples carry bit 7, the other
  // row's do not.
  press({pgdn});
  EXPECT_TRUE(stopped_waiting([] { replace_background(); }));
  for (int b = 0; b < 8; ++b) {
    EXPECT_EQ(attr(9, 4 * b + 25), 0xAF) << b;
    EXPECT_EQ(attr(17, 4 * b + 25), 0x2F) << b;
  }
  EXPECT_EQ(text(8, 35, 39), "\xDA\xC4\xC4\xC4\xBF");  // the marker of 3 (11) stays
  // From 11 to 1: PgDn, Enter; Left twice from 3, Enter.
  fill_screen([&](int r, int c) { return static_cast<uint16_t>(
                                      before[(r - 1) * 160 + (c - 1) * 2] |
                                      before[(r - 1) * 160 + (c - 1) * 2 + 1] << 8); });
  press({pgdn, enter, left, left, enter});
  EXPECT_EQ(replace_background(), 1);
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      uint8_t was = before[(r - 1) * 160 + (c - 1) * 2 + 1];
      ASSERT_EQ(attr(r, c), was == 0xBE ? 0x1E : was) << r << "," << c;
    }
  // Into the second set: 3 becomes 12, with bit 7.
  press({enter, right, pgdn, enter});
  EXPECT_EQ(replace_background(), 1);
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      uint8_t was = before[(r - 1) * 160 + (c - 1) * 2 + 1];
      uint8_t want = was == 0x3E ? 0xCE : was == 0xBE ? 0x1E : was;
      ASSERT_EQ(attr(r, c), want) << r << "," << c;
    }
}

TEST_F(BrightTest, WithBlinkTheReplacementKeepsItsEightBackgrounds) {
  fill_screen([](int r, int c) -> uint16_t {
    return r == 25 ? 0x0720 : static_cast<uint16_t>('m' | ((r + c) % 2 ? 0x3E : 0xBE) << 8);
  });
  auto before = snapshot();
  // PgDn does nothing: from stays 3, to becomes 4; blinking cells (11) stay.
  press({pgdn, enter, pgdn, right, enter});
  EXPECT_EQ(replace_background(), 1);
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      uint8_t was = before[(r - 1) * 160 + (c - 1) * 2 + 1];
      ASSERT_EQ(attr(r, c), was == 0x3E ? 0x4E : was) << r << "," << c;
    }
}

}  // namespace
}  // namespace vemra::test
