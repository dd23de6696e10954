#include "terminal/pixel_display.h"

#include <algorithm>
#include <cstring>

#include "terminal/render.h"

namespace vemra::pc {

namespace {

// The cursor's shape lines in the 16 pixel rows of a VGA cell: the colour
// adapter's lines are 0-7, the MDA's 0-13.
void cursor_rows(const CursorState& cursor, bool monochrome, int8_t* top, int8_t* bottom) {
  const int lines = monochrome ? 14 : 8;
  int start = std::min<int>(cursor.start_line & 0x1F, lines - 1);
  int end = std::min<int>(cursor.end_line & 0x1F, lines - 1);
  *top = static_cast<int8_t>(start * 16 / lines);
  *bottom = static_cast<int8_t>(std::min(15, ((end + 1) * 16 + lines - 1) / lines - 1));
}

}  // namespace

void pixel_cells(const uint8_t* cells, bool monochrome, bool blink_enabled, bool blink_on,
                 const CursorState& cursor, bool cursor_on, PixelCell out[kRows][kCols]) {
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const uint8_t ch = cells[(r * kCols + c) * 2], attr = cells[(r * kCols + c) * 2 + 1];
      PixelCell& p = out[r][c];
      p = PixelCell{};
      p.glyph = ch;
      bool blinks = false;
      if (monochrome) {
        Look l = look_of(ch, attr, true);
        p.fg = l.fg;
        p.bg = l.bg;
        p.underline = l.underline;
        p.hidden = (attr & 0x77) == 0;
        blinks = l.blink && blink_enabled;
      } else {
        p.fg = attr & 0x0F;
        p.bg = blink_enabled ? (attr >> 4) & 0x07 : attr >> 4;
        blinks = blink_enabled && (attr & 0x80);
      }
      if (blinks && !blink_on) p.hidden = true;
    }
  if (cursor.visible && cursor_on && cursor.row >= 0 && cursor.row < kRows && cursor.col >= 0 &&
      cursor.col < kCols) {
    PixelCell& p = out[cursor.row][cursor.col];
    cursor_rows(cursor, monochrome, &p.cursor_top, &p.cursor_bottom);
  }
}

PixelCanvas::PixelCanvas(const glyphs::VgaFont* font, int cell_w, int cell_h)
    : font_(font), cell_w_(cell_w), cell_h_(cell_h) {
  src_x_.resize(static_cast<size_t>(cell_w));
  src_y_.resize(static_cast<size_t>(cell_h));
  for (int x = 0; x < cell_w; ++x) src_x_[x] = x * font->width / cell_w;
  for (int y = 0; y < cell_h; ++y) src_y_[y] = y * glyphs::VgaFont::kHeight / cell_h;
  pixels_.assign(static_cast<size_t>(width()) * height(), 0);
}

void PixelCanvas::paint(int row, int col, const PixelCell& cell) {
  const int w = width();
  for (int y = 0; y < cell_h_; ++y) {
    const int gy = src_y_[y];
    const bool cursor = gy >= cell.cursor_top && gy <= cell.cursor_bottom;
    // The MDA's underline is its cell's last line but one.
    const bool underline = cell.underline && !cell.hidden && gy == 14;
    const uint16_t bits = cell.hidden ? 0 : font_->rows[cell.glyph][gy];
    uint8_t* line = &pixels_[static_cast<size_t>(row * cell_h_ + y) * w + col * cell_w_];
    for (int x = 0; x < cell_w_; ++x) {
      bool on = cursor || underline || ((bits >> (font_->width - 1 - src_x_[x])) & 1);
      line[x] = on ? cell.fg : cell.bg;
    }
  }
}

PixelDisplay::PixelDisplay(PixelProtocol protocol, const glyphs::VgaFont* font8,
                           const glyphs::VgaFont* font9)
    : protocol_(protocol), font8_(font8), font9_(font9), font_(font9) {
  set_cell_size(font9->width, glyphs::VgaFont::kHeight);
}

