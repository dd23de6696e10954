// The demonstration with a mouse: a click chooses a menu item, ends a wait
// for a key, and moves between the form's fields.
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "pc/mouse.h"
#include "screenlib/mouse.h"

namespace vemra::test {
namespace {

namespace k = pc::keys;

class DemoMouseTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    write_files();
    choose_colour();
    pc::mouse_set_host_present(true);
    ASSERT_EQ(mouse_init(), 3);
  }
};

TEST_F(DemoMouseTest, AClickOnAMenuItemChoosesItAndClicksBesideTheItemsDoNothing) {
  struct Case {
    const char* name;
    int row, col;
    int record;  // the action's first screen
  };
  const std::vector<Case> cases = {
      {"D at its left end", 12, 28, 25}, {"T at its right end", 14, 51, 20}, {"M", 16, 40, 21},
      {"V", 10, 30, 5},                  {"S", 8, 45, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys().add_click(9, 40);       // between two items
    keys().add_click(c.row, 27);   // beside the bar
    keys().add_click(c.row, 52);
    keys().add_mouse(c.row, c.col, pc::kMouseRightBit);  // not the left button
    keys().add_mouse(c.row, c.col, 0);
    keys().add_click(c.row, c.col);
    keys().add_key(k::esc.character, k::esc.scan);
    shots().clear();
    EXPECT_THROW(main_menu(), pc::KeyScriptExhausted);
    auto w = waits();
    ASSERT_GE(w.size(), 2u);
    // The action's first screen, then the menu again.
    EXPECT_EQ("", same_rows(w[w.size() - 2], colour_[c.record], 1, 25));
    EXPECT_EQ("", region_diff(w.back(), colour_[3], 1, 1, 7, 80, 1, 1));
  }
}

TEST_F(DemoMouseTest, AClickEndsAWaitForAKeyAsEnterWouldAndTheKeyboardStillWorks) {
  keys().add_mouse(5, 5, 0);  // a move alone ends nothing
  keys().add_click(5, 5);
  EXPECT_EQ(wait_key(), 13);
  keys().add_key(k::esc.character, k::esc.scan);
  EXPECT_EQ(wait_key(), 0);
}

TEST_F(DemoMouseTest, AClickInAnotherFieldOfTheFormMovesThere) {
  const std::vector<const char*> prompts = {"Enter the full name.", "Enter the phone number.",
                                            "Enter their YTD Sales Amount",
                                            "Enter the mail code."};
  keys().type_text("a");    // the introduction
  keys().add_click(11, 20); // field 6, the phone number
  keys().add_click(11, 50); // field 7, the amount
  keys().add_click(3, 3);   // no field: the amount stays
  keys().add_click(14, 48); // field 9, the mail code
  keys().add_key(k::esc.character, k::esc.scan);
  keys().type_text("q");    // the closing screen
  shots().clear();
  EXPECT_EQ(data_entry_demo(), 'q');
  std::vector<std::string> seen;
  for (const Shot& s : shots()) {
    if (!s.poll || !s.blocking) continue;
    std::string p = text_of(s.screen, 19, 10, 59);
    while (!p.empty() && p.back() == ' ') p.pop_back();
    if (seen.empty() || seen.back() != p) seen.push_back(p);
  }
  // The introduction and the closing screen show no prompt of the form.
  std::vector<std::string> fields;
  for (const std::string& p : seen)
    for (const char* want : prompts)
      if (p == want) fields.push_back(p);
  EXPECT_EQ(fields, std::vector<std::string>(prompts.begin(), prompts.end()));
}

}  // namespace
}  // namespace vemra::test
