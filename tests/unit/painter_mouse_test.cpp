// The painter with the mouse: clicks and drags do what the keys they stand
// for do (and a macro records those keys), pastes are laid at the cursor as
// one undo step, and block K copies to the desktop's clipboard or says why
// it cannot.
#include <string>
#include <utility>
#include <vector>

#include "painter/history.h"
#include "painter/pointer.h"
#include "painter_fixture.h"
#include "pc/mouse.h"

namespace vemra::test {
namespace {

constexpr int kLeft = pc::kMouseLeftBit, kRight = pc::kMouseRightBit;
constexpr pc::ScriptedKey kAltU{0, pc::kScanAltU};

class PainterMouseTest : public PainterTest {
 protected:
  void SetUp() override {
    PainterTest::SetUp();
    pc::mouse_set_host_present(true);
  }
  void TearDown() override {
    pointer_reset();
    PainterTest::TearDown();
  }
  // Mouse reports released one emulated second apart, in the same script
  // as keys_then's keys.
  void mouse_then(int row, int col, int buttons) {
    next_key_s_ += 1.0;
    keys().add_mouse(row, col, buttons, seconds_ns(next_key_s_));
  }
  void click_then(int row, int col, int button = kLeft) {
    mouse_then(row, col, button);
    mouse_then(row, col, 0);
  }
  // Pressed on the first cell, moved over the others, let go on the last.
  void drag_then(const std::vector<std::pair<int, int>>& cells) {
    for (const auto& [r, c] : cells) mouse_then(r, c, kLeft);
    mouse_then(cells.back().first, cells.back().second, 0);
  }
  void paste_then(const std::string& text, size_t dropped = 0) {
    next_key_s_ += 1.0;
    keys().add_paste(text, dropped, seconds_ns(next_key_s_));
  }
  // Alt-F10, and No to the save question a changed picture brings.
  void leave(bool changed = true) {
    keys_then({pk::alt_f10});
    if (changed) keys_then({letter('n')});
  }
  static std::string macro_text() {
    auto bytes = read_file("macro.dat");
    std::string s(bytes.begin(), bytes.end());
    std::string out;
    for (char c : s)
      if (c != '\r' && c != '\n') out += c;
    return out;
  }
  static std::string repeat(const char* token, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += token;
    return s;
  }
};

TEST_F(PainterMouseTest, AClickMovesTheCursorAndEndsTheTypingRun) {
  keys_then(typed("ab"));
  click_then(5, 10);
  keys_then(typed("X"));
  click_then(25, 40);  // the status line is no picture: nothing
  keys_then(typed("Y"));
  leave();
  run_painter();
  EXPECT_EQ(text(1, 1, 2), "ab");
  EXPECT_EQ(text(5, 10, 11), "XY");
  EXPECT_EQ(history_steps(), 2u) << "the jump ends the first typing run";
}

TEST_F(PainterMouseTest, ADragMarksABlockThatBBoxesAsOneStepAndTheMacroKeepsItsKeys) {
  keys_then({pk::alt_f9});
  drag_then({{3, 5}, {4, 8}, {6, 12}});
  keys_then({letter('b'), letter('1'), pk::alt_f9});
  leave();
  run_painter();
  EXPECT_EQ(ch(3, 5), 218);
  EXPECT_EQ(ch(3, 12), 191);
  EXPECT_EQ(ch(6, 5), 192);
  EXPECT_EQ(ch(6, 12), 217);
  EXPECT_EQ(ch(4, 5), 179);
  EXPECT_EQ(ch(6, 8), 196);
  EXPECT_EQ(ch(4, 8), ' ') << "inside the box";
  EXPECT_EQ(history_steps(), 1u);
  // The jump, F3, then the corner after the pointer: (4, 8), then (6, 12).
  EXPECT_EQ(macro_text(), repeat("{DOWN}", 2) + repeat("{RIGHT}", 4) + "{F3}" + "{DOWN}" +
                              repeat("{RIGHT}", 3) + repeat("{DOWN}", 2) + repeat("{RIGHT}", 4) +
                              "b1");
  // Played back on a new picture, the keys draw the same box.
  const Screen drawn(screen(), screen() + kRecordBytes);
  leave();
  run_painter({"/M"});
  EXPECT_EQ(same_rows(Screen(screen(), screen() + kRecordBytes), drawn, 1, 24), "");
}

TEST_F(PainterMouseTest, ADestinationIsDraggedToAndPlacedWhereItIsLetGo) {
  keys_then(typed("AB"));
  drag_then({{1, 1}, {1, 2}});
  keys_then({letter('m')});
  drag_then({{10, 20}, {11, 25}, {12, 30}});
  leave();
  run_painter();
  EXPECT_EQ(text(12, 30, 31), "AB");
  EXPECT_EQ(text(1, 1, 2), "  ");
  EXPECT_EQ(history_steps(), 2u);  // the typing and the move
}

TEST_F(PainterMouseTest, APressInBlockModeTakesTheCornerThere) {
  keys_then({pk::f3});
  click_then(3, 4);
  keys_then({letter('f'), letter('#')});
  leave();
  run_painter();
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(text(r, 1, 5), "#### ") << r;
  EXPECT_EQ(text(4, 1, 4), "    ");
}

TEST_F(PainterMouseTest, ALineIsDrawnAlongTheCellsThePointerPasses) {
  click_then(5, 10);
  keys_then({pk::f6, letter('1')});
  // Fast moves leave cells out: the pen still goes one cell at a time.
  drag_then({{5, 10}, {5, 12}, {7, 12}});
  keys_then({pk::esc});
  leave();
  run_painter();
  EXPECT_EQ(ch(5, 10), 196);
  EXPECT_EQ(ch(5, 11), 196);
  EXPECT_EQ(ch(5, 12), 191);
  EXPECT_EQ(ch(6, 12), 179);
  EXPECT_EQ(ch(7, 12), 179);
  EXPECT_EQ(history_steps(), 1u);
}

TEST_F(PainterMouseTest, ChartClicksChooseAndARightClickTakesTheColourUnderThePointer) {
  // Colour chart: pair (f 4, b 1) at row 5, columns 20-22.
  keys_then({pk::f2});
  click_then(5, 21);
  keys_then(typed("Q"));
  keys_then({pk::f2});
  click_then(3, 32);  // (7, 0)
  keys_then(typed("R"));
  click_then(1, 1, kRight);
  keys_then(typed("S"));
  leave();
  run_painter();
  EXPECT_EQ(text(1, 1, 3), "QRS");
  EXPECT_EQ(attr(1, 1), 0x14);
  EXPECT_EQ(attr(1, 2), 0x07);
  EXPECT_EQ(attr(1, 3), 0x14) << "typed in the colour taken, where the cursor was";
}

TEST_F(PainterMouseTest, AReplacementChartAndTheStyleMenuChooseTheEntryClicked) {
  keys_then(typed("ab"));
  keys_then({pk::home});
  // Alt-F: replace foreground 7 (entry 8 of row 3, columns 35-39) by
  // foreground 2 (entry 3 of row 7, columns 15-19).
  keys_then({{0, pc::kScanAltF}});
  click_then(9, 37);
  click_then(17, 17);
  // F6 and a click on style 2 (columns 23-27 of rows 8-10): double lines.
  keys_then({pk::down, pk::f6});
  click_then(9, 24);
  keys_then({pk::right, pk::esc});
  leave();
  run_painter();
  EXPECT_EQ(attr(1, 1), 0x02);
  EXPECT_EQ(attr(1, 2), 0x02);
  EXPECT_EQ(ch(2, 1), 205);
  EXPECT_EQ(ch(2, 2), 205);
}

TEST_F(PainterMouseTest, AClickOnAKeyShownInAQuestionAnswersIt) {
  // The save question of the fixture's file shows "Y  N  Esc" in record 12,
  // row 5 (screen row 12, columns 30-38).
  auto put = [this](int r, int c, const char* s) {
    for (int i = 0; s[i]; ++i)
      ui_[12][(r - 1) * 160 + (c - 1 + i) * 2] = static_cast<uint8_t>(s[i]);
  };
  put(5, 51, " Y  N  Esc or ");
  write_records("QOR.SCR", ui_, kUiRecords);
  keys_then(typed("z"));
  keys_then({pk::enter, pk::enter});
  keys_then(typed("N"));
  keys_then({pk::esc});
  click_then(3, 1);    // an "N" of the picture, outside the window: no key
  click_then(12, 41);  // "or": no key
  click_then(12, 39);  // "Esc": back to the picture
  keys_then({pk::esc});
  click_then(12, 34);  // "N": leave without saving
  run_painter();
  EXPECT_EQ(text(1, 1, 1), "z");
  // Left as Escape leaves: row 25 blank (the click's release is still
  // unread).
  EXPECT_EQ(text(25), std::string(80, ' '));
  EXPECT_EQ(keys().keys_left(), 1u);
}

TEST_F(PainterMouseTest, AFloodOfReportsInADialogAndFarOutsideDoesNoHarm) {
  keys_then({pk::f1});
  for (int i = 0; i < 40; ++i) mouse_then(1 + i % 30, 1 + (i * 7) % 90, kLeft);
  mouse_then(10000, 10000, kLeft);
  mouse_then(10000, 10000, 0);
  keys_then({pk::esc});
  click_then(5, 5);
  keys_then(typed("X"));
  leave();
  run_painter();
  EXPECT_EQ(ch(5, 5), 'X');
  EXPECT_EQ(history_steps(), 1u) << "the reports in the help changed nothing";
}

TEST_F(PainterMouseTest, APasteIsLaidAtTheCursorInItsColoursAsOneUndoStep) {
  click_then(23, 75);
  // Red from SGR 31, then the typing colour again; a Tab; a character code
  // page 437 lacks; an Escape and an F-key sequence that are no keys; two
  // lines too many.
  paste_then("ab\x1b[31mcdef\x1b[0mgh\r\n\t\xE2\x82\xACx\x1b[21~\x1bQ\nline3\nline4\n");
  keys_then(typed("Z"));
  leave();
  run_painter();
  EXPECT_EQ(text(23, 75, 80), "Zbcdef");
  EXPECT_EQ(attr(23, 76), 0x07);
  EXPECT_EQ(attr(23, 77), 0x04);
  EXPECT_EQ(attr(23, 80), 0x04);
  EXPECT_EQ(text(24, 75, 80), "      ") << "a Tab's blanks, then the rest past column 80";
  EXPECT_EQ(ch(23, 74), ' ');
  EXPECT_EQ(ch(22, 75), ' ');
  // The note was there until the next key, and is gone after it.
  auto w = waits();
  bool noted = false;
  for (const auto& s : w) {
    std::string row;
    for (int c = 1; c <= 80; ++c) row += static_cast<char>(s[24 * 160 + (c - 1) * 2]);
    noted |= row.rfind("Paste: 2 lines, 6 characters dropped; 1 became ? (not in code page 437)",
                       0) == 0;
  }
  EXPECT_TRUE(noted);
  EXPECT_EQ(text(25, 1, 4), "Row=");
  EXPECT_EQ(text(25, 18, 22), "COLOR");
  EXPECT_EQ(attr(23, 75), 0x07) << "Z, typed where the cursor stayed";
  EXPECT_EQ(history_steps(), 2u);
}

TEST_F(PainterMouseTest, AllOfAPasteIsUndoneAtOnce) {
  paste_then("\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\nsecond\n");
  keys_then({kAltU});
  leave(false);
  run_painter();
  EXPECT_EQ(history_steps(), 1u);
  EXPECT_EQ(history_step_name(0), "paste text");
  EXPECT_EQ(history_position(), 0u);
  EXPECT_EQ(text(1, 1, 6), std::string(6, ' '));
  EXPECT_EQ(text(2, 1, 6), std::string(6, ' '));
}

TEST_F(PainterMouseTest, AForeignCharacterBecomesAQuestionMark) {
  paste_then("\xC3\xA9t\xC3\xA9 \xE6\x97\xA5");
  leave();
  run_painter();
  EXPECT_EQ(text(1, 1, 5), "\x82t\x82 ?");
}

TEST_F(PainterMouseTest, KCopiesTheBlockToTheClipboardLineByLine) {
  keys().set_clipboard(true);
  keys_then(typed("ab  "));
  keys_then({pk::enter});
  keys_then(typed("\x82" "d"));
  drag_then({{1, 1}, {2, 4}});
  keys_then({letter('k')});
  leave();
  run_painter();
  ASSERT_EQ(keys().copied().size(), 1u);
  EXPECT_EQ(keys().copied()[0], "ab\n\xC3\xA9" "d");
  EXPECT_EQ(text(1, 1, 4), "ab  ") << "K changes nothing";
  EXPECT_EQ(attr(2, 2), 0x07);
}

TEST_F(PainterMouseTest, KWithoutAClipboardSaysSoInAWindowAndCopiesNothing) {
  keys_then(typed("ab"));
  keys_then({pk::f3, pk::right, letter('K'), pk::esc});
  leave();
  run_painter();
  EXPECT_TRUE(keys().copied().empty());
  const PainterWindow& w = kPainterWindows[kNoClipboardWindow];
  EXPECT_GE(wait_showing(w.record, w.top, w.left, w.bottom, w.right, w.row, w.column), 0);
  EXPECT_EQ(text(1, 1, 2), "ab");
  EXPECT_EQ(attr(1, 1), 0x07) << "the highlight is gone";
}

}  // namespace
}  // namespace vemra::test
