// The editing loop: the wrap of the cursor, typing in both modes with the
// margins, the deletions, the line commands, Ctrl-P, leaving, and the
// painter's command line.
#include "painter_fixture.h"

namespace vemra::test {
namespace {

class EditorTest : public PainterTest {
 protected:
  // PICTURE.SCR, which the painter is started on: row 5 holds
  // "ABCDEFGHIJ..." across all 80 columns in attribute 0x1E.
  void letters_on_row_5() {
    write_file("PICTURE.SCR", make_record([](int r, int c) {
                 return r == 5 ? uint16_t(('A' + (c - 1) % 26) | 0x1E << 8)
                               : uint16_t(' ' | 7 << 8);
               }));
  }
  static std::string row5_expected(const std::string& edit, int at) {
    std::string s;
    for (int c = 1; c <= 80; ++c) s += static_cast<char>('A' + (c - 1) % 26);
    return s.replace(static_cast<size_t>(at - 1), edit.size(), edit);
  }
  // Moves the cursor from 1,1 to (row, column) with Down and Right.
  void go_to(int row, int column) {
    for (int r = 1; r < row; ++r) keys_then({pk::down});
    for (int c = 1; c < column; ++c) keys_then({pk::right});
  }
};

TEST_F(EditorTest, CursorWrapsAtTheEdgesOfThePicture) {
  struct Case {
    std::vector<pc::ScriptedKey> ks;
    int row, col;
  } cases[] = {
      {{pk::left}, 24, 80},
      {{pk::up}, 24, 1},
      {{pk::up, pk::down}, 1, 1},
      {{pk::up, pk::enter}, 1, 1},
      {{pk::left, pk::right}, 1, 1},   // Right at 24,80
      {{pk::up, pk::end}, 23, 80},     // End on a blank row 24
      {{pk::end}, 24, 80},             // End on a blank row 1
      {{pk::down, pk::end}, 1, 80},    // on a blank row 2: the row above
      {{pk::end, letter('z')}, 1, 1},  // typed at 24,80
      {{pk::ctrl_right}, 2, 1},        // no word on row 1: the row below
  };
  for (const Case& k : cases) {
    keys_then(k.ks);
    keys_then({pk::esc, letter('N')});
    run_painter();
    // Escape reads the position the wrap of its pass settled.
    EXPECT_EQ(painter.cur_row, k.row) << "after key " << int(k.ks.back().scan);
    EXPECT_EQ(painter.cur_col, k.col) << "after key " << int(k.ks.back().scan);
    keys().add_key(0, 0, 0);  // drop the unused N of a screen left unchanged
    int16_t scan;
    get_key(&scan);
    while (pc::keys_buffered()) get_key(&scan);
  }
}

TEST_F(EditorTest, PositionNumbersBeforeEveryKey) {
  keys_then({pk::up, pk::left, pk::esc});
  run_painter();
  auto w = waits();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(text_of(w[0], 25, 1, 16), "Row=1   Col=1   ");
  EXPECT_EQ(text_of(w[1], 25, 1, 16), "Row=24  Col=1   ");
  EXPECT_EQ(text_of(w[2], 25, 1, 16), "Row=23  Col=80  ");
  EXPECT_EQ(attr_at(w[2], 25, 13), 0x70);
}

TEST_F(EditorTest, ReplaceTypingCarriesTheBlinkBit) {
  painter.blink_add = 128;  // kept from an earlier visit
  keys_then(typed("Hi"));
  keys_then({{0xE9, 0}, pk::esc, letter('N')});
  run_painter();
  EXPECT_EQ(text(1, 1, 3), "Hi\xE9");
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(attr(1, c), 0x87);
  EXPECT_EQ(painter.blink_add, 128);
}

TEST_F(EditorTest, InsertTypingMovesTheSpanUpToTheRightMargin) {
  letters_on_row_5();
  go_to(5, 40);
  keys_then({pk::alt_m, pk::home});
  for (int c = 1; c < 10; ++c) keys_then({pk::right});
  keys_then({pk::ins, letter('x'), {0xC4, 0}});
  keys_then({pk::home});
  for (int c = 1; c < 40; ++c) keys_then({pk::right});          // column 40, the margin
  keys_then({letter('y'), pk::right, pk::right, letter('w')});  // right of the margin
  keys_then({pk::esc, letter('N')});
  painter.blink_add = 128;
  run_painter({"PICTURE.SCR"});
  std::string want = row5_expected("", 1);
  want.insert(9, "x\xC4");
  want.erase(40, 2);  // what stood in columns 39-40 is lost
  want[39] = 'y';
  want[42] = 'w';
  EXPECT_EQ(text(5), want);
  EXPECT_EQ(attr(5, 10), 0x07) << "insert mode writes the typing colour without blink";
  EXPECT_EQ(attr(5, 11), 0x07);
  EXPECT_EQ(attr(5, 12), 0x1E);
  EXPECT_EQ(attr(5, 40), 0x07);
}

TEST_F(EditorTest, BackspaceAndDelInBothModes) {
  letters_on_row_5();
  // Replace mode: Backspace blanks the cell to the left; at column 1 nothing.
  go_to(5, 5);
  keys_then({pk::backspace, pk::home, pk::backspace});
  keys_then({pk::esc});  // changed by the first Backspace
  keys_then({letter('N')});
  run_painter({"PICTURE.SCR"});
  EXPECT_EQ(text(5, 1, 6), "ABC EF");
  EXPECT_EQ(attr(5, 4), 0x07);

  letters_on_row_5();
  go_to(5, 20);
  keys_then({pk::alt_m, pk::home, pk::right, pk::right, pk::right, pk::right, pk::ins,
             pk::backspace, pk::del});
  go_to(1, 17);  // column 20, the margin
  keys_then({pk::del, pk::end, pk::del, pk::esc, letter('N')});
  run_painter({"PICTURE.SCR"});
  // Backspace at 5 closes 5-20 over 4; Del at 4 closes 5-20 over 4 again.
  std::string want = row5_expected("", 1);
  want = want.substr(0, 3) + want.substr(5, 15) + "  " + want.substr(20);
  want[19] = ' ';  // Del at the margin blanks it
  want[79] = ' ';  // Del at column 80
  EXPECT_EQ(text(5), want);
  EXPECT_EQ(attr(5, 19), 0x07);
  EXPECT_EQ(attr(5, 21), 0x1E);
}

TEST_F(EditorTest, BackspaceAtColumnOneLeavesTheScreenUnchanged) {
  keys_then({pk::backspace, pk::esc});
  run_painter();  // leaves without asking
  EXPECT_EQ(keys().keys_left(), 0u);
  EXPECT_EQ(painter.screen_changed, 0);
}

TEST_F(EditorTest, InsertAndDeleteLinesWithinTheMargins) {
  write_file("PICTURE.SCR", make_record([](int r, int c) {
               return uint16_t(('a' + r - 1) | (c > 60 ? 0x2F : 0x1E) << 8);
             }));
  go_to(10, 60);
  keys_then({pk::alt_m, pk::alt_x});  // margins: column 60, row 10
  keys_then({pk::up, pk::up, pk::up, pk::home, pk::right, pk::alt_i});  // row 7, column 2
  keys_then({pk::up, pk::alt_d});                                       // row 6
  keys_then({pk::esc, letter('N')});
  run_painter({"PICTURE.SCR"});
  // Alt-I opened a blank line at row 7 (cols 2-60) and lost row 10's; Alt-D
  // at row 6 closed it up again and let a blank line in at row 10.
  EXPECT_EQ(text(6, 1, 3), "f  ");
  EXPECT_EQ(text(7, 1, 3), "ggg");
  EXPECT_EQ(text(8, 1, 3), "hhh");
  EXPECT_EQ(text(9, 1, 3), "iii");
  EXPECT_EQ(text(10, 1, 3), "j  ") << "a blank line came in at the bottom margin";
  EXPECT_EQ(text(11, 1, 3), "kkk");
  EXPECT_EQ(text(6, 60, 61), " f") << "column 61 is outside the right margin";
  EXPECT_EQ(attr(10, 2), 0x07);
}

TEST_F(EditorTest, CtrlPTypesTheNextKeyAsACharacter) {
  keys_then({pk::ctrl_p, pk::esc, pk::ctrl_p, pk::f1, pk::ctrl_p, pk::enter});
  keys_then({pk::esc, letter('N')});
  run_painter();
  EXPECT_EQ(ch(1, 1), 27);
  EXPECT_EQ(ch(1, 2), 0);
  EXPECT_EQ(ch(1, 3), 13);
  EXPECT_EQ(keys().keys_left(), 0u) << "Escape after Ctrl-P did not leave";
}

TEST_F(EditorTest, EscapeWithAnUnchangedScreenLeavesAtOnce) {
  keys_then({pk::ins, pk::esc});
  write_file("PICTURE.SCR", make_record([](int, int) { return uint16_t('#' | 0x4F << 8); }));
  EXPECT_EQ(run_painter({"PICTURE.SCR"}), 0);
  EXPECT_EQ(cursor(), std::make_pair(24, 1));
  EXPECT_EQ(pc::cursor_state().start_line, 6) << "the normal cursor";
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(ch(25, c), ' ');
    EXPECT_EQ(attr(25, c), 0x07);
  }
}

// ---- the drawing commands' keys ----------------------------------------------------------

// F2, F3 (copy), F7, F6, Alt-C, Alt-F and Alt-B from the editing loop, each
// checked by what it leaves on the screen.
TEST_F(EditorTest, DrawingKeysReachTheirCommands) {
  constexpr pc::ScriptedKey alt_c{0, pc::kScanAltC}, alt_f{0, pc::kScanAltF},
      alt_b{0, pc::kScanAltB};
  // F2, Right, Enter: foreground 8, typed at 1,1.
  keys_then({pk::f2, pk::right, pk::enter, letter('a'), pk::home});
  // F3, Right, C, Down, Enter: cells 1,1-2 copied to 2,1.
  keys_then({pk::f3, pk::right, letter('C'), pk::down, pk::enter});
  // Down to 3,1, F7: the same block pasted there.
  keys_then({pk::down, pk::f7});
  // Right twice, F3, D: 3,3 blanked; block mode leaves its prompt on row 25,
  // which the loop clears behind the status line.
  keys_then({pk::right, pk::right, pk::f3, letter('d')});
  const size_t after_blank = 16;  // the wait after those sixteen keys
  // To 5,10; F6, style 1, Right, Right, Down, Escape.
  keys_then({pk::down, pk::down});
  for (int c = 3; c < 10; ++c) keys_then({pk::right});
  keys_then({pk::f6, pk::enter, pk::right, pk::right, pk::down, pk::esc});
  // At 6,12: Alt-C, Down (background 1), Enter; then 'b' in the typing colour.
  keys_then({alt_c, pk::down, pk::enter, letter('b')});
  // Home (6,1): Alt-F 7 to 8; then Alt-B 1 to 4.
  keys_then({pk::home, alt_f, pk::enter, pk::right, pk::enter});
  keys_then({alt_b, pk::left, pk::left, pk::enter, pk::right, pk::enter});
  keys_then({pk::esc, letter('N')});
  run_painter();

  EXPECT_EQ(ch(1, 1), 'a');
  EXPECT_EQ(attr(1, 1), 0x08);
  EXPECT_EQ(ch(2, 1), 'a') << "F3 C";
  EXPECT_EQ(attr(2, 1), 0x08);
  EXPECT_EQ(ch(3, 1), 'a') << "F7";
  EXPECT_EQ(painter.block_top, 3);
  EXPECT_EQ(painter.block_left, 3);
  auto w = waits();
  ASSERT_GT(w.size(), after_blank);
  EXPECT_EQ(text_of(w[after_blank], 25, 1, 79),
            "Row=3   Col=3    COLOR   Rep   F1=Help   File: New File             Screen: 1  ")
      << "row 25 after block mode";
  // F6: the line of the Part's example, in the typing colour.
  EXPECT_EQ(ch(5, 10), 196);
  EXPECT_EQ(ch(5, 11), 196);
  EXPECT_EQ(ch(5, 12), 191);
  EXPECT_EQ(attr(5, 12), 0x08);
  // Alt-C painted 8 on 1 from 6,12 to the corner; Alt-B then made its
  // background 4. Alt-F turned the grey foregrounds of rows 6-24 to 8.
  EXPECT_EQ(ch(6, 12), 'b');
  EXPECT_EQ(attr(6, 12), 0x08) << "typed after Alt-C in the typing colour";
  EXPECT_EQ(attr(7, 12), 0x48);
  EXPECT_EQ(attr(24, 80), 0x48);
  EXPECT_EQ(attr(6, 11), 0x08) << "left of Alt-C's corner: grey made 8 by Alt-F";
  EXPECT_EQ(attr(5, 1), 0x07) << "above the cursor of Alt-F";
  EXPECT_EQ(painter.cur_fg, 8);
  EXPECT_EQ(painter.cur_bg, 0);
}

// ---- the command line ------------------------------------------------------------------

TEST_F(EditorTest, DemonstrationArgumentsAreSwitches) {
  parse_painter_args(4,
                     std::vector<char*>{(char*)"", (char*)"/M", (char*)"/B", (char*)"/S"}.data());
  EXPECT_EQ(painter.macro_playing, 1);
  EXPECT_STREQ(painter.ui_file_name, "QOR.BW");
  EXPECT_EQ(painter.note_fg, 0);
  EXPECT_EQ(painter.note_bg, 7);
  EXPECT_EQ(snow_check, 1);
  EXPECT_STREQ(painter.file_name, "");
}

TEST_F(EditorTest, ArgumentsTable) {
  std::string long_name(1100, 'a');
  struct Case {
    std::vector<std::string> args;
    const char* file;
    int record;
    int playing, snow;
  } cases[] = {
      {{"/B", "MYFILE.SCR"}, "", 1, 1, 1},
      {{"screens.scr", "0"}, "screens.scr", 0, 0, 0},  // case kept: it names the file
      {{"a.scr", "12x"}, "a.scr", 12, 0, 0},
      {{"a.scr", "-3"}, "a.scr", -3, 0, 0},
      {{"a.scr", "abc"}, "a.scr", 0, 0, 0},
      {{"a.scr", "99999999999"}, "a.scr", 32767, 0, 0},
      {{"/home/u/Pics.scr", "2", "/s"}, "/home/u/Pics.scr", 2, 0, 1},
      {{"x.scr", "1", "extra"}, "x.scr", 1, 0, 0},
      {{"/m"}, "", 1, 1, 0},
      {{"/"}, "/", 1, 0, 0},
  };
  for (const Case& k : cases) {
    std::memset(&painter, 0, sizeof painter);
    snow_check = 0;
    std::vector<std::string> args = k.args;
    args.insert(args.begin(), "qor");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    parse_painter_args(static_cast<int16_t>(argv.size()), argv.data());
    EXPECT_STREQ(painter.file_name, k.file) << k.args[0];
    EXPECT_EQ(painter.record_no, k.record) << k.args[0];
    EXPECT_EQ(painter.macro_playing, k.playing) << k.args[0];
    EXPECT_EQ(snow_check, k.snow) << k.args[0];
  }
}

TEST_F(EditorTest, NamedFileAtStartUp) {
  auto pics = write_pictures("SCREENS.SCR", 3);
  keys_then({pk::alt_f10});
  run_painter({"screens.scr", "0"});
  EXPECT_EQ(same_rows(now(), pics[1], 1, 24), "");
  EXPECT_EQ(painter.record_count, 3);

  for (const char* number : {"5", "-2"}) {
    keys_then({letter('k'), pk::alt_f10});
    run_painter({"SCREENS.SCR", number});
    EXPECT_GE(wait_showing(1, 1, 30, 7, 55, 8, 26), 0) << number;
    EXPECT_STREQ(painter.file_name, "New File");
    EXPECT_EQ(text(10), std::string(80, ' '));
    spy_->shots.clear();
  }
  // A file not there yet keeps its name for the first save; a name longer
  // than the host takes, or one that is there but cannot be read, does not.
  ::mkdir("DIR.SCR", 0755);
  struct {
    std::string name;
    const char* kept;
  } cases[] = {{"Missing.scr", "Missing.scr"},
               {"dir.scr", "New File"},
               {std::string(5000, 'q'), "New File"}};
  for (const auto& c : cases) {
    keys_then({letter('k'), pk::alt_f10});
    run_painter({c.name, "3"});
    EXPECT_GE(wait_showing(1, 1, 1, 7, 29, 8, 25), 0);
    EXPECT_STREQ(painter.file_name, c.kept);
    EXPECT_EQ(painter.record_no, 1);
    spy_->shots.clear();
  }
}

// The start-up alone leaves the screen and the state exactly as the
// editing loop first finds them, and reads no key but a message's.
TEST_F(EditorTest, StartUpAloneIsWhatTheEditingLoopFirstShows) {
  write_pictures("SCREENS.SCR", 3);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"SCREENS.SCR", "2", "/S"}, {"SCREENS.SCR", "9"}}) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args[0] + " " + args[1]);
    const bool message = args.size() == 2;  // past the end: a key goes on
    std::memset(&painter, 0, sizeof painter);
    spy_->shots.clear();
    if (message) keys_then({letter('k')});
    keys_then({pk::alt_f10});
    run_painter(args);
    auto w = waits();
    ASSERT_GE(w.size(), message ? 2u : 1u);
    const Screen first = w[message ? 1 : 0];
    const int16_t record_no = painter.record_no, count = painter.record_count, snow = snow_check;
    const std::string file = painter.file_name;

    std::memset(&painter, 0, sizeof painter);
    fill_screen([](int, int) -> uint16_t { return 'z' | 0x4E << 8; });
    spy_->shots.clear();
    // Only the message's key: a start-up that read one more would run out.
    if (message) keys_then({letter('k')});
    start_painter(args);
    EXPECT_EQ(waits().size(), message ? 1u : 0u);
    EXPECT_EQ(keys().keys_left(), 0u);
    EXPECT_EQ(now(), first);
    EXPECT_EQ(painter.file_name, file);
    EXPECT_EQ(painter.record_no, record_no);
    EXPECT_EQ(painter.record_count, count);
    EXPECT_EQ(snow_check, snow);
    EXPECT_EQ(painter.cur_row, 1);
    EXPECT_EQ(painter.cur_col, 1);
    EXPECT_EQ(painter.right_margin, 80);
  }
}

