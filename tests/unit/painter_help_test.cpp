// Help pages, reference pages and the note window: which windows appear in
// which order, and that the picture comes back untouched.
#include "painter_fixture.h"

namespace vemra::test {
namespace {

class HelpTest : public PainterTest {
 protected:
  // The page of each wait, by the table of help windows; 0 for none.
  struct Window {
    int record, top, left, bottom, right, row, col;
  };
  int page_of(const Screen& s, const std::vector<Window>& pages) const {
    for (size_t i = 0; i < pages.size(); ++i) {
      const Window& p = pages[i];
      if (region_diff(s, ui_[p.record], p.top, p.left, p.bottom, p.right, p.row, p.col).empty())
        return static_cast<int>(i + 1);
    }
    return 0;
  }
  std::vector<int> pages_shown(const std::vector<Window>& pages) const {
    std::vector<int> seen;
    for (const auto& s : waits()) seen.push_back(page_of(s, pages));
    return seen;
  }
  const std::vector<Window> help_ = {
      {2, 1, 1, 16, 36, 4, 22}, {2, 1, 39, 16, 74, 4, 22}, {3, 1, 1, 19, 66, 3, 7},
      {4, 1, 1, 19, 66, 3, 7},  {5, 1, 1, 19, 66, 3, 7},   {6, 1, 1, 19, 66, 3, 7},
      {7, 1, 1, 19, 66, 3, 7},  {8, 1, 1, 19, 66, 3, 7},   {17, 1, 1, 19, 66, 3, 7},
      {19, 1, 1, 19, 66, 3, 7}};
  const std::vector<Window> reference_ = {{10, 1, 1, 24, 40, 1, 20}, {10, 1, 41, 24, 80, 1, 20},
                                          {11, 1, 1, 24, 40, 1, 20}, {11, 1, 41, 24, 80, 1, 20},
                                          {12, 1, 1, 24, 40, 1, 20}, {18, 1, 1, 24, 40, 1, 20},
                                          {18, 1, 41, 24, 80, 1, 20}};
};

TEST_F(HelpTest, HelpPagesInOrderAndPageTwoClearsPageThree) {
  keys_then({pk::f1, pk::pgdn, pk::down, pk::pgdn, letter('x'), pk::f1, pk::pgup, pk::up});
  keys_then({pk::pgup, pk::pgup, pk::esc});
  keys_then({pk::f1});
  for (int i = 0; i < 10; ++i) keys_then({pk::pgdn});
  keys_then({pk::esc, pk::alt_f10});
  run_painter();
  std::vector<int> want = {0, 1, 2, 3, 4, 4, 4, 3, 2, 1, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 0};
  EXPECT_EQ(pages_shown(help_), want);
  auto w = waits();
  // Page 2 after page 3: nothing of page 3 is left around it.
  EXPECT_EQ(text_of(w[8], 3, 7, 72), std::string(66, ' '));
  EXPECT_EQ(text_of(w[8], 21, 7, 72), std::string(66, ' '));
  // The screen and the cursor come back after Escape.
  EXPECT_EQ(same_rows(w[11], w[0], 1, 25), "");
  EXPECT_EQ(shots().back().cursor.start_line, 6);
  EXPECT_EQ(painter.screen_changed, 0);
}

TEST_F(HelpTest, HelpGivesBackTheInsertCursor) {
  keys_then({pk::ins, pk::f1, pk::esc, pk::alt_f10});
  run_painter();
  std::vector<const Shot*> blocking;
  for (const auto& s : shots())
    if (s.poll && s.blocking) blocking.push_back(&s);
  ASSERT_EQ(blocking.size(), 4u);
  EXPECT_FALSE(blocking[2]->cursor.visible) << "hidden while the page is shown";
  EXPECT_EQ(blocking[3]->cursor.start_line, 2);
  EXPECT_TRUE(blocking[3]->cursor.visible);
}

TEST_F(HelpTest, ReferencePagesAreARingOfSeven) {
  keys_then({pk::f8});
  for (int i = 0; i < 7; ++i) keys_then({pk::pgdn});
  keys_then({letter('x'), pk::down, pk::pgup, pk::pgup, pk::esc, pk::alt_f10});
  run_painter();
  std::vector<int> want = {0, 1, 2, 3, 4, 5, 6, 7, 1, 1, 1, 7, 6, 0};
  EXPECT_EQ(pages_shown(reference_), want);
  auto w = waits();
  EXPECT_EQ(same_rows(w.back(), w[0], 1, 25), "");
}

TEST_F(HelpTest, NoteWindowLinesColumnsAndClearing) {
  std::string seventy_five;
  for (int i = 0; i < 75; ++i) seventy_five += static_cast<char>('a' + i % 26);
  keys_then({pk::alt_w});
  keys_then(typed(seventy_five));
  keys_then({pk::enter, letter('B'), pk::backspace});
  for (int i = 0; i < 7; ++i) keys_then({pk::enter});  // line 8, then back to line 1
  keys_then({letter('C'), pk::f1});                    // other extended keys do nothing
  keys_then({pk::pgdn, letter('D'), pk::esc, pk::alt_f10});
  run_painter();
  auto w = waits();
  // The wait for PgDn: the typed text in the note colours.
  const Screen& typed_text = w[w.size() - 4];
  EXPECT_EQ(text_of(typed_text, 15, 5, 74), "C" + seventy_five.substr(1, 69));
  EXPECT_EQ(text_of(typed_text, 15, 75, 76), text_of(ui_[13], 12, 73, 74)) << "75 letters: 70 kept";
  EXPECT_EQ(text_of(typed_text, 16, 5, 6), "B\x08");
  EXPECT_EQ(attr_at(typed_text, 15, 5), 0x4F);
  EXPECT_EQ(typed_text.size(), 4000u);
  // After PgDn: a fresh window, D at line 1, column 1.
  const Screen& cleared = w[w.size() - 2];
  EXPECT_EQ(text_of(cleared, 15, 5, 5), "D");
  EXPECT_EQ(region_diff(cleared, ui_[13], 12, 4, 12, 74, 15, 6), "");
  EXPECT_EQ(region_diff(cleared, ui_[13], 13, 1, 20, 74, 16, 3), "");
  EXPECT_EQ(same_rows(w.back(), w[0], 1, 25), "") << "Escape gives the picture back";
  EXPECT_EQ(painter.screen_changed, 0);
}

}  // namespace
}  // namespace vemra::test
