// The title sequence: colour cycle, curtain, and the key that ends it.
#include <vector>

#include "demo_fixture.h"
#include "pc/pc_internal.h"

namespace vemra::test {
namespace {

struct Area {
  int top, left, bottom, right;
};
constexpr Area kAreas[3] = {{3, 8, 10, 28}, {3, 30, 10, 69}, {13, 12, 20, 64}};
constexpr int kPhase[5][3] = {{10, 11, 12}, {14, 15, 10}, {11, 12, 14}, {15, 10, 11}, {12, 14, 15}};

// Record 1 with each area's foreground replaced (0 = untouched).
Screen painted(const Screen& rec, const int (&fg)[3]) {
  Screen s = rec;
  for (int a = 0; a < 3; ++a) {
    if (fg[a] == 0) continue;
    for (int r = kAreas[a].top; r <= kAreas[a].bottom; ++r)
      for (int c = kAreas[a].left; c <= kAreas[a].right; ++c) {
        size_t o = static_cast<size_t>((r - 1) * 160 + (c - 1) * 2 + 1);
        s[o] = static_cast<uint8_t>((s[o] & 0xF0) | fg[a]);
      }
  }
  return s;
}

std::vector<Shot> key_tests(const std::vector<Shot>& shots) {
  std::vector<Shot> t;
  for (const auto& s : shots)
    if (s.poll && !s.blocking) t.push_back(s);
  return t;
}

TEST_F(DemoTest, TitleColourPhasesRunUntilAKey) {
  write_files();
  choose_colour();
  keys().add_key('x', pc::us_scan_code('x'), seconds_ns(6.5));
  keys().add_key('y', pc::us_scan_code('y'), seconds_ns(30.0));
  title_sequence();

  auto t = key_tests(shots());
  // Eight tests for a key: before phases 1-5, right after phase 5, before
  // phase 1 again (which finds the key), then the flush after the curtain.
  ASSERT_GE(t.size(), 10u);
  const Screen& rec = colour_[1];
  Screen row25 = t[0].screen;  // never shown by the title until the end
  const int none[3] = {0, 0, 0};
  std::vector<Screen> expected = {
      painted(rec, none),      painted(rec, kPhase[0]), painted(rec, kPhase[1]),
      painted(rec, kPhase[2]), painted(rec, kPhase[3]), painted(rec, kPhase[4]),
      painted(rec, kPhase[4]), painted(rec, kPhase[0]), painted(rec, kPhase[1])};
  for (size_t i = 0; i < expected.size() && i < t.size() - 1; ++i) {
    SCOPED_TRACE("key test " + std::to_string(i));
    EXPECT_EQ("", same_rows(t[i].screen, expected[i], 1, 24));
  }
  // Pauses: 0.7 s on the DOS clock (ticks of 0.055 s) before each phase,
  // none between phase 5 and the test after it.
  for (size_t i = 1; i < 9; ++i) {
    double gap = static_cast<double>(t[i].ns - t[i - 1].ns) / 1e9;
    if (i == 5) {
      EXPECT_LT(gap, 0.1) << "test " << i;
    } else {
      EXPECT_GE(gap, 0.7 - 0.055) << "test " << i;
      EXPECT_LT(gap, 0.8) << "test " << i;
    }
  }
  EXPECT_EQ("", same_rows(now(), colour_[2], 1, 25));
  EXPECT_EQ(0u, keys().keys_left());
}

TEST_F(DemoTest, TitleKeyInTheFirstPauseRecoloursNothingAndCurtainLeavesEdges) {
  write_files();
  choose_colour();
  fill_screen([](int r, int c) { return static_cast<uint16_t>(0x2E00 | ((r * 3 + c) % 90 + 33)); });
  Screen before = now();
  keys().add_key('x', pc::us_scan_code('x'), seconds_ns(0.3));
  keys().add_key('y', pc::us_scan_code('y'), seconds_ns(30.0));
  title_sequence();

  auto t = key_tests(shots());
  ASSERT_GE(t.size(), 2u);
  // The first test finds the key, so the next look for one is the flush
  // after the 38 curtain steps.
  const Screen& curtain = t[1].screen;
  const Screen& title = colour_[1];
  EXPECT_EQ("", region_diff(curtain, colour_[2], 1, 2, 24, 77, 1, 2));
  // Column 1 holds what was column 39 of the title, columns 78-80 what were
  // columns 40-42, all unpainted.
  EXPECT_EQ("", region_diff(curtain, title, 1, 39, 24, 39, 1, 1));
  EXPECT_EQ("", region_diff(curtain, title, 1, 40, 24, 42, 1, 78));
  EXPECT_EQ("", region_diff(curtain, before, 25, 1, 25, 80, 25, 1)) << "row 25 untouched";
  // Then record 2 on the whole screen, and the last key dismisses it.
  EXPECT_EQ("", same_rows(now(), colour_[2], 1, 25));
  EXPECT_GE(pc::emulated_ns(), seconds_ns(30.0));
}

TEST_F(DemoTest, TitleKeysDuringTheCurtainAreDiscarded) {
  write_files();
  choose_colour();
  keys().add_key('x', pc::us_scan_code('x'), seconds_ns(0.3));
  // Released while the curtain runs: after the first 0.7 s pause has ended
  // but before the curtain's 38 steps are done.
  keys().add_key('a', pc::us_scan_code('a'), seconds_ns(0.9));
  keys().add_key('b', pc::us_scan_code('b'), seconds_ns(0.95));
  keys().add_key('y', pc::us_scan_code('y'), seconds_ns(30.0));
  title_sequence();

  auto t = key_tests(shots());
  ASSERT_GE(t.size(), 2u);
  ASSERT_LT(t[0].ns, seconds_ns(0.9)) << "the colour cycle must end before the releases";
  ASSERT_GT(t[1].ns, seconds_ns(0.95)) << "the curtain must outlast the releases";
  EXPECT_EQ(0u, keys().keys_left());
  EXPECT_GE(pc::emulated_ns(), seconds_ns(30.0)) << "only the key after record 2 ends the title";
  EXPECT_EQ("", same_rows(now(), colour_[2], 1, 25));
}

}  // namespace
}  // namespace vemra::test
