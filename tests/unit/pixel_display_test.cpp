// The pixel display's frames: the picture of a shipped record is the PNG
// export's, pixel for pixel; a change sends only its cells, in either
// protocol; blink, bright backgrounds and the cursor look as on the PC.
#include <gtest/gtest.h>

#ifdef VEMRA_TEST_PNG
#ifdef VEMRA_HAVE_SIXEL
#include <sixel.h>
#endif
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "glyphs/vga_glyphs.h"
#include "harness.h"
#include "png_pixels.h"
#include "terminal/pixel_display.h"

namespace vemra::test {
namespace {

using pc::CellRect;
using pc::CursorState;
using pc::PixelDisplay;
using pc::PixelProtocol;

const CursorState kNoCursor{0, 0, 0x20, 0, false};
// Emulated moments in the phases: blink and cursor on, both off.
constexpr uint64_t kOn = 0, kOff = 1000000000ull * 16 / 60 + 1000000;

struct Fonts {
  glyphs::VgaFont eight, nine;
  Fonts() {
    std::string why;
    EXPECT_TRUE(glyphs::load_vga_font(false, &eight, &why)) << why;
    EXPECT_TRUE(glyphs::load_vga_font(true, &nine, &why)) << why;
  }
};
const Fonts& fonts() {
  static Fonts f;
  return f;
}

std::vector<uint8_t> record(const char* file, int n) {
  auto all = read_file(std::string(VEMRA_TEST_DATADIR) + "/" + file);
  if (all.size() < static_cast<size_t>(n) * 4000) return {};
  return {all.begin() + (n - 1) * 4000, all.begin() + n * 4000};
}

uint32_t rgb(const glyphs::VgaFont& f, uint8_t index) {
  return static_cast<uint32_t>(f.rgb[index][0] << 16 | f.rgb[index][1] << 8 | f.rgb[index][2]);
}

// The first pixel where the canvas and the picture differ, or "".
std::string difference(const pc::PixelCanvas& canvas, const glyphs::VgaFont& font,
                       const Pixels& png) {
  if (png.width != static_cast<unsigned>(canvas.width()) ||
      png.height != static_cast<unsigned>(canvas.height()))
    return "size " + std::to_string(canvas.width()) + "x" + std::to_string(canvas.height()) +
           " against " + std::to_string(png.width) + "x" + std::to_string(png.height);
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (rgb(font, canvas.at(x, y)) != png.at(x, y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
  return "";
}

TEST(PixelDisplay, PictureOfAShippedRecordIsThePngExport) {
  // The painter's help screen has shades, lines and bit 7 in its cells.
  for (const char* file : {"QOR.SCR", "vemra.scr"})
    for (int n : {1, 2}) {
      auto rec = record(file, n);
      ASSERT_FALSE(rec.empty()) << file;
      for (bool nine : {false, true})
        for (bool blink : {true, false}) {
          std::string png, error;
          ASSERT_TRUE(glyphs::render_png(rec.data(), rec.size(), 80, nine, !blink, &png, &error))
              << error;
          PixelDisplay d(PixelProtocol::sixel, &fonts().eight, &fonts().nine);
          d.set_cell_size(nine ? 9 : 8, 16);
          std::string out;
          d.frame(rec.data(), false, blink, kNoCursor, kOn, &out);
          EXPECT_EQ(difference(d.canvas(), d.font(), decode(png)), "")
              << file << " " << n << (nine ? " nine" : " eight") << (blink ? " blink" : " bright");
        }
    }
}

std::vector<uint8_t> blank_screen() {
  std::vector<uint8_t> s(4000);
  for (size_t i = 0; i < s.size(); i += 2) {
    s[i] = ' ';
    s[i + 1] = 0x17;
  }
  return s;
}

#ifdef VEMRA_HAVE_SIXEL
// The sixel image a frame sent, decoded to palette indexes; where the
// cursor was moved to before it.
struct Sixel {
  int row = 0, col = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;
};
Sixel decode_sixel(const std::string& out) {
  Sixel s;
  EXPECT_EQ(std::sscanf(out.c_str(), "\x1b[%d;%dH", &s.row, &s.col), 2) << out.substr(0, 20);
  size_t dcs = out.find("\x1bP");
  EXPECT_NE(dcs, std::string::npos);
  if (dcs == std::string::npos) return s;
  std::string body = out.substr(dcs);
  unsigned char *pixels = nullptr, *palette = nullptr;
  int colours = 0;
  EXPECT_TRUE(SIXEL_SUCCEEDED(
      sixel_decode_raw(reinterpret_cast<unsigned char*>(body.data()), static_cast<int>(body.size()),
                       &pixels, &s.width, &s.height, &palette, &colours, nullptr)));
  if (pixels) s.pixels.assign(pixels, pixels + static_cast<size_t>(s.width) * s.height);
  // The decoder numbers colours as they are defined, and sixel gives them
  // in whole percents: back to the nearest CGA colour, which is within 2
  // of each channel.
  std::vector<uint8_t> cga(256, 0);
  for (int i = 0; i < colours && palette; ++i) {
    int best = 1 << 30;
    for (int k = 0; k < 16; ++k) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(palette[i * 3 + c] - fonts().nine.rgb[k][c]);
      if (d < best) {
        best = d;
        cga[i] = static_cast<uint8_t>(k);
      }
    }
    EXPECT_LE(best, 6);
  }
  for (uint8_t& p : s.pixels) p = cga[p];
  std::free(pixels);
  std::free(palette);
  return s;
}

TEST(PixelDisplay, SixelSendsTheWholePictureThenOnlyAChangedCell) {
  auto screen = record("QOR.SCR", 1);
  ASSERT_FALSE(screen.empty());
  PixelDisplay d(PixelProtocol::sixel, &fonts().eight, &fonts().nine);
  d.set_cell_size(9, 18);  // an xterm font's cell: the glyphs scaled to it
  std::string out;
  d.frame(screen.data(), false, true, kNoCursor, kOn, &out);
  Sixel whole = decode_sixel(out);
  EXPECT_EQ(whole.row, 1);
  EXPECT_EQ(whole.col, 1);
  ASSERT_EQ(whole.width, 720);
  ASSERT_EQ(whole.height, 450);
  for (int y = 0; y < 450; ++y)
    for (int x = 0; x < 720; ++x)
      ASSERT_EQ(whole.pixels[y * 720 + x], d.canvas().at(x, y)) << x << "," << y;

  out.clear();
  d.frame(screen.data(), false, true, kNoCursor, kOn, &out);
  EXPECT_EQ(out, "") << "nothing changed";

  screen[(11 * 80 + 39) * 2] = 'Q';  // row 12, column 40
  screen[(11 * 80 + 39) * 2 + 1] = 0x1E;
  d.frame(screen.data(), false, true, kNoCursor, kOn, &out);
  EXPECT_LT(out.size(), 1024u);
  Sixel cell = decode_sixel(out);
  EXPECT_EQ(cell.row, 12);
  EXPECT_EQ(cell.col, 40);
  ASSERT_EQ(cell.width, 9);
  ASSERT_EQ(cell.height, 18);
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(cell.pixels[y * 9 + x], d.canvas().at(39 * 9 + x, 11 * 18 + y));
  // The glyph is there: yellow on blue.
  int yellow = 0;
  for (uint8_t p : cell.pixels) yellow += p == 14;
  EXPECT_GT(yellow, 10);
}

#endif

// The keys and the decoded RGB of the kitty commands in out.
struct Kitty {
  std::vector<std::string> keys;
  std::vector<uint8_t> rgb;
};
Kitty decode_kitty(const std::string& out, size_t most = 720u * 400 * 3) {
  Kitty k;
  std::string b64;
  for (size_t at = 0; (at = out.find("\x1b_G", at)) != std::string::npos;) {
    size_t semi = out.find(';', at), end = out.find("\x1b\\", at);
    if (semi == std::string::npos || semi > end) {  // no payload (delete)
      at = end;
      continue;
    }
    k.keys.push_back(out.substr(at + 3, semi - at - 3));
    b64 += out.substr(semi + 1, end - semi - 1);
    at = end;
  }
  std::string bytes;
  uint32_t v = 0;
  int bits = 0;
  for (char c : b64) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* p = std::strchr(alphabet, c);
    if (c == '=' || !p) continue;
    v = v << 6 | static_cast<uint32_t>(p - alphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  k.rgb.resize(most);
  uLongf size = k.rgb.size();
  EXPECT_EQ(uncompress(k.rgb.data(), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()),
            Z_OK);
  k.rgb.resize(size);
  return k;
}

TEST(PixelDisplay, KittyPlacesTheImageOverTheCellsThenReplacesOneRegion) {
  auto screen = record("QOR.SCR", 1);
  ASSERT_FALSE(screen.empty());
  PixelDisplay d(PixelProtocol::kitty, &fonts().eight, &fonts().nine);
  d.set_cell_size(0, 0);  // not known: the VGA's 720 x 400, which the terminal scales
  std::string out;
  d.frame(screen.data(), false, true, kNoCursor, kOn, &out);
  Kitty whole = decode_kitty(out);
  ASSERT_FALSE(whole.keys.empty());
  EXPECT_NE(whole.keys[0].find("a=T,f=24,o=z,s=720,v=400"), std::string::npos) << whole.keys[0];
  EXPECT_NE(whole.keys[0].find("c=80,r=25"), std::string::npos);
  EXPECT_NE(whole.keys[0].find("q=2"), std::string::npos);
  for (const std::string& keys : whole.keys) EXPECT_LE(keys.size() + 4096, out.size());
  ASSERT_EQ(whole.rgb.size(), 720u * 400 * 3);
  for (int y = 0; y < 400; y += 7)
    for (int x = 0; x < 720; x += 3) {
      const uint8_t* want = d.font().rgb[d.canvas().at(x, y)];
      ASSERT_EQ(std::memcmp(&whole.rgb[(y * 720 + x) * 3], want, 3), 0) << x << "," << y;
    }

  out.clear();
  screen[(0 * 80 + 79) * 2] = 0xB1;  // row 1, column 80
  d.frame(screen.data(), false, true, kNoCursor, kOn, &out);
  EXPECT_LT(out.size(), 512u);
  Kitty cell = decode_kitty(out);
  ASSERT_EQ(cell.keys.size(), 1u);
  EXPECT_EQ(cell.keys[0], "a=f,r=1,i=30309,x=711,y=0,s=9,v=16,X=1,f=24,o=z,q=2,m=0");
  EXPECT_NE(out.find("\x1b_Ga=a,c=1,i=30309,q=2\x1b\\"), std::string::npos) << "shown again";
  ASSERT_EQ(cell.rgb.size(), 9u * 16 * 3);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(std::memcmp(&cell.rgb[(y * 9 + x) * 3], d.font().rgb[d.canvas().at(711 + x, y)], 3), 0);
}

// A large change (a window opened, another record shown) is sent as edits
// of one chunk each: kitty takes the later chunks of an edit for a new
// image, which would replace the whole picture by the region.
TEST(PixelDisplay, KittyLargeChangeGoesAsEditsOfOneChunkEach) {
  auto first = record("QOR.SCR", 1), second = record("QOR.SCR", 2);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  PixelDisplay d(PixelProtocol::kitty, &fonts().eight, &fonts().nine);
  d.set_cell_size(9, 16);
  std::string out;
  d.frame(first.data(), false, true, kNoCursor, kOn, &out);
  out.clear();
  d.frame(second.data(), false, true, kNoCursor, kOn, &out);
  // Every command stands alone (m=0), and the edits together paint each
  // changed pixel of the picture as the canvas has it.
  std::vector<int> painted(720 * 400, 0);
  int edits = 0;
  for (size_t at = 0; (at = out.find("\x1b_G", at)) != std::string::npos;) {
    const size_t end = out.find("\x1b\\", at), semi = out.find(';', at);
    ASSERT_NE(end, std::string::npos);
    const std::string keys = out.substr(at + 3, std::min(semi, end) - at - 3);
    at = end;
    if (keys.rfind("a=f,", 0) != 0) continue;
    ++edits;
    EXPECT_NE(keys.find(",m=0"), std::string::npos) << keys;
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(keys.c_str(), "a=f,r=1,i=30309,x=%d,y=%d,s=%d,v=%d", &x, &y, &w, &h), 4) << keys;
    Kitty k = decode_kitty("\x1b_G" + keys + ";" + out.substr(semi + 1, end - semi - 1) + "\x1b\\");
    ASSERT_EQ(k.rgb.size(), static_cast<size_t>(w) * h * 3) << keys;
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx) {
        ASSERT_EQ(std::memcmp(&k.rgb[(yy * w + xx) * 3], d.font().rgb[d.canvas().at(x + xx, y + yy)], 3), 0);
        ++painted[(y + yy) * 720 + x + xx];
      }
  }
  EXPECT_GT(edits, 1);
  EXPECT_EQ(out.find("\x1b_Gq=2,m="), std::string::npos) << "a continuation chunk";
  for (const CellRect& r : d.last_rects())
    for (int y = r.top * 16; y <= r.bottom * 16 + 15; ++y)
      for (int x = r.left * 9; x <= r.right * 9 + 8; ++x) ASSERT_EQ(painted[y * 720 + x], 1) << x << "," << y;
}

TEST(PixelDisplay, BlinkBrightBackgroundsAndTheCursorAsThePcShowsThem) {
  auto screen = blank_screen();
  screen[0] = 'A';
  screen[1] = static_cast<char>(0xCE);  // blinking yellow on red, or on light red
  PixelDisplay d(PixelProtocol::sixel, &fonts().eight, &fonts().nine);
  d.set_cell_size(9, 16);
  auto count = [&](int col, uint8_t colour) {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 9; ++x) n += d.canvas().at(col * 9 + x, y) == colour;
    return n;
  };
  std::string out;
  d.frame(screen.data(), false, true, kNoCursor, kOn, &out);
  EXPECT_GT(count(0, 14), 0);
  EXPECT_EQ(count(0, 14) + count(0, 4), 144);
  // The off phase: the glyph goes, the background stays; only its cell is sent.
  out.clear();
  d.frame(screen.data(), false, true, kNoCursor, kOff, &out);
  EXPECT_EQ(count(0, 4), 144);
  ASSERT_EQ(d.last_rects().size(), 1u);
  EXPECT_EQ(d.last_rects()[0].right, 0);
  // The next phase is due when the blink's 16 frames are over.
  EXPECT_GT(d.next_change_ns(), kOff);
  EXPECT_LE(d.next_change_ns(), 1000000000ull * 32 / 60 + 1000000000ull / 60);
  // Bit 7 as the bright background: no blinking, light red behind.
  d.frame(screen.data(), false, false, kNoCursor, kOff, &out);
  EXPECT_GT(count(0, 14), 0);
  EXPECT_EQ(count(0, 14) + count(0, 12), 144);

