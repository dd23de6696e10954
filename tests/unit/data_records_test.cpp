// The demonstration's screen files as built: the rectangles and colours the
// program relies on (data/records.md), in colour and in black and white, and
// the derivation of the black-and-white file.

#include <sys/wait.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "pc/pc_codes.h"
#include "pc/pc_internal.h"
#include "screenlib/region.h"

namespace vemra::test {
namespace {

constexpr int kRecords = 26;
constexpr uint8_t kFill = 22;  // the field routines' fill character

struct ScreenFile {
  std::vector<uint8_t> bytes;
  size_t offset(int n, int r, int c) const { return (n - 1) * 4000 + (r - 1) * 160 + (c - 1) * 2; }
  uint8_t ch(int n, int r, int c) const { return bytes.at(offset(n, r, c)); }
  uint8_t at(int n, int r, int c) const { return bytes.at(offset(n, r, c) + 1); }
  int bg(int n, int r, int c) const { return (at(n, r, c) >> 4) & 15; }
  int fg(int n, int r, int c) const { return at(n, r, c) & 15; }
  bool blank(int n, int r, int c) const { return ch(n, r, c) == ' ' || ch(n, r, c) == 0; }
};

ScreenFile load(const char* name) {
  return {read_file(std::string(VEMRA_TEST_DATADIR) + "/" + name)};
}

std::string where(int n, int r, int c) {
  return "record " + std::to_string(n) + ", row " + std::to_string(r) + ", column " +
         std::to_string(c);
}

// The rule of data/README.md, written out again here so that the build's
// output is checked against the documented rule, not against itself.
uint8_t bw_rule(uint8_t a) {
  int bg = (a >> 4) & 7, fg = a & 15;
  uint8_t out = bg == 1   ? (fg >= 8 ? 0x1F : 0x17)
                : bg == 0 ? (fg == 0   ? 0x00
                             : fg >= 8 ? 0x0F
                                       : 0x07)
                          : 0x70;
  return out | (a & 0x80);
}

std::vector<int> override_list() {
  std::ifstream f(std::string(VEMRA_TEST_SOURCEDIR) + "/data/vemra.bw.overrides.list");
  std::vector<int> out;
  std::string line;
  while (std::getline(f, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream in(line);
    int n;
    if (in >> n) out.push_back(n);
  }
  return out;
}

bool is_corner(uint8_t ch, const char* which) {
  // Single, double and mixed corners of code page 437.
  std::string set = std::string(which) == "tl"   ? "\xDA\xC9\xD5\xD6"
                    : std::string(which) == "tr" ? "\xBF\xBB\xB8\xB7"
                    : std::string(which) == "bl" ? "\xC0\xC8\xD4\xD3"
                                                 : "\xD9\xBC\xBE\xBD";
  return set.find(static_cast<char>(ch)) != std::string::npos;
}
bool is_vertical(uint8_t ch) { return ch == 0xB3 || ch == 0xBA; }
bool is_horizontal(uint8_t ch) { return ch == 0xC4 || ch == 0xCD; }

// A frame whose corners lie on the rectangle: corners, both sides and the
// bottom edge are line characters (the top edge may carry a title).
void expect_framed(const ScreenFile& f, int n, int top, int left, int bottom, int right) {
  EXPECT_TRUE(is_corner(f.ch(n, top, left), "tl")) << where(n, top, left);
  EXPECT_TRUE(is_corner(f.ch(n, top, right), "tr")) << where(n, top, right);
  EXPECT_TRUE(is_corner(f.ch(n, bottom, left), "bl")) << where(n, bottom, left);
  EXPECT_TRUE(is_corner(f.ch(n, bottom, right), "br")) << where(n, bottom, right);
  for (int r = top + 1; r < bottom; ++r) {
    EXPECT_TRUE(is_vertical(f.ch(n, r, left))) << where(n, r, left);
    EXPECT_TRUE(is_vertical(f.ch(n, r, right))) << where(n, r, right);
  }
  for (int c = left + 1; c < right; ++c)
    EXPECT_TRUE(is_horizontal(f.ch(n, bottom, c))) << where(n, bottom, c);
  EXPECT_TRUE(is_horizontal(f.ch(n, top, left + 1))) << where(n, top, left + 1);
}

TEST(DataFiles, BothFilesHoldExactly26Records) {
  EXPECT_EQ(load("vemra.scr").bytes.size(), 104000u);
  EXPECT_EQ(load("vemra.bw").bytes.size(), 104000u);
}

class DataRecords : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    f = load(GetParam());
    ASSERT_EQ(f.bytes.size(), 104000u);
  }
  bool colour() const { return std::string(GetParam()) == "vemra.scr"; }
  ScreenFile f;
};

TEST_P(DataRecords, TitleLettersStayInTheirBlocksOnBlue) {
  // The curtain leaves 7 on 1 and the colour cycle paints on background 1:
  // the whole title lies on blue.
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(f.bg(1, r, c), 1) << where(1, r, c);
  // The video tour cuts exactly these blocks out of rows 3-10, so every letter
  // cell must lie inside one, and each block must hold its letter.
  const int blocks[5][2] = {{9, 18}, {21, 28}, {31, 38}, {42, 50}, {53, 68}};
  for (int c = 8; c <= 69; ++c) {
    bool inside = false;
    for (auto& b : blocks) inside |= c >= b[0] && c <= b[1];
    for (int r = 3; r <= 10; ++r)
      if (!inside) {
        EXPECT_TRUE(f.blank(1, r, c)) << where(1, r, c);
      }
  }
  for (auto& b : blocks) {
    int cells = 0;
    for (int r = 3; r <= 10; ++r)
      for (int c = b[0]; c <= b[1]; ++c) cells += !f.blank(1, r, c);
    EXPECT_GT(cells, 12) << "block at columns " << b[0] << "-" << b[1];
    // The leftmost and rightmost columns are used, so the letters fill the block.
    bool first = false, last = false;
    for (int r = 3; r <= 10; ++r) first |= !f.blank(1, r, b[0]), last |= !f.blank(1, r, b[1]);
    EXPECT_TRUE(first && last) << "block at columns " << b[0] << "-" << b[1];
  }
  int subtitle = 0;
  for (int r = 13; r <= 20; ++r)
    for (int c = 12; c <= 64; ++c) subtitle += std::isalpha(f.ch(1, r, c)) != 0;
  EXPECT_GT(subtitle, 40);
}

TEST_P(DataRecords, MenuRowsCarryTheSixItemsOnBlue) {
  const char letters[] = "SVDTME";
  for (int i = 0; i < 6; ++i) {
    int r = 8 + 2 * i;
    int first = 0;
    for (int c = 28; c <= 51; ++c) {
      ASSERT_EQ(f.bg(3, r, c), 1) << where(3, r, c);
      if (colour()) {
        // Readable on blue and under the bar's magenta.
        if (!f.blank(3, r, c)) {
          EXPECT_TRUE(f.fg(3, r, c) != 1 && f.fg(3, r, c) != 5) << where(3, r, c);
        }
      } else {
        // Black and white: the bar leaves 17h behind, so that is how the row starts.
        EXPECT_EQ(f.at(3, r, c), 0x17) << where(3, r, c);
      }
      if (!first && !f.blank(3, r, c)) first = c;
    }
    ASSERT_NE(first, 0) << "menu row " << r << " is empty";
    EXPECT_EQ(f.ch(3, r, first), letters[i]) << "menu row " << r;
    // The rest of the row names the item.
    int alpha = 0;
    for (int c = first + 1; c <= 51; ++c) alpha += std::isalpha(f.ch(3, r, c)) != 0;
    EXPECT_GE(alpha, 4) << "menu row " << r;
  }
}

TEST_P(DataRecords, MovingBlockTrackIsBlankOutsideTheBlock) {
  int block_cells = 0;
  // Column 5 too: the last left slide drags column 6 into it.
  for (int r = 9; r <= 20; ++r)
    for (int c = 5; c <= 52; ++c) {
      bool in_block = r <= 13 && c <= 21;
      if (in_block) {
        block_cells += !f.blank(8, r, c);
      } else {
        EXPECT_EQ(f.ch(8, r, c), ' ') << where(8, r, c);
        EXPECT_EQ(f.at(8, r, c), 0x17) << where(8, r, c);
      }
    }
  EXPECT_GT(block_cells, 30);
}

// One round of the video tour's eight segments, step by step, over record 8:
// nothing outside the track may change at any step, and the block comes home
// to a screen that is the record again.
TEST_P(DataRecords, MovingBlockRoundKeepsEverythingOutsideItsTrack) {
  pc::HeadlessBackend headless;
  pc::install_backend(&headless, pc::Settings{});
  uint8_t* screen = pc::video_memory(pc::kColourSegment);
  std::memcpy(screen, &f.bytes[7 * 4000], 4000);
  auto cell_changed = [&](int r, int c) {
    size_t o = (r - 1) * 160 + (c - 1) * 2;
    return screen[o] != f.ch(8, r, c) || screen[o + 1] != f.at(8, r, c);
  };
  auto i16 = [](int v) { return static_cast<int16_t>(v); };
  using Step = std::function<void(int)>;
  const struct {
    int steps;
    Step step;
  } segments[] = {
      {7, [&](int i) { scroll_window(pc::kScrollDown, 1, 7, 1, i16(i + 8), 6, i16(i + 13), 21); }},
      {10, [&](int i) { slide_region(1, 1, 7, 1, 15, i16(i + 5), 20, i16(i + 21)); }},
      {7, [&](int i) { scroll_window(pc::kScrollUp, 1, 7, 1, i16(16 - i), 15, i16(21 - i), 31); }},
      {10, [&](int i) { slide_region(1, 1, 7, 1, 9, i16(i + 15), 13, i16(i + 31)); }},
      {7, [&](int i) { scroll_window(pc::kScrollDown, 1, 7, 1, i16(i + 8), 26, i16(i + 13), 41); }},
      {10, [&](int i) { slide_region(1, 1, 7, 1, 15, i16(i + 25), 20, i16(i + 41)); }},
      {7, [&](int i) { scroll_window(pc::kScrollUp, 1, 7, 1, i16(16 - i), 36, i16(21 - i), 51); }},
      {30, [&](int i) { slide_region(0, 1, 7, 1, 9, i16(36 - i), 13, i16(52 - i)); }},
  };
  int segment = 0;
  for (const auto& s : segments) {
    ++segment;
    for (int i = 1; i <= s.steps; ++i) {
      s.step(i);
      for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
          bool track = r >= 9 && r <= 20 && c >= 5 && c <= 52;
          if (!track) {
            ASSERT_FALSE(cell_changed(r, c))
                << where(8, r, c) << " changed at step " << i << " of segment " << segment;
          }
        }
    }
  }
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      EXPECT_FALSE(cell_changed(r, c)) << where(8, r, c) << " after a round";
  pc::install_backend(nullptr, pc::Settings{});
}

