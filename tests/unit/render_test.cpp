#include "terminal/render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_vt.h"
#include "sample_screens.h"

namespace vemra::test {
namespace {

TEST(Render, SuccessiveFramesKeepTheTerminalEqualToTheScreen) {
  struct Case {
    const char* name;
    TerminalProfile p;
    bool mono;
  } cases[] = {
      {"direct bce rep, csr and il/dl, kept cursor",
       kept(with_scrolling(profile(ColourDepth::direct, true, true), by_region | by_lines)), false},
      {"ansi16 plain", profile(ColourDepth::ansi16, false, false), false},
      {"ansi16 bce, csr with ind/ri",
       with_scrolling(profile(ColourDepth::ansi16, true, false), by_index), false},
      {"direct mono, il/dl", with_scrolling(profile(ColourDepth::direct, false, true), by_lines),
       true},
      {"256 plain, csr, kept cursor",
       kept(with_scrolling(profile(ColourDepth::indexed256, false, false), by_region)), false},
      {"256 bce, every glyph repeated, kept cursor",
       kept(any_glyph(with_scrolling(profile(ColourDepth::indexed256, true, true), by_region))),
       false},
      {"256, repeats without erase, csr and il/dl",
       with_scrolling(profile(ColourDepth::indexed256, false, true), by_region | by_lines), false},
  };
  // The terminal changes size half-way, as a resize would.
  struct Sizes {
    int rows, cols, then_rows, then_cols;
  } sizes[] = {{25, 80, 43, 132}, {25, 81, 25, 80}, {40, 120, 60, 200}, {40, 80, 25, 100}};
  for (auto& k : cases)
    for (const Sizes& z : sizes) {
      std::string name =
          std::string(k.name) + " " + std::to_string(z.cols) + "x" + std::to_string(z.rows);
      Renderer renderer(k.p);
      renderer.invalidate(z.rows, z.cols);
      auto vt = std::make_unique<Vt>(k.p.back_colour_erase, z.rows, z.cols);
      uint8_t cells[4000];
      uint32_t x = 99;
      auto rnd = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
      };
      samples::form_screen(cells);
      for (int step = 0; step < 48; ++step) {
        if (step == 24) {
          renderer.invalidate(z.then_rows, z.then_cols);
          vt = std::make_unique<Vt>(k.p.back_colour_erase, z.then_rows, z.then_cols);
          name += " then " + std::to_string(z.then_cols) + "x" + std::to_string(z.then_rows);
        }
        std::string out;
        renderer.frame(cells, k.mono, kCursorAt10x20, &out);
        vt->feed(out);
        expect_shows(*vt, cells, k.mono, k.p.colours, name + " step " + std::to_string(step));
        EXPECT_EQ(vt->row, 9);
        EXPECT_EQ(vt->col, 19);
        if (::testing::Test::HasFailure()) return;
        // Change a few cells, runs, a whole row, everything, or scroll a band.
        int what = step % 8;
        if (what == 0) {
          samples::random_screen(cells, rnd());
        } else if (what == 1) {
          for (int i = 0; i < 5; ++i) cells[rnd() % 4000] = static_cast<uint8_t>(rnd());
        } else if (what == 2) {
          int r = static_cast<int>(rnd() % 25);
          uint8_t a = static_cast<uint8_t>(rnd());
          for (int c = 0; c < 80; ++c) samples::put(cells, r, c, c % 7 ? ' ' : 0xDB, a);
        } else if (what == 3) {
          samples::form_screen(cells);
        } else if (what == 4) {
          for (int i = 0; i < 4000; i += 2)
            cells[i] = static_cast<uint8_t>(rnd() & 1 ? ' ' : rnd());
        } else {
          int top = static_cast<int>(rnd() % 20),
              bottom = top + 2 + static_cast<int>(rnd() % (23 - top));
          bottom = std::min(bottom, 24);
          int n = 1 + static_cast<int>(rnd() % std::min(3, bottom - top));
          scroll_rows(cells, top, bottom, rnd() & 1 ? n : -n, static_cast<uint8_t>(rnd()), step);
        }
      }
    }
}

// One line of a full-width band scrolled: the terminal scrolls it, and only
// the new line is written.
TEST(Render, MovedRowsGoByTheTerminalsOwnScrolling) {
  struct Case {
    const char* name;
    int how;
    int rows, cols;
    int up;
  } cases[] = {
      {"csr + indn up", by_region, 25, 80, 1},
      {"csr + rin down", by_region, 25, 80, -1},
      {"csr + ind up, 3 lines", by_index, 25, 80, 3},
      {"csr + ri down", by_index, 25, 80, -1},
      {"il/dl up", by_lines, 25, 80, 1},
      {"il/dl down, 2 lines", by_lines, 25, 80, -2},
      {"csr up in 132x43", by_region, 43, 132, 1},
      {"il/dl down in 120x40", by_lines, 40, 120, -1},
  };
  for (bool bce : {false, true})
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(k.name) + (bce ? ", bce" : ""));
      TerminalProfile p = with_scrolling(profile(ColourDepth::indexed256, bce, bce), k.how);
      Renderer r(p);
      r.invalidate(k.rows, k.cols);
      Vt vt(bce, k.rows, k.cols);
      // A framed list: rows 3-22 hold numbered lines between the frame.
      uint8_t cells[4000];
      samples::form_screen(cells);
      for (int row = 2; row < 22; ++row) {
        for (int c = 1; c < 79; ++c) samples::put(cells, row, c, ' ', 0x1F);
        samples::put_text(cells, row, 3, ("entry " + std::to_string(row) + " of the list").c_str(),
                          row % 2 ? 0x1E : 0x1B);
      }
      std::string out;
      r.frame(cells, false, kCursorAt10x20, &out);
      vt.feed(out);
      scroll_rows(cells, 2, 21, k.up, 0x1F, 100);
      out.clear();
      r.frame(cells, false, kCursorAt10x20, &out);
      vt.feed(out);
      expect_shows(vt, cells, false, p.colours, k.name);
      // The scroll, and each new line: its glyphs, or where the terminal can
      // erase, its text and an erase.
      size_t lines = static_cast<size_t>(std::abs(k.up));
      EXPECT_LE(out.size(), 50 + lines * (bce ? 20 : 85));
    }
  // Without any way to scroll, every moved cell is written again.
  Renderer r(profile(ColourDepth::indexed256, false, false));
  uint8_t cells[4000];
  samples::form_screen(cells);
  for (int row = 2; row < 22; ++row)
    samples::put_text(cells, row, 3, ("entry " + std::to_string(row)).c_str(), 0x1E);
  std::string out;
  r.frame(cells, false, kCursorAt10x20, &out);
  scroll_rows(cells, 2, 21, 1, 0x1F, 100);
  out.clear();
  r.frame(cells, false, kCursorAt10x20, &out);
  EXPECT_GT(out.size(), 200u);
}

