// The screen tour, the video tour, speed_key and the exit sequence.
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "painter_fixture.h"
#include "pc/pc_internal.h"
#include "screenlib/keys.h"

namespace vemra::test {
namespace {

namespace k = pc::keys;

constexpr uint16_t kBlank71 = 0x1720;  // blank, light grey on blue
constexpr uint16_t kBlank70 = 0x0720;  // blank, light grey on black

Screen filled(uint16_t cell) {
  return make_record([cell](int, int) { return cell; });
}
void set_cell(Screen& s, int r, int c, uint16_t cell) {
  size_t o = static_cast<size_t>((r - 1) * 160 + (c - 1) * 2);
  s[o] = static_cast<uint8_t>(cell & 0xFF);
  s[o + 1] = static_cast<uint8_t>(cell >> 8);
}

std::vector<Shot> key_tests(const std::vector<Shot>& shots) {
  std::vector<Shot> t;
  for (const auto& s : shots)
    if (s.poll && !s.blocking) t.push_back(s);
  return t;
}

// ---- screen tour -----------------------------------------------------------

TEST_F(DemoTest, ScreenTourPagesAndEndsOnRecord26) {
  write_files();
  write_painter_files("{ESC}");  // the painter plays it and leaves at once
  choose_colour();
  static char none[] = "", macro[] = "/M";
  char* args[4] = {none, macro, none, none};
  std::copy(args, args + 4, painter_args);
  press({letter('a'), letter('b'), letter('c'), letter('x'), k::pgup, k::pgup, letter('x'),
         letter('x'), letter('x'), letter('x'), letter('x'), letter('x'), letter('d')},
        1.0);
  tour_screens();

  auto w = waits();
  ASSERT_EQ(13u, w.size());
  EXPECT_EQ("", same_rows(w[0], colour_[4], 1, 25));
  EXPECT_EQ("", same_rows(w[1], colour_[11], 1, 25));
  Screen window = colour_[11];
  for (int c = 1; c <= 79; ++c) set_cell(window, 20, c, kBlank70);
  paste(window, colour_[12], 13, 1, 21, 52, 5, 6);
  EXPECT_EQ("", same_rows(w[2], window, 1, 25));
  const int pages[] = {14, 15, 14, 14, 15, 16, 17, 18, 19};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ("", same_rows(w[3 + i], colour_[pages[i]], 1, 25)) << "page view " << i;
  EXPECT_EQ("", same_rows(w[12], colour_[13], 1, 25));
  // The painter ran on its macro, then the closing flash left record 26.
  EXPECT_STREQ(painter.file_name, "New File");
  EXPECT_EQ(painter.macro_playing, 1);
  EXPECT_EQ("", same_rows(now(), colour_[26], 1, 25));
  EXPECT_EQ(0u, keys().keys_left());
}

// Bright backgrounds the painter was left with (Alt-V) end with it: the
// demonstration's records after it blink as they were drawn to.
TEST_F(DemoTest, ScreenTourAfterThePainterBlinksAgain) {
  write_files();
  write_painter_files("{ESC}");
  choose_colour();
  static char none[] = "", macro[] = "/M";
  char* args[4] = {none, macro, none, none};
  std::copy(args, args + 4, painter_args);
  press({letter('a'), letter('b'), letter('c'), letter('x'), letter('x'), letter('x'), letter('x'),
         letter('x'), letter('x'), letter('d')},
        1.0);
  set_bright_backgrounds(1);
  tour_screens();
  EXPECT_EQ(bright_backgrounds(), 0);
  EXPECT_EQ(0u, keys().keys_left());
}

TEST_F(DemoTest, ScreenTourEscape) {
  struct Case {
    const char* name;
    std::vector<pc::ScriptedKey> keys;
    int status;  // -1: the tour returns
    int shown;   // record on the screen afterwards (0: not checked)
  } cases[] = {
      {"first screen", {k::esc}, -1, 4},
      {"second screen", {letter('a'), k::esc}, -1, 11},
      {"window", {letter('a'), letter('a'), k::esc}, -1, 0},
      {"page 14", {letter('a'), letter('a'), letter('a'), k::esc}, 0, 0},
      {"page 16", {letter('a'), letter('a'), letter('a'), letter('x'), letter('x'), k::esc}, 0, 0},
      {"record 13",
       {letter('a'), letter('a'), letter('a'), letter('x'), letter('x'), letter('x'), letter('x'),
        letter('x'), letter('x'), k::esc},
       -1,
       13},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    use_spy(pc::Settings{});
    write_files();
    choose_colour();
    keys().add_keys(tc.keys);
    EXPECT_EQ(tc.status, exit_status_of([] { tour_screens(); }));
    EXPECT_EQ(0u, keys().keys_left());
    if (tc.shown) {
      EXPECT_EQ("", same_rows(now(), colour_[tc.shown], 1, 25));
    }
    if (tc.status == 0) {
      EXPECT_EQ(text_of(colour_[24], 1, 3, 78), text_of(now(), 5, 3, 78)) << "credits";
    }
  }
}

// ---- video tour --------------------------------------------------------------

class VideoTourTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    // Record 8: the block alone on blank grey on blue; record 10: the blank
    // backdrop of the sliding letters.
    colour_[8] = filled(kBlank71);
    for (int r = 9; r <= 13; ++r)
      for (int c = 6; c <= 21; ++c) set_cell(colour_[8], r, c, colour_cell(8, r, c));
    colour_[10] = filled(kBlank71);
    for (int c = 1; c <= 80; ++c) set_cell(colour_[10], 1, c, colour_cell(10, 1, c));
    write_files();
    choose_colour();
  }
  // Record 8's blank area with the block at (top, left).
  Screen block_at(int top, int left) const {
    Screen s = filled(kBlank71);
    paste(s, colour_[8], 9, 6, 13, 21, top, left);
    return s;
  }
};