TEST_P(DataRecords, SlidingLetterStageIsBlank7On1) {
  // Blocks enter at column 65 and come to rest from column 8; each slide step
  // also drags the cell left of the block along, down to column 7.
  for (int r = 11; r <= 18; ++r)
    for (int c = 7; c <= 74; ++c) {
      EXPECT_EQ(f.ch(10, r, c), ' ') << where(10, r, c);
      EXPECT_EQ(f.at(10, r, c), 0x17) << where(10, r, c);
    }
}

TEST_P(DataRecords, WindowsAndBoxesAreFramedAtTheirRectangles) {
  expect_framed(f, 6, 1, 1, 15, 59);
  expect_framed(f, 6, 16, 1, 24, 42);
  expect_framed(f, 12, 13, 1, 21, 52);
  expect_framed(f, 9, 13, 7, 17, 25);
  expect_framed(f, 9, 13, 30, 17, 48);
  expect_framed(f, 9, 13, 53, 17, 71);
  // The painted boxes do not run into their neighbours.
  for (int r = 13; r <= 17; ++r)
    for (int c : {6, 26, 29, 49, 52, 72}) EXPECT_TRUE(f.blank(9, r, c)) << where(9, r, c);
}

TEST_P(DataRecords, CreditsLieInRows1To19Columns3To78OnBlue) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      bool area = r <= 19 && c >= 3 && c <= 78;
      if (!area) {
        EXPECT_TRUE(f.blank(24, r, c)) << where(24, r, c);
        continue;
      }
      EXPECT_EQ(f.bg(24, r, c), 1) << where(24, r, c);
      // Text goes where the closing flashes repaint it (rows 6-22, columns
      // 6-75 once the credits stand on rows 5-23), only the frame outside.
      bool frame = r == 1 || r == 19 || c == 3 || c == 78;
      bool flashed = r >= 2 && r <= 18 && c >= 6 && c <= 75;
      if (!frame && !flashed) {
        EXPECT_TRUE(f.blank(24, r, c)) << where(24, r, c);
      }
    }
  int letters = 0;
  for (int r = 2; r <= 18; ++r)
    for (int c = 6; c <= 75; ++c) letters += std::isalpha(f.ch(24, r, c)) != 0;
  EXPECT_GT(letters, 100);
}

