// The painter's undo history: one step per command that changed the
// picture, holding only the cells it changed (before and after), the cursor
// and the painter state around it. A run of typing is one step. Undo and
// redo write back only the cells that differ; nothing is ever read from a
// file again.
#include "painter/history.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <deque>
#include <vector>

#include "painter/painter.h"
#include "painter/pointer.h"
#include "pc/pc.h"
#include "pc/pc_codes.h"
#include "pc/pc_internal.h"
#include "screenlib/screenfile.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

// Rows 1-24, and the last cell of row 25, which the status line leaves as
// loading or clearing the screen made it.
constexpr int kPictureCells = 24 * 80 + 1;
constexpr int kCornerCell = 24 * 80, kCornerOffset = 24 * 160 + 79 * 2;

struct CellChange {
  uint16_t at;  // cell index in rows 1-24
  uint16_t before, after;
};

// What a step may change besides the cells. The file group (name, number,
// count, number text) goes back only with the steps that changed it: a
// load, a page, a new screen.
struct State {
  int16_t cur_row = 1, cur_col = 1;
  int16_t cur_fg = 7, cur_bg = 0, blink_add = 0, insert_mode = 0;
  int16_t record_no = 1, record_count = 0;
  char record_text[7] = {};
  std::string file_name;

  bool same_file(const State& o) const {
    return record_no == o.record_no && record_count == o.record_count &&
           std::strcmp(record_text, o.record_text) == 0 && file_name == o.file_name;
  }
  void take_file(const State& o) {
    record_no = o.record_no;
    record_count = o.record_count;
    std::memcpy(record_text, o.record_text, sizeof record_text);
    file_name = o.file_name;
  }
};

struct Step {
  std::vector<CellChange> cells;
  State before, after;
  bool file_step = false;   // the command changed the file group
  bool after_clean = false;  // the picture after it is what its file holds
  bool typing = false;
  int32_t typed = 0, deleted = 0;
  std::string name;  // for commands; typing runs are named from their counts
  std::time_t when = 0;
};

struct History {
  std::deque<Step> steps;
  size_t pos = 0;  // steps applied
  bool start_clean = true;
  size_t bytes = 0;
  size_t cap = kHistoryCapBytes;
  size_t dropped = 0;
  // The command under way.
  bool recording = false;
  uint16_t before_picture[kPictureCells] = {};
  State before_state;
  int16_t key = 0, scan = 0;
  std::vector<int16_t> seen;  // character codes read during it, extended keys as 0
  // The typing run still open: the slot of each of its cells in the step.
  bool run_open = false;
  std::vector<int32_t> run_slot = std::vector<int32_t>(kPictureCells, -1);
};

History h;

// The picture as it stands, read without the emulated PC's access cost:
// this is the host's bookkeeping, not a program's video access, and paying
// for it would slow every key at the original pace.
void read_picture(uint16_t* cells) {
  const uint8_t* vm =
      pc::video_memory(is_color_display() ? pc::kColourSegment : pc::kMonoSegment);
  for (int i = 0; i < kCornerCell; ++i)
    cells[i] = static_cast<uint16_t>(vm[2 * i] | vm[2 * i + 1] << 8);
  cells[kCornerCell] = static_cast<uint16_t>(vm[kCornerOffset] | vm[kCornerOffset + 1] << 8);
}

State current_state() {
  State s;
  s.cur_row = painter.cur_row;
  s.cur_col = painter.cur_col;
  s.cur_fg = painter.cur_fg;
  s.cur_bg = painter.cur_bg;
  s.blink_add = painter.blink_add;
  s.insert_mode = painter.insert_mode;
  s.record_no = painter.record_no;
  s.record_count = painter.record_count;
  std::memcpy(s.record_text, painter.record_text, sizeof s.record_text);
  s.file_name = painter.file_name;
  return s;
}

