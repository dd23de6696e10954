/*
 * Checks the text-screen routines against an emulated PC whose video memory, cursor, port reads
 * and interrupt switches can be inspected. The equipment word and the global snow_check together
 * select one of three write paths, and the tests reach those paths either through the public calls
 * or by passing a path straight to the vram_ functions. A screen is 4000 bytes: 25 rows of 80
 * cells, each a character byte followed by an attribute byte, so a row is 160 bytes. Access
 * counters tell the paths apart even where the resulting screen is the same, so they are reset
 * just before the calls being measured.
 */
#include <functional>
#include <vector>

#include "harness.h"
#include "pc/pc_internal.h"
#include "screenlib/video.h"

namespace vemra::test {
namespace {

// Tests start in colour mode with snow_check off, so the monochrome cases call install_mono()
// themselves. snow_check outlives a single test, which is why it is cleared on both sides of each
// one.
class VideoTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    snow_check = 0;
  }
  void TearDown() override {
    snow_check = 0;
    PcTest::TearDown();
  }
  // Builds a cell with the character in the low byte and the attribute in the high byte.
  // Characters run from '!' (33) to 'z' (122), so no cell looks like a cleared blank. Row 1,
  // column 1 gives 33 + 8 = 41, ')', with attribute 0x11.
  static uint16_t pattern(int r, int c) {
    return static_cast<uint16_t>(('!' + (r * 7 + c) % 90) | ((r * 16 + c) & 0xFF) << 8);
  }
};

TEST_F(VideoTest, AdapterAndPathFollowEquipmentWordAndSnowCheck) {
  EXPECT_EQ(is_color_display(), 1);
  EXPECT_EQ(choose_write_path(), WritePath::colour_direct);
  snow_check = 1;
  EXPECT_EQ(choose_write_path(), WritePath::colour_synchronised);
  install_mono();
  EXPECT_EQ(is_color_display(), 0);
  EXPECT_EQ(choose_write_path(), WritePath::monochrome_path);
}

TEST_F(VideoTest, InitialVideoModeBitsDecideTheAdapter) {
  // Bits 4-5: 1 = 40x25 colour, 2 = 80x25 colour, 0 and 3 count as monochrome.
  const struct {
    // The 0xFFxx words set the bits outside 4-5 to show that those are ignored: 0xFFCF leaves 0 in
    // the field and 0xFFEF leaves 2.
    uint16_t word;
    int16_t colour;
  } cases[] = {{0x0010, 1}, {0x0020, 1}, {0x0000, 0}, {0x0030, 0}, {0xFFCF, 0}, {0xFFEF, 1}};
  for (const auto& c : cases) {
    pc::set_equipment_word(c.word);
    EXPECT_EQ(is_color_display(), c.colour) << std::hex << c.word;
  }
  pc::set_equipment_word(0x0000);
  snow_check = 1;
  EXPECT_EQ(choose_write_path(), WritePath::monochrome_path);
  set_cursor_type(20, 0);
  EXPECT_EQ(pc::cursor_state().start_line, 12);
}

TEST_F(VideoTest, MonochromeWritesOnlyItsOwnSegmentAndNeverWaits) {
  install_mono();
  // Set on purpose: a monochrome display must skip the retrace wait even when snow checking is
  // requested.
  snow_check = 1;
  auto image = make_record(pattern);
  pc::reset_counters();
  show_image(image.data());
  locate(3, 5);
  put_text("MONO", 7, 0);
  paint_region(1, 1, 2, 10, 15, 0, 0);
  // The painted region covers this cell, but painting changes attributes only, so the character
  // from the image survives.
  EXPECT_EQ(ch(1, 1), image[0]);
  EXPECT_EQ(text(3, 5, 8), "MONO");
  EXPECT_GT(pc::counters().mono_writes, 2000u);
  EXPECT_EQ(pc::counters().colour_writes, 0u);
  EXPECT_EQ(pc::counters().interrupt_disables, 0u);
  EXPECT_EQ(pc::counters().port_reads, 0u);
  // The colour segment still holds its power-on blanks.
  EXPECT_EQ(pc::video_memory(pc::kColourSegment)[0], ' ');
}

