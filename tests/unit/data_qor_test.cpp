// The painter's own screen files as built: every window in its rectangle, the
// places the painter writes left blank in the colours it writes them in, the
// chart and menu geometry its markers rely on (data/records.md), the manual's
// coverage of the keys, and QOR.BW as the documented rule applied to QOR.SCR.

#include <cctype>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "painter/windows.h"

namespace vemra::test {
namespace {

constexpr int kRecords = painter_file_records();

struct ScreenFile {
  std::vector<uint8_t> bytes;
  size_t offset(int n, int r, int c) const { return (n - 1) * 4000 + (r - 1) * 160 + (c - 1) * 2; }
  uint8_t ch(int n, int r, int c) const { return bytes.at(offset(n, r, c)); }
  uint8_t at(int n, int r, int c) const { return bytes.at(offset(n, r, c) + 1); }
  bool blank(int n, int r, int c) const { return ch(n, r, c) == ' '; }
  // The characters of a rectangle, one line per row.
  std::string text(int n, int top, int left, int bottom, int right) const {
    std::string s;
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) s += static_cast<char>(ch(n, r, c));
      s += '\n';
    }
    return s;
  }
  std::string text(PainterWindowId id) const {
    const PainterWindow& w = kPainterWindows[id];
    return text(w.record, w.top, w.left, w.bottom, w.right);
  }
  // The top line of a window's frame, where its page number stands.
  std::string top_line(PainterWindowId id) const {
    const PainterWindow& w = kPainterWindows[id];
    return text(w.record, w.top, w.left, w.top, w.right);
  }
};

ScreenFile load(const std::string& name) {
  return {read_file(std::string(VEMRA_TEST_DATADIR) + "/" + name)};
}

std::string where(int n, int r, int c) {
  return "record " + std::to_string(n) + ", row " + std::to_string(r) + ", column " +
         std::to_string(c);
}

// The framed windows of the painter's own file, as the painter shows them;
// the whole-screen charts are checked on their own below.
std::vector<PainterWindowId> framed_windows() {
  std::vector<PainterWindowId> ids;
  for (int i = 0; i < kPainterWindowCount; ++i)
    if (!is_whole_screen(kPainterWindows[i])) ids.push_back(static_cast<PainterWindowId>(i));
  return ids;
}

bool is_message(PainterWindowId id) {
  return id == kCannotOpenWindow || id == kPastTheEndWindow || id == kNotWritableWindow;
}

// Cells the painter writes in colours of its own, whatever the file: the
// record keeps them blank in those colours so the window looks the same
// before and after. In record coordinates (screen position in the comment).
struct Spot {
  int record, row, left, right;
  uint8_t colour, bw;  // the attribute in QOR.SCR and in QOR.BW; 0: only the cursor waits there
  const char* use;
};
const Spot kSpots[] = {
    {1, 13, 55, 55, 0, 0, "recolour answer (screen 13, 44)"},
    {1, 19, 15, 40, 0x5F, 0x5F, "load file name field (screen 11, 33-58)"},
    {1, 21, 15, 18, 0x5F, 0x5F, "load screen number field (screen 13, 33-36)"},
    {1, 22, 3, 4, 0x5F, 0x5F, "load dialog prompts (screen 14, 21-22)"},
    {12, 5, 51, 51, 0, 0, "save question answer (screen 12, 30)"},
    {12, 11, 49, 73, 0x4F, 0x4F, "save file name field (screen 10, 28-52)"},
    {12, 13, 55, 57, 0x4F, 0x4F, "save screen number field (screen 12, 34-36)"},
    {12, 13, 58, 59, 0x4F, 0x4F, "save screen number prompt (screen 12, 37-38)"},
    {12, 15, 61, 66, 0x30, 0x30, "next-screen hint (screen 14, 40)"},
    {12, 21, 45, 74, 0x30, 0x30, "the name that cannot be written (screen 12, 24)"},
};

