// Undo, redo and the history window: every kind of step undone and redone
// byte for byte, the typing run, the saved point, the cap, long histories,
// files gone since they were loaded, macros, and the window's jumps.
#include <functional>
#include <map>

#include "painter/history.h"
#include "painter_fixture.h"

namespace vemra::test {
namespace {

constexpr pc::ScriptedKey kAltU{0, pc::kScanAltU}, kAltR{0, pc::kScanAltR},
    kAltH{0, pc::kScanAltH}, kAltC{0, pc::kScanAltC}, kAltF{0, pc::kScanAltF},
    kAltB{0, pc::kScanAltB}, kCtrlEnd{0, pc::kScanCtrlEnd}, kHome{0, pc::kScanHome};

// A picture whose every cell differs from its neighbours, on all eight
// backgrounds and sixteen foregrounds, never blinking; record n of a file.
uint16_t art_cell(int n, int r, int c) {
  uint8_t ch = static_cast<uint8_t>('A' + (r * 7 + c + n * 3) % 26);
  uint8_t at = static_cast<uint8_t>(((r + c + n) % 8) << 4 | (c + n) % 16);
  return static_cast<uint16_t>(ch | at << 8);
}

std::vector<uint8_t> typed_bytes(const std::string& s) { return {s.begin(), s.end()}; }

class HistoryTest : public PainterTest {
 protected:
  void SetUp() override {
    PainterTest::SetUp();
    write_art("ART.SCR", 3);
  }
  void TearDown() override {
    history_set_cap(kHistoryCapBytes);
    PainterTest::TearDown();
  }
  static void write_art(const std::string& name, int count, int offset = 0) {
    Screen all;
    for (int n = 1; n <= count; ++n) {
      auto rec = make_record([n, offset](int r, int c) { return art_cell(n + offset, r, c); });
      all.insert(all.end(), rec.begin(), rec.end());
    }
    write_file(name, all);
  }
  static Screen art(int n) {
    return make_record([n](int r, int c) { return art_cell(n, r, c); });
  }
  // Keys the painter left unread (an answer it did not need).
  void drain() {
    int16_t scan;
    keys().add_key(0, 0, 0);
    get_key(&scan);
    while (pc::keys_buffered()) get_key(&scan);
  }
  static std::string first_difference(const Screen& a, const Screen& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (a[i] != b[i])
        return "row " + std::to_string(i / 160 + 1) + " col " + std::to_string(i % 160 / 2 + 1) +
               (i % 2 ? " attribute" : " character");
    return "";
  }
};

// Each command done, undone and redone: the whole screen after the undo is
// byte for byte the screen before the command, status line and cursor
// included, and after the redo the screen the command left.
TEST_F(HistoryTest, EveryKindOfStepIsUndoneAndRedoneByteForByte) {
  using namespace pk;
  struct Case {
    const char* name;
    std::vector<pc::ScriptedKey> setup, command;
  } cases[] = {
      {"typing run", {}, {letter('a'), letter('b'), letter('c'), backspace, del, letter('z')}},
      {"copy", {}, {f3, right, right, down, letter('c'), down, down, down, right, enter}},
      {"move", {}, {f3, right, down, letter('m'), right, right, right, right, right, enter}},
      {"blank", {}, {f3, right, down, letter('d')}},
      {"fill", {}, {f3, right, down, letter('f'), {0xB1, 0}}},
      {"recolour", {}, {f3, right, down, letter('x'), right, enter, letter('f')}},
      {"box", {}, {f3, right, right, down, down, letter('b'), enter}},
      {"line drawing", {}, {f6, enter, right, right, down, down, esc}},
      {"paste", {f3, right, letter('d'), down, down}, {f7}},
      {"Alt-C", {down, right}, {kAltC, right, enter}},
      {"Alt-F", {}, {kAltF, enter, right, enter}},
      {"Alt-B", {}, {kAltB, enter, right, enter}},
      {"Alt-I", {down}, {alt_i}},
      {"Alt-D", {down}, {alt_d}},
      {"load", {}, {f4, enter, kCtrlEnd, letter('3'), enter}},
      {"PgDn", {}, {pgdn}},
      {"PgUp", {pgdn, pgdn}, {pgup}},
      {"new screen", {}, {f9}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    shots().clear();
    keys_then(k.setup);
    keys_then(k.command);
    keys_then({kAltU, kAltR, esc, letter('N')});
    run_painter({"ART.SCR", "1"});
    drain();
    auto w = waits();

    const size_t before = k.setup.size(), after = before + k.command.size();
    ASSERT_GE(w.size(), after + 3);
    ASSERT_NE(first_difference(w[before], w[after]), "") << "the command changed nothing";
    EXPECT_EQ(first_difference(w[after + 1], w[before]), "") << "after the undo";
    EXPECT_EQ(first_difference(w[after + 2], w[after]), "") << "after the redo";
    // One step for the command, however many keys it took.
    EXPECT_EQ(history_position(), history_steps());
  }
}

TEST_F(HistoryTest, CursorAndStatusLineComeBackWithTheStep) {
  keys_then({pk::down, pk::down, pk::right});
  keys_then(typed("hello"));
  keys_then({pk::f4, pk::enter, kCtrlEnd, letter('2'), pk::enter});
  keys_then({kAltU});
  keys_then({kAltU, pk::esc, letter('N')});
  run_painter({"ART.SCR", "1"});
  std::vector<Shot> w;
  for (const Shot& x : shots())
    if (x.poll && x.blocking) w.push_back(x);
  ASSERT_GE(w.size(), 16u);
  // After undoing the load: ART.SCR 1 with the typing, cursor after it.
  const Shot& undone_load = w[14];
  EXPECT_EQ(text_of(undone_load.screen, 3, 2, 6), "hello");
  EXPECT_EQ(text_of(undone_load.screen, 25, 69, 79), "Screen: 1  ");
  EXPECT_EQ(undone_load.cursor.row + 1, 3);
  EXPECT_EQ(undone_load.cursor.col + 1, 7);
  // After undoing the typing: the cursor where the run began.
  const Shot& undone_typing = w[15];
  EXPECT_EQ(first_difference(undone_typing.screen, w[3].screen), "");
  EXPECT_EQ(undone_typing.cursor.row + 1, 3);
  EXPECT_EQ(undone_typing.cursor.col + 1, 2);
  EXPECT_EQ(history_steps(), 2u);
  EXPECT_EQ(history_step_name(0), "typed 5 characters");
  EXPECT_EQ(history_step_name(1), "load ART.SCR 2");
}

TEST_F(HistoryTest, StepsAreNamedByWhatTheyDid) {
  using namespace pk;
  keys_then(typed("ab"));
  keys_then({backspace, right});
  keys_then({f3, right, letter('b'), enter});
  keys_then({f3, right, letter('f'), {0xB1, 0}});
  keys_then({f3, letter('c'), down, enter});
  keys_then({kAltC, enter, alt_i, f7, f9, letter('N'), esc});
  run_painter({"ART.SCR", "1"});
  const char* names[] = {"typed 2, deleted 1", "box",        "fill with \xB1",
                         "copy block",         "recolour to the corner", "insert line",
                         "paste block",        "new screen"};
  ASSERT_EQ(history_steps(), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(history_step_name(i), names[i]);
}

TEST_F(HistoryTest, NothingToUndoOrRedoDoesNothingAndNewChangeDropsRedo) {
  keys_then({kAltU, kAltR});
  keys_then(typed("a"));
  keys_then({pk::right});
  keys_then(typed("b"));
  keys_then({kAltU});
  keys_then(typed("c"));
  keys_then({kAltR, kAltR, pk::esc, letter('N')});
  run_painter({"ART.SCR", "1"});
  auto w = waits();
  // The first two keys change nothing at all.
  EXPECT_EQ(first_difference(w[0], w[1]), "");
  EXPECT_EQ(first_difference(w[1], w[2]), "");
  EXPECT_EQ(history_steps(), 2u);  // "a" and "c": "b" is gone for good
  EXPECT_EQ(text(1, 1, 3), "a" + text(1, 2, 2) + "c");
  EXPECT_EQ(ch(1, 3), 'c');
  EXPECT_NE(ch(1, 3), 'b');
}

// Block mode left at once changes nothing of the picture: no step, although
// its prompt passed over row 25 and left cell 25,80 blank.
TEST_F(HistoryTest, BlockModeLeftAtOnceIsNoStep) {
  using namespace pk;
  keys_then({f3, esc});
  keys_then({f3, right, esc});
  keys_then({kAltU, pk::esc, letter('N')});
  run_painter();
  EXPECT_EQ(history_steps(), 0u);
  EXPECT_EQ(history_position(), 0u);
}

// Back at the last save the screen counts as unchanged, away from it as
// changed: Escape then leaves without asking, or asks.
TEST_F(HistoryTest, BackAtTheSavedPointTheScreenIsUnchanged) {
  struct Case {
    std::vector<pc::ScriptedKey> after_save;
    int16_t changed;
  } cases[] = {
      {{kAltU}, 0},                // "b" undone: the picture as saved
      {{kAltU, kAltU}, 1},         // "a" undone too: not what the file holds
      {{kAltU, kAltU, kAltR}, 0},  // back to the save
      {{kAltU, kAltR, kAltR}, 1},  // "b" again
  };
  for (const Case& k : cases) {
    shots().clear();
    keys_then(typed("a"));
    keys_then({pk::f10});
    keys_then(typed("SAVED.SCR"));
    keys_then({pk::enter});
    keys_then(typed("1"));
    keys_then({pk::enter, pk::right});
    keys_then(typed("b"));
    keys_then(k.after_save);
    keys_then({pk::esc, letter('N')});
    run_painter();
    drain();
    int asked = wait_showing(12, 1, 41, 8, 75, 8, 20);
    EXPECT_EQ(asked >= 0, k.changed == 1) << k.after_save.size();
    if (k.changed == 0) {
      EXPECT_EQ(painter.screen_changed, 0);
    }
  }
}

// Undoing a load puts back the picture that was there, under its own name,
// and never reads a file again: the file of the picture before the load has
// been written over and the one loaded deleted by the time of the undo.
TEST_F(HistoryTest, UndoOverALoadReadsNoFile) {
  struct Spoiler : SpyBackend {
    bool done = false;
    void poll_keys(bool block) override {
      if (block && !done && history_steps() == 2) {
        done = true;
        write_file("ART.SCR", Screen(3 * 4000, 0));
        std::remove("OTHER.SCR");
      }
      SpyBackend::poll_keys(block);
    }
  };
  spy_ = new Spoiler;
  backend_.reset(spy_);
  pc::install_backend(spy_, pc::Settings{});
  write_art("OTHER.SCR", 2, 10);
  keys_then(typed("xy"));
  keys_then({pk::f4, kHome, kCtrlEnd});
  keys_then(typed("OTHER.SCR"));
  keys_then({pk::enter, kCtrlEnd, letter('2'), pk::enter});
  keys_then({kAltU, kAltR, kAltU, pk::esc, letter('N')});
  run_painter({"ART.SCR", "1"});
  ASSERT_TRUE(static_cast<Spoiler*>(spy_)->done);
  auto w = waits();
  ASSERT_GE(w.size(), 5u);
  const Screen &loaded = w[w.size() - 5], &undone = w[w.size() - 4], &redone = w[w.size() - 3];
  Screen typed_art = art(1);
  typed_art[0] = 'x', typed_art[1] = 7, typed_art[2] = 'y', typed_art[3] = 7;
  EXPECT_EQ(same_rows(loaded, art(12), 1, 24), "");
  EXPECT_EQ(text_of(loaded, 25, 48, 56), "OTHER.SCR");
  EXPECT_EQ(same_rows(undone, typed_art, 1, 24), "");
  EXPECT_EQ(text_of(undone, 25, 48, 56), "ART.SCR  ");
  EXPECT_EQ(first_difference(redone, loaded), "");
  EXPECT_EQ(same_rows(now(), typed_art, 1, 24), "");
}

// Over the cap the oldest steps go; undo then stops at the oldest kept, with
// the dropped steps still in the picture.
TEST_F(HistoryTest, OverTheCapTheOldestStepsAreDropped) {
  history_set_cap(3000);
  for (int i = 0; i < 20; ++i) {
    keys_then({letter(static_cast<char>('a' + i))});
    keys_then({pk::right});
  }
  for (int i = 0; i < 25; ++i) keys_then({kAltU});
  keys_then({pk::esc, letter('N')});
  run_painter({"ART.SCR", "1"});
  const size_t kept = history_steps(), dropped = history_dropped();
  EXPECT_EQ(kept + dropped, 20u);
  EXPECT_GT(dropped, 0u);
  EXPECT_GT(kept, 2u);
  EXPECT_LE(history_bytes(), 3000u);
  EXPECT_EQ(history_position(), 0u);
  for (int i = 0; i < 20; ++i) {
    uint16_t cell = cell_at(now(), 1, 2 * i + 1);
    if (static_cast<size_t>(i) < dropped)
      EXPECT_EQ(cell, ('a' + i) | 0x0700) << i;
    else
      EXPECT_EQ(cell, art_cell(1, 1, 2 * i + 1)) << i;
  }
}

// A backend that looks at the screen at chosen key reads only, so that
// tens of thousands of keys need no copy of every screen.
struct Sampler : pc::HeadlessBackend {
  std::map<size_t, Screen> wanted;
  size_t reads = 0;
  void poll_keys(bool block) override {
    if (block) {
      auto it = wanted.find(reads++);
      if (it != wanted.end()) {
        const uint8_t* v = pc::video_memory(pc::displayed_segment());
        it->second.assign(v, v + 4000);
      }
    }
    HeadlessBackend::poll_keys(block);
  }
};

TEST_F(HistoryTest, TenThousandStepsUndoneAndRedoneEndByteIdentical) {
  auto* sampler = new Sampler;
  backend_.reset(sampler);
  pc::install_backend(sampler, pc::Settings{});
  constexpr size_t kSteps = 10000;
  // Each step a typed character, then a move that ends its run.
  const pc::ScriptedKey moves[] = {pk::right, pk::down, pk::right, pk::up};
  for (size_t i = 0; i < kSteps; ++i) {
    keys_then({letter(static_cast<char>('a' + i % 26))});
    keys_then({moves[i % 4]});
  }
  for (size_t i = 0; i < kSteps; ++i) keys_then({kAltU});
  for (size_t i = 0; i < kSteps; ++i) keys_then({kAltR});
  for (size_t i = 0; i < kSteps; ++i) keys_then({kAltU});
  keys_then({pk::esc});
  const size_t typed_at = 2 * kSteps, undone_at = typed_at + kSteps, redone_at = undone_at + kSteps;
  sampler->wanted = {{0, {}}, {typed_at, {}}, {undone_at, {}}, {redone_at, {}}};
  run_painter({"ART.SCR", "1"});
  EXPECT_EQ(history_steps(), kSteps);
  EXPECT_EQ(history_position(), 0u);
  const Screen &start = sampler->wanted[0], &typed_all = sampler->wanted[typed_at];
  ASSERT_EQ(start.size(), 4000u);
  EXPECT_NE(first_difference(typed_all, start), "");
  EXPECT_EQ(first_difference(sampler->wanted[undone_at], start), "");
  // Redone, the cursor stands after the last character typed, not where
  // the move after it went.
  EXPECT_EQ(same_rows(sampler->wanted[redone_at], typed_all, 1, 24), "");
  EXPECT_EQ(same_rows(now(), start, 1, 24), "");
  EXPECT_EQ(painter.screen_changed, 0);  // back where it started: left without a question
}

TEST_F(HistoryTest, AltUInAMacroUndoesAndTheNewKeysAreRecordedAsTokens) {
  write_file("macro.dat", typed_bytes("ab{RIGHT}c{ALTU}{ALTU}{ALTR}"));
  keys_then({pk::esc, letter('N')});
  run_painter({"ART.SCR", "1", "/M"});
  EXPECT_EQ(text(1, 1, 2), "ab");
  EXPECT_EQ(cell_at(now(), 1, 4), art_cell(1, 1, 4));  // "c" undone
  EXPECT_EQ(history_steps(), 2u);

  // Recorded: every new key as its token, and played back the same.
  painter.macro_recording = 0;
  const pc::ScriptedKey new_keys[] = {kAltU,
                                      kAltR,
                                      kAltH,
                                      {0, pc::kScanAltE},
                                      {0, pc::kScanAltV},
                                      {0, pc::kScanAltF7}};
  toggle_recording();
  for (const auto& k : new_keys) {
    keys_then({k});
    int16_t scan;
    painter_get_key(&scan);
  }
  toggle_recording();
  auto file = read_file("macro.dat");
  EXPECT_EQ(std::string(file.begin(), file.end()), "{ALTU}{ALTR}{ALTH}{ALTE}{ALTV}{ALTF7}");
  painter.macro_playing = 1;
  for (const auto& k : new_keys) {
    int16_t scan = -1;
    EXPECT_EQ(painter_get_key(&scan), 0);
    EXPECT_EQ(scan, k.scan);
  }
}

// Alt-H lists the steps, the current one marked; Up three times and Enter
// go back three steps, Escape leaves all as it was.
TEST_F(HistoryTest, HistoryWindowJumpsToTheChosenStep) {
  using namespace pk;
  keys_then(typed("ab"));
  keys_then({right});
  keys_then({f3, right, letter('b'), enter});
  keys_then({alt_i, down});
  keys_then(typed("z"));
  // Five steps: typed 2, box, insert line, typed 1; the window, Escape.
  keys_then({kAltH, up, esc});
  keys_then({kAltH, up, up, up, enter});
  keys_then({esc, letter('N')});
  run_painter({"ART.SCR", "1"});
  auto w = waits();
  const size_t opened = 2 + 1 + 4 + 2 + 1 + 1;  // the wait after the first Alt-H
  const Screen &before = w[opened - 1], &window = w[opened];
  const Screen& chart = ui_[16];
  // The window's frame and texts are record 16's, outside the list.
  EXPECT_EQ(region_diff(window, chart, 1, 1, 3, 64, 3, 9), "");
  EXPECT_EQ(region_diff(window, chart, 16, 1, 20, 64, 18, 9), "");
  // The list: the start and the four steps, the last one marked and chosen.
  EXPECT_EQ(text_of(window, 6, 11, 36), "  the picture at the start");
  EXPECT_EQ(text_of(window, 7, 21, 42), "  typed 2 characters  ");
  EXPECT_EQ(text_of(window, 8, 21, 26), "  box ");
  EXPECT_EQ(text_of(window, 9, 21, 34), "  insert line ");
  const std::string clock = text_of(window, 7, 12, 20);
  EXPECT_TRUE(clock[0] == ' ' && clock[3] == ':' && clock[6] == ':') << clock;
  EXPECT_EQ(static_cast<uint8_t>(text_of(window, 10, 11, 11)[0]), 0x10);
  EXPECT_EQ(text_of(window, 10, 21, 40), "  typed 1 character ");
  EXPECT_EQ(attr_at(window, 10, 11), 0x0F);
  EXPECT_EQ(attr_at(window, 9, 11), 0x30);
  EXPECT_EQ(text_of(window, 11, 11, 70), std::string(60, ' '));
  // Up moves the bar; Escape puts the screen back and changes nothing.
  EXPECT_EQ(attr_at(w[opened + 1], 9, 11), 0x0F);
  EXPECT_EQ(first_difference(w[opened + 2], before), "");
  // Three steps back: "z", the inserted line and the box undone, "ab" kept;
  // the steps stay to be redone.
  const Screen& jumped = w[opened + 7];
  EXPECT_EQ(same_rows(jumped, w[3], 1, 24), "");
  EXPECT_EQ(text_of(jumped, 1, 1, 2), "ab");
  EXPECT_EQ(history_position(), 1u);
  EXPECT_EQ(history_steps(), 4u);
}

// On the monochrome adapter the picture is in the other segment.
TEST_F(HistoryTest, UndoOnTheMonochromeAdapter) {
  use_mono_spy();
  keys_then(typed("ab"));
  keys_then({kAltU, pk::esc});
  run_painter({"ART.SCR", "1"});
  auto w = waits();
  ASSERT_EQ(w.size(), 4u);
  EXPECT_NE(first_difference(w[2], w[0]), "");
  EXPECT_EQ(first_difference(w[3], w[0]), "");
  EXPECT_EQ(painter.screen_changed, 0);  // left at once: no question
}

}  // namespace
}  // namespace vemra::test
