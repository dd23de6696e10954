// Mirroring blocks (H and V in block mode) with the glyph mirror table, the
// transparent paste (Alt-F7) and taking the colour under the cursor (Alt-E).
#include "painter/mirror.h"
#include "painter_charts_fixture.h"
#include "painter_fixture.h"

namespace vemra::test {
namespace {

using namespace pc::keys;

// ---- the table --------------------------------------------------------------

// The arms of each line and box character of code page 437 (B3h-DAh):
// up, down, left, right, each 0 none, 1 single, 2 double. Written out here
// on their own, so that the table is checked against the glyphs' shapes.
struct Arms {
  int up, down, left, right;
  bool operator==(const Arms&) const = default;
};
constexpr Arms kBoxArms[] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0},  // │ ┤ ╡ ╢ ╖
    {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0},  // ╕ ╣ ║ ╗ ╝
    {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1},  // ╜ ╛ ┐ └ ┴
    {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2},  // ┬ ├ ─ ┼ ╞
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2},  // ╟ ╚ ╔ ╩ ╦
    {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},  // ╠ ═ ╬ ╧ ╨
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2},  // ╤ ╥ ╙ ╘ ╒
    {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},  // ╓ ╫ ╪ ┘ ┌
};
constexpr int kFirstBox = 0xB3, kLastBox = 0xDA;

TEST(MirrorTable, EveryCharacterMirroredTwiceIsItself) {
  for (int c = 0; c < 256; ++c) {
    auto u = static_cast<uint8_t>(c);
    EXPECT_EQ(mirror_left_right(mirror_left_right(u)), u) << c;
    EXPECT_EQ(mirror_top_bottom(mirror_top_bottom(u)), u) << c;
  }
}

TEST(MirrorTable, BoxCharactersSwapTheirArms) {
  for (int c = kFirstBox; c <= kLastBox; ++c) {
    SCOPED_TRACE(c);
    const Arms a = kBoxArms[c - kFirstBox];
    int h = mirror_left_right(static_cast<uint8_t>(c));
    int v = mirror_top_bottom(static_cast<uint8_t>(c));
    ASSERT_TRUE(h >= kFirstBox && h <= kLastBox) << h;
    ASSERT_TRUE(v >= kFirstBox && v <= kLastBox) << v;
    EXPECT_EQ(kBoxArms[h - kFirstBox], (Arms{a.up, a.down, a.right, a.left}));
    EXPECT_EQ(kBoxArms[v - kFirstBox], (Arms{a.down, a.up, a.left, a.right}));
  }
}

TEST(MirrorTable, NamedPairsSwapOnTheirAxisOnly) {
  struct Case {
    uint8_t a, b;  // a pair on the one axis, both their own images on the other
    bool left_right;
  } cases[] = {
      {0xDD, 0xDE, true},  {0x10, 0x11, true},  {0x1A, 0x1B, true},  {'(', ')', true},
      {'<', '>', true},    {'[', ']', true},    {'{', '}', true},    {0xAE, 0xAF, true},
      {0xF2, 0xF3, true},  {0xA9, 0xAA, true},  {0xDF, 0xDC, false}, {0x18, 0x19, false},
      {0x1E, 0x1F, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.a) + "/" + std::to_string(k.b));
    auto on = k.left_right ? mirror_left_right : mirror_top_bottom;
    auto off = k.left_right ? mirror_top_bottom : mirror_left_right;
    EXPECT_EQ(on(k.a), k.b);
    EXPECT_EQ(on(k.b), k.a);
    EXPECT_EQ(off(k.a), k.a);
    EXPECT_EQ(off(k.b), k.b);
  }
  // A slash leans the other way in either mirror.
  EXPECT_EQ(mirror_left_right('/'), '\\');
  EXPECT_EQ(mirror_top_bottom('\\'), '/');
  // Letters, digits, blocks and shades look the same or have no image.
  for (uint8_t c : {uint8_t('A'), uint8_t('b'), uint8_t('7'), uint8_t(' '), uint8_t(0),
                    uint8_t(0xDB), uint8_t(0xB1), uint8_t(0x12), uint8_t(0x1D), uint8_t(0xFF)}) {
    EXPECT_EQ(mirror_left_right(c), c) << int(c);
    EXPECT_EQ(mirror_top_bottom(c), c) << int(c);
  }
}

// ---- block mode H and V -------------------------------------------------------

