// The pixel display: the emulated screen drawn as one picture in the VGA
// glyphs and CGA colours, over the 80 x 25 cells at the terminal's top-left
// corner, for terminals that show images (the kitty graphics protocol, or
// sixel). Like the text renderer it keeps what the terminal shows and sends
// only what changed: for kitty a region of the image, replaced in place;
// for sixel the changed cells' rectangle, drawn over the old picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>


#include "glyphs/vga_glyphs.h"
#include "pc/backend.h"

namespace vemra::pc {

enum class PixelProtocol { kitty, sixel };

// What one cell shows in the picture at this moment.
struct PixelCell {
  uint8_t glyph = 0, fg = 0, bg = 0;
  bool hidden = false;     // blink's off phase, or an MDA attribute that shows nothing
  bool underline = false;  // MDA
  int8_t cursor_top = -1, cursor_bottom = -1;  // the cursor's pixel rows (0-15), -1: none
  bool operator==(const PixelCell&) const = default;
};

// The PC's blink: the cursor changes every 8 frames of the 60 Hz raster,
// blinking characters every 16 (about 1.9 Hz).
constexpr uint64_t kRasterFrames = 60;
inline bool cursor_phase_on(uint64_t ns) { return (ns * kRasterFrames / 1000000000ull / 8) % 2 == 0; }
inline bool blink_phase_on(uint64_t ns) { return (ns * kRasterFrames / 1000000000ull / 16) % 2 == 0; }

// The cells of a screen (video memory layout) as the adapter shows them:
// blink_enabled is the adapter's switch (off: bit 7 gives bright
// backgrounds); the phases say whether blinking glyphs and the cursor show.
void pixel_cells(const uint8_t* cells, bool monochrome, bool blink_enabled, bool blink_on,
                 const CursorState& cursor, bool cursor_on, PixelCell out[kRows][kCols]);

// The picture of the cells as palette indexes (0-15), cell_w x cell_h
// pixels a cell: each glyph scaled to the cell by the nearest pixel.
class PixelCanvas {
 public:
  PixelCanvas() = default;
  PixelCanvas(const glyphs::VgaFont* font, int cell_w, int cell_h);
  void paint(int row, int col, const PixelCell& cell);
  int width() const { return cell_w_ * kCols; }
  int height() const { return cell_h_ * kRows; }
  int cell_w() const { return cell_w_; }
  int cell_h() const { return cell_h_; }
  const uint8_t* pixels() const { return pixels_.data(); }
  uint8_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width() + x]; }

 private:
  const glyphs::VgaFont* font_ = nullptr;
  int cell_w_ = 0, cell_h_ = 0;
  std::vector<int> src_x_, src_y_;  // the glyph pixel each cell pixel shows
  std::vector<uint8_t> pixels_;
};

// Cells that changed: the rectangle that holds them all (0-based,
// inclusive); empty when none.
struct CellRect {
  int top = 0, left = 0, bottom = -1, right = -1;
  bool empty() const { return bottom < top; }
};

// The bytes of the two protocols, for a rectangle of the canvas.
// kitty: the whole image (transmit and place it over the 80 x 25 cells,
// scaled to them), or a region of it replaced in place (then the frame
// shown again: kitty_show).
std::string kitty_whole(const PixelCanvas& canvas, const glyphs::VgaFont& font, uint32_t id);
std::string kitty_region(const PixelCanvas& canvas, const glyphs::VgaFont& font, uint32_t id,
                         const CellRect& cells);
std::string kitty_show(uint32_t id);
std::string kitty_delete(uint32_t id);
// sixel: the rectangle's cells as an image at their place (cursor moved
// there first); empty when libsixel fails, or this build has none.
bool sixel_available();
std::string sixel_region(const PixelCanvas& canvas, const glyphs::VgaFont& font,
                         const CellRect& cells);

class PixelDisplay {
 public:
  // font8 and font9: the glyphs 8 and 9 pixels wide (not owned).
  PixelDisplay(PixelProtocol protocol, const glyphs::VgaFont* font8, const glyphs::VgaFont* font9);

  PixelProtocol protocol() const { return protocol_; }
  // kitty: whether the terminal edits an image's frame in place (kitty
  // itself); others that take the protocol get the whole image again.
  void set_region_edits(bool edits) { region_edits_ = edits; }
  // The terminal's cell in pixels: the picture is drawn at that size (kitty
  // scales the VGA's 720 x 400 itself only when it is not known); the next
  // frame paints everything.
  void set_cell_size(int width, int height);
  // The terminal's contents are unknown: the next frame paints everything.
  void invalidate() { whole_ = true; }

  // Appends the bytes that bring the terminal's picture up to the screen at
  // the emulated moment now_ns (the blink phases). Nothing when unchanged.
  void frame(const uint8_t* cells, bool monochrome, bool blink_enabled, const CursorState& cursor,
             uint64_t now_ns, std::string* out);
  // When the picture last drawn changes by itself (its next blink phase);
  // UINT64_MAX when nothing blinks.
  uint64_t next_change_ns() const;

  // Takes the picture off the terminal (exit, shell, suspend).
  std::string erase_sequence() const;

  const PixelCanvas& canvas() const { return canvas_; }
  const glyphs::VgaFont& font() const { return *font_; }
  // The rectangles the last frame sent, for tests.
  const std::vector<CellRect>& last_rects() const { return last_rects_; }

 private:
  PixelProtocol protocol_;
  const glyphs::VgaFont *font8_, *font9_, *font_;
  PixelCanvas canvas_;
  PixelCell shown_[kRows][kCols];
  bool whole_ = true;
  bool region_edits_ = true;
  uint64_t drawn_at_ns_ = 0;
  bool blinking_ = false, cursor_shown_ = false;
  std::vector<CellRect> last_rects_;
  static constexpr uint32_t kImageId = 0x7665;  // 've'
  // Eight times the VGA's cell: larger is no screen's.
  static constexpr int kMostCellWidth = 72, kMostCellHeight = 128;
};

}  // namespace vemra::pc
