// The text and money fields with the mouse and pastes: a paste is typed into
// the field and starts nothing; a click moves within the field, and ends it
// where the form asks for that.
#include <cstring>
#include <string>

#include "harness.h"
#include "pc/clipboard.h"
#include "pc/mouse.h"
#include "screenlib/field.h"
#include "screenlib/mouse.h"
#include "screenlib/number.h"

namespace vemra::test {
namespace {

namespace k = pc::keys;
constexpr char kFill = 22;
constexpr int kRow = 10, kCol = 21;

class FieldMouseTest : public PcTest {
 protected:
  void TearDown() override {
    set_field_clicks(0);
    PcTest::TearDown();
  }
  int16_t run(char* value, int length, const char* mask = "", const char* options = " ") {
    return input_field(value, options, kRow, 1, 15, "Field:", kRow, kCol,
                       static_cast<int16_t>(length), 15, 4, 14, 1, kFill, mask);
  }
  void enter() { keys().add_key(k::enter.character, k::enter.scan); }
  static void use_mouse() {
    pc::mouse_set_host_present(true);
    ASSERT_EQ(mouse_init(), 3);
  }
};

TEST_F(FieldMouseTest, APasteIsTypedUpToTheFieldsEndAndEndsNothing) {
  char value[16] = "";
  // An Escape, Enter, Tab, an F-key sequence and Ctrl-Enter inside: text.
  keys().add_paste("ab\x1b[21~\x1b\t" "c\x0a" "never");
  keys().add_key(0, pc::kScanHome);
  keys().type_text("Z");
  enter();
  EXPECT_EQ(run(value, 10), 13) << "only the Enter key ends the field";
  // "\x1b[21~" is typed as "[21~"; the line break ends the paste.
  EXPECT_EQ(std::string(value), "Zb[21~ c");
  EXPECT_EQ(pc::keys_buffered(), 0);
  EXPECT_FALSE(pc::paste_mode_on()) << "pastes are off again after the field";
}

TEST_F(FieldMouseTest, APasteStopsAtTheEndAndForeignCharactersComeInAsQuestionMarks) {
  char value[16] = "";
  keys().add_paste("Gr\xC3\xBC\xC3\x9F\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC and more");
  keys().type_text("X");  // beyond the end: refused as typing is
  enter();
  EXPECT_EQ(run(value, 8), 13);
  EXPECT_EQ(std::string(value), "Gr\x81\xE1? ??");
  EXPECT_EQ(text(kRow, kCol, kCol + 7), "Gr\x81\xE1? ??");
}

TEST_F(FieldMouseTest, APasteKeepsToTheMaskAndTheOptions) {
  char phone[16] = "";
  keys().add_paste("(555) 123-4567 ext 9");
  enter();
  EXPECT_EQ(run(phone, 14, "(###)-###-####"), 13);
  EXPECT_EQ(std::string(phone), "(555)-123-4567");
  char state[4] = "";
  keys().add_paste("ny");
  enter();
  EXPECT_EQ(run(state, 2, "", "U"), 13);
  EXPECT_EQ(std::string(state), "NY");
}

TEST_F(FieldMouseTest, AClickInTheFieldMovesTheCursorThere) {
  use_mouse();
  char value[16] = "abcdef";
  keys().add_click(kRow, kCol + 3);
  keys().type_text("X");
  keys().add_click(kRow, kCol + 40);  // elsewhere, and the form did not ask: ignored
  keys().add_click(kRow + 1, kCol);
  keys().type_text("Y");
  enter();
  EXPECT_EQ(run(value, 10), 13);
  EXPECT_EQ(std::string(value), "abcXYf");
}

TEST_F(FieldMouseTest, AClickOnALiteralGoesOnToTheNextSlot) {
  use_mouse();
  char value[16] = "";
  keys().add_click(kRow, kCol + 4);  // the ")" of "(###)-###-####"
  keys().type_text("7");
  enter();
  EXPECT_EQ(run(value, 14, "(###)-###-####"), 13);
  EXPECT_EQ(std::string(value), "(   )-7  -");
}

TEST_F(FieldMouseTest, AClickElsewhereEndsTheFieldWhereTheFormAsks) {
  use_mouse();
  set_field_clicks(1);
  char value[16] = "";
  keys().type_text("ab");
  keys().add_click(15, 60);
  EXPECT_EQ(run(value, 10), kFieldClicked);
  EXPECT_EQ(std::string(value), "ab");
  int16_t row, col;
  last_field_click(&row, &col);
  EXPECT_EQ(row, 15);
  EXPECT_EQ(col, 60);
  // A right click, a release or a move is no click.
  keys().add_mouse(3, 3, pc::kMouseRightBit);
  keys().add_mouse(4, 4, 0);
  enter();
  EXPECT_EQ(run(value, 10), 13);
  // The money field too, but a click inside it is not its end.
  double amount = 0;
  keys().add_click(kRow, kCol - 2);
  keys().add_click(2, 2);
  EXPECT_EQ(input_number(&amount, kRow, 1, 15, "Amount:", kRow, kCol, 11, 15, 4, 14, 1, kFill),
            kFieldClicked);
}

TEST_F(FieldMouseTest, WithoutAMouseClicksInTheScriptAreNothing) {
  char value[16] = "";
  keys().add_click(kRow, kCol + 3);  // the program never asked for the mouse
  keys().type_text("q");
  enter();
  EXPECT_EQ(run(value, 10), 13);
  EXPECT_EQ(std::string(value), "q");
}

}  // namespace
}  // namespace vemra::test
