// Text from the desktop into the picture, and a block out to the desktop's
// clipboard. A paste is laid down as a block at the cursor: each of its
// lines starts in the cursor's column on the next row, in the typing colour
// or in the colours its own SGR sequences set (ANSI art copied from another
// program). It is never keys: nothing in it starts a command.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "painter/painter.h"
#include "painter/windows.h"
#include "pc/palette.h"
#include "pc/pc_codes.h"
#include "screenlib/clipboard.h"
#include "screenlib/keys.h"
#include "screenlib/region.h"
#include "screenlib/screenfile.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

constexpr int kTabWidth = 8;
constexpr int16_t kNoteFg = 0, kNoteBg = 7;

// The colour a paste writes in: foreground 0-15 with the blink bit, and
// background 0-7.
struct Colour {
  int16_t fg, bg;
  bool blink;
};

Colour typing_colour() {
  return {painter.cur_fg, painter.cur_bg, painter.blink_add != 0};
}

int nearest_cga(int r, int g, int b) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    const pc::Rgb& c = pc::kCgaPalette[i];
    long d = long(c.r - r) * (c.r - r) + long(c.g - g) * (c.g - g) + long(c.b - b) * (c.b - b);
    if (best_distance < 0 || d < best_distance) best = i, best_distance = d;
  }
  return best;
}

// Colour n of the 256-colour set as one of the sixteen.
int from_256(int n) {
  if (n < 16) return (n & 8) | pc::kCgaToAnsi[n & 7];
  if (n >= 232) {
    int level = 8 + (n - 232) * 10;
    return nearest_cga(level, level, level);
  }
  n -= 16;
  auto level = [](int v) { return v == 0 ? 0 : 55 + v * 40; };
  return nearest_cga(level(n / 36), level((n / 6) % 6), level(n % 6));
}

// One SGR sequence's parameters applied to the colour.
void apply_sgr(const std::string& params, Colour* colour, bool* bold) {
  int values[32];
  int count = 0;
  long value = 0;
  bool any = false;
  for (size_t i = 0; i <= params.size(); ++i) {
    char ch = i < params.size() ? params[i] : ';';
    if (ch >= '0' && ch <= '9') {
      if (value < 100000) value = value * 10 + (ch - '0');
      any = true;
    } else if (ch == ';' || ch == ':') {
      if (count < 32) values[count++] = any ? static_cast<int>(value) : 0;
      value = 0;
      any = false;
    }
  }
  const Colour typing = typing_colour();
  for (int i = 0; i < count; ++i) {
    int v = values[i];
    if (v == 0) {
      *colour = typing;
      *bold = false;
    } else if (v == 1) {
      *bold = true;
      colour->fg = static_cast<int16_t>(colour->fg | 8);
    } else if (v == 22) {
      *bold = false;
      colour->fg = static_cast<int16_t>(colour->fg & 7);
    } else if (v == 5 || v == 6) {
      colour->blink = true;
    } else if (v == 25) {
      colour->blink = false;
    } else if (v >= 30 && v <= 37) {
      colour->fg = static_cast<int16_t>(pc::kCgaToAnsi[v - 30] | (*bold ? 8 : 0));
    } else if (v >= 90 && v <= 97) {
      colour->fg = static_cast<int16_t>(pc::kCgaToAnsi[v - 90] | 8);
    } else if (v == 39) {
      colour->fg = typing.fg;
    } else if (v >= 40 && v <= 47) {
      colour->bg = static_cast<int16_t>(pc::kCgaToAnsi[v - 40]);
    } else if (v >= 100 && v <= 107) {
      // A bright background is the blink bit shown as bright backgrounds.
      colour->bg = static_cast<int16_t>(pc::kCgaToAnsi[v - 100]);
      colour->blink = true;
    } else if (v == 49) {
      colour->bg = typing.bg;
    } else if ((v == 38 || v == 48) && i + 1 < count) {
      int c = -1;
      if (values[i + 1] == 5 && i + 2 < count) {
        c = from_256(values[i + 2] & 255);
        i += 2;
      } else if (values[i + 1] == 2 && i + 4 < count) {
        c = nearest_cga(values[i + 2] & 255, values[i + 3] & 255, values[i + 4] & 255);
        i += 4;
      } else {
        break;  // a form this reader does not know: the rest means nothing sure
      }
      if (v == 38)
        colour->fg = static_cast<int16_t>(c);
      else {
        colour->bg = static_cast<int16_t>(c & 7);
        colour->blink = (c & 8) != 0;
      }
    }
  }
}

struct PasteCounts {
  long lines_dropped = 0;  // lines below row 24
  long chars_dropped = 0;  // characters right of column 80
  size_t replaced = 0;     // characters code page 437 lacks, written as "?"
  bool wrote = false;
};

// Lays one converted line (code page 437) down at row, from column `left`.
void lay_line(const std::string& cells, const std::vector<Colour>& colours, int16_t row,
              int16_t left, PasteCounts* counts) {
  for (size_t i = 0; i < cells.size(); ++i) {
    long col = left + static_cast<long>(i);
    if (col > 80) {
      counts->chars_dropped += static_cast<long>(cells.size() - i);
      return;
    }
    const Colour& c = colours[i];
    locate(row, static_cast<int16_t>(col));
    put_char(static_cast<uint8_t>(cells[i]), static_cast<int16_t>(c.fg + (c.blink ? 128 : 0)),
             c.bg);
    counts->wrote = true;
  }
}

