// The mouse driver's services, its counts and pointer, the library's calls
// over it, and the one wait for a key, a mouse event or a paste.
#include "pc/mouse.h"

#include <cstring>

#include "harness.h"
#include "pc/clipboard.h"
#include "screenlib/clipboard.h"
#include "screenlib/keys.h"
#include "screenlib/mouse.h"

namespace vemra::test {
namespace {

// Drives the emulated mouse from the host side, with raw reports or scripted input, and checks
// what a program sees through the driver services and the library calls above them. Host reports
// and pointer cells count from 0, library rows and columns from 1, and driver positions are in
// units of 8 per cell, so many expected values are conversions between the three. Tests using the
// library call mouse_init first, except where the point is that the mouse is not in use. The later
// tests cover pasted text, its conversion to code page 437, and the clipboard.
class MouseTest : public PcTest {
 protected:
  // The base class installs the backend first; the host mouse is then declared present, and the
  // first test takes it away again.
  void SetUp() override {
    PcTest::SetUp();
    pc::mouse_set_host_present(true);
  }
};

TEST_F(MouseTest, WithoutAHostMouseTheDriverIsNotInstalledAndEveryServiceIsHarmless) {
  pc::mouse_set_host_present(false);
  // The outputs start at values other than 0, so a 0 afterwards shows that the call wrote them.
  int buttons = 99;
  EXPECT_FALSE(pc::mouse_reset(&buttons));
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(mouse_init(), 0);
  EXPECT_EQ(mouse_installed(), 0);
  show_pointer();
  // Even a report with a button held must leave no state and no event behind when there is no
  // driver.
  pc::mouse_host_report(3, 4, pc::kMouseLeftBit);
  int b = 7, x = 7, y = 7;
  pc::mouse_get_state(&b, &x, &y);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_FALSE(pc::mouse_event_pending());
  int row, col;
  EXPECT_FALSE(pc::mouse_pointer_cell(&row, &col));
}

TEST_F(MouseTest, ResetGivesThreeButtonsAHiddenPointerInTheMiddleAndTheWholeScreen) {
  int buttons = 0;
  ASSERT_TRUE(pc::mouse_reset(&buttons));
  EXPECT_EQ(buttons, 3);
  EXPECT_EQ(pc::mouse_show_counter(), -1);
  int b, x, y;
  pc::mouse_get_state(&b, &x, &y);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(x, 320);  // column 41
  EXPECT_EQ(y, 96);   // row 13
  // Each axis is clamped on its own: 10000 becomes 79 * 8 = 632 and -5 becomes 0.
  pc::mouse_set_position(10000, -5);
  pc::mouse_get_state(&b, &x, &y);
  EXPECT_EQ(x, 632);  // the last cell's left edge, in whole cells
  EXPECT_EQ(y, 0);
  // Positions round down to a whole cell: 123 / 8 is 15, giving 120, and 45 / 8 is 5, giving 40.
  pc::mouse_set_position(123, 45);
  pc::mouse_get_state(&b, &x, &y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 40);
}

TEST_F(MouseTest, TheShowCounterCountsHidesAndStopsAtZero) {
  pc::mouse_reset(nullptr);
  set_mouse(5, 6);
  int row, col;
  // Reset left the counter at -1, and moving the pointer does not show it.
  EXPECT_FALSE(pc::mouse_pointer_cell(&row, &col));
  pc::mouse_show_pointer();
  ASSERT_TRUE(pc::mouse_pointer_cell(&row, &col));
  EXPECT_EQ(row, 4);
  EXPECT_EQ(col, 5);
  pc::mouse_show_pointer();  // no further than 0
  EXPECT_EQ(pc::mouse_show_counter(), 0);
  pc::mouse_hide_pointer();
  pc::mouse_hide_pointer();
  EXPECT_EQ(pc::mouse_show_counter(), -2);
  // From -2 one show reaches only -1, so the pointer stays hidden until the second: each hide
  // needs its own show.
  pc::mouse_show_pointer();
  EXPECT_FALSE(pc::mouse_pointer_cell(&row, &col));
  pc::mouse_show_pointer();
  EXPECT_TRUE(pc::mouse_pointer_cell(&row, &col));
}

TEST_F(MouseTest, PressAndReleaseCountsAndPlacesSinceTheLastCall) {
  pc::mouse_reset(nullptr);
  pc::mouse_host_report(2, 10, pc::kMouseLeftBit);   // press at row 3, column 11
  // The left bit was already set in the report before, so this is movement and adds no press.
  pc::mouse_host_report(4, 12, pc::kMouseLeftBit);   // drag
  pc::mouse_host_report(4, 12, 0);                   // release at row 5, column 13
  pc::mouse_host_report(6, 1, pc::kMouseLeftBit | pc::kMouseRightBit);  // both at row 7
  EXPECT_TRUE(pc::mouse_event_pending());
  int buttons, count, x, y;
  pc::mouse_press_info(pc::kMouseLeft, &buttons, &count, &x, &y);
  EXPECT_EQ(buttons, pc::kMouseLeftBit | pc::kMouseRightBit);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(x, 8);  // the last press: column 2
  EXPECT_EQ(y, 48);
  // The left press query clears the pending event, yet the left release and the right press have
  // not been read; their counts are still there for the calls below.
  EXPECT_FALSE(pc::mouse_event_pending());
  pc::mouse_press_info(pc::kMouseLeft, &buttons, &count, &x, &y);
  EXPECT_EQ(count, 0) << "counts start again after each call";
  pc::mouse_release_info(pc::kMouseLeft, &buttons, &count, &x, &y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 96);
  EXPECT_EQ(y, 32);
  pc::mouse_press_info(pc::kMouseRight, &buttons, &count, &x, &y);
  EXPECT_EQ(count, 1);
  // An unknown button still writes the count, replacing the 1 left by the call before.
  pc::mouse_press_info(7, &buttons, &count, &x, &y);  // no such button
  EXPECT_EQ(count, 0);
}

TEST_F(MouseTest, LimitsKeepThePointerInsideAndNonsenseReportsEndOnTheEdge) {
  mouse_init();
  limit_mouse(20, 30, 5, 10);  // either way round
  // A report outside the limits moves the pointer to the nearest allowed cell, here the top left
  // corner at row 5, column 10.
  pc::mouse_host_report(0, 0, 0);
  int16_t row, col, buttons;
  get_mouse(&row, &col, &buttons);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(col, 10);
  pc::mouse_host_report(9999, 9999, 0);
  get_mouse(&row, &col, &buttons);
  EXPECT_EQ(row, 20);
  EXPECT_EQ(col, 30);
  int16_t x, y;
  get_mouse_units(&x, &y, &buttons);
  // Units count from the screen's left edge, not from the limit: column 30 is 29 cells in.
  EXPECT_EQ(x, 29 * 8);
  EXPECT_EQ(y, 19 * 8);
  limit_mouse(1, 1, 25, 80);
  pc::mouse_host_report(-3, 200, 0);
  get_mouse(&row, &col, &buttons);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 80);
}

TEST_F(MouseTest, ThePointerInvertsTheCellsColoursAndLeavesVideoMemoryAlone) {
  fill_screen([](int, int) { return static_cast<uint16_t>(0x9E41); });  // blinking yellow on blue
  mouse_init();
  show_pointer();
  pc::mouse_host_report(11, 39, 0);
  uint8_t shown[pc::kScreenBytes];
  std::memcpy(shown, screen(), sizeof shown);
  // The pointer is drawn into a copy of the screen, so a program reading video memory never finds
  // it there.
  pc::mouse_draw_pointer(shown);
  size_t at = (11 * 80 + 39) * 2;
  EXPECT_EQ(shown[at], 0x41) << "the character stays";
  // The colour is ANDed, then XORed: 0x9E & 0x77 is 0x16, and 0x16 ^ 0x77 is 0x61. The blink bit
  // is lost on the way.
  EXPECT_EQ(shown[at + 1], (0x9E & 0x77) ^ 0x77) << "the default text pointer";
  EXPECT_EQ(shown[at + 1], 0x61);
  // Putting back the one changed byte lets a single comparison cover the rest of the screen.
  shown[at + 1] = 0x9E;
  EXPECT_EQ(std::memcmp(shown, screen(), sizeof shown), 0) << "only the pointer's cell differs";
  EXPECT_EQ(attr(12, 40), 0x9E);
  // The first mask is ANDed and the second XORed with the whole cell, colour in the high byte:
  // 0x9E41 becomes 0x0041, then 0x7041.
  pc::mouse_set_text_pointer(0x00FF, 0x7000);  // a program's own pointer
  std::memcpy(shown, screen(), sizeof shown);
  pc::mouse_draw_pointer(shown);
  EXPECT_EQ(shown[at + 1], 0x70);
  mouse_done();
  std::memcpy(shown, screen(), sizeof shown);
  pc::mouse_draw_pointer(shown);
  EXPECT_EQ(shown[at + 1], 0x9E) << "no pointer once the program has done with the mouse";
}

TEST_F(MouseTest, WaitEventGivesKeysClicksAndPastesInTheScriptsOrder) {
  mouse_init();
  // Pastes are kept only while this mode is on.
  pc::paste_mode(true);
  keys().type_text("a");
  keys().add_click(8, 30);
  keys().type_text("b");
  // The text contains the bytes of F10, which would show up as a key if the paste went through the
  // key decoder.
  keys().add_paste("x\x1b[21~y");
  keys().add_mouse(9, 31, kMouseRightButton);
  InputEvent e;
  wait_event(&e);
  EXPECT_EQ(e.kind, kInputKey);
  EXPECT_EQ(e.character, 'a');
  EXPECT_EQ(e.scan, 30);
  wait_event(&e);
  ASSERT_EQ(e.kind, kInputMouse);
  // Press and release arrive as one event: both masks name the left button, while buttons, the
  // state now, is already 0.
  EXPECT_EQ(e.mouse.pressed, kMouseLeftButton);
  EXPECT_EQ(e.mouse.released, kMouseLeftButton);
  EXPECT_EQ(e.mouse.left_presses, 1);
  EXPECT_EQ(e.mouse.press_row, 8);
  EXPECT_EQ(e.mouse.press_col, 30);
  EXPECT_EQ(e.mouse.buttons, 0);
  wait_event(&e);
  EXPECT_EQ(e.kind, kInputKey);
  EXPECT_EQ(e.character, 'b');
  wait_event(&e);
  ASSERT_EQ(e.kind, kInputPaste);
  std::string text;
  size_t dropped = 1;
  EXPECT_EQ(read_paste(&text, &dropped), 1);
  EXPECT_EQ(text, "x\x1b[21~y") << "a paste is text, not keys";
  EXPECT_EQ(dropped, 0u);
  EXPECT_EQ(pc::keys_buffered(), 0);
  wait_event(&e);
  ASSERT_EQ(e.kind, kInputMouse);
  EXPECT_EQ(e.mouse.buttons, kMouseRightButton);
  EXPECT_EQ(e.mouse.row, 9);
  EXPECT_EQ(e.mouse.col, 31);
  // Once the script is used up the headless backend throws, so a wait without input ends the test
  // instead of hanging.
  EXPECT_THROW(wait_event(&e), pc::KeyScriptExhausted);
}

TEST_F(MouseTest, WithoutTheMouseInUseWaitEventIsAKeyRead) {
  keys().add_click(8, 30);  // the program never asked for the mouse
  keys().type_text("q");
  InputEvent e;
  // The click that comes first in the script is passed over, not returned and not waited on.
  wait_event(&e);
  EXPECT_EQ(e.kind, kInputKey);
  EXPECT_EQ(e.character, 'q');
}

TEST_F(MouseTest, PastesAreBoundedKeptOnlyWhileAskedForAndJoinedUntilRead) {
  pc::host_paste("lost", 0);  // not asked for
  EXPECT_FALSE(pc::paste_waiting());
  // accept_pastes returns the setting that was in force before: 0 here, 1 when it is turned off
  // below.
  EXPECT_EQ(accept_pastes(1), 0);
  pc::host_paste(std::string(pc::kPasteLimit - 2, 'a'), 0);
  // Only two bytes still fit, so "bc" is kept and "d" is dropped; with the 5 the host had already
  // dropped, that makes 6.
  pc::host_paste("bcd", 5);
  std::string text;
  size_t dropped = 0;
  ASSERT_EQ(read_paste(&text, &dropped), 1);
  EXPECT_EQ(text.size(), pc::kPasteLimit);
  EXPECT_EQ(text.substr(text.size() - 2), "bc");
  EXPECT_EQ(dropped, 6u);
  // Reading takes the paste away, and a read that finds none also empties the caller's string.
  EXPECT_EQ(read_paste(&text, &dropped), 0);
  EXPECT_TRUE(text.empty());
  pc::host_paste("gone", 0);
  EXPECT_EQ(accept_pastes(0), 1);
  EXPECT_FALSE(pc::paste_waiting()) << "turning pastes off drops one not yet read";
}

TEST_F(MouseTest, PasteTextBecomesCodePage437WithQuestionMarksForTheRest) {
  std::string out;
  // The result counts the characters replaced: the euro sign and the four-byte emoji give one
  // question mark each. Control bytes pass through unchanged.
  EXPECT_EQ(paste_to_cp437("Gr\xC3\xBC\xC3\x9F \xE2\x94\x80\xE2\x82\xAC\xF0\x9F\x98\x80\x01\n", &out),
            2u);
  EXPECT_EQ(out, "Gr\x81\xE1 \xC4??\x01\n");
  EXPECT_EQ(paste_to_cp437("\xE2\x98\xBA\xFF", &out), 2u) << "no glyph below 32, no bad bytes";
  EXPECT_EQ(out, "??");
  // The way back is not symmetrical: byte 1 becomes the smiling face, which the call above refused
  // to turn into byte 1, while the newline stays a newline.
  EXPECT_EQ(cp437_to_utf8("\xC9\xCD\n\x01", 4), "\xE2\x95\x94\xE2\x95\x90\n\xE2\x98\xBA");
}

TEST_F(MouseTest, TheClipboardWritesNothingWhereTheHostHasNone) {
  EXPECT_EQ(clipboard_ready(), 0);
  // The copy is refused by its return value and never reaches the backend's list.
  EXPECT_EQ(copy_to_clipboard("text"), 0);
  EXPECT_TRUE(keys().copied().empty());
  keys().set_clipboard(true);
  EXPECT_EQ(clipboard_ready(), 1);
  EXPECT_EQ(copy_to_clipboard("\xE2\x95\x94 box"), 1);
  ASSERT_EQ(keys().copied().size(), 1u);
  // The text is handed on as UTF-8, with no conversion to code page 437.
  EXPECT_EQ(keys().copied()[0], "\xE2\x95\x94 box");
}

}  // namespace
}  // namespace vemra::test
