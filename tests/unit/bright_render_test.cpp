// Bright backgrounds: the library's switch of attribute bit 7 and how the
// renderer shows it, in every colour depth and on the MDA.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "screenlib/video.h"
#include "terminal/render.h"

namespace vemra::test {
namespace {

using pc::ColourDepth;
using pc::Look;
using pc::Renderer;
using pc::TerminalProfile;

TerminalProfile plain(ColourDepth depth) {
  TerminalProfile p;
  p.colours = depth;
  return p;
}

const pc::CursorState kCursor{9, 19, 6, 7, true};

// What the terminal was told when a glyph went out: the colour parameters
// (as "38;..." and "48;..." or the 16-colour numbers) and the blink.
struct Pen {
  std::string fg, bg;
  bool blink = false;
};

// Reads the renderer's output and gives the pen of the first time `glyph`
// is written; SGR is the only sequence that changes the pen.
Pen pen_of(const std::string& out, char glyph, bool* found) {
  Pen pen;
  *found = false;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b') {
      if (i + 1 < out.size() && out[i + 1] == '[') {
        size_t end = i + 2;
        while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7E)) ++end;
        if (end < out.size() && out[end] == 'm') {
          std::vector<std::string> p;
          std::string cur;
          for (size_t k = i + 2; k < end; ++k) {
            if (out[k] == ';') {
              p.push_back(cur);
              cur.clear();
            } else {
              cur += out[k];
            }
          }
          p.push_back(cur);
          for (size_t k = 0; k < p.size(); ++k) {
            int v = p[k].empty() ? 0 : std::stoi(p[k]);
            if (v == 38 || v == 48) {
              size_t n = p.at(k + 1) == "2" ? 5 : 3;
              std::string colour;
              for (size_t j = k; j < k + n; ++j) colour += (j > k ? ";" : "") + p.at(j);
              (v == 38 ? pen.fg : pen.bg) = colour;
              k += n - 1;
            } else if (v == 0) {
              pen = Pen{};
            } else if (v == 5) {
              pen.blink = true;
            } else if (v == 25) {
              pen.blink = false;
            } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
              pen.fg = p[k];
            } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
              pen.bg = p[k];
            }
          }
        }
        i = end;
      } else {
        ++i;  // ESC 7, ESC 8, ESC M
      }
      continue;
    }
    if (out[i] == glyph) {
      *found = true;
      return pen;
    }
  }
  return pen;
}

// A screen of 'x' in light grey on black, with one 'A' in `attribute`.
void screen_with(uint8_t* cells, uint8_t attribute) {
  for (int i = 0; i < 2000; ++i) {
    cells[i * 2] = 'x';
    cells[i * 2 + 1] = 0x07;
  }
  cells[0] = 'A';
  cells[1] = attribute;
}

using VideoBright = PcTest;

TEST_F(VideoBright, TheSwitchIsOffAtStartAndChangesNoCell) {
  EXPECT_EQ(bright_backgrounds(), 0);
  EXPECT_TRUE(pc::video_blink_enabled());
  fill_screen([](int r, int c) { return static_cast<uint16_t>(('a' + (r + c) % 26) | 0x9E00); });
  std::vector<uint8_t> before(screen(), screen() + 4000);
  set_bright_backgrounds(1);
  EXPECT_EQ(bright_backgrounds(), 1);
  EXPECT_FALSE(pc::video_blink_enabled());
  EXPECT_EQ(std::vector<uint8_t>(screen(), screen() + 4000), before);
  // read_cell gives the same numbers either way: bit 7 as bit 3 of the
  // background.
  locate(1, 1);
  int16_t fg = 0, bg = 0;
  read_cell(&fg, &bg);
  EXPECT_EQ(fg, 14);
  EXPECT_EQ(bg, 9);
  set_bright_backgrounds(0);
  EXPECT_EQ(bright_backgrounds(), 0);
  // A machine started again blinks.
  set_bright_backgrounds(1);
  install(pc::Settings{});
  EXPECT_EQ(bright_backgrounds(), 0);
}