TEST_P(DataRecords, FormFieldCellsHoldNoLabelText) {
  struct Field {
    int row, col, len;
    const char* mask;
  };
  const Field fields[] = {
      {5, 13, 30, ""},   {7, 13, 30, ""},         {9, 13, 18, ""},
      {9, 39, 2, ""},    {9, 52, 5, ""},          {11, 13, 14, "(###)-###-####"},
      {11, 46, 11, "$"}, {14, 20, 8, "##/##/##"}, {14, 47, 4, ""}};
  for (const Field& fl : fields) {
    for (int i = 0; i < fl.len; ++i) {
      int c = fl.col + i;
      uint8_t ch = f.ch(11, fl.row, c);
      std::string mask = fl.mask;
      bool ok = ch == ' ' || ch == kFill;
      if (mask == "$")
        ok |= (ch >= '0' && ch <= '9') || ch == '.' || ch == ',';
      else if (i < static_cast<int>(mask.size()) && mask[i] != '#')
        ok |= ch == static_cast<uint8_t>(mask[i]);
      EXPECT_TRUE(ok) << where(11, fl.row, c) << " holds " << int(ch);
    }
    // Labels stand beside the fields, not against them.
    EXPECT_TRUE(f.blank(11, fl.row, fl.col - 1)) << where(11, fl.row, fl.col - 1);
    EXPECT_TRUE(f.blank(11, fl.row, fl.col + fl.len)) << where(11, fl.row, fl.col + fl.len);
  }
  // Each field has a label on its row, to its left.
  for (const Field& fl : fields) {
    int left = 0;
    for (int c = fl.col - 2; c >= 2 && c >= fl.col - 16; --c)
      left += std::isalpha(f.ch(11, fl.row, c)) != 0;
    EXPECT_GE(left, 3) << "no label left of the field at " << where(11, fl.row, fl.col);
  }
  // The prompt bar (row 19, columns 10-59, on black) and the row the program
  // blanks in light grey on black (row 20) sit on a black strip.
  for (int r = 19; r <= 20; ++r)
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(f.bg(11, r, c), 0) << where(11, r, c);
}

