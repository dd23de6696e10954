#include "terminal/render.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "pc/cp437.h"
#include "terminal/render_text.h"

namespace vemra::pc {

using namespace render_text;

namespace {

// A glyph in its own background colour cannot be seen; a terminal without
// colour would show it, in reverse video or plain.
Look as_shown(Look l, ColourDepth depth) {
  if (depth == ColourDepth::none && l.fg == l.bg) l.glyph = U' ';
  return l;
}

}  // namespace

Look look_of(uint8_t character, uint8_t attribute, bool monochrome, bool blink) {
  Look l;
  l.glyph = character == 0x00 || character == 0xFF ? U' ' : kCp437ToUnicode[character];
  // Bit 7 blinks, or with blinking switched off brightens the background.
  const bool bit7 = attribute & 0x80;
  if (!monochrome) {
    l.fg = attribute & 0x0F;
    l.bg = blink ? (attribute >> 4) & 0x07 : attribute >> 4;
    l.blink = blink && bit7;
    return l;
  }
  // The MDA: 00h, 08h, 80h, 88h show nothing; 70h is reverse video;
  // otherwise light on black, foreground 1 underlined, bit 3 intense. Its
  // only lit background is that of reverse video, so an intense background
  // shows there alone: F0h is black on bright white; elsewhere bit 7 with
  // blinking off shows nothing more than without it.
  l.blink = blink && bit7;
  uint8_t a = attribute & 0x77;
  if (a == 0x00) {
    l.glyph = U' ';
    l.fg = 0;
    l.bg = 0;
    l.blink = false;
  } else if (a == 0x70) {
    l.fg = 0;
    l.bg = !blink && bit7 ? 15 : 7;
  } else {
    bool intense = attribute & 0x08;
    l.fg = intense ? 15 : 7;
    l.bg = 0;
    l.bold = intense;
    l.underline = (attribute & 0x07) == 1;
  }
  return l;
}

struct Renderer::Snapshot {
  Look shadow[kRows][kCols];
  int row, col;
  bool pending_wrap;
  Sgr sgr;
  bool saved_valid;
  Position saved;
  Sgr saved_sgr;
  std::vector<Position> jumps;
  int frames_since_saved_used;
};

void Renderer::save(Snapshot* s) const {
  std::copy(&shadow_[0][0], &shadow_[0][0] + kRows * kCols, &s->shadow[0][0]);
  s->row = cur_row_;
  s->col = cur_col_;
  s->pending_wrap = pending_wrap_;
  s->sgr = sgr_;
  s->saved_valid = saved_valid_;
  s->saved = saved_;
  s->saved_sgr = saved_sgr_;
  s->jumps = jumps_;
  s->frames_since_saved_used = frames_since_saved_used_;
}

void Renderer::restore(const Snapshot& s) {
  std::copy(&s.shadow[0][0], &s.shadow[0][0] + kRows * kCols, &shadow_[0][0]);
  cur_row_ = s.row;
  cur_col_ = s.col;
  pending_wrap_ = s.pending_wrap;
  sgr_ = s.sgr;
  saved_valid_ = s.saved_valid;
  saved_ = s.saved;
  saved_sgr_ = s.saved_sgr;
  jumps_ = s.jumps;
  frames_since_saved_used_ = s.frames_since_saved_used;
}

Renderer::Renderer(const TerminalProfile& profile) : profile_(profile) {
  for (int c = 0; c < 16; ++c) {
    colour_param(true, static_cast<uint8_t>(c), &colour_[0][c]);
    colour_param(false, static_cast<uint8_t>(c), &colour_[1][c]);
  }
  invalidate();
}

void Renderer::set_blink(bool blink) {
  if (blink == blink_) return;
  blink_ = blink;
  // Every cell is written again, not only those with bit 7: the switch is
  // rare, and so nothing can stay shown the old way.
  for (auto& row : shadow_)
    for (Look& l : row) l.glyph = kUnknown;
}

void Renderer::invalidate(int term_rows, int term_cols) {
  for (auto& row : shadow_)
    for (Look& l : row) l = Look{};
  cur_row_ = cur_col_ = -1;
  pending_wrap_ = false;
  sgr_ = Sgr{};
  saved_valid_ = false;
  jumps_.clear();
  last_jumps_.clear();
  shape_ = CursorShape::unknown;
  visibility_ = Visibility::unknown;
  need_clear_ = true;
  term_rows_ = std::max(term_rows, static_cast<int>(kRows));
  term_cols_ = std::max(term_cols, static_cast<int>(kCols));
}

bool Renderer::write_again(int row, int from, int to, const Sgr& sgr, size_t limit,
                           std::string* out) const {
  // The cells in between written again as the terminal shows them: each
  // must look the same in the colours current.
  if (!sgr.valid) return false;
  std::string again;
  for (int c = from; c < to; ++c) {
    const Look& l = shadow_[row][c];
    if (l.glyph == kUnknown) return false;
    bool same = is_blank(l) ? sgr.bg == l.bg && !sgr.underline : sgr_for(l) == sgr;
    if (!same) return false;
    append_utf8(l.glyph, &again);
    if (again.size() >= limit) return false;
  }
  *out = std::move(again);
  return true;
}

std::string Renderer::along_row(int row, int from, int to, const Sgr& sgr) const {
  if (to == from) return "";
  std::string best = csi(to + 1, 'G');
  auto consider = [&best](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  std::string again;
  if (to > from) {
    consider(csi(to - from, 'C'));
    if (write_again(row, from, to, sgr, best.size(), &again)) consider(std::move(again));
  } else {
    int n = from - to;
    consider(n <= 3 ? std::string(static_cast<size_t>(n), '\b') : csi(n, 'D'));
  }
  std::string cr = "\r";
  if (to > 0) {
    std::string forward = csi(to, 'C');
    if (write_again(row, 0, to, sgr, forward.size(), &again)) forward = std::move(again);
    cr += forward;
  }
  consider(std::move(cr));
  return best;
}

std::string Renderer::path(Position from, const Sgr& sgr, Position to) const {
  if (from.row == to.row) return along_row(to.row, from.col, to.col, sgr);
  // A line feed never scrolls here: the scroll region is the whole terminal
  // and the target row is on it. Nor does a reverse index, which never
  // starts on the first row.
  int d = to.row - from.row;
  std::string vertical;
  if (d > 0)
    vertical = d <= 3 ? std::string(static_cast<size_t>(d), '\n') : csi(d, 'B');
  else
    vertical = d == -1 ? std::string("\x1bM") : csi(-d, 'A');
  std::string vpa = csi(to.row + 1, 'd');
  if (vpa.size() < vertical.size()) vertical = vpa;
  std::string best = cup(to.row, to.col);
  std::string s = vertical + along_row(to.row, from.col, to.col, sgr);
  if (s.size() < best.size()) best = std::move(s);
  s = along_row(from.row, from.col, to.col, sgr) + vertical;
  if (s.size() < best.size()) best = std::move(s);
  return best;
}

bool Renderer::move_to(int row, int col, bool for_glyph, const Look* next, bool may_swap,
                       std::string* out) {
  // A way there costs its bytes and the colour change it leaves for `next`.
  auto colour_cost = [&](const Sgr& sgr) -> size_t {
    return next ? sgr_cost(sgr, sgr_to_write(sgr, *next, may_swap), may_swap) : 0;
  };
  const size_t here_colour = colour_cost(sgr_);
  const size_t saved_colour = saved_valid_ ? colour_cost(saved_sgr_) : 0;
  const Position to{row, col};
  std::string best = cup(row, col);
  size_t best_cost = best.size() + here_colour;
  bool restore = false;
  auto consider = [&](std::string s, bool by_restore) {
    size_t n = s.size() + (by_restore ? saved_colour : here_colour);
    if (n < best_cost) {
      best_cost = n;
      best = std::move(s);
      restore = by_restore;
    }
  };
  if (cur_row_ >= 0) {
    if (pending_wrap_) {
      // The cursor sits on the last column with a wrap pending: the next
      // glyph lands at the start of the next row; CR puts it back on this one.
      if (row == cur_row_ + 1 && col == 0 && for_glyph && profile_.auto_margin) return false;
      std::string s = "\r";
      s += path({cur_row_, 0}, sgr_, to);
      consider(std::move(s), false);
    } else {
      if (row == cur_row_ && col == cur_col_) return false;
      consider(path({cur_row_, cur_col_}, sgr_, to), false);
    }
  }
  if (saved_valid_) {
    std::string s =
        "\x1b"
        "8";
    s += path(saved_, saved_sgr_, to);
    consider(std::move(s), true);
  }
  *out += best;
  // The saved place on the way to somewhere else is not in use itself: the
  // place it leads to may be the one to keep.
  const bool stepped = restore && !(saved_ == to);
  passed_saved_ = stepped;
  if (restore) {
    int given = !sgr_.valid                    ? Sgr::kAnyBackground
                : sgr_.reverse_background >= 0 ? sgr_.reverse_background
                : sgr_.swapped                 ? sgr_.fg
                                               : sgr_.bg;
    sgr_ = saved_sgr_;
    sgr_.reverse_background = given;
    if (!stepped) frames_since_saved_used_ = 0;
  }
  cur_row_ = row;
  cur_col_ = col;
  pending_wrap_ = false;
  return stepped || (!restore && best.size() >= 5);
}

void Renderer::jumped_to(int row, int col, std::string* out) {
  // A place jumped to in the last frame and again now is likely to come
  // again: the terminal keeps it, with the colours for it, for two bytes.
  // The place kept stays while it is still in use.
  constexpr int kKeptWhileUsed = 4;
  const Position here{row, col};
  if (jumps_.size() < 16) jumps_.push_back(here);
  if (!profile_.keep_cursor || !sgr_.valid) return;
  if (saved_valid_ && saved_ == here && saved_sgr_ == sgr_ && saved_sgr_.swapped == sgr_.swapped)
    return;
  // A place reached from the saved one, this frame and the last, while the
  // saved one itself was in neither, is kept instead at once: the way from
  // one to the other is paid in every frame.
  constexpr int kKeptWhileOnlyPassed = 2;
  if (saved_valid_ && !(saved_ == here) &&
      frames_since_saved_used_ < (passed_saved_ ? kKeptWhileOnlyPassed : kKeptWhileUsed))
    return;
  if (std::find(last_jumps_.begin(), last_jumps_.end(), here) == last_jumps_.end()) return;
  frames_since_saved_used_ = 0;
  *out +=
      "\x1b"
      "7";
  saved_valid_ = true;
  saved_ = here;
  saved_sgr_ = sgr_;
}

void Renderer::put_glyph(int row, int col, const Look& look, bool jumped, std::string* out) {
  Sgr want = sgr_to_write(sgr_, look, true);
  append_sgr(&sgr_, want, true, out);
  if (jumped) jumped_to(row, col, out);
  append_utf8(look.glyph, out);
  Look shown = look;
  shown.fg = want.fg;
  shown.bold = want.bold;
  shown.blink = want.blink;
  shadow_[row][col] = shown;
  after_glyphs(row, col + 1);
}

void Renderer::after_glyphs(int row, int next_col) {
  // Only the terminal's last column leaves a wrap pending; in a wider
  // terminal the cursor simply stands after the picture.
  pending_wrap_ = false;
  cur_row_ = row;
  if (next_col < term_cols_) {
    cur_col_ = next_col;
  } else if (profile_.auto_margin) {
    cur_col_ = term_cols_ - 1;
    pending_wrap_ = true;
  } else {
    cur_row_ = cur_col_ = -1;  // where it went is the terminal's business
  }
}

void Renderer::paint(const Look (*target)[kCols], const Sgr* only, std::string* out) {
  // Erasing to the end of the line would reach past the picture in a wider
  // terminal.
  const bool erase_to_end = term_cols_ == kCols;
  auto wanted = [&](const Look& shown, const Look& l) {
    if (same_on_screen(shown, l)) return false;
    if (!only) return true;
    return is_blank(l) ? l.bg == only->bg : sgr_for(l) == *only;
  };
  for (int r = 0; r < kRows; ++r) {
    const Look* t = target[r];
    int c = 0;
    while (c < kCols) {
      if (!wanted(shadow_[r][c], t[c])) {
        ++c;
        continue;
      }
      // A run of blanks: erase it where erasing fills with the background.
      if (profile_.back_colour_erase && is_blank(t[c])) {
        int end = c;
        int last_changed = c;
        while (end < kCols && is_blank(t[end]) && t[end].bg == t[c].bg) {
          if (!same_on_screen(shadow_[r][end], t[end])) last_changed = end;
          ++end;
        }
        int span = last_changed - c + 1;
        bool to_end = end == kCols && erase_to_end;
        std::string seq = to_end ? std::string("\x1b[K") : csi(span, 'X');
        if ((to_end || profile_.erase_cells) && static_cast<int>(seq.size()) + 2 < span) {
          // Reverse video erases in different colours on different
          // terminals: erasing goes with the colours as they are.
          bool jumped = move_to(r, c, false, &t[c], false, out);
          Sgr want = sgr_to_write(sgr_, t[c], false);
          append_sgr(&sgr_, want, false, out);
          if (jumped) jumped_to(r, c, out);
          *out += seq;
          int stop = to_end ? kCols : c + span;
          for (int k = c; k < stop; ++k) {
            Look l = t[k];
            l.fg = want.fg;
            l.bold = want.bold;
            l.blink = want.blink;
            shadow_[r][k] = l;
          }
          c = stop;
          continue;
        }
      }
      bool jumped = move_to(r, c, true, &t[c], true, out);
      put_glyph(r, c, t[c], jumped, out);
      int next = c + 1;
      // A run of the same glyph: repeat it where the terminal can, up to
      // the last cell of the run that changes.
      if (profile_.repeat && (t[c].glyph < 0x80 || profile_.repeat_any)) {
        int end = next;
        for (int k = next; k < kCols && t[k] == t[c]; ++k)
          if (wanted(shadow_[r][k], t[k])) end = k + 1;
        int n = end - next;
        if (n > 0) {
          std::string rep = csi(n, 'b');
          if (rep.size() < utf8_length(t[c].glyph) * static_cast<size_t>(n)) {
            *out += rep;
            for (int k = next; k < end; ++k) shadow_[r][k] = shadow_[r][c];
            after_glyphs(r, end);
            next = end;
          }
        }
      }
      c = next;
    }
  }
}

bool Renderer::paint_changes(const Look (*target)[kCols], std::string* out) {
  int changed = 0;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      if (!same_on_screen(shadow_[r][c], target[r][c])) ++changed;
  if (changed == 0) return false;
  // In reading order, and also colour by colour: one SGR change per colour
  // and a cursor move per run, which wins when colours change from cell to
  // cell; the shorter goes out.
  constexpr size_t kMostColours = 48;
  if (changed == 1) {
    paint(target, nullptr, out);
    return true;
  }
  std::vector<Sgr> colours;
  auto add = [&](const Sgr& g) {
    if (std::find(colours.begin(), colours.end(), g) == colours.end()) colours.push_back(g);
  };
  if (sgr_.valid) add(sgr_);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const Look& l = target[r][c];
      if (!is_blank(l) && !same_on_screen(shadow_[r][c], l)) add(sgr_for(l));
    }
  // A blank goes with the first colour of its background; blanks of a
  // background no glyph has get a colour of their own.
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const Look& l = target[r][c];
      if (!is_blank(l) || same_on_screen(shadow_[r][c], l)) continue;
      bool covered =
          std::any_of(colours.begin(), colours.end(), [&](const Sgr& g) { return g.bg == l.bg; });
      if (!covered) add(sgr_for(l));
    }
  if (colours.size() > kMostColours) {
    paint(target, nullptr, out);
    return true;
  }
  auto before = std::make_unique<Snapshot>();
  save(before.get());
  std::string in_order;
  paint(target, nullptr, &in_order);
  auto after = std::make_unique<Snapshot>();
  save(after.get());
  restore(*before);
  std::string by_colour;
  for (const Sgr& g : colours) {
    paint(target, &g, &by_colour);
    if (by_colour.size() >= in_order.size()) break;
  }
  if (by_colour.size() < in_order.size()) {
    *out += by_colour;
  } else {
    restore(*after);
    *out += in_order;
  }
  return true;
}

