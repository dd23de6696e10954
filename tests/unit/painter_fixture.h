// Fixture for the painter's tests: a private directory holding small
// painter screen files (QOR.SCR, QOR.BW) whose every cell tells its record,
// the painter state zeroed as at program start, and helpers to run the
// painter on a key script and to look at what it showed.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "painter_argv.h"
#include "painter/painter.h"
#include "painter/painter_main.h"
#include "painter/pointer.h"
#include "painter/windows.h"
#include "pc/pc_codes.h"
#include "screenlib/keys.h"
#include "screenlib/video.h"

namespace vemra::test {

// Records of the painter's own files: recognisable cells, never a blank.
inline uint16_t ui_cell(int n, int r, int c) { return colour_cell(40 + n, r, c); }
inline uint16_t ui_mono_cell(int n, int r, int c) { return mono_cell(40 + n, r, c); }

// Pictures the tests save and load: record n of a user's screen file.
inline uint16_t picture_cell(int n, int r, int c) { return colour_cell(70 + n, r, c); }

// As many records as the painter's table of windows names.
constexpr int kUiRecords = painter_file_records();

// QOR.SCR and QOR.BW of that many such records, and a macro.dat, in the
// current directory: what a program needs to run the painter.
inline void write_painter_files(const std::string& macro) {
  for (const char* name : {"QOR.SCR", "QOR.BW"}) {
    std::vector<uint8_t> all;
    for (int n = 1; n <= kUiRecords; ++n) {
      auto rec = make_record([n](int r, int c) { return ui_cell(n, r, c); });
      all.insert(all.end(), rec.begin(), rec.end());
    }
    write_file(name, all);
  }
  write_file("macro.dat", std::vector<uint8_t>(macro.begin(), macro.end()));
}

inline std::vector<pc::ScriptedKey> typed(const std::string& text) {
  std::vector<pc::ScriptedKey> ks;
  for (char c : text) ks.push_back(letter(c));
  return ks;
}

class PainterTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    std::memset(&painter, 0, sizeof painter);
    pointer_reset();  // a run before that did not end has left its mouse
    for (int n = 1; n <= kUiRecords; ++n) {
      ui_[n] = make_record([n](int r, int c) { return ui_cell(n, r, c); });
      ui_mono_[n] = make_record([n](int r, int c) { return ui_mono_cell(n, r, c); });
    }
    write_records("QOR.SCR", ui_, kUiRecords);
    write_records("QOR.BW", ui_mono_, kUiRecords);
  }
  void TearDown() override {
    if (painter.macro_fp) std::fclose(painter.macro_fp);
    painter.macro_fp = nullptr;
    DemoTest::TearDown();
  }

  static void write_records(const std::string& name, const Screen* records, int count) {
    Screen all;
    for (int n = 1; n <= count; ++n) all.insert(all.end(), records[n].begin(), records[n].end());
    write_file(name, all);
  }
  // A user's screen file of `count` pictures; gives the records.
  std::vector<Screen> write_pictures(const std::string& name, int count) {
    std::vector<Screen> recs(static_cast<size_t>(count) + 1);
    Screen all;
    for (int n = 1; n <= count; ++n) {
      recs[static_cast<size_t>(n)] =
          make_record([n](int r, int c) { return picture_cell(n, r, c); });
      all.insert(all.end(), recs[static_cast<size_t>(n)].begin(),
                 recs[static_cast<size_t>(n)].end());
    }
    write_file(name, all);
    return recs;
  }

  // Keys released one after another, one emulated second apart, after those
  // already scripted: the painter finds each only when it asks for it, and
  // the spy sees the screen before every key.
  void keys_then(const std::vector<pc::ScriptedKey>& ks) {
    for (const auto& k : ks) {
      next_key_s_ += 1.0;
      keys().add_key(k.character, k.scan, seconds_ns(next_key_s_));
    }
  }
  void keys_then(std::initializer_list<pc::ScriptedKey> ks) {
    keys_then(std::vector<pc::ScriptedKey>(ks));
  }

  // painter_main, or only its start-up, with these arguments (argument 0
  // is added).
  int16_t run_painter(std::vector<std::string> args = {}) {
    return with_argv(std::move(args), painter_main);
  }
  void start_painter(std::vector<std::string> args = {}) {
    with_argv(std::move(args), [](int16_t argc, char** argv) -> int16_t {
      painter_start(argc, argv);
      return 0;
    });
  }
  template <class F>
  static int16_t with_argv(std::vector<std::string> args, F entry) {
    return call_with_argv(std::move(args), entry);
  }

  // The first screen the painter waited on that shows this window of a
  // record of QOR.SCR; -1 when none did.
  int wait_showing(int record, int top, int left, int bottom, int right, int row, int col,
                   int from = 0) const {
    auto w = waits();
    for (size_t i = static_cast<size_t>(from); i < w.size(); ++i)
      if (region_diff(w[i], ui_[record], top, left, bottom, right, row, col).empty())
        return static_cast<int>(i);
    return -1;
  }

  static std::string row_text(int row, int from, int to) { return text(row, from, to); }

  Screen ui_[kUiRecords + 1], ui_mono_[kUiRecords + 1];
  double next_key_s_ = 0.0;
};

// Keys by name, for scripts.
namespace pk {
using namespace pc::keys;
constexpr pc::ScriptedKey alt_w{0, pc::kScanAltW}, alt_i{0, pc::kScanAltI}, alt_d{0, pc::kScanAltD},
    alt_x{0, pc::kScanAltX}, alt_m{0, pc::kScanAltM}, alt_f9{0, pc::kScanAltF9},
    alt_f10{0, pc::kScanAltF10}, ctrl_p{16, 25}, ctrl_a{1, 30};
}  // namespace pk

}  // namespace vemra::test