TEST_F(VideoTourTest, WindowsCascadeAndCloseToRecord5) {
  press({letter('a'), letter('b'), letter('c'), letter('d'), k::esc}, 1.0);
  tour_video();

  auto w = waits();
  ASSERT_EQ(5u, w.size());
  EXPECT_EQ("", same_rows(w[0], colour_[5], 1, 25));
  Screen window = colour_[5];
  paste(window, colour_[6], 1, 1, 15, 59, 5, 10);
  EXPECT_EQ("", same_rows(w[1], window, 1, 25));

  Screen cascade = colour_[5];
  for (int i = 0; i <= 8; ++i) {
    EXPECT_EQ(cascade, Screen(window_stack[i], window_stack[i] + 4000)) << "slot " << i;
    paste(cascade, colour_[6], 16, 1, 24, 42, 1 + 2 * i, 1 + 4 * i);
  }
  EXPECT_EQ("", same_rows(w[2], cascade, 1, 25));
  EXPECT_EQ("", region_diff(w[2], colour_[6], 16, 1, 24, 42, 17, 33)) << "last window";
  EXPECT_EQ(colour_[5], w[3]) << "closed to record 5, byte for byte";
  EXPECT_EQ("", same_rows(w[4], colour_[7], 1, 25));
}

TEST_F(VideoTourTest, EscapeOnTheFirstScreenReturns) {
  keys().add_key(27, 1);
  tour_video();
  EXPECT_EQ("", same_rows(now(), colour_[5], 1, 25));
  EXPECT_EQ(0u, keys().keys_left());
}

