// Start-up questions, wait_key and the main menu.
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "screenlib/keys.h"
#include "screenlib/video.h"

namespace vemra::test {
namespace {

namespace k = pc::keys;

// Ends in a blank, and the answer is echoed right after it in upper case, so typing c leaves
// "(C/B)? C" on row 1. The flicker question has no such blank, and its answer follows the question
// mark directly, as in "(Y/N)?N".
const std::string kColourQuestion =
    "Do you wish to display this demo in Color or Black & White (C/B)? ";
const std::string kFlickerQuestion =
    "Does your screen flicker when fast screen writes are used (Y/N)?";

// Strips the blanks that pad a screen row, so an empty row compares equal to "".
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// One run of the start-up questions: the adapter and keys going in, then the expected file,
// painter arguments, globals and echoed rows. An empty row2 means the flicker question was not
// asked.
struct StartCase {
  const char* name;
  bool mono;
  std::vector<pc::ScriptedKey> keys;
  const char* file;
  std::vector<std::string> args;
  int16_t snow, bar_bg, bar_mask;
  std::string row1, row2;
  size_t keys_left;
};

TEST_F(DemoTest, StartUpAnswersSetFileBarAndPainterArgs) {
  const std::vector<StartCase> cases = {
      {"lower c after ignored keys, then n",
       false,
       {letter('x'), letter('X'), k::enter, k::f1, letter('c'), letter('q'), letter('n')},
       "vemra.scr",
       {"", "/M", "", ""},
       0,
       5,
       15,
       kColourQuestion + "C",
       kFlickerQuestion + "N",
       0},
      {"b then y",
       false,
       {letter('b'), letter('y')},
       "vemra.bw",
       {"", "/M", "/B", "/S"},
       1,
       7,
       0,
       kColourQuestion + "B",
       kFlickerQuestion + "Y",
       0},
      {"C then Y",
       false,
       {letter('C'), letter('Y')},
       "vemra.scr",
       {"", "/M", "", "/S"},
       1,
       5,
       15,
       kColourQuestion + "C",
       kFlickerQuestion + "Y",
       0},
      {"monochrome adapter: B, no flicker question",
       true,
       {letter('B'), letter('y')},
       "vemra.bw",
       {"", "/M", "/B", ""},
       0,
       7,
       0,
       kColourQuestion + "B",
       "",
       1},
      {"monochrome adapter: c",
       true,
       {letter('c'), letter('y')},
       "vemra.scr",
       {"", "/M", "", ""},
       0,
       5,
       15,
       kColourQuestion + "C",
       "",
       1},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    if (tc.mono)
      use_mono_spy();
    else
      use_spy(pc::Settings{});
    // This global outlives a case: the two cases answered Y leave it at 1, while the monochrome
    // cases, which never ask about flicker, expect 0.
    snow_check = 0;
    keys().add_keys(tc.keys);
    start_up_dialogue();

    EXPECT_STREQ(tc.file, demo_screen_file);
    // Slot 1 holds "/M" in every case, slot 2 "/B" for black and white, and slot 3 "/S" when the
    // screen flickers. A slot not in use holds an empty string, not a null pointer, which
    // std::string could not be built from.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tc.args[i], std::string(painter_args[i])) << "slot " << i;
    EXPECT_EQ(tc.snow, snow_check);
    EXPECT_EQ(tc.bar_bg, bar_background);
    EXPECT_EQ(tc.bar_mask, bar_keep_mask);
    EXPECT_EQ(tc.row1, trimmed(text(1))) << "the ignored keys echo nothing";
    EXPECT_EQ(tc.row2, trimmed(text(2)));
    EXPECT_EQ("", trimmed(text(3)));
    // An unread key may still be in the script or already in the keyboard buffer, so both are
    // counted. On the monochrome adapter the y stays unread, which gives 1.
    EXPECT_EQ(tc.keys_left, keys().keys_left() + pc::keys_buffered()) << "keys not read";
    EXPECT_FALSE(pc::cursor_state().visible) << "the cursor is hidden at the end";
  }
}

TEST_F(DemoTest, StartUpClearsTheScreenFirst) {
  // Puts an A with attribute 0x4E in every cell, so a cell that was not cleared shows up in both
  // its character and its attribute.
  fill_screen([](int, int) { return 0x4E41; });
  keys().add_keys({letter('c'), letter('n')});
  start_up_dialogue();
  EXPECT_EQ(' ', ch(25, 80));
  EXPECT_EQ(0x07, attr(25, 80));
  EXPECT_EQ(0x07, attr(1, 1));
}

// The character code is returned if there is one, otherwise the scan code, taken as a signed byte:
// 200 becomes 200 - 256 = -56. A code of 27 gives 0 even when it arrives as a scan code without a
// character.
TEST_F(DemoTest, WaitKeyGivesZeroForEscapeAndSignedCodes) {
  struct Case {
    pc::ScriptedKey key;
    int16_t result;
  } cases[] = {
      {k::esc, 0},     {letter('a'), 97}, {k::f1, 59},          {k::up, 72},
      {{200, 0}, -56}, {{0, 27}, 0},      {k::ctrl_pgup, -124},
  };
  // No signed byte can be 555, so any store of a key code into last_key would be noticed.
  last_key = 555;
  for (const auto& c : cases) {
    keys().add_key(c.key.character, c.key.scan);
    EXPECT_EQ(c.result, wait_key()) << int(c.key.character) << "/" << int(c.key.scan);
    EXPECT_EQ(c.key.scan, scan_code);
  }
  EXPECT_EQ(555, last_key) << "wait_key leaves last_key alone";
}

// ---- menu ------------------------------------------------------------------

// Row (8..18) whose columns 28-51 carry the bar in the given screen, checking
// that every other item row shows its record attributes or the left-behind
// attributes; -1 if no row or several rows carry it.
int bar_row(const Screen& s, const Screen& rec, int16_t bar_bg, int16_t mask) {
  int found = -1;
  for (int row = 8; row <= 18; row += 2) {
    bool bar = true;
    for (int c = 28; c <= 51; ++c) {
      uint8_t old = attr_at(rec, row, c);
      // With mask 15 the record's foreground survives under the bar: 0x1E with background 5
      // becomes 0x5E. Otherwise the whole attribute is replaced, and background 7 gives 0x70.
      uint8_t want = mask == 15 ? static_cast<uint8_t>(bar_bg << 4 | (old & 0x0F))
                                : static_cast<uint8_t>(bar_bg << 4);
      if (attr_at(s, row, c) != want) bar = false;
    }
    if (bar) {
      // A second row with the bar makes the result -1, so a bar that was drawn anew without being
      // taken off its old row fails the test.
      if (found != -1) return -1;
      found = row;
    }
  }
  return found;
}

TEST_F(DemoTest, MenuBarMovesAndWrapsInColour) {
  write_files();
  choose_colour();
  // Up from 1 wraps to 11, Down from 11 to 1, then Down, Escape and F1
  // (nothing), Down, Up.
  press({k::up, k::down, k::down, k::esc, k::f1, k::down, k::up}, 1.0);
  EXPECT_THROW(main_menu(), pc::KeyScriptExhausted);

  auto w = waits();
  // Seven keys make eight waits: one for each key, and a last one that finds the script empty and
  // throws. So w[i] is the screen after i keys.
  ASSERT_EQ(8u, w.size());
  const Screen& rec = colour_[3];
  const int expected[] = {8, 18, 8, 10, 10, 10, 12, 10};
  for (size_t i = 0; i < w.size(); ++i) {
    SCOPED_TRACE("wait " + std::to_string(i));
    EXPECT_EQ(expected[i], bar_row(w[i], rec, 5, 15));
    EXPECT_EQ("", region_diff(w[i], rec, 1, 1, 7, 80, 1, 1));
    for (int row = 8; row <= 18; row += 2) {
      EXPECT_EQ(text_of(rec, row, 1, 80), text_of(w[i], row, 1, 80)) << "characters stay";
      // The bar's own row was already checked by bar_row.
      if (row == expected[i]) continue;
      // Rows not yet visited keep the record's attributes; rows the bar
      // left get background 1 under their own foreground.
      bool visited =
          (i >= 1 && (row == 8 || row == 18)) || (i >= 3 && row == 10) || (i >= 6 && row == 12);
      for (int c = 28; c <= 51; ++c) {
        uint8_t old = attr_at(rec, row, c);
        // For example, an item drawn as 0x4E is left as 0x1E once the bar has moved on.
        uint8_t want = visited ? static_cast<uint8_t>(0x10 | (old & 0x0F)) : old;
        ASSERT_EQ(want, attr_at(w[i], row, c)) << "row " << row << " col " << c;
      }
    }
  }
}

TEST_F(DemoTest, MenuBarInBlackAndWhiteReplacesTheWholeAttribute) {
  write_files();
  choose_mono();
  press({k::down, k::down}, 1.0);
  EXPECT_THROW(main_menu(), pc::KeyScriptExhausted);
  auto w = waits();
  ASSERT_EQ(3u, w.size());
  EXPECT_EQ("", region_diff(w[0], mono_[3], 1, 1, 7, 80, 1, 1)) << "the menu comes from vemra.bw";
  // w[0] has the bar on the first item, w[2] has it two items down. In black and white the rows it
  // left become 0x17 whatever foreground the record gave them.
  for (int c = 28; c <= 51; ++c) {
    EXPECT_EQ(0x70, attr_at(w[0], 8, c));
    EXPECT_EQ(0x17, attr_at(w[2], 8, c));
    EXPECT_EQ(0x17, attr_at(w[2], 10, c));
    EXPECT_EQ(0x70, attr_at(w[2], 12, c));
  }
  EXPECT_EQ(attr_at(mono_[3], 8, 27), attr_at(w[2], 8, 27)) << "only columns 28-51 change";
  EXPECT_EQ(attr_at(mono_[3], 8, 52), attr_at(w[2], 8, 52));
}

struct SelectCase {
  const char* name;
  std::vector<pc::ScriptedKey> keys;  // up to the selection
  int record;                         // first screen of the action
};

// The items are numbered by odd numbers, 1 to 11, on rows 8 to 18. One Down from the start reaches
// item 3, and three Ups wrap through 11 and 9 to 7. A letter chooses its own item wherever the bar
// stands.
TEST_F(DemoTest, MenuRunsTheActionOfTheLetterOrTheBar) {
  const std::vector<SelectCase> cases = {
      {"S", {letter('s')}, 4},
      {"v after moving", {k::down, k::down, letter('v')}, 5},
      {"lower t on item 3", {k::down, letter('t')}, 20},
      {"m", {letter('m')}, 21},
      {"d", {letter('d')}, 25},
      {"Enter on 1", {k::enter}, 4},
      {"Enter on 3", {k::down, k::enter}, 5},
      {"Enter on 5", {k::down, k::down, k::enter}, 25},
      {"Enter on 7", {k::up, k::up, k::up, k::enter}, 20},
      {"Enter on 9", {k::up, k::up, k::enter}, 21},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    use_spy(pc::Settings{});
    write_files();
    choose_colour();
    std::vector<pc::ScriptedKey> ks = tc.keys;
    ks.push_back(k::esc);  // leaves the action's first screen
    double t = 1.0;
    // The first key comes at 2 s and the rest one second apart.
    for (const auto& key : ks) keys().add_key(key.character, key.scan, seconds_ns(t += 1.0));
    EXPECT_THROW(main_menu(), pc::KeyScriptExhausted);

    auto w = waits();
    // One menu wait for each key of the case, one on the action's first screen, which Escape ends,
    // and one back in the menu. Down and Enter thus give four waits, with the action's screen at
    // index 2.
    ASSERT_EQ(tc.keys.size() + 2, w.size());
    EXPECT_EQ("", same_rows(w[tc.keys.size()], colour_[tc.record], 1, 25));
    // Back in the menu with item 1 highlighted.
    EXPECT_EQ("", region_diff(w.back(), colour_[3], 1, 1, 7, 80, 1, 1));
    // The bar starts again on the first item, even when the action was chosen from another one.
    EXPECT_EQ(8, bar_row(w.back(), colour_[3], 5, 15));
  }
}

TEST_F(DemoTest, MenuExitEndsTheProgramWithStatusZero) {
  write_files();
  choose_colour();
  // The bar stands on item 3 here, so it is the letter that ends the program.
  press({k::down, letter('e')}, 1.0);
  EXPECT_EQ(0, exit_status_of([] { main_menu(); }));
}

TEST_F(DemoTest, MenuEnterOnLastItemExits) {
  write_files();
  choose_colour();
  // Up wraps from the first item to the last, where Enter does the same as the letter E.
  press({k::up, k::enter}, 1.0);
  EXPECT_EQ(0, exit_status_of([] { main_menu(); }));
}

// ---- the whole program and its fatal ends ------------------------------------

TEST_F(DemoTest, MissingScreenFileEndsWithTheMessagesAndStatusOne) {
  // No screen files are written beforehand, so the run fails after both questions are answered,
  // and the messages replace the questions on the screen.
  keys().add_keys({letter('c'), letter('n')});
  EXPECT_EQ(1, exit_status_of([] { demo_main(); }));
  EXPECT_EQ("Unable to open screen file: <vemra.scr>", trimmed(text(1)));
  EXPECT_EQ("", trimmed(text(2)));
  EXPECT_EQ("Cannot continue...", trimmed(text(3)));
}

TEST_F(DemoTest, ShortScreenFileEndsInTheTitleWithStatusOne) {
  // The file opens and record 1 can be read. The x ends the colour cycle, and the read of record 2
  // is the one that fails.
  write_files(1);  // the title only
  keys().add_keys({letter('c'), letter('n'), letter('x')});
  EXPECT_EQ(1, exit_status_of([] { demo_main(); }));
  EXPECT_EQ("Unable to read attempted record in file: <vemra.scr>", trimmed(text(1)));
  EXPECT_EQ("Cannot continue...  Record number attempted: 2", trimmed(text(3)));
}

TEST_F(DemoTest, WholeRunFromQuestionsToExit) {
  write_files();
  keys().add_key('b', pc::us_scan_code('b'), seconds_ns(0.1));
  keys().add_key('n', pc::us_scan_code('n'), seconds_ns(0.2));
  keys().add_key('x', pc::us_scan_code('x'), seconds_ns(2.0));   // ends the colour cycle
  keys().add_key('x', pc::us_scan_code('x'), seconds_ns(20.0));  // dismisses record 2
  keys().add_key('e', pc::us_scan_code('e'), seconds_ns(30.0));
  EXPECT_EQ(0, exit_status_of([] { demo_main(); }));
  auto w = waits();
  // Two questions, record 2 and the menu. The colour cycle only polls for its key without
  // blocking, so it adds no wait.
  ASSERT_EQ(4u, w.size());
  EXPECT_EQ("", same_rows(w[2], mono_[2], 1, 25)) << "record 2 of the black-and-white file";
  // Only the rows above the items are compared, because the bar changes row 8.
  EXPECT_EQ("", same_rows(w[3], mono_[3], 1, 7));
  EXPECT_EQ(8, bar_row(w[3], mono_[3], 7, 0));
  EXPECT_EQ(0u, keys().keys_left());
}

}  // namespace
}  // namespace vemra::test