class QorFile : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    f = load(GetParam());
    ASSERT_EQ(f.bytes.size(), static_cast<size_t>(kRecords) * 4000u);
  }
  bool colour() const { return std::string(GetParam()) == "QOR.SCR"; }
  ScreenFile f;
};

bool inside(const PainterWindow& w, int n, int r, int c) {
  return w.record == n && r >= w.top && r <= w.bottom && c >= w.left && c <= w.right;
}

TEST_P(QorFile, EveryWindowIsFramedInExactlyItsRectangle) {
  const std::set<uint8_t> v = {0xB3, 0xBA}, h = {0xC4, 0xCD};
  std::set<int> window_records;
  for (PainterWindowId id : framed_windows()) {
    const PainterWindow& w = kPainterWindows[id];
    const int n = w.record;
    window_records.insert(n);
    EXPECT_TRUE(f.ch(n, w.top, w.left) == 0xC9 || f.ch(n, w.top, w.left) == 0xDA) << w.name;
    EXPECT_TRUE(f.ch(n, w.top, w.right) == 0xBB || f.ch(n, w.top, w.right) == 0xBF) << w.name;
    EXPECT_TRUE(f.ch(n, w.bottom, w.left) == 0xC8 || f.ch(n, w.bottom, w.left) == 0xC0) << w.name;
    EXPECT_TRUE(f.ch(n, w.bottom, w.right) == 0xBC || f.ch(n, w.bottom, w.right) == 0xD9) << w.name;
    for (int r = w.top + 1; r < w.bottom; ++r) {
      EXPECT_TRUE(v.count(f.ch(n, r, w.left))) << w.name << " " << where(n, r, w.left);
      EXPECT_TRUE(v.count(f.ch(n, r, w.right))) << w.name << " " << where(n, r, w.right);
    }
    for (int c = w.left + 1; c < w.right; ++c)
      EXPECT_TRUE(h.count(f.ch(n, w.bottom, c))) << w.name << " " << where(n, w.bottom, c);
    EXPECT_TRUE(h.count(f.ch(n, w.top, w.left + 1))) << w.name;
    // Something to read inside, and the frame's cells share the window's
    // background, so no part of the record outside it shows.
    int letters = 0;
    for (int r = w.top + 1; r < w.bottom; ++r)
      for (int c = w.left + 1; c < w.right; ++c) letters += std::isalpha(f.ch(n, r, c)) != 0;
    if (id != kNoteWindow) {
      EXPECT_GT(letters, 20) << w.name;
    }
  }
  // Nothing of a window record lies outside its windows.
  EXPECT_EQ(window_records,
            (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 16, 17, 18, 19}));
  for (int n : window_records)
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        bool in = false;
        for (PainterWindowId id : framed_windows()) in |= inside(kPainterWindows[id], n, r, c);
        if (!in) {
          EXPECT_TRUE(f.blank(n, r, c)) << where(n, r, c);
        }
      }
}

TEST_P(QorFile, PlacesThePainterWritesAreBlankInItsColours) {
  for (const Spot& s : kSpots)
    for (int c = s.left; c <= s.right; ++c) {
      EXPECT_TRUE(f.blank(s.record, s.row, c)) << s.use << " " << where(s.record, s.row, c);
      if (s.colour) {
        EXPECT_EQ(f.at(s.record, s.row, c), colour() ? s.colour : s.bw)
            << s.use << " " << where(s.record, s.row, c);
      }
    }
  // Fields and the hint stand apart from their labels.
  EXPECT_TRUE(f.blank(1, 19, 14) && f.blank(1, 19, 41) && f.blank(1, 21, 14)) << "load fields";
  EXPECT_TRUE(f.blank(12, 11, 48) && f.blank(12, 11, 74) && f.blank(12, 13, 54)) << "save fields";
  EXPECT_TRUE(f.blank(12, 15, 60)) << "hint label";
  EXPECT_TRUE(f.blank(1, 13, 54)) << "recolour answer";
  EXPECT_TRUE(f.blank(12, 5, 50) && f.blank(12, 5, 52)) << "save answer";
  // The note window's writing area (screen rows 15-22, columns 5-74) is
  // blank in the note colours: 15 on 4, or 0 on 7 in black and white.
  for (int r = 12; r <= 19; ++r)
    for (int c = 3; c <= 72; ++c) {
      EXPECT_TRUE(f.blank(13, r, c)) << where(13, r, c);
      EXPECT_EQ(f.at(13, r, c), colour() ? 0x4F : 0x70) << where(13, r, c);
    }
}