size_t step_bytes(const Step& s) {
  return sizeof(Step) + s.cells.capacity() * sizeof(CellChange) + s.name.capacity() +
         s.before.file_name.capacity() + s.after.file_name.capacity();
}

bool clean_at(size_t p) { return p == 0 ? h.start_clean : h.steps[p - 1].after_clean; }
void set_clean(size_t p, bool clean) {
  if (p == 0)
    h.start_clean = clean;
  else
    h.steps[p - 1].after_clean = clean;
}

// The painter state at position p, as the steps around it hold it.
const State* state_at(size_t p) {
  if (p > 0) return &h.steps[p - 1].after;
  if (!h.steps.empty()) return &h.steps[0].before;
  return nullptr;
}

// A save under another name: every position reached from here without a
// load, page or new screen holds this same picture, now under that name.
void rename_positions(const State& named) {
  auto rename = [&](size_t p) {
    if (p > 0) h.steps[p - 1].after.take_file(named);
    if (p < h.steps.size()) h.steps[p].before.take_file(named);
  };
  for (size_t p = h.pos;; --p) {
    rename(p);
    if (p == 0 || h.steps[p - 1].file_step) break;
  }
  for (size_t p = h.pos; p < h.steps.size() && !h.steps[p].file_step;) rename(++p);
}

void close_run() {
  if (!h.run_open) return;
  h.run_open = false;
  if (h.steps.empty()) return;
  Step& s = h.steps.back();
  for (const CellChange& c : s.cells) h.run_slot[c.at] = -1;
  h.bytes -= step_bytes(s);
  s.cells.shrink_to_fit();
  h.bytes += step_bytes(s);
}

void drop_redo() {
  while (h.steps.size() > h.pos) {
    h.bytes -= step_bytes(h.steps.back());
    h.steps.pop_back();
  }
}

// Oldest first, never the step just made and never one still to be redone.
void keep_to_cap() {
  while (h.bytes > h.cap && h.steps.size() > 1 && h.pos > 0) {
    h.start_clean = h.steps.front().after_clean;
    h.bytes -= step_bytes(h.steps.front());
    h.steps.pop_front();
    --h.pos;
    ++h.dropped;
  }
}

int16_t upper(int16_t c) { return c >= 'a' && c <= 'z' ? static_cast<int16_t>(c - 32) : c; }

