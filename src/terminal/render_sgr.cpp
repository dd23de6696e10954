// The renderer's colours and attributes: the CGA colours in the depth the
// terminal has, and the shortest SGR sequence from what the terminal shows
// to what a cell needs.
#include <algorithm>

#include "pc/palette.h"
#include "terminal/render.h"
#include "terminal/render_text.h"

namespace vemra::pc {
namespace {

using namespace render_text;

// The nearest colour of the 6x6x6 cube and the grey ramp (16-255; 0-15 are
// the terminal's own and may be anything).
int nearest_256(const Rgb& c) {
  static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
  int best = 16;
  long best_d = -1;
  for (int i = 16; i < 256; ++i) {
    Rgb p;
    if (i < 232) {
      int k = i - 16;
      p = {kLevels[k / 36], kLevels[k / 6 % 6], kLevels[k % 6]};
    } else {
      int v = 8 + (i - 232) * 10;
      p = {v, v, v};
    }
    long d = long(p.r - c.r) * (p.r - c.r) + long(p.g - c.g) * (p.g - c.g) +
             long(p.b - c.b) * (p.b - c.b);
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

const int* cga_256() {
  static int table[16];
  static bool ready = false;
  if (!ready) {
    for (int i = 0; i < 16; ++i) table[i] = nearest_256(kCgaPalette[i]);
    ready = true;
  }
  return table;
}

}  // namespace

Renderer::Sgr Renderer::sgr_for(const Look& look) const {
  Sgr s;
  s.valid = true;
  s.fg = look.fg;
  s.bg = look.bg;
  s.bold = look.bold;
  s.underline = look.underline;
  s.blink = look.blink;
  return s;
}

bool Renderer::same_on_screen(const Look& shown, const Look& wanted) {
  if (shown.glyph == kUnknown) return false;
  // A blank shows only its background: its foreground does not matter.
  if (is_blank(shown) && is_blank(wanted)) return shown.bg == wanted.bg;
  return shown == wanted;
}

void Renderer::colour_param(bool foreground, uint8_t cga, std::string* out) const {
  switch (profile_.colours) {
    case ColourDepth::direct: {
      const Rgb& c = kCgaPalette[cga & 15];
      *out += foreground ? "38;2;" : "48;2;";
      append_number(c.r, out);
      *out += ';';
      append_number(c.g, out);
      *out += ';';
      append_number(c.b, out);
      return;
    }
    case ColourDepth::indexed256:
      *out += foreground ? "38;5;" : "48;5;";
      append_number(cga_256()[cga & 15], out);
      return;
    case ColourDepth::ansi16:
      if (cga < 8)
        append_number((foreground ? 30 : 40) + kCgaToAnsi[cga], out);
      else
        append_number((foreground ? 90 : 100) + kCgaToAnsi[cga & 7], out);
      return;
    case ColourDepth::ansi8:
      append_number((foreground ? 30 : 40) + kCgaToAnsi[cga & 7], out);
      return;
    case ColourDepth::none: return;
  }
}

bool Renderer::can_swap(const Sgr& s) const {
  // Reverse video shows exactly the two colours where both are given as
  // colours and nothing is bold (bold may brighten a colour) or blinks
  // (terminals blink reversed cells in different ways).
  return (profile_.colours == ColourDepth::direct || profile_.colours == ColourDepth::indexed256 ||
          profile_.colours == ColourDepth::ansi16) &&
         !s.bold && !s.blink;
}

std::string Renderer::sgr_params(const Sgr& from, Sgr* to, bool may_swap) const {
  // What the terminal is asked for: with 8 colours or none a bright
  // foreground is bold; without colour a coloured background is reverse
  // video.
  struct Effective {
    bool bold, underline, blink, reverse;
  };
  auto effective = [&](const Sgr& s) {
    Effective e{s.bold, s.underline, s.blink, s.swapped};
    if ((profile_.colours == ColourDepth::ansi8 || profile_.colours == ColourDepth::none) &&
        s.fg >= 8)
      e.bold = true;
    if (profile_.colours == ColourDepth::none) e.reverse = s.bg != 0;
    return e;
  };
  bool colours = profile_.colours != ColourDepth::none;
  auto add = [](std::string* s, const std::string& p) {
    if (!s->empty()) *s += ';';
    *s += p;
  };
  to->swapped = false;
  to->reverse_background = -1;
  Effective t = effective(*to);
  std::string full = "0";
  if (t.bold) full += ";1";
  if (t.underline) full += ";4";
  if (t.blink) full += ";5";
  if (t.reverse) full += ";7";
  if (colours) {
    full += ';';
    full += colour_[0][to->fg & 15];
    full += ';';
    full += colour_[1][to->bg & 15];
  }
  if (!from.valid) return full;
  // Only what changes, with the colours as they are or the other way round.
  Effective f = effective(from);
  int kept_background = -1;
  auto incremental = [&](bool swap) {
    Sgr want = *to;
    want.swapped = swap;
    Effective w = effective(want);
    std::string inc;
    if (f.bold != w.bold) add(&inc, w.bold ? "1" : "22");
    if (f.underline != w.underline) add(&inc, w.underline ? "4" : "24");
    if (f.blink != w.blink) add(&inc, w.blink ? "5" : "25");
    if (f.reverse != w.reverse) add(&inc, w.reverse ? "7" : "27");
    if (colours) {
      uint8_t from_fg = from.swapped ? from.bg : from.fg,
              from_bg = from.swapped ? from.fg : from.bg;
      uint8_t to_fg = swap ? to->bg : to->fg, to_bg = swap ? to->fg : to->bg;
      const std::string& fg = colour_[0][to_fg & 15];
      const std::string& bg = colour_[1][to_bg & 15];
      if (colour_[0][from_fg & 15] != fg) add(&inc, fg);
      int given = from.reverse_background;
      bool stale = given == Sgr::kAnyBackground || (given >= 0 && colour_[1][given & 15] != bg);
      bool toggles = f.reverse != w.reverse;
      if (colour_[1][from_bg & 15] != bg || (toggles && stale))
        add(&inc, bg);
      else if (!toggles)
        kept_background = given;
    }
    return inc;
  };
  std::string best = full;
  std::string inc = incremental(false);
  if (inc.size() < best.size()) {
    best = inc;
    to->reverse_background = kept_background;
  }
  if (may_swap && can_swap(*to)) {
    kept_background = -1;
    inc = incremental(true);
    if (inc.size() < best.size()) {
      best = inc;
      to->swapped = true;
      to->reverse_background = kept_background;
    }
  }
  return best;
}

void Renderer::append_sgr(Sgr* state, const Sgr& want, bool may_swap, std::string* out) const {
  if (state->valid && *state == want && (may_swap || !state->swapped)) return;
  Sgr to = want;
  std::string params = sgr_params(*state, &to, may_swap);
  *state = to;
  if (params.empty()) return;  // differs only in what this terminal cannot show
  *out += "\x1b[";
  *out += params;
  *out += 'm';
}

size_t Renderer::sgr_cost(const Sgr& from, const Sgr& want, bool may_swap) const {
  if (from.valid && from == want && (may_swap || !from.swapped)) return 0;
  Sgr to = want;
  std::string params = sgr_params(from, &to, may_swap);
  return params.empty() ? 0 : params.size() + 3;
}

Renderer::Sgr Renderer::sgr_to_write(const Sgr& current, const Look& look, bool may_swap) const {
  Sgr want = sgr_for(look);
  if (!is_blank(look) || !current.valid) return want;
  // A blank shows only its background: it keeps whatever foreground is
  // current, or turns reverse video round where that gives the background.
  want.fg = current.fg;
  want.bold = current.bold;
  want.blink = current.blink;
  if (may_swap && current.fg == look.bg && current.bg != look.bg) {
    Sgr turned = want;
    turned.fg = current.bg;
    if (sgr_cost(current, turned, true) < sgr_cost(current, want, true)) return turned;
  }
  return want;
}

}  // namespace vemra::pc