TEST_F(VideoTourTest, BlockBoxesAndLetters) {
  press({letter('a'), letter('b'), letter('c'), letter('d'), letter('e')}, 1.0);
  keys().add_key('x', pc::us_scan_code('x'), seconds_ns(30.0));  // stops the block
  keys().add_key('z', pc::us_scan_code('z'), seconds_ns(40.0));  // stops the boxes
  keys().add_key('q', pc::us_scan_code('q'), seconds_ns(60.0));
  tour_video();
  EXPECT_EQ(0u, keys().keys_left());
  EXPECT_GE(pc::emulated_ns(), seconds_ns(60.0));

  auto t = key_tests(shots());
  // Block positions after each segment, two rounds.
  const int ends[8][2] = {{16, 6}, {16, 16}, {9, 16}, {9, 26}, {16, 26}, {16, 36}, {9, 36}, {9, 6}};
  ASSERT_GE(t.size(), 17u);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ("", same_rows(t[i].screen, block_at(ends[i % 8][0], ends[i % 8][1]), 1, 25))
        << "after segment " << i % 8 + 1 << " of round " << i / 8 + 1;
  // Pace: 0.01 s before every step, which on the DOS clock is one tick.
  EXPECT_GE(t[0].ns, seconds_ns(5.0 + 6 * 0.05));

  size_t stop = 0;
  while (stop < t.size() && t[stop].ns < seconds_ns(30.0)) ++stop;
  ASSERT_LT(stop, t.size());
  // The stop key ends the block at the end of a segment.
  const Screen& last = t[stop].screen;
  bool at_an_end = false;
  for (const auto& e : ends) at_an_end |= same_rows(last, block_at(e[0], e[1]), 1, 25).empty();
  EXPECT_TRUE(at_an_end);

  // Colour boxes: one test for a key after each round of painting.
  const Screen& rec9 = colour_[9];
  int rounds = 0;
  for (size_t i = stop + 1; i < t.size() && t[i].ns < seconds_ns(41.0); ++i, ++rounds) {
    const int n = rounds;
    const int fg = (7 + n) % 16, bg = (1 + n) % 8;
    const Screen& s = t[i].screen;
    for (int r = 13; r <= 17; ++r) {
      for (int c = 7; c <= 25; ++c)
        ASSERT_EQ((bg << 4) | (attr_at(rec9, r, c) & 0x0F), attr_at(s, r, c))
            << n << " " << r << "," << c;
      for (int c = 30; c <= 48; ++c)
        ASSERT_EQ((attr_at(rec9, r, c) & 0xF0) | fg, attr_at(s, r, c)) << n << " " << r << "," << c;
      for (int c = 53; c <= 71; ++c)
        ASSERT_EQ((bg << 4) | fg, attr_at(s, r, c)) << n << " " << r << "," << c;
      for (int c : {6, 26, 29, 49, 52, 72}) ASSERT_EQ(attr_at(rec9, r, c), attr_at(s, r, c));
    }
    EXPECT_EQ(text_of(rec9, 13, 1, 80), text_of(s, 13, 1, 80));
  }
  EXPECT_GE(rounds, 17) << "enough rounds to see both colours wrap";
  EXPECT_LE(rounds, 10 / 0.3 + 2);

  // The letters: each block one column left of its place in the title.
  Screen letters = colour_[10];
  const int blocks[5][2] = {{9, 18}, {21, 28}, {31, 38}, {42, 50}, {53, 68}};
  for (const auto& b : blocks) paste(letters, colour_[1], 3, b[0], 10, b[1], 11, b[0] - 1);
  EXPECT_EQ("", same_rows(now(), letters, 1, 25));
}