const char* base_name(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

std::string with_file(const char* what, const State& s) {
  return std::string(what) + " " + base_name(s.file_name) + " " + std::to_string(s.record_no);
}

// Block mode is named by its command letter, the first of them read.
std::string block_name() {
  for (size_t i = 0; i < h.seen.size(); ++i) {
    switch (upper(h.seen[i])) {
      case 'C': return "copy block";
      case 'M': return "move block";
      case 'D': return "blank block";
      case 'B': return "box";
      case 'X': return "recolour block";
      case 'H': return "mirror block left-right";
      case 'V': return "mirror block top-bottom";
      case 'F': {
        std::string name = "fill with ";
        char c = i + 1 < h.seen.size() ? static_cast<char>(h.seen[i + 1] & 0xFF) : '?';
        return name + (c == 0 ? '?' : c);
      }
      default: break;
    }
  }
  return "block";
}

std::string command_name(const State& after) {
  struct Named {
    int16_t scan;
    const char* name;
  };
  static const Named kNames[] = {
      {pc::kScanF5, "shell"},
      {pc::kScanF6, "line drawing"},
      {pc::kScanF7, "paste block"},
      {pc::kScanAltF7, "paste block, blanks left out"},
      {pc::kScanF9, "new screen"},
      {pc::kScanAltW, "note"},
      {pc::kScanAltI, "insert line"},
      {pc::kScanAltD, "delete line"},
      {pc::kScanAltF, "replace a foreground"},
      {pc::kScanAltC, "recolour to the corner"},
      {pc::kScanAltB, "replace a background"},
      {kScanPasteMark, "paste text"},
  };
  if (h.key != 0) return "change";
  if (h.scan == pc::kScanF3) return block_name();
  if (h.scan == pc::kScanF4) return with_file("load", after);
  if (h.scan == pc::kScanPgUp) return with_file("PgUp to", after);
  if (h.scan == pc::kScanPgDn) return with_file("PgDn to", after);
  for (const Named& n : kNames)
    if (n.scan == h.scan) return n.name;
  return "change";
}

// Typing runs: characters, Ctrl-P, Backspace and Del.
bool is_typing(int16_t key, int16_t scan) {
  if (key == 0) return scan == pc::kScanDel;
  return key != pc::kCharEnter && key != pc::kCharEscape;
}
bool is_deletion(int16_t key, int16_t scan) {
  return key == pc::kCharBackspace || (key == 0 && scan == pc::kScanDel);
}

void count_key(Step& s) {
  if (is_deletion(h.key, h.scan))
    ++s.deleted;
  else
    ++s.typed;
}

// The typing run goes on: its cells take their newest value.
void join_run(const std::vector<CellChange>& changes, const State& after) {
  Step& s = h.steps.back();
  h.bytes -= step_bytes(s);
  for (const CellChange& c : changes) {
    int32_t slot = h.run_slot[c.at];
    if (slot >= 0) {
      s.cells[static_cast<size_t>(slot)].after = c.after;
    } else {
      h.run_slot[c.at] = static_cast<int32_t>(s.cells.size());
      s.cells.push_back(c);
    }
  }
  s.after = after;
  s.after_clean = painter.screen_changed == 0;
  count_key(s);
  h.bytes += step_bytes(s);
  keep_to_cap();
}

// Writes the cells of `target` that differ from `now`: one span per row, or
// the rows from the first change to the last in one piece when most of
// their cells change (each call of the library costs its own time).
void write_picture(const uint16_t* now, const uint16_t* target) {
  static uint8_t image[kRecordBytes];
  auto at = [](int r, int c) { return r < 24 ? r * 80 + c : kCornerCell; };
  int first_row = -1, last_row = -1, changed = 0;
  int first[25], last[25];
  for (int r = 0; r < 25; ++r) {
    first[r] = last[r] = -1;
    for (int c = r < 24 ? 0 : 79; c < 80; ++c)
      if (now[at(r, c)] != target[at(r, c)]) {
        if (first[r] < 0) first[r] = c;
        last[r] = c;
        ++changed;
      }
    if (first[r] < 0) continue;
    if (first_row < 0) first_row = r;
    last_row = r;
    for (int c = first[r]; c <= last[r]; ++c) {
      uint16_t cell = target[at(r, c)];
      image[r * 160 + c * 2] = static_cast<uint8_t>(cell & 0xFF);
      image[r * 160 + c * 2 + 1] = static_cast<uint8_t>(cell >> 8);
    }
  }
  if (first_row < 0) return;
  auto show = [](int top, int left, int bottom, int right) {
    show_region(image, static_cast<int16_t>(top + 1), static_cast<int16_t>(left + 1),
                static_cast<int16_t>(bottom + 1), static_cast<int16_t>(right + 1),
                static_cast<int16_t>(top + 1), static_cast<int16_t>(left + 1));
  };
  if (changed >= kPictureCells / 2) {
    // Most of the screen: the whole of it in one copy, the cheapest there
    // is, with row 25 as it stands.
    const uint8_t* vm =
        pc::video_memory(is_color_display() ? pc::kColourSegment : pc::kMonoSegment);
    for (int i = 0; i < kCornerCell; ++i) {
      image[2 * i] = static_cast<uint8_t>(target[i] & 0xFF);
      image[2 * i + 1] = static_cast<uint8_t>(target[i] >> 8);
    }
    std::memcpy(image + 24 * 160, vm + 24 * 160, 160);
    image[kCornerOffset] = static_cast<uint8_t>(target[kCornerCell] & 0xFF);
    image[kCornerOffset + 1] = static_cast<uint8_t>(target[kCornerCell] >> 8);
    show_image(image);
    return;
  }
  int picture_last = std::min(last_row, 23);
  if (first_row <= picture_last && 2 * changed >= (picture_last - first_row + 1) * 80) {
    // The rows whole: their unchanged cells hold what the screen holds.
    for (int r = first_row; r <= picture_last; ++r)
      for (int c = 0; c < 80; ++c) {
        image[r * 160 + c * 2] = static_cast<uint8_t>(target[at(r, c)] & 0xFF);
        image[r * 160 + c * 2 + 1] = static_cast<uint8_t>(target[at(r, c)] >> 8);
      }
    show(first_row, 0, picture_last, 79);
    if (first[24] >= 0) show(24, 79, 24, 79);
    return;
  }
  for (int r = first_row; r <= last_row; ++r)
    if (first[r] >= 0) show(r, first[r], r, last[r]);
}

// The painter state once the steps between here and there are undone or
// redone: the cursor of the last of them, and what each one changed.
void apply_state(State& s, const Step& step, bool undo) {
  const State& from = undo ? step.after : step.before;
  const State& to = undo ? step.before : step.after;
  s.cur_row = to.cur_row;
  s.cur_col = to.cur_col;
  if (from.cur_fg != to.cur_fg) s.cur_fg = to.cur_fg;
  if (from.cur_bg != to.cur_bg) s.cur_bg = to.cur_bg;
  if (from.blink_add != to.blink_add) s.blink_add = to.blink_add;
  if (from.insert_mode != to.insert_mode) s.insert_mode = to.insert_mode;
  if (step.file_step) s.take_file(to);
}

void put_state(const State& s) {
  painter.cur_row = s.cur_row;
  painter.cur_col = s.cur_col;
  painter.cur_fg = s.cur_fg;
  painter.cur_bg = s.cur_bg;
  painter.blink_add = s.blink_add;
  painter.insert_mode = s.insert_mode;
  painter.record_no = s.record_no;
  painter.record_count = s.record_count;
  std::memcpy(painter.record_text, s.record_text, sizeof painter.record_text);
  std::snprintf(painter.file_name, sizeof painter.file_name, "%s", s.file_name.c_str());
}

}  // namespace