TEST_F(EditorTest, PartialRecordAtTheEndIsNeverAScreen) {
  auto pics = write_pictures("PART.SCR", 3);
  auto bytes = read_file("PART.SCR");
  bytes.resize(bytes.size() + 3999, 'z');
  write_file("PART.SCR", bytes);
  keys_then({letter('k'), pk::alt_f10});
  run_painter({"PART.SCR", "4"});
  EXPECT_GE(wait_showing(1, 1, 30, 7, 55, 8, 26), 0);
  spy_->shots.clear();
  keys_then({pk::pgdn, pk::alt_f10});
  run_painter({"PART.SCR", "3"});
  EXPECT_EQ(painter.record_count, 3);
  EXPECT_EQ(painter.record_no, 3);
  EXPECT_EQ(same_rows(now(), pics[3], 1, 24), "");
}

TEST_F(EditorTest, BlackAndWhiteFileOnAMonochromeAdapter) {
  use_mono_spy();
  keys_then({pk::f1, pk::esc, pk::alt_f10});
  run_painter();
  EXPECT_STREQ(painter.ui_file_name, "QOR.BW");
  EXPECT_EQ(painter.prompt_bg, 7);
  auto w = waits();
  ASSERT_GE(w.size(), 2u);
  EXPECT_EQ(region_diff(w[1], ui_mono_[2], 1, 1, 16, 36, 4, 22), "");
}

TEST_F(EditorTest, ColourDisplayKeepsPromptColoursWithB) {
  keys_then({pk::alt_f10});
  run_painter({"/B"});
  EXPECT_EQ(painter.prompt_bg, 3);
  EXPECT_EQ(painter.note_bg, 7);
}

}  // namespace
}  // namespace vemra::test