TEST_P(DataRecords, NoTextIsDrawnInItsOwnBackground) {
  for (int n = 1; n <= kRecords; ++n) {
    if (n == 22 && colour()) continue;  // the colour chart shows every pair on purpose
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        if (!f.blank(n, r, c)) {
          EXPECT_NE(f.fg(n, r, c), f.bg(n, r, c) & 7) << where(n, r, c);
        }
  }
}

INSTANTIATE_TEST_SUITE_P(ColourAndBw, DataRecords, ::testing::Values("vemra.scr", "vemra.bw"),
                         [](const auto& info) {
                           return std::string(info.param) == "vemra.scr" ? "Colour" : "Bw";
                         });

TEST(DataFiles, BwIsTheColourFileByTheRuleExceptTheOverrides) {
  ScreenFile colour = load("vemra.scr"), bw = load("vemra.bw");
  ASSERT_EQ(colour.bytes.size(), 104000u);
  ASSERT_EQ(bw.bytes.size(), 104000u);
  std::vector<int> list = override_list();
  ASSERT_FALSE(list.empty());
  std::set<int> overridden(list.begin(), list.end());
  for (int n = 1; n <= kRecords; ++n) {
    int differ = 0;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        bool same =
            bw.ch(n, r, c) == colour.ch(n, r, c) && bw.at(n, r, c) == bw_rule(colour.at(n, r, c));
        differ += !same;
        if (!overridden.count(n)) {
          EXPECT_TRUE(same) << where(n, r, c);
        }
        // Overrides keep to the black-and-white attributes too.
        uint8_t a = bw.at(n, r, c) & 0x7F;
        EXPECT_TRUE(a == 0x00 || a == 0x07 || a == 0x0F || a == 0x17 || a == 0x1F || a == 0x70)
            << where(n, r, c);
      }
    if (overridden.count(n)) {
      EXPECT_GT(differ, 0) << "override of record " << n << " changes nothing";
    }
  }
}