// Past the 80th column the cursor is not in the pending-wrap state: a
// glyph in column 1 of the next row needs a move there first.
TEST(Render, AWiderTerminalNeverWrapsIntoTheNextRow) {
  uint8_t cells[4000];
  for (int i = 0; i < 2000; ++i) {
    cells[i * 2] = static_cast<uint8_t>('a' + i % 26);
    cells[i * 2 + 1] = 0x07;
  }
  for (int cols : {80, 81, 120}) {
    Renderer r(profile(ColourDepth::ansi16, false, false));
    r.invalidate(25, cols);
    Vt vt(false, 25, cols);
    std::string out;
    r.frame(cells, false, kCursorAt10x20, &out);
    vt.feed(out);
    expect_shows(vt, cells, false, ColourDepth::ansi16, std::to_string(cols) + " columns");
    // 2000 glyphs, one SGR, and at most 24 line changes.
    EXPECT_LE(out.size(), 2000u + 50u + (cols == 80 ? 0u : 24u * 2u)) << cols;
  }
}

TEST(Render, AnUnchangedScreenSendsNothing) {
  Renderer renderer(profile(ColourDepth::direct, true, true));
  uint8_t cells[4000];
  samples::form_screen(cells);
  std::string out;
  renderer.frame(cells, false, kCursorAt10x20, &out);
  EXPECT_FALSE(out.empty());
  out.clear();
  renderer.frame(cells, false, kCursorAt10x20, &out);
  EXPECT_EQ(out, "");
  // After an invalidation everything goes out again.
  renderer.invalidate();
  renderer.frame(cells, false, kCursorAt10x20, &out);
  EXPECT_GT(out.size(), 500u);
}