void Renderer::frame(const uint8_t* cells, bool monochrome, const CursorState& cursor,
                     std::string* out) {
  Look target[kRows][kCols];
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const uint8_t* p = cells + r * 160 + c * 2;
      target[r][c] = as_shown(look_of(p[0], p[1], monochrome, blink_), profile_.colours);
    }

  if (need_clear_) {
    need_clear_ = false;
    if (profile_.back_colour_erase && term_rows_ == kRows && term_cols_ == kCols) {
      // Clear to the commonest colours of the screen: their blanks are then
      // already in place. In a larger terminal the cells outside the
      // picture keep the default colours.
      int count[256] = {};
      for (auto& row : target)
        for (const Look& l : row) count[l.bg << 4 | l.fg]++;
      int pair = static_cast<int>(std::max_element(count, count + 256) - count);
      Look blank;
      blank.glyph = U' ';
      blank.fg = static_cast<uint8_t>(pair & 15);
      blank.bg = static_cast<uint8_t>(pair >> 4);
      append_sgr(&sgr_, sgr_for(blank), false, out);
      *out += "\x1b[H\x1b[2J";
      for (auto& row : shadow_)
        for (Look& l : row) l = blank;
    } else {
      *out += "\x1b[0m\x1b[H\x1b[2J";
      sgr_ = Sgr{};
    }
    cur_row_ = cur_col_ = 0;
    pending_wrap_ = false;
  } else {
    scroll_moved_rows(target, out);
  }

  // A terminal that emboldens by drawing a glyph twice, a pixel apart
  // (xterm with a font that has no bold face), paints a bold glyph a pixel
  // into the next cell: when the glyph goes, that cell is painted again, so
  // that no sliver of it stays.
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c + 1 < kCols; ++c) {
      const Look& shown = shadow_[r][c];
      bool bold = shown.bold || (profile_.colours == ColourDepth::ansi8 && shown.fg >= 8);
      if (bold && !is_blank(shown) && !same_on_screen(shown, target[r][c]))
        shadow_[r][c + 1].glyph = kUnknown;
    }

  if (paint_changes(target, out)) {
    // A frame that jumps all over (a new picture) tells nothing of where
    // the next ones will go.
    constexpr size_t kMostJumpsKept = 8;
    last_jumps_.swap(jumps_);
    if (last_jumps_.size() > kMostJumpsKept) last_jumps_.clear();
    jumps_.clear();
    ++frames_since_saved_used_;
  }

  // The cursor.
  if (cursor.visible) {
    if (visibility_ != Visibility::shown) {
      *out += profile_.show_cursor;
      visibility_ = Visibility::shown;
      shape_ = CursorShape::unknown;  // showing may reset the style
    }
    int height = cursor.end_line - cursor.start_line + 1;
    CursorShape shape = height >= 4 ? CursorShape::block : CursorShape::underline;
    if (shape != shape_) {
      *out += shape == CursorShape::block ? profile_.cursor_block : profile_.cursor_underline;
      shape_ = shape;
    }
    int row = std::clamp(cursor.row, 0, kRows - 1);
    int col = std::clamp(cursor.col, 0, kCols - 1);
    move_to(row, col, false, nullptr, false, out);
  } else if (visibility_ != Visibility::hidden) {
    *out += profile_.hide_cursor;
    visibility_ = Visibility::hidden;
  }
}

