/*
 * Tests the three screen-moving routines by writing known cells, moving them and reading the
 * screen back. shift_cells works from the cursor, so locate has to come before it; slide_region
 * and scroll_window take a window as top, left, bottom, right, counted from 1 with both ends
 * included. Colours go in as foreground then background and are read back as one attribute byte,
 * background in the high half.
 */
#include <string>

#include "harness.h"
#include "pc/pc_internal.h"
#include "screenlib/region.h"
#include "screenlib/video.h"

namespace vemra::test {
namespace {

class RegionTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    // A global that outlives a test, so it is reset both before and after each one.
    snow_check = 0;
    clear_screen();
  }
  void TearDown() override {
    snow_check = 0;
    PcTest::TearDown();
  }
  static void put(int row, int col, const char* s) {
    locate(static_cast<int16_t>(row), static_cast<int16_t>(col));
    put_text(s, 7, 0);
  }
};

TEST_F(RegionTest, InsertMovesCountCellsRightAndLosesTheNext) {
  put(5, 10, "PQRST");
  locate(5, 10);
  // P, Q and R move from columns 10-12 to 11-13. S, in column 13, is overwritten, and T in column
  // 14 stays.
  shift_cells(1, 'X', 14, 1, 3);
  EXPECT_EQ(text(5, 9, 15), " XPQRT ");
  EXPECT_EQ(attr(5, 10), 0x1E);
  EXPECT_EQ(attr(5, 11), 7);
  EXPECT_EQ(cursor(), std::make_pair(5, 10));
}

TEST_F(RegionTest, DeleteClosesUpOverTheCellLeftOfTheCursor) {
  put(5, 9, "WPQRS");
  locate(5, 10);
  // Columns 10-12 move to 9-11, over the W, and X fills the freed column 12.
  shift_cells(0, 'X', 2, 0, 3);
  EXPECT_EQ(text(5, 8, 14), " PQRXS ");
  EXPECT_EQ(attr(5, 12), 0x02);
  EXPECT_EQ(cursor(), std::make_pair(5, 10));

  // Backspace at column 5 of a line: the rest to column 80 closes up.
  put(7, 1, "abcdefgh");
  locate(7, 5);
  shift_cells(0, ' ', 7, 0, 80 - 5 + 1);
  EXPECT_EQ(text(7, 1, 9), "abcefgh  ");
  EXPECT_EQ(ch(8, 1), ' ');
}

TEST_F(RegionTest, InsertNearTheRowEndRunsIntoTheNextRow) {
  put(3, 77, "abcd");
  put(4, 1, "Z");
  locate(3, 77);
  // The walk treats the screen as one run of cells: after row 3, column 80 comes row 4, column 1,
  // where d replaces Z.
  shift_cells(1, '*', 7, 0, 4);
  EXPECT_EQ(text(3, 77, 80), "*abc");
  EXPECT_EQ(ch(4, 1), 'd');
  EXPECT_EQ(ch(4, 2), ' ');
}

TEST_F(RegionTest, ShiftCellsCarriesCharactersAbove127Unchanged) {
  locate(2, 2);
  // As a signed char 0xDB is negative and widens to 0xFFDB. The upper byte must not leak into the
  // attribute.
  shift_cells(1, static_cast<int16_t>(static_cast<signed char>(0xDB)), 4, 1, 1);
  EXPECT_EQ(ch(2, 2), 0xDB);
  EXPECT_EQ(attr(2, 2), 0x14);
}

TEST_F(RegionTest, SynchronisedShiftWaitsForEachStoreOfTheWalk) {
  snow_check = 1;
  locate(10, 10);
  // Reset after locate, so that only the shift is counted: five cells, five disables.
  pc::reset_counters();
  shift_cells(1, 'a', 7, 0, 5);
  EXPECT_EQ(pc::counters().interrupt_disables, 5u);
  pc::reset_counters();
  shift_cells(0, 'a', 7, 0, 5);
  EXPECT_EQ(pc::counters().interrupt_disables, 5u);
}