  // The normal cursor: the colour adapter's lines 6-7, the cell's last
  // four pixel rows, in its foreground; gone in the off phase.
  const CursorState underline{0, 5, 6, 7, true};
  d.frame(screen.data(), false, true, underline, kOn, &out);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(d.canvas().at(5 * 9 + x, y), y >= 12 ? 7 : 1) << y;
  d.frame(screen.data(), false, true, underline, 1000000000ull * 8 / 60 + 1000000, &out);
  EXPECT_EQ(count(5, 1), 144);
  // The block cursor of insert mode: lines 2-7.
  d.frame(screen.data(), false, true, CursorState{0, 5, 2, 7, true}, kOn, &out);
  EXPECT_EQ(count(5, 7), 9 * 12);
}

TEST(PixelDisplay, TheMonochromeAdaptersLooks) {
  auto screen = blank_screen();
  const uint8_t attrs[] = {0x07, 0x01, 0x0F, 0x70, 0x00};  // normal, underline, intense, reverse, none
  for (int i = 0; i < 5; ++i) {
    screen[i * 2] = 0xDB;  // the full block: every pixel its foreground
    screen[i * 2 + 1] = attrs[i];
  }
  screen[10] = '_';
  screen[11] = 0x01;
  PixelDisplay d(PixelProtocol::sixel, &fonts().eight, &fonts().nine);
  d.set_cell_size(9, 16);
  std::string out;
  d.frame(screen.data(), true, true, kNoCursor, kOn, &out);
  const uint8_t fg[] = {7, 7, 15, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.canvas().at(i * 9 + 4, 3), fg[i]) << i;
  // The underline: the cell's line 14, across the whole cell.
  for (int x = 0; x < 9; ++x) EXPECT_EQ(d.canvas().at(5 * 9 + x, 14), 7) << x;
  EXPECT_EQ(d.canvas().at(5 * 9 + 4, 3), 0);
}

TEST(PixelDisplay, OddAndZeroCellSizes) {
  auto screen = blank_screen();
  PixelDisplay d(PixelProtocol::sixel, &fonts().eight, &fonts().nine);
  for (auto [w, h] : {std::pair{0, 0}, {7, 15}, {1, 1}, {16, 32}, {17, 33}}) {
    d.set_cell_size(w, h);
    std::string out;
    d.frame(screen.data(), false, true, kNoCursor, kOn, &out);
    const int cw = w > 0 ? w : 9, ch = h > 0 ? h : 16;
    EXPECT_EQ(d.canvas().width(), cw * 80) << w << "x" << h;
    EXPECT_EQ(d.canvas().height(), ch * 25);
    EXPECT_FALSE(out.empty());
  }
  // 16 pixels wide: the 8-pixel glyphs, each pixel doubled.
  d.set_cell_size(16, 32);
  EXPECT_EQ(d.font().width, 8);
  // A cell no screen has (a wrong answer) is drawn at the largest size kept.
  d.set_cell_size(65535, 65535);
  EXPECT_EQ(d.canvas().width(), 72 * 80);
  EXPECT_EQ(d.canvas().height(), 128 * 25);
}

// kitty scales an image to the cells it is placed over by dropping or
// doubling pixels: the picture is sent at the cells' own size, so that the
// terminal scales nothing, and in the VGA's size only when it is not known.
TEST(PixelDisplay, KittyImageIsDrawnAtTheCellSize) {
  auto screen = record("QOR.SCR", 1);
  ASSERT_FALSE(screen.empty());
  struct Case {
    int w, h;          // the cell the terminal said
    int image_w, image_h;
    int glyph_w;
  } cases[] = {
      {8, 16, 640, 400, 8},  {9, 16, 720, 400, 9},   {10, 19, 800, 475, 9},
      {0, 0, 720, 400, 9},   {16, 0, 720, 400, 9},   {65535, 65535, 720, 400, 9},
  };
  for (const Case& c : cases) {
    PixelDisplay d(PixelProtocol::kitty, &fonts().eight, &fonts().nine);
    d.set_cell_size(c.w, c.h);
    std::string out;
    d.frame(screen.data(), false, true, kNoCursor, kOn, &out);
    Kitty k = decode_kitty(out, static_cast<size_t>(c.image_w) * c.image_h * 3);
    ASSERT_FALSE(k.keys.empty());
    const std::string size = "s=" + std::to_string(c.image_w) + ",v=" + std::to_string(c.image_h);
    EXPECT_NE(k.keys[0].find(size + ","), std::string::npos) << c.w << "x" << c.h << ": " << k.keys[0];
    EXPECT_NE(k.keys[0].find("c=80,r=25"), std::string::npos);
    EXPECT_EQ(k.rgb.size(), static_cast<size_t>(c.image_w) * c.image_h * 3);
    EXPECT_EQ(d.font().width, c.glyph_w) << c.w << "x" << c.h;
  }
  // At 8 x 16 the picture is the 8-pixel export's, pixel for pixel.
  PixelDisplay d(PixelProtocol::kitty, &fonts().eight, &fonts().nine);
  d.set_cell_size(8, 16);
  std::string out, png, error;
  d.frame(screen.data(), false, true, kNoCursor, kOn, &out);
  ASSERT_TRUE(glyphs::render_png(screen.data(), screen.size(), 80, false, false, &png, &error)) << error;
  EXPECT_EQ(difference(d.canvas(), d.font(), decode(png)), "");
}

}  // namespace
}  // namespace vemra::test
#endif
