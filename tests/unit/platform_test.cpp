#include "harness.h"

namespace vemra::test {
namespace {

using PlatformTest = PcTest;

TEST_F(PlatformTest, PowerOnScreenIsBlankGreyOnBlack) {
  EXPECT_EQ(ch(1, 1), ' ');
  EXPECT_EQ(attr(25, 80), 7);
  EXPECT_EQ(pc::displayed_segment(), pc::kColourSegment);
  EXPECT_EQ(pc::bios_equipment() & 0x30, 0x20);
}

TEST_F(PlatformTest, MonochromeSettingSelectsMdaEquipment) {
  install_mono();
  EXPECT_EQ(pc::bios_equipment() & 0x30, 0x30);
  EXPECT_EQ(pc::displayed_segment(), pc::kMonoSegment);
}

TEST_F(PlatformTest, DosClockAdvancesInBiosTicks) {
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
  pc::text_set_position(25, 1);
  pc::con_printf("Z\n");
  EXPECT_EQ(ch(24, 1), 'Z');
  EXPECT_EQ(cursor(), std::make_pair(25, 1));
}

TEST_F(PlatformTest, ScriptedKeyWaitsForItsReleaseTime) {
  keys().add_key('a', 30, 2'000'000'000);
  EXPECT_FALSE(pc::bios_key_waiting());
  EXPECT_EQ(pc::bios_read_key(), 30 << 8 | 'a');
  EXPECT_GE(pc::emulated_ns(), 2'000'000'000u);
  EXPECT_THROW(pc::bios_read_key(), pc::KeyScriptExhausted);
}

TEST_F(PlatformTest, RetraceBitFollowsTheRaster) {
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

TEST_F(PlatformTest, ExitUnwindsWithStatus) {
  EXPECT_EQ(exit_status_of([] { pc::dos_exit(3); }), 3);
}

}  // namespace
}  // namespace vemra::test