TEST(Render, ColoursAreTheCgaPaletteOrTheTerminalsOwn) {
  uint8_t cells[4000];
  for (int i = 0; i < 2000; ++i) {
    cells[i * 2] = 'x';
    cells[i * 2 + 1] = 0x07;
  }
  cells[0] = 'B';
  cells[1] = 0x06;  // brown on black
  cells[2] = 'Y';
  cells[3] = 0x1E;  // yellow on blue
  cells[4] = 'H';
  cells[5] = 0x11;  // blue on blue: hidden
  auto out_for = [&](ColourDepth d) {
    Renderer r(profile(d, false, false));
    std::string out;
    r.frame(cells, false, kCursorAt10x20, &out);
    return out;
  };
  std::string direct = out_for(ColourDepth::direct);
  EXPECT_NE(direct.find("38;2;170;85;0"), std::string::npos);
  EXPECT_NE(direct.find("38;2;255;255;85"), std::string::npos);
  EXPECT_NE(direct.find("48;2;0;0;170"), std::string::npos);
  std::string ansi = out_for(ColourDepth::ansi16);
  EXPECT_NE(ansi.find("33;40m"), std::string::npos);  // brown: the terminal's yellow
  EXPECT_NE(ansi.find("93;44m"), std::string::npos);  // yellow on blue
  // 256 colours: the nearest of the cube, never one of the 16 user-set ones.
  std::string c256 = out_for(ColourDepth::indexed256);
  EXPECT_NE(c256.find("38;5;130"), std::string::npos);  // AA5500 -> AF5F00
  EXPECT_NE(c256.find("48;5;19"), std::string::npos);   // 0000AA -> 0000AF
  EXPECT_NE(c256.find("38;5;227"), std::string::npos);  // FFFF55 -> FFFF5F
  // Eight colours: a bright foreground is bold.
  std::string c8 = out_for(ColourDepth::ansi8);
  EXPECT_NE(c8.find("\x1b[1;44mY"), std::string::npos);  // 33 is current already
  // No colour: a coloured background is reverse video, a bright foreground
  // bold, and nothing names a colour.
  std::string none = out_for(ColourDepth::none);
  Vt vt(false);
  vt.feed(none);
  EXPECT_FALSE(vt.grid[0][0].reverse || vt.grid[0][0].bold);
  EXPECT_TRUE(vt.grid[0][1].reverse);
  EXPECT_TRUE(vt.grid[0][1].bold);
  EXPECT_TRUE(vt.grid[0][2].reverse);
  EXPECT_EQ(vt.grid[0][2].glyph, U' ');  // as hidden as in colour
  EXPECT_FALSE(vt.grid[0][3].reverse || vt.grid[0][3].bold);
  EXPECT_EQ(vt.grid[0][3].glyph, U'x');
  EXPECT_EQ(vt.grid[0][1].fg, "default");
  EXPECT_EQ(vt.grid[0][1].bg, "default");
}

