// The renderer's byte budgets and the paths it takes for common edits:
// full paints, typing, the painter's position line, cursor moves.
#include "terminal/render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_vt.h"
#include "sample_screens.h"

namespace vemra::test {
namespace {
// The byte budgets. An ncurses 6.4 program needs 2.9 KB for this form with
// xterm-256color and 3.3-4.0 KB with tmux-256color (not counting its start),
// 21-42 KB for the random cells and 33-45 bytes for one typed character (see
// the benchmarks).
TEST(Render, FullPaintsAndTypingStayWithinTheirByteBudgets) {
  struct Case {
    const char* name;
    TerminalProfile p;
    size_t form_budget;
  } cases[] = {
      {"xterm-256color", profile(ColourDepth::indexed256, true, true), 2400},
      {"xterm-256color 24-bit", profile(ColourDepth::direct, true, true), 2400},
      // Without erase or repeat every glyph goes out; what ncurses 6.4 needs
      // for the same screen and colours is the budget.
      {"tmux-256color", profile(ColourDepth::indexed256, false, false), 3951},
      {"tmux-256color terminal palette", profile(ColourDepth::ansi16, false, false), 3340},
      // Known by their names: xterm repeats the box lines, tmux the blanks.
      {"xterm", any_glyph(profile(ColourDepth::indexed256, true, true)), 800},
      {"tmux", profile(ColourDepth::indexed256, false, true), 1800},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    uint8_t cells[4000];
    samples::form_screen(cells);
    size_t budget = k.form_budget;
    Renderer r(k.p);
    std::string out;
    CursorState cursor{5, 20, 6, 7, true};
    r.frame(cells, false, cursor, &out);
    EXPECT_LE(out.size(), budget);
    Vt vt(k.p.back_colour_erase);
    vt.feed(out);
    expect_shows(vt, cells, false, k.p.colours, "the form");
    // Typing into the first field: the character at the cursor, the cursor
    // one to the right.
    for (char c : std::string("Babbage")) {
      samples::put(cells, cursor.row, cursor.col, static_cast<uint8_t>(c), 0x30);
      cursor.col++;
      out.clear();
      r.frame(cells, false, cursor, &out);
      EXPECT_LE(out.size(), 20u) << c;
      EXPECT_GE(out.size(), 1u);
    }
  }
  // Random cells in 16 colour pairs: colour by colour, a cursor move costs
  // less than a colour change.
  for (ColourDepth depth : {ColourDepth::ansi16, ColourDepth::indexed256})
    for (bool bce : {false, true}) {
      uint8_t cells[4000];
      samples::random_screen(cells);
      Renderer r(profile(depth, bce, bce));
      std::string out;
      r.frame(cells, false, kCursorAt10x20, &out);
      EXPECT_LE(out.size(), 12500u);
    }
}

// The painter on a blank screen: grey on black, its status line in black on
// grey with COLOR in the typing colour.
void painter_blank_screen(uint8_t* cells) {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) samples::put(cells, r, c, ' ', r == 24 ? 0x70 : 0x07);
  samples::put_text(cells, 24, 17, "COLOR", 0x07);
  samples::put_text(cells, 24, 31, "F1=Help   File: New File", 0x70);
}

// An editor's picture: each key types at the cursor or moves it, and the
// position numbers on the bottom row (black on light grey) follow. The
// terminal keeps the cursor at the numbers, reverse video turns light grey
// on black into black on light grey, and the way back is the shortest.
TEST(Render, APositionLineFollowingEachKeyCostsLittle) {
  struct Case {
    const char* name;
    TerminalProfile p;
    double typed, moved;  // the mean per key at most
  } cases[] = {
      {"xterm-256color", profile(ColourDepth::indexed256, true, true), 20, 12},
      {"tmux-256color", profile(ColourDepth::indexed256, false, false), 20, 12},
      {"terminal palette", profile(ColourDepth::ansi16, false, false), 20, 12},
      {"24-bit", profile(ColourDepth::direct, true, true), 20, 12},
      // Without a kept cursor every key goes down to the numbers and back.
      {"no kept cursor", profile(ColourDepth::ansi16, true, true), 30, 17},
  };
  for (int k = 0; k < 4; ++k) cases[k].p.keep_cursor = true;
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    uint8_t cells[4000];
    painter_blank_screen(cells);
    int col = 1;
    auto numbers = [&] {
      samples::put_text(cells, 24, 0, "Row=1 ", 0x70);
      samples::put_text(cells, 24, 8, ("Col=" + std::to_string(col) + " ").c_str(), 0x70);
    };
    numbers();
    Renderer r(k.p);
    Vt vt(k.p.back_colour_erase);
    std::string out, all;
    auto show = [&](const char* what) {
      out.clear();
      r.frame(cells, false, {0, col - 1, 6, 7, true}, &out);
      vt.feed(out);
      all += out;
      expect_shows(vt, cells, false, k.p.colours, what + std::to_string(col));
      EXPECT_EQ(vt.row, 0);
      EXPECT_EQ(vt.col, col - 1);
      return out.size();
    };
    show("start");
    size_t typed = 0, moved = 0;
    for (char ch : std::string("abcdefghijkl")) {
      samples::put(cells, 0, col - 1, static_cast<uint8_t>(ch), 0x07);
      ++col;
      numbers();
      typed += show("typed, col ");
    }
    for (int i = 0; i < 12; ++i) {
      ++col;
      numbers();
      moved += show("moved, col ");
    }
    EXPECT_LE(typed / 12.0, k.typed);
    EXPECT_LE(moved / 12.0, k.moved);
    if (!k.p.keep_cursor) {
      EXPECT_EQ(all.find("\x1b"
                         "7"),
                std::string::npos);
      EXPECT_EQ(all.find("\x1b"
                         "8"),
                std::string::npos);
    }
  }
}