TEST_F(RegionTest, SlideRightOneStepOverColumns1To79) {
  std::string row;
  // Gives 80 different characters, so a slip of one column shows.
  for (int c = 1; c <= 80; ++c) row += static_cast<char>('!' + c);
  put(6, 1, row.c_str());
  locate(20, 30);
  set_cursor_type(22, 0);
  slide_region(1, 1, 7, 4, 6, 1, 6, 79);
  EXPECT_EQ(ch(6, 1), ' ');
  EXPECT_EQ(attr(6, 1), 0x47);
  EXPECT_EQ(text(6, 2, 80), row.substr(0, 79));
  EXPECT_EQ(text(7), std::string(80, ' '));
  EXPECT_EQ(cursor(), std::make_pair(20, 30));
  EXPECT_EQ(pc::cursor_state().start_line, 6);
  EXPECT_EQ(pc::cursor_state().end_line, 7);
  EXPECT_TRUE(pc::cursor_state().visible);
}

TEST_F(RegionTest, SlideCarriesABlockAcrossTheScreen) {
  put(3, 20, "ABCDE");
  put(4, 20, "FGHIJ");
  slide_region(0, 3, 7, 0, 3, 20, 4, 24);
  EXPECT_EQ(text(3, 15, 26), "  ABCDE     ");
  EXPECT_EQ(text(4, 15, 26), "  FGHIJ     ");
  // The block now stands in columns 17-21, three left of its start; ten steps right take it to
  // 27-31.
  slide_region(1, 10, 7, 0, 3, 17, 4, 21);
  EXPECT_EQ(text(3, 26, 33), " ABCDE  ");
  EXPECT_EQ(text(3, 1, 26), std::string(26, ' '));
  EXPECT_EQ(text(4, 27, 31), "FGHIJ");
}

TEST_F(RegionTest, ScrollWindowBlanksAndScrolls) {
  fill_screen([](int r, int) { return static_cast<uint16_t>(0x1E00 | ('a' + r)); });
  locate(4, 4);
  // Rows 2 and 3 move to 3 and 4, and the old row 4 drops out. The cells checked just outside the
  // window must keep their letters.
  scroll_window(3, 1, 2, 5, 2, 10, 4, 20);  // down one line
  EXPECT_EQ(text(2, 10, 20), std::string(11, ' '));
  EXPECT_EQ(attr(2, 10), 0x52);
  EXPECT_EQ(text(3, 10, 20), std::string(11, 'a' + 2));
  EXPECT_EQ(text(4, 10, 20), std::string(11, 'a' + 3));
  EXPECT_EQ(ch(5, 10), 'a' + 5);
  EXPECT_EQ(ch(2, 9), 'a' + 2);
  EXPECT_EQ(ch(2, 21), 'a' + 2);

  scroll_window(2, 1, 7, 0, 8, 1, 8, 80);  // one row up by one: blanked
  EXPECT_EQ(text(8), std::string(80, ' '));
  EXPECT_EQ(ch(9, 1), 'a' + 9);

  // A count of 0 blanks the whole window, as in the BIOS scroll call.
  scroll_window(2, 0, 7, 0, 1, 1, 25, 80);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(text(r), std::string(80, ' '));
    EXPECT_EQ(attr(r, 1), 7);
    EXPECT_EQ(attr(r, 80), 7);
  }
  EXPECT_EQ(cursor(), std::make_pair(4, 4));
}

TEST_F(RegionTest, ScrollWindowUpMovesRowsUp) {
  fill_screen([](int r, int) { return static_cast<uint16_t>(0x0700 | ('a' + r)); });
  // Rows 3-5 move to 1-3, leaving rows 4 and 5 blank in attribute 0x17.
  scroll_window(2, 2, 7, 1, 1, 1, 5, 80);
  EXPECT_EQ(ch(1, 1), 'a' + 3);
  EXPECT_EQ(ch(3, 80), 'a' + 5);
  EXPECT_EQ(text(4), std::string(80, ' '));
  EXPECT_EQ(attr(5, 1), 0x17);
  EXPECT_EQ(ch(6, 1), 'a' + 6);
}

}  // namespace
}  // namespace vemra::test