// ---- the editing loop's hooks ---------------------------------------------------

void history_reset() {
  size_t cap = h.cap;
  h = History();
  h.cap = cap;
  h.start_clean = painter.screen_changed == 0;
}

void history_before_command(int16_t key, int16_t scan) {
  read_picture(h.before_picture);
  h.before_state = current_state();
  h.key = key;
  h.scan = scan;
  h.seen.clear();
  h.recording = true;
}

void history_after_command() {
  if (!h.recording) return;
  h.recording = false;
  uint16_t now[kPictureCells];
  read_picture(now);
  std::vector<CellChange> changes;
  for (int i = 0; i < kPictureCells; ++i)
    if (now[i] != h.before_picture[i])
      changes.push_back({static_cast<uint16_t>(i), h.before_picture[i], now[i]});
  State after = current_state();
  bool typing = is_typing(h.key, h.scan);
  if (typing && h.run_open && h.pos == h.steps.size() && !h.steps.empty()) {
    join_run(changes, after);
    return;
  }
  close_run();
  // Cell 25,80 goes with a step (F9 and loads change it), but alone it is
  // only what a dialog left on row 25: no change of the picture.
  if (changes.size() == 1 && changes[0].at == kCornerCell && after.same_file(h.before_state))
    changes.clear();
  if (changes.empty()) {
    // No step. A save under another name names the picture anew, and the
    // flag the command left tells whether the picture is saved.
    if (!after.same_file(h.before_state)) rename_positions(after);
    set_clean(h.pos, painter.screen_changed == 0);
    return;
  }
  drop_redo();
  Step s;
  s.cells = std::move(changes);
  s.before = h.before_state;
  s.after = after;
  s.file_step = !after.same_file(h.before_state);
  s.after_clean = painter.screen_changed == 0;
  s.typing = typing;
  s.when = std::time(nullptr);
  if (typing)
    count_key(s);
  else
    s.name = command_name(after);
  h.bytes += step_bytes(s);
  h.steps.push_back(std::move(s));
  ++h.pos;
  if (typing) {
    h.run_open = true;
    const Step& back = h.steps.back();
    for (size_t i = 0; i < back.cells.size(); ++i)
      h.run_slot[back.cells[i].at] = static_cast<int32_t>(i);
  }
  keep_to_cap();
}