// The painter's cursor going round a square after ten typed characters:
// ten keys each Right, Down, Left and Up, with the row and column numbers
// on row 25 following. Every direction costs at most 12 bytes a key: the
// terminal keeps the cursor at the number that changes.
TEST(Render, EachCursorDirectionCostsAtMostTwelveBytes) {
  struct Case {
    const char* name;
    TerminalProfile p;
  } cases[] = {
      // tmux-256color as its entry has it, and tmux known by its name.
      {"tmux-256color",
       kept(with_scrolling(profile(ColourDepth::indexed256, false, false), by_region | by_lines))},
      {"tmux",
       [] {
         TerminalProfile p = kept(
             with_scrolling(profile(ColourDepth::indexed256, false, false), by_region | by_lines));
         p.repeat = true;
         return p;
       }()},
      {"xterm-256color",
       kept(with_scrolling(profile(ColourDepth::indexed256, true, true), by_region | by_lines))},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    uint8_t cells[4000];
    painter_blank_screen(cells);
    int row = 1, col = 1;
    auto numbers = [&] {
      samples::put_text(cells, 24, 0, ("Row=" + std::to_string(row) + " ").c_str(), 0x70);
      samples::put_text(cells, 24, 8, ("Col=" + std::to_string(col) + " ").c_str(), 0x70);
    };
    numbers();
    Renderer r(k.p);
    Vt vt(k.p.back_colour_erase);
    auto show = [&](const std::string& what) {
      std::string out;
      r.frame(cells, false, {row - 1, col - 1, 6, 7, true}, &out);
      vt.feed(out);
      expect_shows(vt, cells, false, k.p.colours, what);
      EXPECT_EQ(vt.row, row - 1) << what;
      EXPECT_EQ(vt.col, col - 1) << what;
      return out.size();
    };
    show("start");
    for (char ch : std::string("abcdefghij")) {
      samples::put(cells, row - 1, col - 1, static_cast<uint8_t>(ch), 0x07);
      ++col;
      numbers();
      show(std::string("typed ") + ch);
    }
    struct Direction {
      const char* name;
      int dr, dc;
    } directions[] = {{"Right", 0, 1}, {"Down", 1, 0}, {"Left", 0, -1}, {"Up", -1, 0}};
    for (const auto& d : directions) {
      size_t bytes = 0;
      for (int i = 0; i < 10; ++i) {
        row += d.dr;
        col += d.dc;
        numbers();
        bytes +=
            show(std::string(d.name) + " to " + std::to_string(row) + "," + std::to_string(col));
      }
      EXPECT_LE(bytes / 10.0, 12.0) << d.name;
    }
  }
}