TEST(DataFiles, BwRuleKeepsBlueAndTurnsOtherGroundsToReverse) {
  const std::pair<uint8_t, uint8_t> cases[] = {
      {0x17, 0x17}, {0x1E, 0x1F}, {0x13, 0x17}, {0x07, 0x07}, {0x0A, 0x0F}, {0x00, 0x00},
      {0x30, 0x70}, {0x3F, 0x70}, {0x4F, 0x70}, {0x70, 0x70}, {0x9E, 0x9F}, {0xC7, 0xF0}};
  for (auto [in, out] : cases) EXPECT_EQ(bw_rule(in), out) << std::hex << int(in);
}

// scrbw refuses faulty input and then writes nothing.
TEST(DataFiles, ScrbwRefusesFaultyInputWithoutWriting) {
  TempDir dir;
  const std::string tool = std::string(VEMRA_TEST_BINDIR) + "/scrbw";
  write_file("two.scr", std::vector<uint8_t>(8000, 0x4E));
  write_file("short.scr", std::vector<uint8_t>(3999, 0x4E));
  write_file("one.ovr", std::vector<uint8_t>(4000, 0x70));
  std::ofstream("ok.list") << "# comment\n2\n";
  std::ofstream("far.list") << "3\n";
  std::ofstream("two.list") << "1\n2\n";
  std::ofstream("bad.list") << "2x\n";
  struct Case {
    const char* args;
    int status;
  };
  const Case cases[] = {
      {"two.scr -o out.bw", 0},
      {"two.scr -o out.bw --overrides one.ovr ok.list", 0},
      {"short.scr -o out.bw", 1},
      {"missing.scr -o out.bw", 1},
      {"two.scr -o out.bw --overrides one.ovr far.list", 1},
      {"two.scr -o out.bw --overrides one.ovr two.list", 1},
      {"two.scr -o out.bw --overrides one.ovr bad.list", 1},
      {"two.scr", 2},
  };
  for (const Case& k : cases) {
    std::remove("out.bw");
    int raw = std::system(("'" + tool + "' " + k.args + " 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << k.args;
    EXPECT_EQ(WEXITSTATUS(raw), k.status) << k.args;
    std::vector<uint8_t> out = read_file("out.bw");
    if (k.status != 0) {
      EXPECT_TRUE(out.empty()) << k.args;
      continue;
    }
    ASSERT_EQ(out.size(), 8000u) << k.args;
    EXPECT_EQ(out[0], 0x4E) << "characters are kept";
    EXPECT_EQ(out[1], 0x70) << "yellow on red becomes reverse";
    bool overridden = std::string(k.args).find("ok.list") != std::string::npos;
    EXPECT_EQ(out[4000], overridden ? 0x70 : 0x4E) << k.args;
  }
}

}  // namespace
}  // namespace vemra::test