// The history window's list (screen rows 6-17, columns 11-70), which the
// painter writes in 0 on 3, its chosen step in 15 on 0.
struct {
  int top, left, bottom, right;
} constexpr kHistoryList = {4, 3, 15, 62};

TEST_P(QorFile, HistoryListIsBlankInItsColoursAndTheWindowNamesItsKeys) {
  const PainterWindow& w = kPainterWindows[kHistoryWindow];
  EXPECT_EQ(w.row + kHistoryList.top - w.top, 6);
  EXPECT_EQ(w.column + kHistoryList.left - w.left, 11);
  EXPECT_EQ(kHistoryList.right - kHistoryList.left + 1, 60);
  for (int r = kHistoryList.top; r <= kHistoryList.bottom; ++r)
    for (int c = kHistoryList.left; c <= kHistoryList.right; ++c) {
      EXPECT_TRUE(f.blank(16, r, c)) << where(16, r, c);
      EXPECT_EQ(f.at(16, r, c), 0x30) << where(16, r, c);
    }
  // The list stands inside the frame with a column to spare on each side.
  EXPECT_GT(kHistoryList.left, w.left + 1);
  EXPECT_LT(kHistoryList.right, w.right - 1);
  const std::string text = f.text(kHistoryWindow);
  for (const char* k : {"Enter", "Esc", "Alt-U", "Alt-R", "64 MiB"})
    EXPECT_NE(text.find(k), std::string::npos) << k;
}

// A marker box of 5 columns and 3 rows around the centre (row, col): every
// cell of it outside the three middle cells must be blank in `colour`.
void expect_marker_cells(const ScreenFile& f, int n, int row, int col, uint8_t colour) {
  for (int r = row - 1; r <= row + 1; ++r)
    for (int c = col - 2; c <= col + 2; ++c) {
      if (r == row && c >= col - 1 && c <= col + 1) continue;
      EXPECT_TRUE(f.blank(n, r, c)) << where(n, r, c);
      EXPECT_EQ(f.at(n, r, c), colour) << where(n, r, c);
    }
}

TEST_P(QorFile, ColourChartShowsEveryPairWhereItsMarkerFramesIt) {
  for (int b = 0; b < 8; ++b)
    for (int fg = 0; fg < 16; ++fg) {
      int row = 2 * b + 3, col = 4 * fg + 5;
      expect_marker_cells(f, 9, row, col, 0x07);
      // Both files show each pair in itself: the chart is what gets typed.
      for (int c = col - 1; c <= col + 1; ++c)
        EXPECT_EQ(f.at(9, row, c), b * 16 + fg) << where(9, row, c);
      EXPECT_FALSE(f.blank(9, row, col)) << where(9, row, col);
    }
  // The sample area, which the chart paints in the chosen colour, holds
  // characters that show both foreground and background.
  int chars = 0;
  for (int r = 20; r <= 24; ++r)
    for (int c = 50; c <= 64; ++c) chars += !f.blank(9, r, c);
  EXPECT_GT(chars, 30);
  // The column of foregrounds and the rows of backgrounds are labelled.
  EXPECT_EQ(f.ch(9, 1, 65), '5');
  EXPECT_EQ(f.ch(9, 1, 64), '1');
  EXPECT_EQ(f.ch(9, 17, 1), '7');
}