class MirrorTest : public ChartsTest {
 protected:
  // A picture where every cell differs, many of them with mirror images.
  static void patterned() {
    fill_screen([](int r, int c) -> uint16_t {
      if (r == 25) return 0x0720;
      static const uint8_t glyphs[] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC9, 0xBB, 0xD5, 0xB7, 0xDD,
                                       0xDF, 0x10, 0x18, '(', '/', 'a', 0xC4, 0xB3, 0xFE};
      uint8_t ch = glyphs[(r * 5 + c * 3) % sizeof glyphs];
      return static_cast<uint16_t>(ch | ((r * 80 + c) % 256) << 8);
    });
  }
  // F3 at (top, left), the corner to (bottom, right), then the letter.
  void mirror_keys(int top, int left, int bottom, int right, char letter) {
    painter.cur_row = static_cast<int16_t>(top);
    painter.cur_col = static_cast<int16_t>(left);
    press_times(down, bottom - top);
    press_times(pc::ScriptedKey{0, pc::kScanRight}, right - left);
    press_char(letter);
    block_command();
  }
  // The picture expected after mirroring rows top-bottom, columns
  // left-right of `before`.
  static std::vector<uint8_t> mirrored(const std::vector<uint8_t>& before, int top, int left,
                                       int bottom, int right, bool left_right) {
    std::vector<uint8_t> want = before;
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) {
        int fr = left_right ? r : top + bottom - r, fc = left_right ? left + right - c : c;
        size_t to = static_cast<size_t>((r - 1) * 160 + (c - 1) * 2);
        size_t from = static_cast<size_t>((fr - 1) * 160 + (fc - 1) * 2);
        want[to] = left_right ? mirror_left_right(before[from]) : mirror_top_bottom(before[from]);
        want[to + 1] = before[from + 1];
      }
    return want;
  }
};

TEST_F(MirrorTest, BlocksMirrorInPlaceCellByCell) {
  struct Case {
    int top, left, bottom, right;
  } cases[] = {
      {7, 9, 7, 9},     // 1 x 1: only the glyph turns
      {1, 1, 24, 80},   // the whole picture
      {3, 10, 6, 14},   // odd width and even height: the middle column stays in place
      {3, 10, 7, 15},   // even width, odd height
      {20, 71, 24, 80}, // against the bottom-right corner
  };
  for (const Case& k : cases)
    for (char letter : {'H', 'V', 'h', 'v'}) {
      SCOPED_TRACE(std::string(1, letter) + " " + std::to_string(k.top) + "," +
                   std::to_string(k.left) + "-" + std::to_string(k.bottom) + "," +
                   std::to_string(k.right));
      patterned();
      draw_status_line();
      auto before = snapshot();
      painter.screen_changed = 0;
      painter.block_top = 2, painter.block_left = 2, painter.block_bottom = 3,
      painter.block_right = 3;
      mirror_keys(k.top, k.left, k.bottom, k.right, letter);
      bool left_right = letter == 'H' || letter == 'h';
      auto want = mirrored(before, k.top, k.left, k.bottom, k.right, left_right);
      auto now = snapshot();
      for (int i = 0; i < 24 * 160; ++i)
        ASSERT_EQ(now[static_cast<size_t>(i)], want[static_cast<size_t>(i)])
            << "row " << i / 160 + 1 << " column " << i % 160 / 2 + 1;
      EXPECT_EQ(text(25, 1, 4), "Row=");  // the prompt is gone
      EXPECT_EQ(painter.screen_changed, 1);
      EXPECT_EQ(painter.block_top, 2);  // the saved block stays
      EXPECT_EQ(painter.block_right, 3);
      EXPECT_EQ(painter.cur_row, k.top);  // the cursor stays at the anchor
      EXPECT_EQ(painter.cur_col, k.left);
    }
}

