// The painter's mouse: clicks and drags turned into the keys they stand
// for, handed out by painter_get_key one at a time. The keys are worked out
// from where the cursor (or corner, or chart entry) is when the mouse event
// is read, and all of them are used up before the next event is looked at,
// so they always lead exactly to the cell under the pointer.
#include "painter/pointer.h"

#include <cstdlib>
#include <string>

#include "painter/painter.h"
#include "painter/windows.h"
#include "pc/pc_codes.h"
#include "screenlib/clipboard.h"
#include "screenlib/keys.h"
#include "screenlib/mouse.h"
#include "screenlib/screenfile.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

struct Key {
  int16_t key, scan;
};

// Enough for the longest translation: a jump across the picture, F3 and a
// drag back across it (2 x (23 + 79) + 1).
constexpr int kQueueSize = 256;

enum class Drag { none, pressed, marking, destination, line };

struct Pointer {
  PointerView view;
  Key queue[kQueueSize];
  int head = 0, count = 0;
  Drag drag = Drag::none;
  int16_t press_row = 0, press_col = 0;
  bool hidden_for_drag = false;
  bool started_mouse = false;  // the painter, not its caller, took the mouse
  bool shown = false;
  bool active = false;  // between pointer_start and pointer_finish
  int16_t pastes_before = 0;
};
Pointer p;

// Keys of one translation, kept apart until they all fit.
struct Batch {
  Key keys[kQueueSize];
  int count = 0;
  bool full = false;
  void add(int16_t key, int16_t scan) {
    if (count == kQueueSize) {
      full = true;
      return;
    }
    keys[count++] = {key, scan};
  }
  void arrows(int16_t from_row, int16_t from_col, int16_t to_row, int16_t to_col) {
    for (int16_t r = from_row; r < to_row; ++r) add(0, pc::kScanDown);
    for (int16_t r = from_row; r > to_row; --r) add(0, pc::kScanUp);
    for (int16_t c = from_col; c < to_col; ++c) add(0, pc::kScanRight);
    for (int16_t c = from_col; c > to_col; --c) add(0, pc::kScanLeft);
  }
  // One arrow at a time along the straight line from the start, so a pen
  // dragged fast still passes through joined cells near the pointer's path.
  void path(int16_t from_row, int16_t from_col, int16_t to_row, int16_t to_col) {
    const long dr = to_row - from_row, dc = to_col - from_col;
    long r = 0, c = 0;
    while (r != dr || c != dc) {
      const long step_r = dr > 0 ? 1 : -1, step_c = dc > 0 ? 1 : -1;
      // Whichever step keeps closer to the line from start to end.
      long off_if_row = r != dr ? std::labs((r + step_r) * dc - c * dr) : -1;
      long off_if_col = c != dc ? std::labs(r * dc - (c + step_c) * dr) : -1;
      if (off_if_col < 0 || (off_if_row >= 0 && off_if_row < off_if_col)) {
        r += step_r;
        add(0, step_r > 0 ? pc::kScanDown : pc::kScanUp);
      } else {
        c += step_c;
        add(0, step_c > 0 ? pc::kScanRight : pc::kScanLeft);
      }
    }
  }
};

void commit(const Batch& b) {
  if (b.full || p.count + b.count > kQueueSize) return;  // too much at once: let it go
  for (int i = 0; i < b.count; ++i) p.queue[(p.head + p.count + i) % kQueueSize] = b.keys[i];
  p.count += b.count;
}