// A marked block losing or gaining a column: the column goes down line by
// line (a repeat never runs on over cells that are right already), and
// cells of two colours go colour by colour.
// The position numbers on row 25 are written from a cursor saved in the
// terminal. After DECRC, xterm turns reverse video on or off with the
// background last set by SGR before the restore: the numbers, and what is
// written after them, must still come out in their own colours (they once
// showed in the typing colour's background).
TEST(Render, ReverseVideoAfterARestoredCursorKeepsItsBackground) {
  for (uint8_t typing : {uint8_t{0x98}, uint8_t{0x1E}, uint8_t{0x4F}}) {
    SCOPED_TRACE(testing::Message() << "typing in " << std::hex << int(typing));
    TerminalProfile p = kept(profile(ColourDepth::indexed256, true, true));
    uint8_t cells[4000];
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) samples::put(cells, r, c, ' ', r == 24 ? 0x70 : 0x07);
    int row = 1, col = 1;
    auto status = [&](bool whole) {
      if (whole) {
        samples::put_text(cells, 24, 0, "Row=", 0x70);
        samples::put_text(cells, 24, 8, "Col=", 0x70);
        samples::put_text(cells, 24, 17, "COLOR", typing);
        samples::put_text(cells, 24, 25, "Rep   F1=Help   File: New File", 0x70);
      }
      samples::put_text(cells, 24, 4, (std::to_string(row) + " ").c_str(), 0x70);
      samples::put_text(cells, 24, 12, (std::to_string(col) + " ").c_str(), 0x70);
    };
    Renderer r(p);
    Vt vt(p.back_colour_erase);
    auto show = [&](const std::string& what) {
      std::string out;
      r.frame(cells, false, {row - 1, col - 1, 6, 7, true}, &out);
      vt.feed(out);
      expect_shows(vt, cells, false, p.colours, what);
    };
    status(true);
    show("start");
    for (int line = 0; line < 3; ++line) {
      std::string text = "ab Hello";
      for (size_t i = 0; i < text.size(); ++i) {
        samples::put(cells, row - 1, col - 1, static_cast<uint8_t>(text[i]), i < 3 ? 0x07 : typing);
        ++col;
        status(false);
        show("typed at " + std::to_string(row) + "," + std::to_string(col));
      }
      ++row;
      col = 1;
      status(line == 1);
      show("row " + std::to_string(row));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(Render, AColumnOfChangesGoesDownLineByLine) {
  struct Case {
    const char* name;
    bool two_colours;
    size_t budget;
  } cases[] = {
      {"one colour", false, 20 * 3 + 30},
      {"rows of two colours", true, 20 * 4 + 2 * 12 + 10},
  };
  for (bool bce : {false, true})
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(k.name) + (bce ? ", bce" : ""));
      TerminalProfile p = profile(ColourDepth::indexed256, bce, bce);
      p.keep_cursor = true;
      uint8_t cells[4000];
      for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
          samples::put(cells, r, c, ' ', k.two_colours && r % 2 ? 0x30 : 0x1F);
      auto block = [&](int right) {
        for (int r = 2; r < 22; ++r)
          for (int c = 4; c < 80; ++c)
            samples::put(cells, r, c, ' ',
                         c <= right               ? 0x70
                         : k.two_colours && r % 2 ? 0x30
                                                  : 0x1F);
      };
      block(73);
      Renderer r(p);
      Vt vt(bce);
      std::string out;
      r.frame(cells, false, {21, 73, 6, 7, true}, &out);
      vt.feed(out);
      for (int right : {72, 73}) {
        block(right);
        out.clear();
        r.frame(cells, false, {21, right, 6, 7, true}, &out);
        vt.feed(out);
        expect_shows(vt, cells, false, p.colours, "block to column " + std::to_string(right + 1));
        EXPECT_LE(out.size(), k.budget) << right;
      }
    }
}

TEST(Render, FinalRowsLeaveOutTheBlankEnd) {
  uint8_t cells[4000];
  for (int i = 0; i < 2000; ++i) {
    cells[i * 2] = ' ';
    cells[i * 2 + 1] = 7;
  }
  samples::put_text(cells, 0, 0, "Cannot open screen file", 0x07);
  samples::put_text(cells, 1, 2, "vemra.scr", 0x0F);
  Renderer r(profile(ColourDepth::ansi16, false, false));
  std::string rows = r.final_rows(cells, false);
  EXPECT_EQ(rows,
            "\x1b[0m\x1b[0;37;40mCannot open screen file\x1b[0m\r\n"
            "\x1b[0;37;40m  \x1b[97mvemra.scr\x1b[0m\r\n");
}

}  // namespace
}  // namespace vemra::test