TEST_P(QorFile, ReplacementChartsShowTheirColoursTwice) {
  for (int row : {9, 17}) {
    for (int fg = 0; fg < 16; ++fg) {
      int col = 4 * fg + 9;
      expect_marker_cells(f, 14, row, col, 0x07);
      for (int c = col - 1; c <= col + 1; ++c) {
        EXPECT_EQ(f.at(14, row, c) & 15, fg) << where(14, row, c);
        EXPECT_FALSE(f.blank(14, row, c)) << where(14, row, c);
      }
    }
    for (int b = 0; b < 8; ++b) {
      int col = 4 * b + 25;
      expect_marker_cells(f, 15, row, col, 0x07);
      for (int c = col - 1; c <= col + 1; ++c)
        EXPECT_EQ(f.at(15, row, c) >> 4, b) << where(15, row, c);
    }
  }
}

TEST_P(QorFile, StyleMenuSamplesStandInTheirMarkers) {
  // The menu is shown at screen row 7, column 17; style n's marker covers
  // screen rows 8-10, columns 4n+15 to 4n+19, drawn and erased in 15 on 4:
  // record rows 2-4, columns 4n-1 to 4n+3.
  const uint8_t horizontal[] = {196, 205, 176, 177, 178, 219, 220, 223, 221, 222};
  for (int n = 1; n <= 10; ++n) {
    expect_marker_cells(f, 13, 3, 4 * n + 1, 0x4F);
    bool shown = false;
    for (int c = 4 * n; c <= 4 * n + 2; ++c) shown |= f.ch(13, 3, c) == horizontal[n - 1];
    EXPECT_TRUE(shown) << "style " << n;
  }
}

TEST_P(QorFile, NoTextIsDrawnInItsOwnBackground) {
  for (int n = 1; n <= kRecords; ++n)
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        if (f.blank(n, r, c)) continue;
        bool sample = (n == 9 && r <= 17 && r % 2 == 1 && c >= 4 && c <= 66) ||
                      (n == 14 && (r == 9 || r == 17));
        if (!sample) {
          EXPECT_NE(f.at(n, r, c) & 15, (f.at(n, r, c) >> 4) & 7) << where(n, r, c);
        }
      }
}

INSTANTIATE_TEST_SUITE_P(ColourAndBw, QorFile, ::testing::Values("QOR.SCR", "QOR.BW"),
                         [](const auto& info) {
                           return std::string(info.param) == "QOR.SCR" ? "Colour" : "Bw";
                         });