TEST_F(VideoTest, MonochromeCursorShapes) {
  install_mono();
  set_cursor_type(21, 0);
  EXPECT_EQ(pc::cursor_state().start_line, 8);
  EXPECT_EQ(pc::cursor_state().end_line, 13);
  set_cursor_type(20, 0);
  EXPECT_EQ(pc::cursor_state().start_line, 12);
  EXPECT_EQ(pc::cursor_state().end_line, 13);
}

TEST_F(VideoTest, ColourCursorShapesAndHiddenCursor) {
  locate(7, 9);
  set_cursor_type(21, 0);
  EXPECT_EQ(pc::cursor_state().start_line, 2);
  EXPECT_EQ(pc::cursor_state().end_line, 7);
  set_cursor_type(22, 0);
  // 0x30 has bit 5 set in the start line, which turns the cursor off on this hardware. Selecting
  // shape 20 afterwards brings it back, and none of the shape changes moves it.
  EXPECT_EQ(pc::cursor_state().start_line, 0x30);
  EXPECT_EQ(pc::cursor_state().end_line, 0);
  EXPECT_FALSE(pc::cursor_state().visible);
  set_cursor_type(20, 0);
  EXPECT_EQ(pc::cursor_state().start_line, 6);
  EXPECT_EQ(pc::cursor_state().end_line, 7);
  EXPECT_TRUE(pc::cursor_state().visible);
  EXPECT_EQ(cursor(), std::make_pair(7, 9));
}