std::string Renderer::final_rows(const uint8_t* cells, bool monochrome) const {
  auto look = [&](int r, int c) {
    const uint8_t* p = cells + r * 160 + c * 2;
    return as_shown(look_of(p[0], p[1], monochrome, blink_), profile_.colours);
  };
  auto black_blank = [&](int r, int c) {
    Look l = look(r, c);
    return is_blank(l) && l.bg == 0;
  };
  int last_row = kRows - 1;
  auto row_blank = [&](int r) {
    for (int c = 0; c < kCols; ++c)
      if (!black_blank(r, c)) return false;
    return true;
  };
  while (last_row >= 0 && row_blank(last_row)) --last_row;
  std::string out = "\x1b[0m";
  for (int r = 0; r <= last_row; ++r) {
    int end = kCols;
    while (end > 0 && black_blank(r, end - 1)) --end;
    Sgr state;
    for (int c = 0; c < end; ++c) {
      Look l = look(r, c);
      append_sgr(&state, sgr_for(l), false, &out);
      append_utf8(l.glyph, &out);
    }
    if (state.valid) out += "\x1b[0m";
    out += "\r\n";
  }
  return out;
}

std::string Renderer::reset_sequence() const {
  std::string s = "\x1b[0m";
  s += profile_.cursor_reset;
  s += profile_.show_cursor;
  return s;
}

}  // namespace vemra::pc