TEST(Render, BlinkAndMonochromeAttributes) {
  struct Case {
    uint8_t attr;
    bool mono;
    bool visible, underline, bold, blink;
    uint8_t fg, bg;
  } cases[] = {
      {0x87, false, true, false, false, true, 7, 0},  // colour: bit 7 blinks
      {0x9E, false, true, false, false, true, 14, 1},
      {0x07, true, true, false, false, false, 7, 0},  // MDA normal
      {0x01, true, true, true, false, false, 7, 0},   // underline
      {0x09, true, true, true, true, false, 15, 0},   // bright underline
      {0x0F, true, true, false, true, false, 15, 0},  // intense
      {0x70, true, true, false, false, false, 0, 7},  // reverse
      {0xF0, true, true, false, false, true, 0, 7},   // blinking reverse
      {0x87, true, true, false, false, true, 7, 0},
      {0x00, true, false, false, false, false, 0, 0},  // invisible
      {0x08, true, false, false, false, false, 0, 0},
      {0x80, true, false, false, false, false, 0, 0},
      {0x88, true, false, false, false, false, 0, 0},
  };
  for (const auto& k : cases) {
    Look l = pc::look_of('A', k.attr, k.mono);
    SCOPED_TRACE(testing::Message() << std::hex << int(k.attr) << (k.mono ? " mono" : ""));
    EXPECT_EQ(l.glyph, k.visible ? U'A' : U' ');
    EXPECT_EQ(l.underline, k.underline);
    EXPECT_EQ(l.bold, k.bold);
    EXPECT_EQ(l.blink, k.blink);
    EXPECT_EQ(l.fg, k.fg);
    EXPECT_EQ(l.bg, k.bg);
  }
  // And they reach the terminal as SGR 4, 1, 5.
  uint8_t cells[4000] = {};
  cells[0] = 'U';
  cells[1] = 0x01;
  cells[2] = 'B';
  cells[3] = 0x8F;
  Renderer r(profile(ColourDepth::ansi16, false, false));
  std::string out;
  r.frame(cells, true, kCursorAt10x20, &out);
  Vt vt(false);
  vt.feed(out);
  EXPECT_TRUE(vt.grid[0][0].underline);
  EXPECT_TRUE(vt.grid[0][1].bold);
  EXPECT_TRUE(vt.grid[0][1].blink);
  EXPECT_FALSE(vt.grid[0][1].underline);
}

// With 8 colours a bright foreground is bold, as is intensity on the MDA; a
// terminal that emboldens by drawing twice a pixel apart paints a sliver of
// each bold glyph into the next cell. A glyph that goes must take its sliver
// with it, also where the next cell does not change (a curtain of big block
// letters sliding apart leaves no lines behind).
TEST(Render, NoSliverOfAGoneBoldGlyphStays) {
  struct Case {
    const char* name;
    TerminalProfile p;
    bool mono;
    uint8_t bold_attr, plain_attr;
  } cases[] = {
      {"ansi8", profile(ColourDepth::ansi8, false, false), false, 0x1E, 0x17},
      {"ansi8 bce rep", profile(ColourDepth::ansi8, true, true), false, 0x1B, 0x1F},
      {"mono", profile(ColourDepth::indexed256, true, true), true, 0x0F, 0x07},
  };
  for (const auto& k : cases) {
    Renderer renderer(k.p);
    Vt vt(k.p.back_colour_erase);
    uint8_t cells[4000];
    for (int i = 0; i < 2000; ++i) samples::put(cells, i / 80, i % 80, ' ', k.plain_attr);
    for (int r = 2; r < 10; ++r)
      for (int c = 6; c < 70; ++c)
        if ((c + r) % 12 < 2) samples::put(cells, r, c, 0xDB, c < 40 ? k.bold_attr : k.plain_attr);
    for (int step = 0; step < 12; ++step) {
      std::string out;
      renderer.frame(cells, k.mono, kCursorAt10x20, &out);
      vt.feed(out);
      for (int r = 0; r < 25; ++r)
        for (int c = 1; c < 80; ++c) {
          EXPECT_EQ(vt.grid[r][c].glyph, cells[r * 160 + c * 2] == 0xDB ? U'\u2588' : U' ');
          const Vt::Cell& left = vt.grid[r][c - 1];
          if (!vt.grid[r][c].sliver) continue;
          EXPECT_TRUE(left.bold && left.glyph != U' ')
              << k.name << " step " << step << ": a sliver at row " << r + 1 << ", column "
              << c + 1;
        }
      if (::testing::Test::HasFailure()) return;
      // The left half moves one column left, the right half one right.
      for (int r = 0; r < 24; ++r) {
        uint8_t* row = cells + r * 160;
        std::memmove(row + 2, row + 4, (38 - step) * 2);
        samples::put(cells, r, 39 - step, ' ', k.plain_attr);
        std::memmove(row + (41 + step) * 2, row + (40 + step) * 2, (39 - step) * 2);
        samples::put(cells, r, 40 + step, ' ', k.plain_attr);
      }
    }
  }
}

