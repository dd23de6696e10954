// The renderer of the terminal backend: keeps a shadow of what the terminal
// shows and turns the emulated screen into the bytes that bring the terminal
// up to date: only changed cells, the cheapest cursor moves and the fewest
// SGR changes, the terminal's own scrolling where rows have moved, as one
// string per frame. The 80 x 25 picture sits at the top-left corner of a
// terminal of any size from 80 x 25 up; the cells outside it stay blank in
// the terminal's default colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/backend.h"

namespace vemra::pc {

enum class ColourDepth {
  direct,      // 24-bit: the exact CGA palette
  indexed256,  // nearest colours of the 256-colour cube
  ansi16,      // the terminal's own 16 colours (SGR 30-37, 90-97)
  ansi8,       // 8 colours, bright foregrounds by bold
  none,        // no colour: reverse video for coloured backgrounds
};

// What the terminal can do, taken from terminfo (or set by tests).
struct TerminalProfile {
  ColourDepth colours = ColourDepth::indexed256;
  bool back_colour_erase = false;  // bce: erasing fills with the current background
  bool erase_cells = false;        // ech: CSI n X erases n cells
  bool auto_margin = true;         // am + xenl: the last column wraps only on the next glyph
  bool repeat = false;             // rep: CSI n b repeats the glyph just written
  // ... whatever glyph it is: many terminals that take xterm's description
  // (and tmux) repeat only ASCII, so only a terminal known by its own name
  // gets repeats of other glyphs.
  bool repeat_any = false;
  // Scrolling a band of rows: csr (CSI t;b r) with indn/rin (CSI n S/T) or
  // ind/ri (LF, ESC M); or il/dl (CSI n L/M). Each only in the ECMA-48 form
  // the renderer writes.
  bool scroll_region = false;        // csr
  bool scroll_lines = false;         // indn, rin
  bool index_lines = false;          // ind, ri
  bool insert_delete_lines = false;  // il, dl
  // sc/rc as DECSC/DECRC (ESC 7, ESC 8): a saved cursor position and SGR
  // that two bytes bring back.
  bool keep_cursor = false;
  std::string show_cursor = "\x1b[?25h";  // cnorm
  std::string hide_cursor = "\x1b[?25l";  // civis
  // DECSCUSR (Ss) for the PC's two cursor shapes and the terminal's own (Se);
  // empty when the terminal has none.
  std::string cursor_underline, cursor_block, cursor_reset;
};

// How a cell looks on the terminal: the glyph and CGA colour numbers.
struct Look {
  char32_t glyph = 0xFFFFFFFF;  // none: unknown to the renderer
  uint8_t fg = 7, bg = 0;
  bool bold = false, underline = false, blink = false;
  bool operator==(const Look&) const = default;
};

// The look of a character/attribute pair on the colour adapter or, with
// monochrome, on the MDA (underline, intensity, reverse, invisible). With
// blink false, attribute bit 7 gives a bright background instead of blink.
Look look_of(uint8_t character, uint8_t attribute, bool monochrome, bool blink = true);

class Renderer {
 public:
  explicit Renderer(const TerminalProfile& profile);

  // The terminal's contents are unknown (start, resume, resize): the next
  // frame clears it and paints everything. The terminal is term_rows x
  // term_cols, at least 80 x 25.
  void invalidate(int term_rows = kRows, int term_cols = kCols);

  // Whether attribute bit 7 blinks (true, as at start) or gives a bright
  // background; a change repaints every cell in the next frame.
  void set_blink(bool blink);
  bool blink() const { return blink_; }

  // Appends the bytes that show the screen (4000 bytes in video memory
  // layout) and the cursor. Nothing when the terminal already shows them.
  void frame(const uint8_t* cells, bool monochrome, const CursorState& cursor, std::string* out);

  // The screen as lines of text with their colours, for the normal screen
  // after the program has ended; blank rows at the bottom and black blanks
  // at the end of each row are left out.
  std::string final_rows(const uint8_t* cells, bool monochrome) const;

