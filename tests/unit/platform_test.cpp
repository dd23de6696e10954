/*
 * Exercises the emulated PC layer from outside: text screen and cursor, BIOS keyboard and clock,
 * CGA status port, DOS-style file opening, and the settings read from the environment. The screen
 * tests act through pc:: calls and read the result back with helpers that count rows and columns
 * from 1. The file tests work in a temporary directory and depend on which directory is current.
 * Environment variables and the current directory belong to the whole process, so the tests that
 * change them also reset them for whatever runs next.
 */
#include <cerrno>

#include "harness.h"
#include "pc/pc_internal.h"

namespace vemra::test {
namespace {

using PlatformTest = PcTest;

TEST_F(PlatformTest, PowerOnScreenIsBlankGreyOnBlack) {
  EXPECT_EQ(ch(1, 1), ' ');
  EXPECT_EQ(attr(25, 80), 7);
  EXPECT_EQ(pc::displayed_segment(), pc::kColourSegment);
  // Bits 4 and 5 of the BIOS equipment word hold the initial video mode: 0x20 is 80x25 colour,
  // 0x30 is monochrome.
  EXPECT_EQ(pc::bios_equipment() & 0x30, 0x20);
}

TEST_F(PlatformTest, MonochromeSettingSelectsMdaEquipment) {
  install_mono();
  EXPECT_EQ(pc::bios_equipment() & 0x30, 0x30);
  EXPECT_EQ(pc::displayed_segment(), pc::kMonoSegment);
}

TEST_F(PlatformTest, DosClockAdvancesInBiosTicks) {
  // This is 49530.5 seconds after midnight. The half second is 50 hundredths, the upper bound
  // below, because a clock counting whole ticks may lag the set time but not run ahead of it.
  keys().set_time_of_day(13 * 3600 + 45 * 60 + 30.5);
  pc::DosTime t = pc::dos_get_time();
  EXPECT_EQ(t.hours, 13);
  EXPECT_EQ(t.minutes, 45);
  EXPECT_EQ(t.seconds, 30);
  // A tick is about 5.5 hundredths: the reading lies on the tick grid.
  EXPECT_GE(t.hundredths, 45);
  EXPECT_LE(t.hundredths, 50);
}

TEST_F(PlatformTest, TeletypeWritesAtTextPositionAndScrolls) {
  pc::text_clear_screen();
  pc::con_printf("AB\nC");
  EXPECT_EQ(text(1, 1, 2), "AB");
  EXPECT_EQ(ch(2, 1), 'C');
  EXPECT_EQ(cursor(), std::make_pair(2, 2));
  // On the bottom row the newline has nowhere to go, so the screen scrolls by one: Z ends up on
  // row 24 and the cursor stays on row 25, back in column 1.
  pc::text_set_position(25, 1);
  pc::con_printf("Z\n");
  EXPECT_EQ(ch(24, 1), 'Z');
  EXPECT_EQ(cursor(), std::make_pair(25, 1));
}

TEST_F(PlatformTest, ScriptedKeyWaitsForItsReleaseTime) {
  // The key is held back until 2 seconds of emulated time. The read must therefore move that clock
  // on, and it returns the scan code in the high byte: 30 << 8 | 'a' is 0x1E61.
  keys().add_key('a', 30, 2'000'000'000);
  EXPECT_FALSE(pc::bios_key_waiting());
  EXPECT_EQ(pc::bios_read_key(), 30 << 8 | 'a');
  EXPECT_GE(pc::emulated_ns(), 2'000'000'000u);
  // The only scripted key is used up, so a further read throws rather than waiting for ever.
  EXPECT_THROW(pc::bios_read_key(), pc::KeyScriptExhausted);
}

TEST_F(PlatformTest, RetraceBitFollowsTheRaster) {
  // Starting from -1, which no masked bit can equal, makes the first read count as a change. About
  // 31 lines with two changes each give some 62, so the limit of 40 leaves room.
  int changes = 0, last = -1;
  for (int i = 0; i < 2000; ++i) {
    int bit = pc::in_port(pc::kCgaStatusPort) & 1;
    if (bit != last) ++changes;
    last = bit;
  }
  // 2000 reads of 1 us span about 31 lines: both phases seen on each.
  EXPECT_GT(changes, 40);
  EXPECT_EQ(pc::counters().port_reads, 2000u);
}

TEST_F(PlatformTest, CaseBlindNamesAndBackslashes) {
  TempDir dir;
  std::filesystem::create_directory("Sub");
  write_file("Sub/Screen.SCR", {1, 2, 3});
  FILE* f = pc::dos_fopen("SUB\\screen.scr", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 1);
  std::fclose(f);
  EXPECT_EQ(pc::dos_fopen("nothere.scr", "rb"), nullptr);
}

// A data directory with a shipped S.SCR, and a current directory beside it
// that has no S.SCR.
class FileLayerTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    // Copied into a string, since the setenv below may overwrite the storage getenv points to.
    if (const char* v = std::getenv("VEMRA_DATA_DIR")) saved_ = v;
    std::filesystem::create_directory("data");
    std::filesystem::create_directory("work");
    write_file("data/S.SCR", {1, 2, 3});
    ::setenv("VEMRA_DATA_DIR", (dir_.path() + "/data").c_str(), 1);
    // From here a bare name is looked for in work first, and S.SCR can only come from data.
    std::filesystem::current_path("work");
  }
  void TearDown() override {
    // Undoes SetUp while dir_ still exists: as a member it is destroyed only after TearDown.
    std::filesystem::current_path(dir_.path());
    ::setenv("VEMRA_DATA_DIR", saved_.c_str(), 1);
    PcTest::TearDown();
  }
  std::string saved_;
  TempDir dir_;
};

TEST_F(FileLayerTest, OnlyPureReadsFallBackToTheShippedFiles) {
  FILE* f = pc::dos_fopen("s.scr", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 1);
  std::fclose(f);
  // Update and write both mean the file named here, never the shipped one.
  EXPECT_EQ(pc::dos_fopen("S.SCR", "r+b"), nullptr);
  f = pc::dos_fopen("S.SCR", "wb");
  ASSERT_NE(f, nullptr);
  // The 9 tells this local file from the shipped one, which starts with 1.
  std::fputc(9, f);
  std::fclose(f);
  EXPECT_EQ(read_file("S.SCR"), std::vector<uint8_t>{9});
  EXPECT_EQ(read_file("../data/S.SCR"), (std::vector<uint8_t>{1, 2, 3}));
  // Now there is one here, and every mode takes it.
  f = pc::dos_fopen("S.SCR", "r+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 9);
  std::fclose(f);
  EXPECT_EQ(pc::dos_fopen_local("OTHER.SCR", "rb"), nullptr);
  // The path leads to a file that exists, so the null comes from the directory part of the name.
  EXPECT_EQ(pc::dos_fopen_data("..\\data\\S.SCR"), nullptr);  // bare names only
}

// On Linux a plain fopen of a directory with "rb" succeeds, so refusing it needs a check of its
// own in the file layer.
TEST_F(FileLayerTest, ADirectoryIsNoFile) {
  std::filesystem::create_directory("D.SCR");
  for (const char* mode : {"rb", "r+b", "wb"}) {
    SCOPED_TRACE(mode);
    // Cleared so that an EISDIR left by the previous mode cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(pc::dos_fopen("D.SCR", mode), nullptr);
    EXPECT_EQ(errno, EISDIR);
  }
  EXPECT_TRUE(std::filesystem::is_directory("D.SCR"));
  // A directory here under a shipped name hides nothing: reads go on to the
  // shipped file, writes are refused.
  std::filesystem::create_directory("s.scr");
  FILE* f = pc::dos_fopen("S.SCR", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 1);
  std::fclose(f);
  EXPECT_EQ(pc::dos_fopen("S.SCR", "r+b"), nullptr);
  EXPECT_EQ(pc::dos_fopen("S.SCR", "wb"), nullptr);
  EXPECT_EQ(read_file("../data/S.SCR"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Settings, EachVariableTakesItsValuesAndNamesThemOtherwise) {
  // A nullptr leaves the variable unset and "" sets it to nothing; both must give the default. In
  // rows with ok false the three flags are fillers, as the loop goes on before comparing them.
  struct {
    const char *adapter, *pace, *palette;
    bool ok, mono, fast, terminal;
    std::string error;
  } cases[] = {
      {nullptr, nullptr, nullptr, true, false, false, false, ""},
      {"MONO", "Fast", "16", true, true, true, true, ""},
      {"color", "original", "cga", true, false, false, false, ""},
      {"", "", "", true, false, false, false, ""},
      {"ega", nullptr, nullptr, false, false, false, false,
       "VEMRA_ADAPTER is 'ega'; it takes colour (the default) or mono"},
      {nullptr, "fastest", nullptr, false, false, false, false,
       "VEMRA_PACE is 'fastest'; it takes original (the default) or fast"},
      {nullptr, nullptr, "x", false, false, false, false,
       "VEMRA_PALETTE is 'x'; it takes cga (the default) or terminal"},
  };
  auto set = [](const char* name, const char* value) {
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  };
  for (const auto& c : cases) {
    set("VEMRA_ADAPTER", c.adapter);
    set("VEMRA_PACE", c.pace);
    set("VEMRA_PALETTE", c.palette);
    // A fresh object for each case, so no value carries over from the row before.
    pc::Settings s;
    std::string error;
    EXPECT_EQ(pc::read_settings(&s, &error), c.ok) << error;
    EXPECT_EQ(error, c.error);
    if (!c.ok) continue;
    EXPECT_EQ(s.monochrome, c.mono);
    EXPECT_EQ(s.pace == pc::Pace::fast, c.fast);
    EXPECT_EQ(s.palette == pc::Palette::terminal16, c.terminal);
  }
  for (const char* name : {"VEMRA_ADAPTER", "VEMRA_PACE", "VEMRA_PALETTE"}) ::unsetenv(name);
}

TEST(Settings, TheDisplayIsTextUnlessPicturesAreAskedFor) {
  struct {
    const char* value;
    bool ok;
    pc::Display display;
  } cases[] = {{nullptr, true, pc::Display::text},   {"", true, pc::Display::text},
               {"text", true, pc::Display::text},    {"PIXELS", true, pc::Display::pixels},
               {"pixel", true, pc::Display::pixels}, {"auto", true, pc::Display::automatic},
               {"sixel", false, pc::Display::text}};
  for (const auto& c : cases) {
    // A null pointer cannot be traced as text, so the unset case gets a word instead.
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.value)
      ::setenv("VEMRA_DISPLAY", c.value, 1);
    else
      ::unsetenv("VEMRA_DISPLAY");
    pc::Settings s;
    std::string error;
    EXPECT_EQ(pc::read_settings(&s, &error), c.ok);
    if (c.ok) {
      EXPECT_EQ(s.display, c.display);
    } else {
      // The message is spelled out for 'sixel', the one failing row; another bad value in the
      // table would need its own text.
      EXPECT_EQ(error, "VEMRA_DISPLAY is 'sixel'; it takes text (the default), pixels or auto");
    }
  }
  ::unsetenv("VEMRA_DISPLAY");
}

TEST_F(PlatformTest, ExitUnwindsWithStatus) {
  EXPECT_EQ(exit_status_of([] { pc::dos_exit(3); }), 3);
}

}  // namespace
}  // namespace vemra::test