TEST(Render, CodePage437GoesOutAsItsGlyphs) {
  struct Case {
    uint8_t ch;
    const char* utf8;
  } cases[] = {{0x00, " "},      {0xFF, " "},      {0x01, "\u263A"}, {0x03, "\u2665"},
               {0x0F, "\u263C"}, {0x10, "\u25BA"}, {0x1B, "\u2190"}, {0x7F, "\u2302"},
               {0xB0, "\u2591"}, {0xB1, "\u2592"}, {0xB2, "\u2593"}, {0xC9, "\u2554"},
               {0xCD, "\u2550"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0x9C, "\u00A3"}};
  for (const auto& k : cases) {
    uint8_t cells[4000];
    for (int i = 0; i < 2000; ++i) {
      cells[i * 2] = 'x';
      cells[i * 2 + 1] = 7;
    }
    cells[0] = k.ch;
    Renderer r(profile(ColourDepth::ansi16, false, false));
    std::string out;
    r.frame(cells, false, kCursorAt10x20, &out);
    Vt vt(false);
    vt.feed(out);
    char buf[4];
    size_t n = utf8_encode(vt.grid[0][0].glyph, buf);
    EXPECT_EQ(std::string(buf, n), k.utf8) << std::hex << int(k.ch);
  }
}

// tmux, and terminals that take xterm's description without its REP,
// repeat no glyph beyond ASCII: a box line repeated there would show as its
// first and last cells only. ncurses holds back the same way. A terminal
// known by its own name to repeat anything gets repeats of every glyph.
TEST(Render, GlyphsBeyondAsciiAreRepeatedOnlyWhereTheTerminalIsKnownTo) {
  struct Case {
    uint8_t ch;
    bool repeated, repeated_by_any;
  } cases[] = {{'-', true, true},   {'=', true, true},   {0xCD, false, true},
               {0xC4, false, true}, {0xDB, false, true}, {0x01, false, true}};
  for (bool any : {false, true})
    for (const auto& k : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << int(k.ch) << (any ? ", any glyph" : ""));
      uint8_t cells[4000];
      for (int i = 0; i < 2000; ++i) {
        cells[i * 2] = k.ch;
        cells[i * 2 + 1] = 7;
      }
      TerminalProfile p = profile(ColourDepth::indexed256, true, true);
      p.repeat_any = any;
      Renderer r(p);
      std::string out;
      r.frame(cells, false, kCursorAt10x20, &out);
      bool has_rep = false;
      for (size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
        size_t j = i + 2;
        while (j < out.size() && std::isdigit(static_cast<unsigned char>(out[j]))) ++j;
        if (j > i + 2 && j < out.size() && out[j] == 'b') has_rep = true;
      }
      EXPECT_EQ(has_rep, any ? k.repeated_by_any : k.repeated);
      Vt vt(true);
      vt.feed(out);
      expect_shows(vt, cells, false, p.colours, "the whole screen");
      // A screen of one glyph: a row, and nothing much more, each.
      if (any) {
        EXPECT_LE(out.size(), 25u * 12 + 40);
      }
    }
}

TEST(Render, CursorShapeAndVisibilityFollowTheBiosCursor) {
  Renderer r(profile(ColourDepth::ansi16, false, false));
  Vt vt(false);
  uint8_t cells[4000];
  samples::form_screen(cells);
  std::string out;
  r.frame(cells, false, {4, 9, 6, 7, true}, &out);
  vt.feed(out);
  EXPECT_EQ(vt.decscusr, 3);  // underline
  EXPECT_TRUE(vt.cursor_visible);
  out.clear();
  r.frame(cells, false, {4, 9, 2, 7, true}, &out);  // insert-mode block
  vt.feed(out);
  EXPECT_EQ(vt.decscusr, 1);
  out.clear();
  r.frame(cells, false, {4, 9, 0x30, 0, false}, &out);  // hidden
  vt.feed(out);
  EXPECT_FALSE(vt.cursor_visible);
  out.clear();
  r.frame(cells, true, {7, 70, 12, 13, true}, &out);  // MDA underline
  vt.feed(out);
  EXPECT_TRUE(vt.cursor_visible);
  EXPECT_EQ(vt.decscusr, 3);
  EXPECT_EQ(vt.row, 7);
  EXPECT_EQ(vt.col, 70);
}

}  // namespace
}  // namespace vemra::test