// Appends formatted text to the note, never past its end.
template <class... Args>
void note_add(char (&note)[81], const char* format, Args... args) {
  size_t used = std::strlen(note);
  if (used + 1 < sizeof note) std::snprintf(note + used, sizeof note - used, format, args...);
}

void show_note(const PasteCounts& counts, size_t bytes_dropped) {
  char note[81] = "Paste:";
  if (counts.lines_dropped > 0)
    note_add(note, " %ld %s", counts.lines_dropped, counts.lines_dropped == 1 ? "line" : "lines");
  if (counts.chars_dropped > 0)
    note_add(note, "%s %ld %s", counts.lines_dropped > 0 ? "," : "", counts.chars_dropped,
             counts.chars_dropped == 1 ? "character" : "characters");
  const bool dropped = counts.lines_dropped > 0 || counts.chars_dropped > 0;
  if (dropped) note_add(note, " dropped");
  if (counts.replaced > 0)
    note_add(note, "%s %zu became ? (not in code page 437)", dropped ? ";" : "", counts.replaced);
  if (bytes_dropped > 0) note_add(note, "; all past 1 MiB cut off");
  // The whole of row 25 until the next key; the status line comes back then.
  scroll_window(pc::kScrollDown, 1, kNoteFg, kNoteBg, 25, 1, 25, 80);
  locate(25, 1);
  put_text(note, kNoteFg, kNoteBg);
}

}  // namespace

bool paste_note_shown = false;

void paste_text() {
  std::string text;
  size_t bytes_dropped = 0;
  if (read_paste(&text, &bytes_dropped) == 0) return;
  PasteCounts counts;
  const int16_t left = painter.cur_col;
  int16_t row = painter.cur_row;
  Colour colour = typing_colour();
  bool bold = false;
  std::string cells;  // the current line, converted, a colour for each cell
  std::vector<Colour> colours;
  // Text between sequences is converted a run at a time; each converted
  // character keeps the colour its run was in.
  std::string run;
  auto flush_run = [&]() {
    if (run.empty()) return;
    std::string converted;
    counts.replaced += paste_to_cp437(run, &converted);
    for (char ch : converted) {
      if (ch == '\t') {
        size_t to = (cells.size() / kTabWidth + 1) * kTabWidth;
        while (cells.size() < to) cells.push_back(' '), colours.push_back(colour);
      } else if (static_cast<uint8_t>(ch) >= 32) {
        cells.push_back(ch);
        colours.push_back(colour);
      }
      // Other control characters have no place in a picture.
    }
    run.clear();
  };
  auto end_line = [&]() {
    flush_run();
    if (row > 24) {
      if (!cells.empty()) ++counts.lines_dropped;
    } else if (!cells.empty()) {
      lay_line(cells, colours, row, left, &counts);
    }
    ++row;
    cells.clear();
    colours.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\x1b') {
      flush_run();
      // ESC [ params final: SGR (final m) colours, the rest is skipped.
      if (i + 1 < text.size() && text[i + 1] == '[') {
        size_t j = i + 2;
        while (j < text.size() && !(text[j] >= 0x40 && text[j] <= 0x7E)) ++j;
        if (j < text.size() && text[j] == 'm') apply_sgr(text.substr(i + 2, j - i - 2), &colour, &bold);
        i = j;
      } else if (i + 1 < text.size()) {
        ++i;  // ESC and one more: a two-character sequence
      }
      continue;
    }
    if (ch == '\r' || ch == '\n') {
      end_line();
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    run.push_back(ch);
  }
  flush_run();
  if (!cells.empty()) end_line();
  if (counts.wrote) painter.screen_changed = 1;
  if (counts.lines_dropped > 0 || counts.chars_dropped > 0 || counts.replaced > 0 ||
      bytes_dropped > 0) {
    show_note(counts, bytes_dropped);
    paste_note_shown = true;
  }
}

// K in block mode: the block as UTF-8 text, a line a row without its
// trailing blanks.
void copy_block_to_clipboard(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  if (clipboard_ready() == 0) {
    // Nothing is written anywhere: the window says why.
    save_screen(work_image);
    set_cursor_type(pc::kCursorHidden, 0);
    show_painter_window(kNoClipboardWindow);
    int16_t scan;
    painter_get_key(&scan);
    show_image(work_image);
    draw_status_line();
    restore_cursor_shape();
    return;
  }
  std::string text;
  for (int16_t r = top; r <= bottom; ++r) {
    char line[80];
    int length = 0;
    for (int16_t c = left; c <= right; ++c) line[length++] = static_cast<char>(block_image[cell_offset(r, c)]);
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\0' ||
                          static_cast<uint8_t>(line[length - 1]) == 0xFF))
      --length;
    text += cp437_to_utf8(line, static_cast<size_t>(length));
    if (r < bottom) text += '\n';
  }
  copy_to_clipboard(text);
}

}  // namespace vemra