// The help and reference pages are the manual: every key of the editing
// loop, block mode, line drawing, the charts, the macro tokens and the
// command line is named there, and each page says which page it is.
TEST(QorManual, HelpAndReferenceNameEveryKeyAndPageInOrder) {
  ScreenFile f = load("QOR.SCR");
  ASSERT_EQ(f.bytes.size(), kRecords * 4000u);
  std::string help, ref;
  for (PainterWindowId id : kHelpPages) help += f.text(id);
  for (PainterWindowId id : kReferencePages) ref += f.text(id);
  const std::string left = "Ctrl-\x1B", right = "Ctrl-\x1A";
  const std::vector<std::string> keys = {
      "F1",           "F2",         "F3",        "F4",
      "F5",           "F6",         "F7",        "F8",
      "F9",           "F10",        "Home",      "End",
      "PgUp",         "PgDn",       "Ins",       "Del",
      "Alt-W",        "Alt-I",      "Alt-D",     "Alt-F",
      "Alt-X",        "Alt-C",      "Alt-B",     "Alt-M",
      "Alt-F9",       "Alt-F10",    left,        right,
      "Backspace",    "Enter",      "Ctrl-P",    "Esc",
      "Tab",          "screen.fil", "macro.dat", "qor [FILE [N]] [/B] [/S] [/M]",
      "-b",           "-s",         "-m",        "{F1}",
      "{F10}",        "{HOME}",     "{UP}",      "{PGUP}",
      "{LEFT}",       "{RIGHT}",    "{END}",     "{DOWN}",
      "{PGDN}",       "{INS}",      "{DEL}",     "{CTRL_LEFT}",
      "{CTRL_RIGHT}", "{ALTW}",     "{ALTI}",    "{ALTD}",
      "{ALTF}",       "{ALTC}",     "{ALTB}",    "{CR}",
      "{TAB}",        "{ESC}",      "{CTRL_P}",  "{BACKSPACE}",
      "{INTERUPTOK}", "{GETKEY}",   "{PAUSE",    "\\{",
      "\\\\"};
  // Undo, the colour under the cursor, the paste that leaves out blanks,
  // bright backgrounds, and their tokens.
  const std::vector<std::string> later = {"Alt-U",  "Alt-R",   "Alt-H",    "Alt-E",  "Alt-F7",
                                          "Alt-V",  "{ALTU}",  "{ALTR}",   "{ALTH}", "{ALTE}",
                                          "{ALTV}", "{ALTF7}", "qor --ice",
                                          // the mouse and the clipboard
                                          "Click", "Drag", "Right", "Paste", "VEMRA_MOUSE=off",
                                          "clipboard", "Esc"};
  std::vector<std::string> all = keys;
  all.insert(all.end(), later.begin(), later.end());
  for (const std::string& k : all) {
    EXPECT_NE(help.find(k), std::string::npos) << "help pages lack " << k;
    EXPECT_NE(ref.find(k), std::string::npos) << "reference pages lack " << k;
  }
  // The commands of block mode and line drawing, one per line.
  for (const char* k :
       {"  C ", "  M ", "  D ", "  F ", "  X ", "  B ", "  H ", "  V ", "  E ", "  L "})
    EXPECT_NE(help.find(k), std::string::npos) << "help pages lack the command" << k;
  EXPECT_NE(help.find("Type Exit to return to"), std::string::npos);
  // Page numbers in the top frames, in the order the painter shows them.
  for (int page = 1; page <= 10; ++page)
    EXPECT_NE(f.top_line(kHelpPages[page - 1]).find(std::to_string(page) + " of 10"),
              std::string::npos)
        << "help page " << page;
  for (int page = 1; page <= 7; ++page)
    EXPECT_NE(f.top_line(kReferencePages[page - 1]).find(std::to_string(page) + " of 7"),
              std::string::npos)
        << "reference page " << page;
  // Every message window names the key that goes on.
  for (PainterWindowId id : framed_windows())
    if (is_message(id)) {
      EXPECT_NE(f.text(id).find("ny key"), std::string::npos) << kPainterWindows[id].name;
    }
}

// What undo keeps and for how long, and how bright backgrounds show: the
// limits a user cannot find out by trying. The status line's mark is the
// character 0Fh.
TEST(QorManual, HelpSaysWhatUndoKeepsAndHowBrightBackgroundsShow) {
  for (const char* name : {"QOR.SCR", "QOR.BW"}) {
    ScreenFile f = load(name);
    std::string help, ref;
    for (PainterWindowId id : kHelpPages) help += f.text(id);
    for (PainterWindowId id : kReferencePages) ref += f.text(id);
    for (const char* said :
         {"capped at 64 MiB, the oldest steps dropped first", "lasts across saves, loads, paging",
          "counts as unchanged", "backgrounds 8-15, PgUp 0-7"})
      EXPECT_NE(help.find(said), std::string::npos) << name << ": help lacks " << said;
    EXPECT_NE(ref.find("64 MiB"), std::string::npos) << name;
    EXPECT_NE(ref.find("8-15"), std::string::npos) << name;
    std::string status = f.text(kHelpPage2Window);
    EXPECT_NE(status.find("\x0F          bright backgrounds"), std::string::npos) << name;
  }
}