  // Bytes that put the cursor and SGR back to the terminal's defaults.
  std::string reset_sequence() const;

  const TerminalProfile& profile() const { return profile_; }

 private:
  struct Sgr {
    bool valid = false;
    uint8_t fg = 7, bg = 0;
    bool bold = false, underline = false, blink = false;
    // The terminal was given the two colours the other way round with
    // reverse video: what it shows is the same.
    bool swapped = false;
    // xterm turns reverse video on or off with the background last given
    // by SGR, which DECRC does not restore: after a restore, that
    // background (as the terminal was given it; kAnyBackground when not
    // known), else -1.
    int reverse_background = -1;
    static constexpr int kAnyBackground = 16;
    // Equal when the terminal shows the same, however it was told.
    bool operator==(const Sgr& o) const {
      return valid == o.valid && fg == o.fg && bg == o.bg && bold == o.bold &&
             underline == o.underline && blink == o.blink;
    }
  };
  struct Position {
    int row, col;
    bool operator==(const Position&) const = default;
  };
  enum class CursorShape { unknown, underline, block };
  enum class Visibility { unknown, shown, hidden };

  // What the terminal shows and where its cursor is, for trying two ways
  // of painting the same frame.
  struct Snapshot;
  void save(Snapshot* s) const;
  void restore(const Snapshot& s);

  // Moves the cursor for writing `next` (nullptr: for the cursor alone);
  // may_swap: `next` may be written with swapped colours.
  bool move_to(int row, int col, bool for_glyph, const Look* next, bool may_swap, std::string* out);
  std::string path(Position from, const Sgr& sgr, Position to) const;
  std::string along_row(int row, int from, int to, const Sgr& sgr) const;
  bool write_again(int row, int from, int to, const Sgr& sgr, size_t limit, std::string* out) const;
  void jumped_to(int row, int col, std::string* out);
  void after_glyphs(int row, int next_col);
  void scroll_moved_rows(const Look (*target)[kCols], std::string* out);
  void scroll_band(bool up, int top, int bottom, int lines, std::string* out);
  void paint(const Look (*target)[kCols], const Sgr* only, std::string* out);
  bool paint_changes(const Look (*target)[kCols], std::string* out);
  void append_sgr(Sgr* state, const Sgr& want, bool may_swap, std::string* out) const;
  Sgr sgr_for(const Look& look) const;
  static bool same_on_screen(const Look& shown, const Look& wanted);
  void put_glyph(int row, int col, const Look& look, bool jumped, std::string* out);
  Sgr sgr_to_write(const Sgr& current, const Look& look, bool may_swap) const;
  size_t sgr_cost(const Sgr& from, const Sgr& want, bool may_swap) const;
  std::string sgr_params(const Sgr& from, Sgr* to, bool may_swap) const;
  bool can_swap(const Sgr& s) const;
  void colour_param(bool foreground, uint8_t cga, std::string* out) const;

  TerminalProfile profile_;
  std::string colour_[2][16];  // SGR parameters of each foreground, background
  Look shadow_[kRows][kCols];
  int cur_row_ = -1, cur_col_ = -1;  // -1: unknown
  bool pending_wrap_ = false;        // the last column was just written
  Sgr sgr_;
  // The cursor saved in the terminal (keep_cursor), and where this frame
  // and the last one jumped to: a place jumped to twice is saved.
  bool saved_valid_ = false;
  Position saved_{0, 0};
  Sgr saved_sgr_;
  int frames_since_saved_used_ = 0;  // frames that painted something
  bool passed_saved_ = false;        // the last move went by way of the saved place
  std::vector<Position> jumps_, last_jumps_;
  CursorShape shape_ = CursorShape::unknown;
  Visibility visibility_ = Visibility::unknown;
  bool need_clear_ = true;
  bool blink_ = true;
  int term_rows_ = kRows, term_cols_ = kCols;
};

}  // namespace vemra::pc
