// Moved rows: the rows a frame shows again one or more lines up or down go by
// the terminal's scrolling (a scroll region, or inserted and deleted lines)
// instead of being written again.
#include <cstdint>

#include "terminal/render.h"
#include "terminal/render_text.h"

namespace vemra::pc {

using namespace render_text;

namespace {

// A row's looks as the terminal shows them, for finding moved rows.
uint64_t row_hash(const Look* row, bool* known) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  *known = true;
  for (int c = 0; c < kCols; ++c) {
    const Look& l = row[c];
    if (l.glyph == kUnknown) {
      *known = false;
      return 0;
    }
    if (is_blank(l)) {
      mix(0x20u | uint64_t{l.bg} << 32);
    } else {
      mix(l.glyph);
      mix(uint64_t{l.fg} | uint64_t{l.bg} << 8 | uint64_t{l.bold} << 16 |
          uint64_t{l.underline} << 17 | uint64_t{l.blink} << 18);
    }
  }
  return h;
}

}  // namespace

void Renderer::scroll_moved_rows(const Look (*target)[kCols], std::string* out) {
  bool by_region = profile_.scroll_region && (profile_.scroll_lines || profile_.index_lines);
  if (!by_region && !profile_.insert_delete_lines) return;
  // About the bytes that bring a row up to date: each changed cell, and a
  // move and a colour change for each run of them; a row scrolled in blank
  // costs all its cells and its colour changes.
  constexpr int kRunCost = 10;
  int cost[kRows], whole[kRows];
  int changed_rows = 0;
  for (int r = 0; r < kRows; ++r) {
    cost[r] = 0;
    whole[r] = kCols + kRunCost;
    int last = -kCols;
    for (int c = 0; c < kCols; ++c) {
      if (c > 0 && !(sgr_for(target[r][c]) == sgr_for(target[r][c - 1]))) whole[r] += kRunCost / 2;
      if (same_on_screen(shadow_[r][c], target[r][c])) continue;
      cost[r] += c - last > 4 ? kRunCost + 1 : 1;
      last = c;
    }
    if (cost[r]) ++changed_rows;
  }
  if (changed_rows < 2) return;
  uint64_t want[kRows], shown[kRows];
  bool shown_known[kRows];
  for (int r = 0; r < kRows; ++r) {
    bool known;
    want[r] = row_hash(target[r], &known);
    shown[r] = row_hash(shadow_[r], &shown_known[r]);
  }
  auto shows = [&](int tr, int sr) {  // terminal row sr holds what row tr wants
    if (!shown_known[sr] || want[tr] != shown[sr]) return false;
    for (int c = 0; c < kCols; ++c)
      if (!same_on_screen(shadow_[sr][c], target[tr][c])) return false;
    return true;
  };
  // The band and distance that save the most: the rows that come into
  // place, less what the rows scrolled in blank cost more than before.
  constexpr int kLeastGain = 24;  // a scroll costs about as many bytes
  int best = kLeastGain - 1, best_top = 0, best_bottom = 0, best_lines = 0;
  bool best_up = true;
  for (int n = 1; n < kRows; ++n) {
    for (bool up : {true, false}) {
      int d = up ? n : -n;
      int r = up ? 0 : n, end = up ? kRows - n : kRows;
      while (r < end) {
        if (!shows(r, r + d)) {
          ++r;
          continue;
        }
        int first = r, gain = 0;
        for (; r < end && shows(r, r + d); ++r) gain += cost[r];
        int last = r - 1;
        int blank_from = up ? last + 1 : first - n;
        int loss = 0;
        for (int v = blank_from; v < blank_from + n; ++v) loss += whole[v] - cost[v];
        if (gain - loss > best) {
          best = gain - loss;
          best_up = up;
          best_top = up ? first : first - n;
          best_bottom = up ? last + n : last;
          best_lines = n;
        }
      }
    }
  }
  if (best_lines > 0) scroll_band(best_up, best_top, best_bottom, best_lines, out);
}

void Renderer::scroll_band(bool up, int top, int bottom, int lines, std::string* out) {
  // Lines scrolled in may take the current background (bce, declared or
  // not); past the picture that must be the terminal's default.
  if (term_cols_ > kCols && sgr_.valid) {
    *out += "\x1b[0m";
    sgr_ = Sgr{};
  }
  std::string by_region, by_lines;
  if (profile_.scroll_region && (profile_.scroll_lines || profile_.index_lines)) {
    by_region = "\x1b[";
    append_number(top + 1, &by_region);
    by_region += ';';
    append_number(bottom + 1, &by_region);
    by_region += 'r';
    if (profile_.scroll_lines) {
      by_region += csi(lines, up ? 'S' : 'T');
    } else {
      by_region += cup(up ? bottom : top, 0);
      for (int i = 0; i < lines; ++i) by_region += up ? "\n" : "\x1bM";
    }
    by_region += "\x1b[r";
  }
  if (profile_.insert_delete_lines) {
    // Delete at one end of the band and insert at the other; the rows below
    // the band go up and come back.
    bool last_row = bottom == term_rows_ - 1;
    std::string below;
    if (!last_row) below = cup(bottom - lines + 1, 0) + csi(lines, up ? 'L' : 'M');
    if (up)
      by_lines = cup(top, 0) + csi(lines, 'M') + below;
    else
      by_lines = below + cup(top, 0) + csi(lines, 'L');
  }
  *out += by_lines.empty() || (!by_region.empty() && by_region.size() <= by_lines.size())
              ? by_region
              : by_lines;
  cur_row_ = cur_col_ = -1;
  pending_wrap_ = false;
  if (up) {
    for (int r = top; r <= bottom - lines; ++r)
      std::copy(shadow_[r + lines], shadow_[r + lines] + kCols, shadow_[r]);
    for (int r = bottom - lines + 1; r <= bottom; ++r)
      for (Look& l : shadow_[r]) l = Look{};
  } else {
    for (int r = bottom; r >= top + lines; --r)
      std::copy(shadow_[r - lines], shadow_[r - lines] + kCols, shadow_[r]);
    for (int r = top; r < top + lines; ++r)
      for (Look& l : shadow_[r]) l = Look{};
  }
}

}  // namespace vemra::pc