// A PAUSE number counts only when it fills the name's last five places;
// both macro pages say so with an example. The style menu names the digits
// that take a style, 0 for the tenth.
TEST(QorManual, MacroPagesExplainThePauseNumberAndTheMenuItsDigits) {
  for (const char* name : {"QOR.SCR", "QOR.BW"}) {
    ScreenFile f = load(name);
    std::string help8 = f.text(kHelpPage8Window), ref5 = f.text(kReferencePage5Window);
    EXPECT_NE(help8.find("last five places"), std::string::npos) << name;
    EXPECT_NE(help8.find("{PAUSE    2}"), std::string::npos) << name;
    EXPECT_NE(help8.find("{PAUSE 2}"), std::string::npos)
        << name << ": the short form that waits nothing";
    EXPECT_NE(ref5.find("5 places: {PAUSE    2}"), std::string::npos) << name;
    EXPECT_NE(f.text(kLineStyleMenuWindow).find("1-9 or 0 (for 10)"), std::string::npos) << name;
  }
}

// The rule of data/README.md, written out again so that the build's output
// is checked against the documented rule, not against itself.
uint8_t bw_rule(uint8_t a) {
  int bg = (a >> 4) & 7, fg = a & 15;
  uint8_t out = bg == 1   ? (fg >= 8 ? 0x1F : 0x17)
                : bg == 0 ? (fg == 0   ? 0x00
                             : fg >= 8 ? 0x0F
                                       : 0x07)
                          : 0x70;
  return out | (a & 0x80);
}

// QOR.BW is the rule applied to QOR.SCR, except in the overridden records,
// which keep the colours the painter writes itself and the chart samples.
TEST(QorBw, IsTheColourFileByTheRuleExceptTheCellsThePainterColours) {
  ScreenFile colour = load("QOR.SCR"), bw = load("QOR.BW");
  ASSERT_EQ(colour.bytes.size(), kRecords * 4000u);
  ASSERT_EQ(bw.bytes.size(), kRecords * 4000u);
  std::set<std::pair<int, int>> kept[kRecords + 1];
  for (const Spot& s : kSpots)
    for (int c = s.left; c <= s.right; ++c)
      if (s.colour) kept[s.record].insert({s.row, c});
  for (int r = 2; r <= 4; ++r)
    for (int c = 3; c <= 43; ++c) kept[13].insert({r, c});  // style menu markers
  for (int r = 3; r <= 17; r += 2)
    for (int c = 4; c <= 66; ++c) kept[9].insert({r, c});  // colour pairs
  for (int r = kHistoryList.top; r <= kHistoryList.bottom; ++r)
    for (int c = kHistoryList.left; c <= kHistoryList.right; ++c) kept[16].insert({r, c});
  for (int r : {9, 17})
    for (int c = 1; c <= 80; ++c) kept[14].insert({r, c}), kept[15].insert({r, c});  // samples
  for (int n = 1; n <= kRecords; ++n)
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        ASSERT_EQ(bw.ch(n, r, c), colour.ch(n, r, c)) << where(n, r, c);
        uint8_t a = bw.at(n, r, c), from = colour.at(n, r, c);
        bool ok = a == bw_rule(from) || (kept[n].count({r, c}) && a == from);
        EXPECT_TRUE(ok) << where(n, r, c) << ": " << int(a) << " from " << int(from);
      }
  // The override list names records that really differ from the rule.
  std::ifstream list(std::string(VEMRA_TEST_SOURCEDIR) + "/data/QOR.BW.overrides.list");
  std::string line;
  int named = 0;
  while (std::getline(list, line)) {
    std::istringstream in(line.substr(0, line.find('#')));
    int n;
    if (!(in >> n)) continue;
    ++named;
    ASSERT_TRUE(n >= 1 && n <= kRecords) << n;
    int differ = 0;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) differ += bw.at(n, r, c) != bw_rule(colour.at(n, r, c));
    EXPECT_GT(differ, 0) << "override of record " << n << " changes nothing";
  }
  EXPECT_GT(named, 0);
}

}  // namespace
}  // namespace vemra::test