TEST(RenderBright, Bit7IsABrightBackgroundOrBlinkInEveryDepth) {
  struct Case {
    ColourDepth depth;
    const char *white, *blue, *bright_blue;
  } cases[] = {
      {ColourDepth::direct, "38;2;255;255;255", "48;2;0;0;170", "48;2;85;85;255"},
      {ColourDepth::indexed256, "38;5;231", "48;5;19", "48;5;63"},
      {ColourDepth::ansi16, "97", "44", "104"},
  };
  uint8_t cells[4000];
  screen_with(cells, 0x9F);
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.depth));
    for (bool blink : {true, false}) {
      Renderer r(plain(k.depth));
      r.set_blink(blink);
      std::string out;
      r.frame(cells, false, kCursor, &out);
      bool found;
      Pen pen = pen_of(out, 'A', &found);
      ASSERT_TRUE(found);
      EXPECT_EQ(pen.fg, k.white);
      EXPECT_EQ(pen.bg, blink ? k.blue : k.bright_blue);
      EXPECT_EQ(pen.blink, blink);
    }
  }
}

TEST(RenderBright, AFlipRepaintsEveryCellOnce) {
  uint8_t cells[4000];
  screen_with(cells, 0x9F);
  Renderer r(plain(ColourDepth::direct));
  std::string out;
  r.frame(cells, false, kCursor, &out);
  out.clear();
  r.frame(cells, false, kCursor, &out);
  EXPECT_EQ(out, "");
  r.set_blink(false);
  r.frame(cells, false, kCursor, &out);
  // Every cell written again in the same place, the screen not cleared.
  EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), 1999);
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  bool found;
  Pen pen = pen_of(out, 'A', &found);
  ASSERT_TRUE(found);
  EXPECT_EQ(pen.bg, "48;2;85;85;255");
  EXPECT_FALSE(pen.blink);
  out.clear();
  r.set_blink(false);  // no change: nothing to send
  r.frame(cells, false, kCursor, &out);
  EXPECT_EQ(out, "");
  r.set_blink(true);
  r.frame(cells, false, kCursor, &out);
  pen = pen_of(out, 'A', &found);
  ASSERT_TRUE(found);
  EXPECT_TRUE(pen.blink);
  EXPECT_EQ(pen.bg, "48;2;0;0;170");
}

TEST(RenderBright, LooksOnTheColourAdapterAndTheMda) {
  struct Case {
    uint8_t attr;
    bool mono, blink;
    uint8_t fg, bg;
    bool shown_blink, visible;
  } cases[] = {
      {0x9F, false, true, 15, 1, true, true},    // blink, dark background
      {0x9F, false, false, 15, 9, false, true},  // bright blue
      {0xF0, false, false, 0, 15, false, true},  // black on bright white
      {0x1F, false, false, 15, 1, false, true},  // bit 7 clear: as ever
      // MDA: reverse video with bit 7 lights its background; elsewhere the
      // background is black either way, and nothing blinks.
      {0xF0, true, true, 0, 7, true, true},
      {0xF0, true, false, 0, 15, false, true},
      {0x87, true, false, 7, 0, false, true},
      {0x8F, true, false, 15, 0, false, true},
      {0x80, true, false, 0, 0, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(k.attr) << (k.mono ? " mono" : "")
                                    << (k.blink ? " blink" : " bright"));
    Look l = pc::look_of('A', k.attr, k.mono, k.blink);
    EXPECT_EQ(l.fg, k.fg);
    EXPECT_EQ(l.bg, k.bg);
    EXPECT_EQ(l.blink, k.shown_blink);
    EXPECT_EQ(l.glyph, k.visible ? U'A' : U' ');
  }
}

TEST(RenderBright, TheLastScreenKeepsBrightBackgrounds) {
  uint8_t cells[4000] = {};
  cells[0] = 'A';
  cells[1] = 0x9F;
  Renderer r(plain(ColourDepth::direct));
  r.set_blink(false);
  std::string rows = r.final_rows(cells, false);
  bool found;
  Pen pen = pen_of(rows, 'A', &found);
  ASSERT_TRUE(found);
  EXPECT_EQ(pen.bg, "48;2;85;85;255");
  EXPECT_FALSE(pen.blink);
}

}  // namespace
}  // namespace vemra::test