void history_end_run() { close_run(); }

void history_saw_key(int16_t key, int16_t scan) {
  (void)scan;
  if (h.recording && h.seen.size() < 64) h.seen.push_back(static_cast<int16_t>(key & 0xFF));
}

void history_note_saved() {
  State now = current_state();
  // Inside a command (F10, or the save question of PgUp, F9, Escape) the
  // picture saved is the one the command started from, now under its new
  // name: it is that name the other positions are compared with.
  if (h.recording && !now.same_file(h.before_state)) {
    rename_positions(now);
    h.before_state.take_file(now);
  }
  for (size_t p = 0; p <= h.steps.size(); ++p) {
    const State* s = state_at(p);
    if (p != h.pos && s && s->file_name == now.file_name && s->record_no == now.record_no)
      set_clean(p, false);
  }
  set_clean(h.pos, true);
}

// ---- moving through the history ----------------------------------------------------

bool history_go_to(size_t target) {
  if (target > h.steps.size() || target == h.pos) return false;
  close_run();
  uint16_t now[kPictureCells], picture[kPictureCells];
  read_picture(now);
  std::memcpy(picture, now, sizeof picture);
  State s = current_state();
  const int16_t insert_before = s.insert_mode;
  while (h.pos > target) {
    const Step& step = h.steps[--h.pos];
    for (const CellChange& c : step.cells) picture[c.at] = c.before;
    apply_state(s, step, true);
  }
  while (h.pos < target) {
    const Step& step = h.steps[h.pos++];
    for (const CellChange& c : step.cells) picture[c.at] = c.after;
    apply_state(s, step, false);
  }
  write_picture(now, picture);
  State was = current_state();
  put_state(s);
  painter.screen_changed = clean_at(h.pos) ? 0 : 1;
  // The loop writes the position numbers before the next key; the rest of
  // the status line only when something it shows has changed.
  if (!was.same_file(s) || was.cur_fg != s.cur_fg || was.cur_bg != s.cur_bg ||
      was.blink_add != s.blink_add || was.insert_mode != s.insert_mode)
    draw_status_line();
  if (s.insert_mode != insert_before) restore_cursor_shape();
  return true;
}

bool history_undo() { return h.pos > 0 && history_go_to(h.pos - 1); }
bool history_redo() { return h.pos < h.steps.size() && history_go_to(h.pos + 1); }

size_t history_steps() { return h.steps.size(); }
size_t history_position() { return h.pos; }
size_t history_bytes() { return h.bytes; }
size_t history_dropped() { return h.dropped; }
void history_set_cap(size_t bytes) {
  h.cap = bytes;
  keep_to_cap();
}

std::string history_step_name(size_t step) {
  if (step >= h.steps.size()) return "";
  const Step& s = h.steps[step];
  if (!s.typing) return s.name;
  auto count = [](int32_t n, const char* what) {
    return std::to_string(n) + (n == 1 ? " character" : " characters") + what;
  };
  if (s.deleted == 0) return "typed " + count(s.typed, "");
  if (s.typed == 0) return "deleted " + count(s.deleted, "");
  return "typed " + std::to_string(s.typed) + ", deleted " + std::to_string(s.deleted);
}

std::time_t history_step_time(size_t step) { return step < h.steps.size() ? h.steps[step].when : 0; }

}  // namespace vemra
