// Fixture for the demonstration's tests: small screen files whose records
// are each recognisable, and a backend that records what the screen showed
// whenever the program asked for a key (and, on request, whenever it
// changed during a timed pause).
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "harness.h"
#include "pc/pc_internal.h"
#include "screenlib/video.h"

namespace vemra::test {

using Screen = std::vector<uint8_t>;

struct Shot {
  bool poll;      // taken when the program looked for a key (else on a clock read)
  bool blocking;  // the program waits for a key
  uint64_t ns;    // emulated time
  Screen screen;
  pc::CursorState cursor;
};

class SpyBackend : public pc::HeadlessBackend {
 public:
  void poll_keys(bool block) override {
    take(true, block);
    HeadlessBackend::poll_keys(block);
  }
  double seconds_since_midnight() override {
    if (watch_clock) {
      const uint8_t* now = pc::video_memory(pc::displayed_segment());
      if (shots.empty() || std::memcmp(shots.back().screen.data(), now, 4000) != 0)
        take(false, false);
    }
    return HeadlessBackend::seconds_since_midnight();
  }

  std::vector<Shot> shots;
  bool watch_clock = false;

 private:
  void take(bool poll, bool block) {
    const uint8_t* now = pc::video_memory(pc::displayed_segment());
    shots.push_back({poll, block, pc::emulated_ns(), Screen(now, now + 4000), pc::cursor_state()});
  }
};

inline uint64_t seconds_ns(double s) { return static_cast<uint64_t>(s * 1e9); }

inline pc::ScriptedKey letter(char c) {
  return {static_cast<uint8_t>(c), pc::us_scan_code(static_cast<uint8_t>(c))};
}

// Record n of the colour file: every cell differs from its neighbours and
// from the same cell of every other record.
inline uint16_t colour_cell(int n, int r, int c) {
  uint16_t ch = static_cast<uint16_t>(33 + (c * 5 + r * 11 + n * 17) % 94);
  uint16_t at = static_cast<uint16_t>(0x10 * (n % 8) + 1 + (c + r + n) % 15);
  return static_cast<uint16_t>(ch | at << 8);
}
// The black-and-white file: the same characters in grey and reverse.
inline uint16_t mono_cell(int n, int r, int c) {
  return static_cast<uint16_t>((colour_cell(n, r, c) & 0xFF) | ((r + c) % 2 ? 0x07 : 0x70) << 8);
}

inline uint16_t cell_at(const Screen& s, int r, int c) {
  size_t o = static_cast<size_t>((r - 1) * 160 + (c - 1) * 2);
  return static_cast<uint16_t>(s[o] | s[o + 1] << 8);
}
inline uint8_t attr_at(const Screen& s, int r, int c) { return cell_at(s, r, c) >> 8; }
inline std::string text_of(const Screen& s, int r, int from, int to) {
  std::string t;
  for (int c = from; c <= to; ++c) t += static_cast<char>(cell_at(s, r, c) & 0xFF);
  return t;
}

// Copies a rectangle of src into dst at (row, col), as a window display does
// (no wrapping is needed by the callers).
inline void paste(Screen& dst, const Screen& src, int top, int left, int bottom, int right, int row,
                  int col) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      size_t from = static_cast<size_t>((r - 1) * 160 + (c - 1) * 2);
      size_t to = static_cast<size_t>((row + r - top - 1) * 160 + (col + c - left - 1) * 2);
      dst[to] = src[from];
      dst[to + 1] = src[from + 1];
    }
}

// "" when the rectangle of the screen at (row, col) shows that rectangle of
// the record; otherwise where and how they first differ.
inline std::string region_diff(const Screen& screen, const Screen& rec, int top, int left,
                               int bottom, int right, int row, int col) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      int sr = row + r - top, sc = col + c - left;
      if (cell_at(screen, sr, sc) != cell_at(rec, r, c)) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "screen row %d col %d is %04X, expected %04X (record row %d col %d)", sr, sc,
                      cell_at(screen, sr, sc), cell_at(rec, r, c), r, c);
        return buf;
      }
    }
  return "";
}
inline std::string same_rows(const Screen& screen, const Screen& rec, int top, int bottom) {
  return region_diff(screen, rec, top, 1, bottom, 80, top, 1);
}

class DemoTest : public PcTest {
 protected:
  void SetUp() override {
    use_spy(pc::Settings{});
    const char* old = std::getenv("VEMRA_DATA_DIR");
    if (old) old_data_dir_ = old, had_data_dir_ = true;
    // Nothing but the fixture files may be found.
    ::setenv("VEMRA_DATA_DIR", dir_.path().c_str(), 1);
    for (int n = 1; n <= 26; ++n) {
      colour_[n] = make_record([n](int r, int c) { return colour_cell(n, r, c); });
      mono_[n] = make_record([n](int r, int c) { return mono_cell(n, r, c); });
    }
    std::memset(&mailing_record, 0, sizeof mailing_record);
    snow_check = 0;
  }
  void TearDown() override {
    if (had_data_dir_)
      ::setenv("VEMRA_DATA_DIR", old_data_dir_.c_str(), 1);
    else
      ::unsetenv("VEMRA_DATA_DIR");
    PcTest::TearDown();
  }

  void use_spy(const pc::Settings& settings) {
    spy_ = new SpyBackend;
    backend_.reset(spy_);
    pc::install_backend(spy_, settings);
  }
  void use_mono_spy() {
    pc::Settings s;
    s.monochrome = true;
    use_spy(s);
  }

  // Writes both screen files (records 1..count) into the current directory.
  void write_files(int count = 26) {
    Screen c, m;
    for (int n = 1; n <= count; ++n) {
      c.insert(c.end(), colour_[n].begin(), colour_[n].end());
      m.insert(m.end(), mono_[n].begin(), mono_[n].end());
    }
    write_file("vemra.scr", c);
    write_file("vemra.bw", m);
  }

  // The driver state the start-up dialogue leaves for a colour run.
  void choose_colour() {
    std::strcpy(demo_screen_file, "vemra.scr");
    bar_background = 5;
    bar_keep_mask = 15;
  }
  void choose_mono() {
    std::strcpy(demo_screen_file, "vemra.bw");
    bar_background = 7;
    bar_keep_mask = 0;
  }

  // Keys released one after another, `gap` emulated seconds apart from
  // `start`, so that the program finds each one only when it asks for it.
  void press(std::initializer_list<pc::ScriptedKey> ks, double start, double gap = 1.0) {
    double t = start;
    for (const auto& k : ks) {
      keys().add_key(k.character, k.scan, seconds_ns(t));
      t += gap;
    }
  }

  std::vector<Shot>& shots() { return spy_->shots; }
  // Screens at the moments the program waited for a key, in order.
  std::vector<Screen> waits() const {
    std::vector<Screen> w;
    for (const auto& s : spy_->shots)
      if (s.poll && s.blocking) w.push_back(s.screen);
    return w;
  }
  static Screen now() {
    const uint8_t* v = screen();
    return Screen(v, v + 4000);
  }

  TempDir dir_;
  SpyBackend* spy_ = nullptr;
  Screen colour_[27], mono_[27];
  std::string old_data_dir_;
  bool had_data_dir_ = false;
};

}  // namespace vemra::test
