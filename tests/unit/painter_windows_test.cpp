// The table of the painter's own windows, against the documented numbers
// written out once more here: a slip in the table shows a wrong part of a
// record, which no test of the shipped files would notice.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "painter/windows.h"

namespace vemra::test {
namespace {

// Checks the painter's window table against a second copy of its numbers, and the page lists
// against the order of their records. A window is a rectangle cut from a screen record, with the
// row and column where its top left corner is shown. The first test looks entries up by id, so the
// order of kDocumented is free; the second goes through the page lists to the same table. A window
// that is moved or added needs its numbers changed in both copies.
struct Documented {
  PainterWindowId id;
  int record, top, left, bottom, right, row, column;
};

// A whole record shown as the whole screen: rows 1-25, columns 1-80 at 1, 1.
constexpr Documented kDocumented[] = {
    {kCannotOpenWindow, 1, 1, 1, 7, 29, 8, 25},
    {kPastTheEndWindow, 1, 1, 30, 7, 55, 8, 26},
    {kRecolourQuestionWindow, 1, 8, 36, 14, 66, 8, 25},
    {kLoadDialogWindow, 1, 16, 1, 23, 42, 8, 19},
    {kHelpPage1Window, 2, 1, 1, 16, 36, 4, 22},
    {kHelpPage2Window, 2, 1, 39, 16, 74, 4, 22},
    {kHelpPage3Window, 3, 1, 1, 19, 66, 3, 7},
    {kHelpPage4Window, 4, 1, 1, 19, 66, 3, 7},
    {kHelpPage5Window, 5, 1, 1, 19, 66, 3, 7},
    {kHelpPage6Window, 6, 1, 1, 19, 66, 3, 7},
    {kHelpPage7Window, 7, 1, 1, 19, 66, 3, 7},
    {kHelpPage8Window, 8, 1, 1, 19, 66, 3, 7},
    {kHelpPage9Window, 17, 1, 1, 19, 66, 3, 7},
    {kColourChartWindow, 9, 1, 1, 25, 80, 1, 1},
    {kReferencePage1Window, 10, 1, 1, 24, 40, 1, 20},
    {kReferencePage2Window, 10, 1, 41, 24, 80, 1, 20},
    {kReferencePage3Window, 11, 1, 1, 24, 40, 1, 20},
    {kReferencePage4Window, 11, 1, 41, 24, 80, 1, 20},
    {kReferencePage5Window, 12, 1, 1, 24, 40, 1, 20},
    {kReferencePage6Window, 18, 1, 1, 24, 40, 1, 20},
    {kSaveQuestionWindow, 12, 1, 41, 8, 75, 8, 20},
    {kSaveDialogWindow, 12, 9, 41, 16, 75, 8, 20},
    {kNotWritableWindow, 12, 17, 41, 24, 75, 8, 20},
    {kLineStyleMenuWindow, 13, 1, 1, 9, 46, 7, 17},
    {kNoteWindow, 13, 11, 1, 20, 74, 14, 3},
    {kForegroundChartWindow, 14, 1, 1, 25, 80, 1, 1},
    {kBackgroundChartWindow, 15, 1, 1, 25, 80, 1, 1},
    {kHistoryWindow, 16, 1, 1, 20, 64, 3, 9},
    {kNoClipboardWindow, 1, 8, 1, 14, 34, 9, 24},
    {kHelpPage10Window, 19, 1, 1, 19, 66, 3, 7},
    {kReferencePage7Window, 18, 1, 41, 24, 80, 1, 20},
};

TEST(PainterWindows, EveryEntryHoldsTheDocumentedRecordRectangleAndPlace) {
  // Equal lengths alone would let one id stand twice and another be left out; the size of the set
  // of ids, checked after the loop, rules that out.
  ASSERT_EQ(std::size(kDocumented), static_cast<size_t>(kPainterWindowCount));
  std::set<int> seen;
  std::set<std::string> names;
  for (const Documented& d : kDocumented) {
    const PainterWindow& w = kPainterWindows[d.id];
    SCOPED_TRACE(w.name);
    seen.insert(d.id);
    // A set drops duplicates, so two windows with the same name leave it smaller than the table.
    names.insert(w.name);
    EXPECT_EQ(w.record, d.record);
    EXPECT_EQ(w.top, d.top);
    EXPECT_EQ(w.left, d.left);
    EXPECT_EQ(w.bottom, d.bottom);
    EXPECT_EQ(w.right, d.right);
    EXPECT_EQ(w.row, d.row);
    EXPECT_EQ(w.column, d.column);
    // Only the three charts are whole screens; every window fits the screen
    // where it is shown.
    const bool chart = d.record == 9 || d.record == 14 || d.record == 15;
    EXPECT_EQ(is_whole_screen(w), chart);
    // The last row shown is the first plus the height less one. For kNoteWindow that is 14 + (20 -
    // 11) = 23, and its last column is 3 + (74 - 1) = 76. The charts reach exactly 25 and 80.
    EXPECT_LE(w.row + (w.bottom - w.top), 25);
    EXPECT_LE(w.column + (w.right - w.left), 80);
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kPainterWindowCount));
  EXPECT_EQ(names.size(), static_cast<size_t>(kPainterWindowCount));
  // The highest record number in the table above is 19, so a window in a new record changes this
  // count too.
  EXPECT_EQ(painter_file_records(), 19);
}

TEST(PainterWindows, HelpAndReferencePagesInTheOrderTheyAreTurned) {
  // Pages 1 and 2 share record 2 and differ in their left column, 1 or 39, so the record alone
  // cannot tell them apart. Pages 9 and 10 do not follow on from record 8.
  const int help_records[] = {2, 2, 3, 4, 5, 6, 7, 8, 17, 19};
  ASSERT_EQ(kHelpPageCount, 10);
  for (int page = 1; page <= 10; ++page)
    EXPECT_EQ(kPainterWindows[kHelpPages[page - 1]].record, help_records[page - 1]) << page;
  EXPECT_EQ(kPainterWindows[kHelpPages[0]].left, 1);
  EXPECT_EQ(kPainterWindows[kHelpPages[1]].left, 39);
  // Record and left column of each page. Page 5 is followed by record 18, because the right half
  // of record 12 holds the save windows.
  const int reference[][2] = {{10, 1}, {10, 41}, {11, 1}, {11, 41},
                              {12, 1}, {18, 1},  {18, 41}};
  ASSERT_EQ(kReferencePageCount, 7);
  for (int page = 1; page <= 7; ++page) {
    EXPECT_EQ(kPainterWindows[kReferencePages[page - 1]].record, reference[page - 1][0]) << page;
    EXPECT_EQ(kPainterWindows[kReferencePages[page - 1]].left, reference[page - 1][1]) << page;
  }
}

}  // namespace
}  // namespace vemra::test
