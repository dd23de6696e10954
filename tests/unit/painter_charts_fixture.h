// Fixture for the painter's colour, line-style, block and line-drawing
// operations: a fresh machine, the painter started as painter_main starts it
// (no arguments: a blank "New File"), and a small QOR.SCR in a private current directory whose
// records 1, 9, 13, 14 and 15 have recognisable contents, with the cells the markers cover blank in
// the colours the markers are erased with.
#pragma once

#include <initializer_list>
#include <set>
#include <utility>

#include "harness.h"
#include "painter/painter.h"
#include "painter/painter_main.h"
#include "painter/windows.h"
#include "pc/pc_codes.h"
#include "screenlib/keys.h"
#include "screenlib/video.h"

namespace vemra::test {

// Recognisable characters of the fixture's records.
constexpr uint8_t kRecolourQuestionChar = '1';  // record 1
constexpr uint8_t kChartChar = '9';             // record 9 outside entries and markers
constexpr uint8_t kStyleMenuChar = 'S';         // record 13
constexpr uint8_t kForegroundChartChar = 'F';   // record 14
constexpr uint8_t kBackgroundChartChar = 'K';   // record 15

// Cells of the marker box of entry (a, b), as screen (row, column).
inline std::set<std::pair<int, int>> marker_cells(int a, int b) {
  std::set<std::pair<int, int>> cells;
  for (int c = 4 * a + 3; c <= 4 * a + 7; ++c) {
    cells.insert({2 * b + 2, c});
    cells.insert({2 * b + 4, c});
  }
  cells.insert({2 * b + 3, 4 * a + 3});
  cells.insert({2 * b + 3, 4 * a + 7});
  return cells;
}

class ChartsTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    painter = PainterState{};
    line_chars = LineCharSet{};
    write_ui_file();
    char name[] = "qor";
    char* argv[] = {name, nullptr};
    painter_start(1, argv);
  }

  static void write_ui_file() {
    std::vector<uint8_t> file;
    for (int record = 1; record <= painter_file_records(); ++record) {
      std::vector<uint8_t> rec = ui_record(record);
      file.insert(file.end(), rec.begin(), rec.end());
    }
    write_file("QOR.SCR", file);
  }

  // Record 9: every colour pair's three centre cells show "XXX" in its colours.
  static uint16_t chart_cell(int r, int c) {
    for (int b = 0; b < 8; ++b)
      for (int f = 0; f < 16; ++f) {
        if (marker_cells(f, b).count({r, c})) return 0x0720;
        if (r == 2 * b + 3 && c >= 4 * f + 4 && c <= 4 * f + 6)
          return static_cast<uint16_t>('X' | (b * 16 + f) << 8);
      }
    return kChartChar | 0x1F00;
  }

  static std::vector<uint8_t> ui_record(int record) {
    switch (record) {
      case 9: return make_record(chart_cell);
      case 13:
        // The style menu: record rows 2-4, columns 4n-1 to 4n+3 are the marker
        // cells of style n (blank white on red); the sample of style n is in
        // row 3, columns 4n to 4n+2, here the style's number.
        return make_record([](int r, int c) -> uint16_t {
          for (int n = 1; n <= 10; ++n) {
            int left = 4 * n - 1;
            bool edge = (r == 2 || r == 4) && c >= left && c <= left + 4;
            bool side = r == 3 && (c == left || c == left + 4);
            if (edge || side) return 0x4F20;
            if (r == 3 && c > left && c < left + 4)
              return static_cast<uint16_t>(('0' + n % 10) | 0x1E00);
          }
          return kStyleMenuChar | 0x3000;
        });
      case 14:
      case 15:
        return make_record([record](int r, int c) -> uint16_t {
          int count = record == 14 ? 16 : 8, offset = record == 14 ? 1 : 5;
          for (int v = 0; v < count; ++v)
            for (int b : {3, 7})
              if (marker_cells(v + offset, b).count({r, c})) return 0x0720;
          return (record == 14 ? kForegroundChartChar : kBackgroundChartChar) | 0x2F00;
        });
      default:
        return make_record([record](int, int) -> uint16_t {
          return static_cast<uint16_t>((record == 1 ? kRecolourQuestionChar : '0' + record % 10) |
                                       0x5E00);
        });
    }
  }

  void press(std::initializer_list<pc::ScriptedKey> ks) {
    for (const auto& k : ks) keys().add_key(k.character, k.scan);
  }
  void press_times(pc::ScriptedKey k, int n) {
    for (int i = 0; i < n; ++i) keys().add_key(k.character, k.scan);
  }
  void press_char(char c) { keys().add_key(static_cast<uint8_t>(c), 0); }

  // Runs an operation until its keys run out, to look at the screen it shows
  // in the middle of a dialog. True when it stopped waiting for a key.
  template <class F>
  static bool stopped_waiting(F f) {
    try {
      f();
    } catch (const pc::KeyScriptExhausted&) {
      return true;
    }
    return false;
  }

  static std::vector<uint8_t> snapshot() {
    return std::vector<uint8_t>(screen(), screen() + kRecordBytes);
  }
  // Rows 1-24 only: the picture.
  static bool picture_equals(const std::vector<uint8_t>& before) {
    return std::memcmp(before.data(), screen(), 24 * 160) == 0;
  }

  // A picture of letters in attribute `attr` on every cell of rows 1-24;
  // row 25 blank.
  static void letters(uint8_t attr) {
    fill_screen([attr](int r, int c) -> uint16_t {
      if (r == 25) return 0x0720;
      return static_cast<uint16_t>(('a' + (r * 7 + c) % 26) | attr << 8);
    });
  }
  static void blank_picture() {
    fill_screen([](int, int) -> uint16_t { return 0x0720; });
  }

  static constexpr pc::ScriptedKey alt_b{0, pc::kScanAltB};
  TempDir dir_;
};

}  // namespace vemra::test