void PixelDisplay::set_cell_size(int width, int height) {
  // A cell size past any real screen's is a wrong answer: kitty then scales
  // the VGA's own picture, sixel draws at the largest size kept.
  const bool absurd = width > kMostCellWidth || height > kMostCellHeight;
  if (width <= 0 || height <= 0 || (protocol_ == PixelProtocol::kitty && absurd)) {
    // Unknown: kitty's image is sent in the VGA's own 720 x 400, and the
    // terminal scales it to the cells.
    font_ = font9_;
    width = font_->width;
    height = glyphs::VgaFont::kHeight;
  } else {
    width = std::min(width, kMostCellWidth);
    height = std::min(height, kMostCellHeight);
    // Drawn at the cells' own size, so that the terminal scales nothing:
    // cells a whole number of 8 pixels wide but not of 9 get the 8-pixel
    // glyphs, so no column of a glyph is dropped or doubled.
    font_ = (width % 9 != 0 && width % 8 == 0) ? font8_ : font9_;
  }
  if (canvas_.cell_w() != width || canvas_.cell_h() != height || canvas_.pixels() == nullptr)
    canvas_ = PixelCanvas(font_, width, height);
  whole_ = true;
}

void PixelDisplay::frame(const uint8_t* cells, bool monochrome, bool blink_enabled,
                         const CursorState& cursor, uint64_t now_ns, std::string* out) {
  drawn_at_ns_ = now_ns;
  PixelCell want[kRows][kCols];
  pixel_cells(cells, monochrome, blink_enabled, blink_phase_on(now_ns), cursor,
              cursor_phase_on(now_ns), want);
  // Only a blinking glyph changes with the phase: a blank shows its
  // background in both.
  blinking_ = false;
  for (int i = 0; blink_enabled && i < kScreenBytes / 2 && !blinking_; ++i)
    blinking_ = (cells[i * 2 + 1] & 0x80) && cells[i * 2] != ' ' && cells[i * 2] != 0 &&
                cells[i * 2] != 0xFF;
  cursor_shown_ = cursor.visible;
  // Each row's changed columns; rows next to each other are sent as one
  // rectangle where that costs little more than sending them apart (a
  // typed key and the status line far below it stay two small pictures).
  last_rects_.clear();
  const bool whole = whole_;
  for (int r = 0; r < kRows; ++r) {
    int left = kCols, right = -1;
    for (int c = 0; c < kCols; ++c) {
      if (!whole && want[r][c] == shown_[r][c]) continue;
      canvas_.paint(r, c, want[r][c]);
      shown_[r][c] = want[r][c];
      left = std::min(left, c);
      right = std::max(right, c);
    }
    if (right < 0) continue;
    if (!last_rects_.empty() && last_rects_.back().bottom == r - 1) {
      CellRect& prev = last_rects_.back();
      const int apart = (prev.right - prev.left + 1) * (prev.bottom - prev.top + 1) + (right - left + 1);
      const int l = std::min(prev.left, left), rr = std::max(prev.right, right);
      const int together = (rr - l + 1) * (r - prev.top + 1);
      if (together <= apart + apart / 2 + 8) {
        prev.left = l;
        prev.right = rr;
        prev.bottom = r;
        continue;
      }
    }
    last_rects_.push_back(CellRect{r, left, r, right});
  }
  if (last_rects_.empty()) return;
  whole_ = false;
  if (protocol_ == PixelProtocol::kitty) {
    if (whole || !region_edits_) {
      *out += kitty_whole(canvas_, *font_, kImageId);
      return;
    }
    for (const CellRect& rect : last_rects_) *out += kitty_region(canvas_, *font_, kImageId, rect);
    *out += kitty_show(kImageId);
  } else {
    for (const CellRect& rect : last_rects_) *out += sixel_region(canvas_, *font_, rect);
  }
}

uint64_t PixelDisplay::next_change_ns() const {
  // The first phase change after the picture shown.
  const uint64_t frame = 1000000000ull / kRasterFrames;
  uint64_t next = UINT64_MAX;
  uint64_t frames = drawn_at_ns_ * kRasterFrames / 1000000000ull;
  if (cursor_shown_) next = std::min(next, ((frames / 8 + 1) * 8 * frame) + frame / 2);
  if (blinking_) next = std::min(next, ((frames / 16 + 1) * 16 * frame) + frame / 2);
  return next;
}

std::string PixelDisplay::erase_sequence() const {
  // Sixel pictures are cells' contents: erasing the screen takes them.
  if (protocol_ == PixelProtocol::kitty) return kitty_delete(kImageId) + "\x1b[H\x1b[2J";
  return "\x1b[H\x1b[2J";
}

}  // namespace vemra::pc
