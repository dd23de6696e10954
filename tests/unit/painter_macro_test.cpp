// Keystroke macros: what the writer puts into macro.dat, what the reader
// gives back, and playback with its commands on the virtual clock.
#include <sys/stat.h>
#include <unistd.h>

#include "painter_fixture.h"
#include "pc/pc_internal.h"

namespace vemra::test {
namespace {

using Key = std::pair<int, int>;  // character code, scan code

class MacroTest : public PainterTest {
 protected:
  void SetUp() override {
    PainterTest::SetUp();
    std::strcpy(painter.ui_file_name, "QOR.SCR");
  }
  static std::string file_text(const std::string& name) {
    auto b = read_file(name);
    return std::string(b.begin(), b.end());
  }
  static void write_text(const std::string& name, const std::string& s) {
    write_file(name, std::vector<uint8_t>(s.begin(), s.end()));
  }
  // Keys macro_read_key gives until the end of the file (-1).
  static std::vector<Key> read_all() {
    std::vector<Key> got;
    for (int guard = 0; guard < 1000; ++guard) {
      int16_t scan = -7;
      int16_t key = macro_read_key(&scan);
      if (key == -1) break;
      got.push_back({key, scan});
    }
    return got;
  }
};

TEST_F(MacroTest, RecordingWritesTokensAndPlaybackGivesTheSameKeys) {
  const std::vector<pc::ScriptedKey> recorded = {
      letter('A'), pk::f1,   pk::enter,      pk::backspace, letter('{'), letter('\\'),
      pk::ctrl_a,  {255, 0}, pk::ctrl_right, pk::esc,       letter('}')};
  toggle_recording();
  ASSERT_EQ(painter.macro_recording, 1);
  keys_then(recorded);
  keys_then({pk::alt_f9});
  for (size_t i = 0; i < recorded.size(); ++i) {
    int16_t scan;
    painter_get_key(&scan);
  }
  int16_t scan;
  ASSERT_EQ(painter_get_key(&scan), 0);
  ASSERT_EQ(scan, 112);
  toggle_recording();  // the editing loop's Alt-F9: not written
  EXPECT_EQ(painter.macro_recording, 0);
  EXPECT_EQ(file_text("macro.dat"), "A{F1}{CR}{BACKSPACE}\\{\\\\{1}{255}{CTRL_RIGHT}{ESC}}");

  painter.macro_playing = 1;
  for (const auto& k : recorded) {
    int16_t s = -1;
    int16_t key = painter_get_key(&s);
    EXPECT_EQ(key, k.character);
    EXPECT_EQ(s, k.character == 0 ? k.scan : 0) << "key " << int(k.character);
  }
  EXPECT_EQ(painter.macro_playing, 1);
  keys_then({letter('z')});
  EXPECT_EQ(painter_get_key(&scan), 'z') << "the end of the file hands over to the keyboard";
  EXPECT_EQ(painter.macro_playing, 0);
  EXPECT_EQ(painter.macro_open, 0);
}

TEST_F(MacroTest, WriterBreaksTheLineAfterSeventyCharacters) {
  toggle_recording();
  for (int i = 0; i < 20; ++i) macro_write_key(0, 59);  // "{F1}", 4 characters
  toggle_recording();
  std::string f1s;
  for (int i = 0; i < 18; ++i) f1s += "{F1}";
  // 18 items make 72 characters: the break follows the item that passed 70.
  EXPECT_EQ(file_text("macro.dat"), f1s + "\r\n{F1}{F1}");
}

TEST_F(MacroTest, ReaderItemsTokensAndBadBytes) {
  std::string file =
      "a\r\n{UP}{CTRL_LEFT}{ALTW}{TAB}{CTRL_P}{65}{10}{1}{255}{0}{256}{254}"
      "\\}\\\\{nothing}{ABCDEFGHIJKLMNOPQRSTUVWXYZ}\x01\x80\xff"
      "{f1}{F10}\n\r}";
  write_text("macro.dat", file);
  std::vector<Key> want = {{'a', 0}, {0, 72},  {0, 115},  {0, 17},  {9, 0},  {16, 0},
                           {65, 0},  {10, 0},  {1, 0},    {255, 0}, {0, 0},  {0, 0},
                           {254, 0}, {'}', 0}, {'\\', 0}, {0, 0},   {0, 0},  {0, 0},
                           {0, 0},   {0, 0},   {0, 0},    {0, 68},  {'}', 0}};
  EXPECT_EQ(read_all(), want);
  EXPECT_EQ(painter.macro_open, 0);
  EXPECT_EQ(painter.macro_playing, 0);
}

TEST_F(MacroTest, PauseSetsTheDelayAfterEveryKeyOnTheVirtualClock) {
  write_text("macro.dat", "{PAUSE 1.00}abcd{PAUSE 0.50}ef{PAUSE}g{PAUSE  inf}h");
  painter.macro_playing = 1;
  std::vector<double> at;
  std::string got;
  for (int i = 0; i < 8; ++i) {
    int16_t scan;
    got += static_cast<char>(painter_get_key(&scan));
    at.push_back(pc::emulated_ns() / 1e9);
  }
  EXPECT_EQ(got, "abcdefgh");
  // Ticks of 1/18.2 s: each wait ends within one tick of its length.
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(at[i] - at[i - 1], 1.0, 0.06) << i;
  EXPECT_NEAR(at[4] - at[3], 0.5, 0.06);
  EXPECT_NEAR(at[5] - at[4], 0.5, 0.06);
  EXPECT_LT(at[7] - at[5], 0.06) << "PAUSE alone and a PAUSE that is no number wait for nothing";
  EXPECT_EQ(painter.pause_delay, 0.0);
}

// The number is read from the name's last five places, blanks first; one
// PAUSE waits an hour at most, however large its number.
TEST_F(MacroTest, PauseNumberFillsFivePlacesAndIsCappedAtAnHour) {
  struct Case {
    const char* name;
    double want;
  } cases[] = {
      {"PAUSE 1.00", 1.0},     {"PAUSE 0.50", 0.5},     {"PAUSE    2", 2.0},
      {"PAUSE 2", 0.0},        {"PAUSE 0.5", 0.0},      {"PAUSE12.50", 12.5},
      {"PAUSE 3600", 3600.0},  {"PAUSE 3601", 3600.0},  {"PAUSE99999", 3600.0},
      {"PAUSE 1e300", 3600.0}, {"PAUSE 1e999", 3600.0}, {"PAUSE -1.00", 0.0},
  };
  for (const Case& k : cases) {
    painter.pause_delay = -7.0;
    write_text("macro.dat", std::string("{") + k.name + "}");
    painter.macro_open = 0;
    int16_t scan;
    EXPECT_EQ(macro_read_key(&scan), 0) << k.name;
    EXPECT_EQ(painter.pause_delay, k.want) << k.name;
    macro_read_key(&scan);  // the end of the file closes it
  }
}

TEST_F(MacroTest, HugePauseWaitsOneHourOnTheVirtualClock) {
  write_text("macro.dat", "{PAUSE99999}a{PAUSE 1e300}b");
  painter.macro_playing = 1;
  keys().set_idle_limit(3 * 3600.0);  // the playback polls the keyboard between its keys
  std::vector<double> at = {pc::emulated_ns() / 1e9};
  std::string got;
  for (int i = 0; i < 2; ++i) {
    int16_t scan;
    got += static_cast<char>(painter_get_key(&scan));
    at.push_back(pc::emulated_ns() / 1e9);
  }
  EXPECT_EQ(got, "ab");
  EXPECT_NEAR(at[1] - at[0], 3600.0, 0.06);
  EXPECT_NEAR(at[2] - at[1], 3600.0, 0.06);
}

// A FIFO named macro.dat is no macro file: playing it gives nothing and
// recording into it does not start, and neither waits in open() for a
// writer or a reader that never comes.
TEST_F(MacroTest, FifoNamedMacroDatIsNeitherPlayedNorRecordedInto) {
  ASSERT_EQ(::mkfifo("macro.dat", 0600), 0);
  painter.macro_playing = 1;
  int16_t scan;
  EXPECT_EQ(macro_read_key(&scan), -1);
  EXPECT_EQ(painter.macro_playing, 0);
  EXPECT_EQ(painter.macro_fp, nullptr);
  keys().add_key(13, 28, 0);  // the key for the message
  toggle_recording();
  EXPECT_EQ(painter.macro_recording, 0);
  EXPECT_EQ(painter.macro_fp, nullptr);
  ::unlink("macro.dat");
}

TEST_F(MacroTest, InteruptOkLetsEscapeStopThePlayback) {
  write_text("macro.dat", "{INTERUPTOK}abcdef");
  painter.macro_playing = 1;
  int16_t scan;
  EXPECT_EQ(painter_get_key(&scan), 'a');
  keys().add_key(27, 1, 0);  // waiting at the keyboard now
  EXPECT_EQ(painter_get_key(&scan), 0);
  EXPECT_EQ(scan, 0);
  EXPECT_EQ(painter.macro_playing, 0);
  EXPECT_EQ(painter.macro_fp, nullptr);
}

TEST_F(MacroTest, WithoutInteruptOkEscapeWaitsUntilTheFileHasEnded) {
  write_text("macro.dat", "abc");
  painter.macro_playing = 1;
  keys().add_key(27, 1, 0);
  std::string got;
  int16_t scan;
  for (int i = 0; i < 4; ++i) got += static_cast<char>(painter_get_key(&scan));
  EXPECT_EQ(got, "abc\x1b");
}

TEST_F(MacroTest, GetKeyWaitsForOneKeyAndDiscardsIt) {
  write_text("macro.dat", "a{GETKEY}b");
  painter.macro_playing = 1;
  int16_t scan;
  EXPECT_EQ(painter_get_key(&scan), 'a');
  keys().add_key('q', 16, seconds_ns(5));
  EXPECT_EQ(painter_get_key(&scan), 'b');
  EXPECT_GE(pc::emulated_ns(), seconds_ns(5)) << "b came only after the key";
  EXPECT_EQ(keys().keys_left(), 0u);
  EXPECT_EQ(pc::keys_buffered(), 0) << "the key was used up";
}

TEST_F(MacroTest, UnterminatedTokenServesOneKeyFromTheKeyboardThenPlaysAgain) {
  write_text("macro.dat", "ab{CR");
  painter.macro_playing = 1;
  keys().add_key('k', 37, 0);
  std::string got;
  int16_t scan;
  for (int i = 0; i < 5; ++i) got += static_cast<char>(painter_get_key(&scan));
  EXPECT_EQ(got, "abkab");
  EXPECT_EQ(painter.macro_playing, 1);
}

TEST_F(MacroTest, NoMacroFileMeansTheKeyboard) {
  painter.macro_playing = 1;
  keys().add_key('k', 37, 0);
  int16_t scan;
  EXPECT_EQ(painter_get_key(&scan), 'k');
  EXPECT_EQ(painter.macro_playing, 0);
  EXPECT_FALSE(std::filesystem::exists("macro.dat")) << "playback creates nothing";
}

TEST_F(MacroTest, RecordingThatCannotCreateTheFileDoesNotStartAndSaysSo) {
  ::mkdir("macro.dat", 0755);  // a directory of that name
  fill_screen([](int, int) { return uint16_t('p' | 0x17 << 8); });
  Screen before = now();
  keys_then({letter('x')});
  toggle_recording();
  EXPECT_EQ(painter.macro_recording, 0);
  EXPECT_EQ(painter.macro_fp, nullptr);
  auto shown = waits();
  ASSERT_EQ(shown.size(), 1u);
  // Its own words, not those of a save that failed.
  std::string told;
  for (int r = 10; r <= 12; ++r) told += text_of(shown[0], r, 9, 72);
  EXPECT_NE(told.find("macro.dat cannot be created in this directory (Is a directory), so"),
            std::string::npos)
      << told;
  EXPECT_NE(told.find("recording has not started."), std::string::npos) << told;
  EXPECT_NE(region_diff(shown[0], ui_[12], 17, 41, 20, 75, 8, 20), "");
  EXPECT_EQ(same_rows(now(), before, 1, 24), "") << "the screen comes back";
}

}  // namespace
}  // namespace vemra::test