TEST_F(MirrorTest, MirroringTwiceGivesThePictureBack) {
  patterned();
  auto before = snapshot();
  for (char letter : {'H', 'H', 'V', 'V', 'H', 'V', 'V', 'H'}) mirror_keys(2, 5, 13, 60, letter);
  EXPECT_TRUE(picture_equals(before));
  // A mirrored box is a whole box again, its corners swapped.
  blank_picture();
  locate(4, 4);
  put_text("\xC9\xCD\xD1\xBB", 7, 0);  // ╔═╤╗
  locate(5, 4);
  put_text("\xC7\xC4\xC5\xB6", 7, 0);  // ╟─┼╢
  locate(6, 4);
  put_text("\xD4\xCD\xCF\xBC", 7, 0);  // ╘═╧╝ (a mixed corner, bottom left)
  mirror_keys(4, 4, 6, 7, 'H');
  EXPECT_EQ(text(4, 4, 7), "\xC9\xD1\xCD\xBB");
  EXPECT_EQ(text(5, 4, 7), "\xC7\xC5\xC4\xB6");
  EXPECT_EQ(text(6, 4, 7), "\xC8\xCF\xCD\xBE");  // ╚╧═╛
  mirror_keys(4, 4, 6, 7, 'V');
  EXPECT_EQ(text(4, 4, 7), "\xC9\xD1\xCD\xB8");  // ╔╤═╕
  EXPECT_EQ(text(5, 4, 7), "\xC7\xC5\xC4\xB6");
  EXPECT_EQ(text(6, 4, 7), "\xC8\xCF\xCD\xBC");  // ╚╧═╝
}

// ---- Alt-F7 -------------------------------------------------------------------

class TransparentPasteTest : public ChartsTest {
 protected:
  // block_image: rows 1-5, columns 1-10 alternate a glyph and a blank of
  // one of the three kinds, each in a colour of its own.
  void save_spotted_block(int16_t bottom, int16_t right) {
    letters(0x1E);
    for (int r = 1; r <= 24; ++r)
      for (int c = 1; c <= 80; ++c) {
        uint8_t* cell = block_image + (r - 1) * 160 + (c - 1) * 2;
        static const uint8_t blanks[] = {' ', 0, 0xFF};
        cell[0] = (r + c) % 2 == 0 ? static_cast<uint8_t>('A' + (r * 3 + c) % 26)
                                   : blanks[(r + c) / 2 % 3];
        cell[1] = static_cast<uint8_t>(0x40 + r * 16 + c);
      }
    painter.block_top = 1, painter.block_left = 1, painter.block_bottom = bottom;
    painter.block_right = right;
  }
  static bool blank_in_block(int r, int c) {
    uint8_t ch = block_image[(r - 1) * 160 + (c - 1) * 2];
    return ch == ' ' || ch == 0 || ch == 0xFF;
  }
  // Every cell of the screen after pasting the saved block at (row, col):
  // the non-blank cells of the block in screen order from there, and
  // `before` everywhere else.
  void expect_pasted(const std::vector<uint8_t>& before, int row, int col) {
    std::vector<uint8_t> want(before.begin(), before.begin() + 24 * 160);
    for (int r = painter.block_top; r <= painter.block_bottom; ++r)
      for (int c = painter.block_left; c <= painter.block_right; ++c) {
        long at = (row - 1 + r - painter.block_top) * 80L + (col - 1) + (c - painter.block_left);
        if (at >= 24 * 80 || blank_in_block(r, c)) continue;
        std::memcpy(&want[static_cast<size_t>(at * 2)], block_image + (r - 1) * 160 + (c - 1) * 2,
                    2);
      }
    for (int i = 0; i < 24 * 160; ++i)
      ASSERT_EQ(screen()[i], want[static_cast<size_t>(i)])
          << "row " << i / 160 + 1 << " column " << i % 160 / 2 + 1;
  }
};

TEST_F(TransparentPasteTest, BlanksOfAnyColourAreLeftOut) {
  save_spotted_block(4, 6);
  auto before = snapshot();
  painter.cur_row = 5, painter.cur_col = 5;
  paste_block_transparent();
  expect_pasted(before, 5, 5);
  EXPECT_EQ(ch(5, 5), block_image[0]);  // (1, 1) is a glyph, (1, 2) a blank
  EXPECT_EQ(attr(5, 6), 0x1E);
  EXPECT_EQ(painter.cur_row, 5);
  EXPECT_EQ(painter.cur_col, 5);
  EXPECT_EQ(painter.screen_changed, 1);
  EXPECT_EQ(text(25, 1, 4), "Row=");
}

TEST_F(TransparentPasteTest, AtTheRightAndBottomEdges) {
  struct Case {
    int16_t bottom, right;
    int row, col;
  } cases[] = {
      {2, 10, 10, 75},  // rows run on from column 80 to column 1 of the next row
      {5, 80, 22, 1},   // rows 22-24 receive it, the rest is dropped
      {3, 10, 24, 78},  // the last cell of the picture is as far as it goes
      {5, 80, 24, 80},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.row) + "," + std::to_string(k.col));
    save_spotted_block(k.bottom, k.right);
    draw_status_line();
    auto before = snapshot();
    painter.cur_row = static_cast<int16_t>(k.row), painter.cur_col = static_cast<int16_t>(k.col);
    paste_block_transparent();
    expect_pasted(before, k.row, k.col);
    // Nothing pasted stays on the status line's row.
    EXPECT_EQ(text(25, 1, 4), "Row=");
    EXPECT_EQ(text(25, 8, 8), " ");
    EXPECT_EQ(ch(25, 80), ' ');
  }
}