TEST_F(VideoTourTest, FastAndSlowKeysChangeTheBlockPace) {
  press({letter('a'), letter('b'), letter('c'), letter('d'), letter('e')}, 1.0);
  keys().add_key('f', pc::us_scan_code('f'), seconds_ns(8.0));
  keys().add_key('S', pc::us_scan_code('S'), seconds_ns(9.0));
  keys().add_key('x', pc::us_scan_code('x'), seconds_ns(14.0));
  keys().add_key('z', pc::us_scan_code('z'), seconds_ns(15.0));
  keys().add_key('q', pc::us_scan_code('q'), seconds_ns(20.0));
  tour_video();

  auto t = key_tests(shots());
  auto first_at = [&](double s) {
    size_t i = 0;
    while (i < t.size() && t[i].ns < seconds_ns(s)) ++i;
    return i;
  };
  size_t f = first_at(8.0), s = first_at(9.0), x = first_at(14.0);
  // Every step of a vertical segment is a BIOS scroll, which waits for the
  // display's vertical sync: about a dozen segments in a second.
  ASSERT_LT(f + 8, s) << "without pauses many segments run in a second";
  // A segment without pauses takes at most about seven frames; with them, at
  // least seven ticks.
  for (size_t i = f + 1; i < s; ++i) EXPECT_LT(t[i].ns - t[i - 1].ns, seconds_ns(0.2));
  ASSERT_LT(s + 2, x);
  for (size_t i = s + 1; i < x; ++i) EXPECT_GE(t[i].ns - t[i - 1].ns, seconds_ns(0.3));
}

TEST_F(DemoTest, SpeedKey) {
  struct Case {
    std::vector<pc::ScriptedKey> keys;
    int16_t result;
    float delay;
    int16_t last;
  } cases[] = {
      {{}, 0, 0.5f, 99},
      {{letter('f')}, 0, 0.0f, 'f'},
      {{letter('F')}, 0, 0.0f, 'F'},
      {{letter('s')}, 0, 0.01f, 's'},
      {{letter('S')}, 0, 0.01f, 'S'},
      {{letter('x')}, 1, 0.5f, 'x'},
      {{k::f1}, 1, 0.5f, 0},
  };
  for (const auto& c : cases) {
    use_spy(pc::Settings{});
    keys().add_keys(c.keys);
    step_delay = 0.5f;
    last_key = 99;
    EXPECT_EQ(c.result, speed_key()) << c.last;
    EXPECT_EQ(c.delay, step_delay) << c.last;
    EXPECT_EQ(c.last, last_key);
    EXPECT_EQ(0u, keys().keys_left());
  }
}

// ---- exit sequence -------------------------------------------------------------

TEST_F(DemoTest, ExitSequenceCreditsFlashesAndStatusZero) {
  write_files();
  choose_colour();
  keys().add_keys({letter('a'), k::esc, k::enter});  // typed ahead: never read
  spy_->watch_clock = true;
  EXPECT_EQ(0, exit_status_of([] { exit_sequence(); }));
  EXPECT_EQ(3u, keys().keys_left());

  auto flash = [&](int fg) {
    Screen s = filled(kBlank70);
    paste(s, colour_[24], 1, 3, 19, 78, 5, 3);
    if (fg)
      for (int r = 6; r <= 22; ++r)
        for (int c = 6; c <= 75; ++c) {
          size_t o = static_cast<size_t>((r - 1) * 160 + (c - 1) * 2 + 1);
          s[o] = static_cast<uint8_t>((s[o] & 0xF0) | fg);
        }
    return s;
  };
  // What the screen showed in each pause, then at the end.
  std::vector<Shot> pauses;
  for (const auto& s : shots())
    if (!s.poll) pauses.push_back(s);
  ASSERT_EQ(6u, pauses.size());
  const int before[6] = {0, 12, 11, 9, 10, 15};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ("", same_rows(pauses[i].screen, flash(before[i]), 1, 25)) << "pause " << i;
    if (i) {
      // 0.7 s on the DOS clock, which moves in ticks of 0.055 s.
      EXPECT_GE(pauses[i].ns - pauses[i - 1].ns, seconds_ns(0.7 - 0.055));
    }
  }
  EXPECT_EQ("", same_rows(now(), flash(14), 1, 25));
  EXPECT_EQ(std::make_pair(24, 1), cursor());
  auto cur = pc::cursor_state();
  EXPECT_TRUE(cur.visible);
  EXPECT_EQ(6, cur.start_line);
  EXPECT_EQ(7, cur.end_line);
}

}  // namespace
}  // namespace vemra::test