int16_t in_picture_row(int16_t row) { return row < 1 ? 1 : row > 24 ? 24 : row; }
int16_t in_range(int16_t v, int16_t lo, int16_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void hide_for_drag() {
  if (p.hidden_for_drag) return;
  hide_pointer();
  p.hidden_for_drag = true;
}
void end_drag() {
  p.drag = Drag::none;
  if (!p.hidden_for_drag) return;
  show_pointer();
  p.hidden_for_drag = false;
}

// Where a drag stands: the pointer while the button is held, else where it
// was let go.
void drag_end_cell(const MouseEvent& m, int16_t* row, int16_t* col) {
  bool held = (m.buttons & kMouseLeftButton) != 0;
  bool released = (m.released & kMouseLeftButton) != 0;
  *row = !held && released ? m.release_row : m.row;
  *col = !held && released ? m.release_col : m.col;
  *row = in_picture_row(*row);
  *col = in_range(*col, 1, 80);
}

void in_editing(const MouseEvent& m, Batch* b) {
  const bool held = (m.buttons & kMouseLeftButton) != 0;
  int16_t& row = *p.view.row;
  int16_t& col = *p.view.col;
  if ((m.pressed & kMouseLeftButton) && m.press_row <= 24) {
    end_drag();  // one whose release never came
    p.drag = Drag::pressed;
    p.press_row = m.press_row;
    p.press_col = in_range(m.press_col, 1, 80);
    b->arrows(row, col, p.press_row, p.press_col);
  } else if ((m.pressed & kMouseRightButton) && m.press_row <= 24) {
    // The colour under the pointer, as Alt-E takes it under the cursor;
    // the cursor comes back to where it was.
    int16_t r = m.press_row, c = in_range(m.press_col, 1, 80);
    b->arrows(row, col, r, c);
    b->add(0, pc::kScanAltE);
    b->arrows(r, c, row, col);
  }
  if (p.drag != Drag::pressed) {
    // A drag that block mode ended (Escape, a letter) is over at the release.
    if (p.drag != Drag::none && !held) end_drag();
    return;
  }
  int16_t to_row, to_col;
  drag_end_cell(m, &to_row, &to_col);
  if (to_row != p.press_row || to_col != p.press_col) {
    // Pressed, then moved: block mode, its anchor where the button went down.
    b->add(0, pc::kScanF3);
    b->arrows(p.press_row, p.press_col, to_row, to_col);
    p.drag = held ? Drag::marking : Drag::none;
    if (held) hide_for_drag();
  } else if (!held) {
    p.drag = Drag::none;
  }
}

void in_marking(const MouseEvent& m, Batch* b) {
  const bool held = (m.buttons & kMouseLeftButton) != 0;
  if ((m.pressed & kMouseLeftButton) && m.press_row <= 24) {
    // A press after F3 takes the corner there, and a drag goes on from it.
    b->arrows(*p.view.row, *p.view.col, m.press_row, in_range(m.press_col, 1, 80));
    p.drag = Drag::marking;
    if (held) hide_for_drag();
  }
  if (p.drag != Drag::marking) {
    if (p.drag != Drag::none && !held) end_drag();
    return;
  }
  int16_t from_row = *p.view.row, from_col = *p.view.col;
  if (b->count > 0) from_row = m.press_row, from_col = in_range(m.press_col, 1, 80);
  int16_t to_row, to_col;
  drag_end_cell(m, &to_row, &to_col);
  b->arrows(from_row, from_col, to_row, to_col);
  if (!held) end_drag();
}

void in_destination(const MouseEvent& m, Batch* b) {
  const bool held = (m.buttons & kMouseLeftButton) != 0;
  int16_t from_row = *p.view.row, from_col = *p.view.col;
  if ((m.pressed & kMouseLeftButton) && m.press_row <= 24) {
    p.drag = Drag::destination;
  } else if (p.drag != Drag::destination) {
    if (p.drag != Drag::none && !held) end_drag();
    return;
  }
  int16_t to_row, to_col;
  drag_end_cell(m, &to_row, &to_col);
  b->arrows(from_row, from_col, to_row, to_col);
  if (!held) {
    // Let go: the block goes there.
    b->add(pc::kCharEnter, pc::kScanEnter);
    end_drag();
  }
}

void in_line_draw(const MouseEvent& m, Batch* b) {
  const bool held = (m.buttons & kMouseLeftButton) != 0;
  if ((m.pressed & kMouseLeftButton) && m.press_row <= 24) {
    p.drag = Drag::line;
  } else if (p.drag != Drag::line) {
    if (p.drag != Drag::none && !held) end_drag();
    return;
  }
  // The pen starts where it is and follows the pointer.
  int16_t to_row, to_col;
  drag_end_cell(m, &to_row, &to_col);
  b->path(*p.view.row, *p.view.col, to_row, to_col);
  if (!held) end_drag();
}

// The colour chart: pair (f, b) in columns 4f + 3 to 4f + 7 of rows 2b + 2
// to 2b + 4, its marker's box.
void in_colour_chart(const MouseEvent& m, Batch* b) {
  if (!(m.pressed & kMouseLeftButton)) return;
  const int16_t r = m.press_row, c = m.press_col;
  if (r < 2 || r > 18 || c < 3 || c > 67) return;
  const int16_t bg = in_range(static_cast<int16_t>((r - 2) / 2), 0, 7);
  const int16_t fg = in_range(static_cast<int16_t>((c - 3) / 4), 0, 15);
  b->arrows(*p.view.row, *p.view.col, bg, fg);
  b->add(pc::kCharEnter, pc::kScanEnter);
}

// A replacement chart's row: entry a (value + offset) in columns 4a + 3 to
// 4a + 7 of rows 2 x row + 2 to 2 x row + 4.
void in_replace_row(const MouseEvent& m, Batch* b) {
  if (!(m.pressed & kMouseLeftButton)) return;
  const int16_t top = static_cast<int16_t>(2 * p.view.chart_row + 2);
  if (m.press_row < top || m.press_row > top + 2 || m.press_col < 3) return;
  const int entry = (m.press_col - 3) / 4 - p.view.offset;
  if (entry < 0 || entry >= p.view.count) return;
  const int16_t now = static_cast<int16_t>(*p.view.value & (p.view.count - 1));
  b->arrows(0, now, 0, static_cast<int16_t>(entry));
  b->add(pc::kCharEnter, pc::kScanEnter);
}

// The line style menu: style n's marker in columns 4n + 15 to 4n + 19 of
// rows 8-10; its digit chooses it (0 for the tenth).
void in_style_menu(const MouseEvent& m, Batch* b) {
  if (!(m.pressed & kMouseLeftButton)) return;
  if (m.press_row < 8 || m.press_row > 10 || m.press_col < 19) return;
  const int n = (m.press_col - 15) / 4;
  if (n < 1 || n > 10) return;
  b->add(static_cast<int16_t>(n == 10 ? '0' : '0' + n), 0);
}

bool is_word_char(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A question window: the word under the pointer, when it is a key the
// window shows ("Y", "N", "F", "Esc"), is that key.
void in_question(const MouseEvent& m, Batch* b) {
  if (!(m.pressed & kMouseLeftButton)) return;
  const int16_t r = in_range(m.press_row, 1, 25), c = in_range(m.press_col, 1, 80);
  // Only inside the window: the picture around it may show such letters too.
  if (p.view.window >= 0 && p.view.window < kPainterWindowCount) {
    const PainterWindow& w = kPainterWindows[p.view.window];
    if (r < w.row || r > w.row + (w.bottom - w.top) || c < w.column ||
        c > w.column + (w.right - w.left))
      return;
  }
  static uint8_t screen[kRecordBytes];
  save_screen(screen);
  auto at = [&](int16_t col) { return screen[cell_offset(r, col)]; };
  if (!is_word_char(at(c))) return;
  int16_t first = c, last = c;
  while (first > 1 && is_word_char(at(static_cast<int16_t>(first - 1)))) --first;
  while (last < 80 && is_word_char(at(static_cast<int16_t>(last + 1)))) ++last;
  const int length = last - first + 1;
  const uint8_t c0 = at(first);
  if (length == 1 && ((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z'))) {
    b->add(c0, 0);
  } else if (length == 3 && (c0 == 'E' || c0 == 'e') &&
             (at(static_cast<int16_t>(first + 1)) | 0x20) == 's' &&
             (at(static_cast<int16_t>(first + 2)) | 0x20) == 'c') {
    b->add(pc::kCharEscape, pc::kScanEscape);
  }
}

void translate(const MouseEvent& m) {
  Batch b;
  switch (p.view.use) {
    case PointerUse::editing: in_editing(m, &b); break;
    case PointerUse::marking: in_marking(m, &b); break;
    case PointerUse::destination: in_destination(m, &b); break;
    case PointerUse::line_draw: in_line_draw(m, &b); break;
    case PointerUse::colour_chart: in_colour_chart(m, &b); break;
    case PointerUse::replace_row: in_replace_row(m, &b); break;
    case PointerUse::style_menu: in_style_menu(m, &b); break;
    case PointerUse::question: in_question(m, &b); break;
    case PointerUse::none: break;
  }
  if (p.view.use != PointerUse::editing && p.view.use != PointerUse::marking &&
      p.view.use != PointerUse::destination && p.view.use != PointerUse::line_draw &&
      p.drag != Drag::none && !(m.buttons & kMouseLeftButton))
    end_drag();
  commit(b);
}

}  // namespace

PointerScope::PointerScope(const PointerView& view) : before_(p.view) { p.view = view; }
PointerScope::~PointerScope() { p.view = before_; }

void pointer_start() {
  pointer_reset();
  if (mouse_installed() == 0) p.started_mouse = mouse_init() != 0;
  p.shown = mouse_installed() != 0;
  if (p.shown) show_pointer();
  p.pastes_before = accept_pastes(1);
  p.active = true;
}

void pointer_finish() {
  if (!p.active) return;
  const bool shown = p.shown, started = p.started_mouse;
  const int16_t pastes = p.pastes_before;
  pointer_reset();
  accept_pastes(pastes);
  if (shown) hide_pointer();
  if (started) mouse_done();
}

void pointer_reset() {
  if (p.hidden_for_drag) show_pointer();
  const PointerView view = p.view;
  p = Pointer();
  p.view = view;  // the scopes give theirs back as they end
}

void pointer_forget() {
  if (!p.active) return;
  MouseEvent ignored;
  poll_mouse(&ignored);
}

bool pointer_pending_key(int16_t* key, int16_t* scan) {
  if (p.count == 0) return false;
  const Key& k = p.queue[p.head];
  p.head = (p.head + 1) % kQueueSize;
  --p.count;
  *key = k.key;
  *scan = k.scan;
  return true;
}

int16_t pointer_wait_key(int16_t* scan) {
  for (;;) {
    int16_t key;
    if (pointer_pending_key(&key, scan)) return key;
    if (!p.active) return get_key(scan);
    InputEvent e;
    wait_event(&e);
    if (e.kind == kInputKey) {
      *scan = e.scan;
      return e.character;
    }
    if (e.kind == kInputMouse) {
      translate(e.mouse);
      continue;
    }
    if (e.kind == kInputPaste) {
      if (p.view.use == PointerUse::editing) {
        *scan = kScanPasteMark;
        return 0;
      }
      // Nowhere to type it: a paste is text, never keys for a dialog.
      std::string dropped;
      read_paste(&dropped, nullptr);
    }
  }
}

}  // namespace vemra