TEST_F(TransparentPasteTest, NothingSavedOrAllBlankChangesNothing) {
  letters(0x1E);
  auto before = snapshot();
  painter.cur_row = 3, painter.cur_col = 3;
  paste_block_transparent();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(painter.screen_changed, 0);
  // A saved block of blanks only: the picture shows through everywhere.
  std::memset(block_image, 0, kRecordBytes);
  block_image[1] = 0x4F;
  painter.block_top = 1, painter.block_left = 1, painter.block_bottom = 3, painter.block_right = 3;
  paste_block_transparent();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(painter.screen_changed, 0);
}

// ---- through the editing loop ---------------------------------------------------

class PickColourTest : public PainterTest {};

constexpr pc::ScriptedKey kAltE{0, pc::kScanAltE}, kAltF7{0, pc::kScanAltF7};

TEST_F(PickColourTest, AltETakesTheColourUnderTheCursorBlinkIncluded) {
  struct Case {
    uint8_t attribute;
    bool blink;  // the adapter's bit 7: blink (else bright backgrounds)
    int16_t fg, bg, blink_add;
  } cases[] = {
      {0x9C, true, 12, 1, 128},   // blinking light red on blue
      {0x2E, true, 14, 2, 0},     // plain yellow on green
      {0x07, true, 7, 0, 0},      //
      {0xF0, true, 0, 7, 128},    // blinking black on light grey
      {0xC7, false, 7, 4, 128},   // shown as a bright red background
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.attribute));
    write_file("PICTURE.SCR", make_record([&](int r, int c) {
                 return r == 3 && c == 2 ? uint16_t('Q' | k.attribute << 8) : uint16_t(0x1720);
               }));
    pc::bios_set_blink(k.blink);
    painter.blink_add = 0;
    shots().clear();
    // To (3, 2), Alt-E, one step right, type x; then leave without saving.
    keys_then({pc::keys::down, pc::keys::down, pc::keys::right, kAltE, pc::keys::right,
               letter('x'), pc::keys::esc, letter('N')});
    run_painter({"PICTURE.SCR"});
    EXPECT_EQ(painter.cur_fg, k.fg);
    EXPECT_EQ(painter.cur_bg, k.bg);
    EXPECT_EQ(painter.blink_add, k.blink_add);
    auto w = waits();
    ASSERT_GE(w.size(), 5u);
    // The COLOR sample, as the screen was while the next key was awaited.
    EXPECT_EQ(text_of(w[4], 25, 18, 22), "COLOR");
    EXPECT_EQ(attr_at(w[4], 25, 18), k.attribute);
    EXPECT_EQ(attr_at(w[3], 25, 18), 0x07) << "before Alt-E";
    EXPECT_EQ(ch(3, 3), 'x');
    EXPECT_EQ(attr(3, 3), k.attribute);
    EXPECT_EQ(ch(3, 2), 'Q');  // the picked cell itself is untouched
  }
}

TEST_F(PickColourTest, AltF7PastesFromTheEditingLoop) {
  write_file("PICTURE.SCR", make_record([](int r, int c) {
               if (r == 1 && c <= 3) return uint16_t((c == 2 ? ' ' : 'A' + c) | 0x4F << 8);
               return uint16_t('.' | 0x07 << 8);
             }));
  // Copy (1, 1)-(1, 3) to (1, 5); then Alt-F7 at (2, 1).
  keys_then({pc::keys::f3, pc::keys::right, pc::keys::right, letter('c')});
  for (int i = 0; i < 4; ++i) keys_then({pc::keys::right});
  keys_then({pc::keys::enter, pc::keys::down, pc::keys::home, kAltF7, pc::keys::esc, letter('N')});
  run_painter({"PICTURE.SCR"});
  EXPECT_EQ(text(2, 1, 4), "B.D.");
  EXPECT_EQ(attr(2, 1), 0x4F);
  EXPECT_EQ(attr(2, 2), 0x07);
  EXPECT_EQ(text(1, 5, 7), "B D");  // F3's copy keeps its blank
}

}  // namespace
}  // namespace vemra::test