// One retrace wait (interrupts off, two phases of 3DAh, interrupts on) per
// access the synchronised form names, and none on the other paths.
TEST_F(VideoTest, SynchronisedPathWaitsOncePerNamedAccess) {
  std::vector<uint8_t> image(4000, 'x');
  struct Case {
    const char* what;
    std::function<void(WritePath)> run;
    // Waits expected on the synchronised path. Storing needs one per 16-bit cell, so 4000 bytes
    // take 2000 and the 20-byte span takes 10; saving goes byte by byte and expects 3999. The cell
    // and attribute operations wait once per count, and the string once per character.
    uint64_t waits;
  } cases[] = {
      {"save_all", [&](WritePath p) { vram_save_all(p, image.data()); }, 3999},
      {"show_all", [&](WritePath p) { vram_show_all(p, image.data()); }, 2000},
      {"copy_span", [&](WritePath p) { vram_copy_span(p, 20, 320, image.data()); }, 10},
      {"put_string", [&](WritePath p) { vram_put_string(p, 0x1E, 0, "HELLO"); }, 5},
      {"insert_cell", [&](WritePath p) { vram_insert_cell(p, 800, 7, 0x0741); }, 7},
      {"delete_cell", [&](WritePath p) { vram_delete_cell(p, 800, 7, 0x0720); }, 7},
      {"fill_attribute", [&](WritePath p) { vram_fill_attribute(p, 801, 12, 0x4C, 0); }, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pc::reset_counters();
    c.run(WritePath::colour_synchronised);
    EXPECT_EQ(pc::counters().interrupt_disables, c.waits);
    EXPECT_EQ(pc::counters().interrupt_enables, c.waits);
    // A lower bound, since each of the two phases polls the port until it changes and may read it
    // more than once.
    EXPECT_GE(pc::counters().port_reads, 2 * c.waits);
    EXPECT_TRUE(pc::interrupts_enabled());
    for (WritePath p : {WritePath::colour_direct, WritePath::monochrome_path}) {
      pc::reset_counters();
      c.run(p);
      EXPECT_EQ(pc::counters().interrupt_disables, 0u);
      EXPECT_EQ(pc::counters().port_reads, 0u);
    }
  }
}

TEST_F(VideoTest, PublicOperationsTakeTheSynchronisedPathWhenAsked) {
  // Here the path is not passed in: the public calls must pick it themselves from snow_check,
  // giving the same counts as the direct vram_ calls.
  snow_check = 1;
  std::vector<uint8_t> image(4000);
  pc::reset_counters();
  save_screen(image.data());
  EXPECT_EQ(pc::counters().interrupt_disables, 3999u);
  pc::reset_counters();
  show_image(image.data());
  EXPECT_EQ(pc::counters().interrupt_disables, 2000u);
  pc::reset_counters();
  paint_region(2, 3, 4, 12, 1, 2, 0);  // 3 rows of 10
  EXPECT_EQ(pc::counters().interrupt_disables, 30u);
}

TEST_F(VideoTest, SynchronisedStoresLandInARetraceInterval) {
  // A backend that checks the raster whenever video memory is written.
  struct Watch : pc::HeadlessBackend {
    // The counter is compared on each charge, and a change adds one to writes however large it is.
    // A total of 2000 therefore also shows that the stores were observed one at a time.
    // seen_writes starts at 0, so a counter already above 0 would be taken for a store.
    int outside = 0, writes = 0;
    uint64_t seen_writes = 0;
    void charge(uint64_t) override {
      uint64_t w = pc::counters().video_writes;
      if (w != seen_writes) {
        seen_writes = w;
        ++writes;
        if (!pc::raster_in_retrace(pc::emulated_ns())) ++outside;
      }
    }
  } watch;
  pc::install_backend(&watch, pc::Settings{});
  snow_check = 1;
  auto image = make_record(pattern);
  show_image(image.data());
  EXPECT_EQ(watch.writes, 2000);
  EXPECT_EQ(watch.outside, 0);
  EXPECT_EQ(std::memcmp(screen(), image.data(), 4000), 0);
}

TEST_F(VideoTest, SaveThenShowReproducesTheScreenOnEveryPath) {
  for (int16_t snow : {0, 1}) {
    SCOPED_TRACE(snow);
    snow_check = snow;
    fill_screen(pattern);
    std::vector<uint8_t> before(screen(), screen() + 4000);
    std::vector<uint8_t> image(4000, 0);
    locate(9, 33);
    save_screen(image.data());
    EXPECT_EQ(image, before);
    EXPECT_EQ(cursor(), std::make_pair(9, 33));
    clear_screen();
    // Proves the old contents are gone, so the match below can only come from show_image.
    EXPECT_EQ(ch(25, 80), ' ');
    show_image(image.data());
    EXPECT_EQ(std::vector<uint8_t>(screen(), screen() + 4000), before);
    // Byte 3999 is the attribute of the last cell: 24 * 160 + 79 * 2 + 1.
    EXPECT_EQ(attr(25, 80), before[3999]);
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
  }
}

TEST_F(VideoTest, ClearScreenBlanksToGreyOnBlackAndHomesCursor) {
  fill_screen(pattern);
  locate(20, 20);
  clear_screen();
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(ch(r, c), ' ');
      ASSERT_EQ(attr(r, c), 7);
    }
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST_F(VideoTest, LocateClampsToTheScreen) {
  // Row and column are clamped independently, to 1..25 and 1..80, so one bad coordinate leaves the
  // other as given.
  struct {
    int16_t row, col;
    int want_row, want_col;
  } cases[] = {{0, 90, 1, 80}, {26, 0, 25, 1}, {-3, -7, 1, 1}, {12, 40, 12, 40}, {25, 80, 25, 80}};
  for (const auto& c : cases) {
    locate(c.row, c.col);
    EXPECT_EQ(cursor(), std::make_pair(c.want_row, c.want_col)) << c.row << "," << c.col;
  }
}

TEST_F(VideoTest, PutTextRunsOnIntoTheNextRowButCursorStaysOnItsRow) {
  locate(5, 75);
  // Columns 75 to 80 take six characters and the other four continue on row 6. The cursor would
  // land on column 85 and is held at 80 on the starting row. The attribute is background * 16 +
  // foreground: 1 * 16 + 14 = 0x1E.
  put_text("ABCDEFGHIJ", 14, 1);
  EXPECT_EQ(text(5, 75, 80), "ABCDEF");
  EXPECT_EQ(text(6, 1, 4), "GHIJ");
  EXPECT_EQ(ch(6, 5), ' ');
  EXPECT_EQ(attr(5, 75), 0x1E);
  EXPECT_EQ(attr(6, 4), 0x1E);
  EXPECT_EQ(attr(6, 5), 7);
  EXPECT_EQ(cursor(), std::make_pair(5, 80));

  locate(2, 3);
  put_text("ab", 4, 7);
  EXPECT_EQ(text(2, 3, 4), "ab");
  EXPECT_EQ(cursor(), std::make_pair(2, 5));
}

TEST_F(VideoTest, PutTextOfNothingWritesNothing) {
  locate(4, 4);
  pc::reset_counters();
  put_text("", 15, 4);
  EXPECT_EQ(pc::counters().video_writes, 0u);
  EXPECT_EQ(attr(4, 4), 7);
  EXPECT_EQ(cursor(), std::make_pair(4, 4));
}

TEST_F(VideoTest, TextPastTheLastCellIsDroppedNotWrapped) {
  // The monochrome memory wraps at 4 KB: a run past row 25 must not reach row 1.
  install_mono();
  // This cell is at offset 3978, leaving room for 11 characters. Writing all 120 would run to
  // offset 4218, which wraps at 4096 and would overwrite the first 61 cells of row 1.
  locate(25, 70);
  put_text(std::string(120, 'Z').c_str(), 7, 0);
  EXPECT_EQ(text(25, 70, 80), std::string(11, 'Z'));
  EXPECT_EQ(text(1), std::string(80, ' '));
  EXPECT_EQ(cursor(), std::make_pair(25, 80));
}

TEST_F(VideoTest, PutCharWritesOneCellAndStopsAtColumn80) {
  locate(3, 79);
  put_char('Q', 15, 20);  // 20 * 16 + 15 taken to 8 bits
  EXPECT_EQ(ch(3, 79), 'Q');
  EXPECT_EQ(attr(3, 79), 0x4F);
  EXPECT_EQ(cursor(), std::make_pair(3, 80));
  // The cursor is already at column 80, so it stays there instead of moving to row 4.
  put_char(0xDB, 2, 0);
  EXPECT_EQ(ch(3, 80), 0xDB);
  EXPECT_EQ(attr(3, 80), 0x02);
  EXPECT_EQ(ch(4, 1), ' ');
  EXPECT_EQ(cursor(), std::make_pair(3, 80));
}

TEST_F(VideoTest, PaintRegionKeepMasks) {
  // Mixed backgrounds and foregrounds; new colours: foreground 12 on 4.
  const uint8_t olds[] = {0x1E, 0x70, 0x9A, 0x07};
  struct {
    int16_t mask;
    uint8_t want[4];
  } cases[] = {
      {240, {0x1C, 0x7C, 0x9C, 0x0C}},  // background kept
      {15, {0x4E, 0x40, 0x4A, 0x47}},   // foreground kept
      {255, {0x4E, 0x40, 0x4A, 0x47}},  // low nibble test first
      {0, {0x4C, 0x4C, 0x4C, 0x4C}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    // The old attribute depends on (r + col) % 4, so the four painted columns meet all four old
    // values in every row.
    fill_screen([&](int r, int col) {
      return static_cast<uint16_t>(('a' + col % 26) | olds[(r + col) % 4] << 8);
    });
    paint_region(3, 10, 5, 13, 12, 4, c.mask);
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col) {
        bool inside = r >= 3 && r <= 5 && col >= 10 && col <= 13;
        uint8_t want = inside ? c.want[(r + col) % 4] : olds[(r + col) % 4];
        ASSERT_EQ(attr(r, col), want) << r << "," << col;
        ASSERT_EQ(ch(r, col), 'a' + col % 26);
      }
    // Painting leaves the cursor on the bottom row at the left column of the region.
    EXPECT_EQ(cursor(), std::make_pair(5, 10));
  }
}

TEST_F(VideoTest, PaintRegionWithTopBelowBottomDoesNothing) {
  locate(2, 2);
  pc::reset_counters();
  paint_region(6, 1, 5, 80, 1, 1, 0);
  EXPECT_EQ(pc::counters().video_writes, 0u);
  // An empty region must not move the cursor either, unlike a painted one.
  EXPECT_EQ(cursor(), std::make_pair(2, 2));
}

TEST_F(VideoTest, ReadCellReportsBlinkAsHighBackground) {
  fill_screen([](int r, int c) { return r == 8 && c == 20 ? 0x9E41 : 0x0720; });
  locate(8, 20);
  // Starting at -1, which no attribute nibble can yield, exposes an output that was not written.
  int16_t fg = -1, bg = -1;
  EXPECT_EQ(read_cell(&fg, &bg), 65);
  EXPECT_EQ(fg, 14);
  EXPECT_EQ(bg, 9);
  EXPECT_EQ(cursor(), std::make_pair(8, 20));
  fill_screen([](int, int) { return 0xF0E9; });  // char above 127 is not sign-extended
  EXPECT_EQ(read_cell(&fg, &bg), 0xE9);
  EXPECT_EQ(bg, 15);
  EXPECT_EQ(fg, 0);
}

TEST_F(VideoTest, InsertAndDeleteCellWithCountOne) {
  fill_screen([](int, int c) { return static_cast<uint16_t>(0x0700 | ('A' + c % 26)); });
  std::vector<uint8_t> before(screen(), screen() + 4000);
  uint16_t at = cell_offset(4, 10);
  // The count is the number of cells shifted, not counting the new one. One cell moves from column
  // 10 to 11 and the new cell takes column 10, so exactly four bytes may change.
  vram_insert_cell(WritePath::colour_direct, at, 1, 0x1E58);
  EXPECT_EQ(ch(4, 10), 'X');
  EXPECT_EQ(attr(4, 10), 0x1E);
  EXPECT_EQ(ch(4, 11), before[at]);
  for (int i = 0; i < 4000; ++i)
    if (i < at || i >= at + 4) {
      ASSERT_EQ(screen()[i], before[i]) << i;
    }

  std::memcpy(screen(), before.data(), 4000);
  // Deleting moves the cell at the offset one place left, over column 9, and puts the fill cell
  // where it was. The range that may change therefore starts two bytes before the offset.
  vram_delete_cell(WritePath::colour_direct, at, 1, 0x2F59);
  EXPECT_EQ(ch(4, 9), before[at]);
  EXPECT_EQ(ch(4, 10), 'Y');
  EXPECT_EQ(attr(4, 10), 0x2F);
  for (int i = 0; i < 4000; ++i)
    if (i < at - 2 || i >= at + 2) {
      ASSERT_EQ(screen()[i], before[i]) << i;
    }
}

TEST_F(VideoTest, FillAttributeMasksOnOneCell) {
  struct {
    uint8_t mask, want;
  } cases[] = {{240, 0x1C}, {15, 0x4E}, {0, 0x4C}, {255, 0x4E}, {0x0E, 0x4C}};
  for (const auto& c : cases) {
    fill_screen([](int, int) { return 0x1E41; });
    // The offset must point at the attribute byte, hence the + 1.
    vram_fill_attribute(WritePath::colour_direct, cell_offset(2, 2) + 1, 1, 0x4C, c.mask);
    EXPECT_EQ(attr(2, 2), c.want) << int(c.mask);
    EXPECT_EQ(attr(2, 3), 0x1E);
    EXPECT_EQ(ch(2, 2), 'A');
  }
}

TEST_F(VideoTest, CopySpanStopsAtTheLastCell) {
  install_mono();
  std::vector<uint8_t> src(200, 'K');
  // Only 20 bytes remain from offset 3980, so 180 of the 200 are dropped. Byte 4000, the first one
  // past the visible screen, must stay untouched as well as row 1.
  vram_copy_span(WritePath::monochrome_path, 200, cell_offset(25, 71), src.data());
  EXPECT_EQ(text(25, 71, 80), std::string(10, 'K'));
  EXPECT_EQ(text(1), std::string(80, ' '));
  EXPECT_EQ(pc::video_memory(pc::kMonoSegment)[4000], 0);
}

}  // namespace
}  // namespace vemra::test
