// Moving the picture between the screen and screen files: the save
// question, the save and load dialogs, paging through a file, the new
// screen, and the plain-text export to screen.fil.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "painter/history.h"
#include "painter/painter.h"
#include "painter/pointer.h"
#include "painter/windows.h"
#include "pc/dosfiles.h"
#include "pc/pc.h"
#include "pc/pc_codes.h"
#include "pc/whole_file.h"
#include "screenlib/field.h"
#include "screenlib/region.h"
#include "screenlib/screenfile.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

constexpr const char* kNewFile = "New File";
constexpr int16_t kSaveNameLength = 25;
constexpr int16_t kLoadNameLength = 26;
constexpr char kFieldFill = 22;
// File names are typed as they are: on this host case tells files apart,
// and an upper-cased name would name another file.
constexpr const char* kNameOptions = "";

bool is_new_file() { return std::strcmp(painter.file_name, kNewFile) == 0; }

int16_t wait_one_key() {
  int16_t scan;
  return painter_get_key(&scan);
}

void restore_screen() {
  show_image(work_image);
  draw_status_line();
}

// Decimal value of the leading digits, kept within 16 bits.
int16_t number_value(const char* text) {
  long value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 32767) return 32767;
  }
  return static_cast<int16_t>(value);
}

// The dialog fields hold only the first characters of a long name (a host
// path from the command line). A field left as it was shown still means the
// whole name: cutting it would save to, or load from, some other file.
void dialog_name(const char* field, int16_t field_length, char* name) {
  size_t full = std::strlen(painter.file_name);
  if (!is_new_file() && full > static_cast<size_t>(field_length)) {
    char shown[kPainterNameMax + 1];
    std::memcpy(shown, painter.file_name, static_cast<size_t>(field_length));
    shown[field_length] = '\0';
    // The field comes back without trailing blanks.
    for (int i = field_length - 1; i >= 0 && shown[i] == ' '; --i) shown[i] = '\0';
    if (std::strcmp(field, shown) == 0) {
      std::memcpy(name, painter.file_name, full + 1);
      return;
    }
  }
  std::snprintf(name, kPainterNameMax + 1, "%s", field);
}

void start_name_field(char* field, int16_t field_length) {
  field[0] = '\0';
  if (!is_new_file()) {
    std::memcpy(field, painter.file_name, static_cast<size_t>(field_length));
    field[field_length] = '\0';
  }
}

enum class ExportResult { written, not_created, short_write };

// Writes screen.fil whole or not at all, through the product's crash-safe
// writer. A symbolic link is written through to its target, as opening it
// would have done.
ExportResult replace_export(const uint8_t* bytes, size_t size, bool* existed_before) {
  char target[PATH_MAX];
  if (!pc::dos_host_path("screen.fil", false, target, sizeof target))
    return ExportResult::not_created;
  pc::WholeFile out;
  bool ok = pc::write_whole_file(target, bytes, size, &out);
  *existed_before = out.existed();
  if (ok) return ExportResult::written;
  return out.fault() == pc::WholeFileFault::write ? ExportResult::short_write
                                                  : ExportResult::not_created;
}

// Row 25 blank in the status line's colours: a loaded record's own row 25
// is no part of the picture and must not show between the status texts.
void clear_status_row() { scroll_window(pc::kScrollDown, 1, 0, 7, 25, 1, 25, 80); }

}  // namespace

// ---- windows shared with the editing loop ---------------------------------------

void show_not_writable(const char* name) {
  show_painter_window(kNotWritableWindow);
  // The window holds 30 characters of a name from column 24.
  char shown[31];
  std::snprintf(shown, sizeof shown, "%.30s", name);
  locate(12, 24);
  put_text(shown, 0, 3);
}

void show_message_box(const char* const* lines, int count) {
  // A framed box in the colours of the painter's messages. A text longer
  // than the box is wrapped at a blank, so no word of it is lost.
  const bool colour = is_color_display() != 0 && std::strcmp(painter.ui_file_name, "QOR.BW") != 0;
  const int16_t fg = colour ? 15 : 0, bg = colour ? 4 : 7;
  const int16_t top = 9, left = 7, right = 74;
  const int width = right - left + 1;
  const size_t room = static_cast<size_t>(width - 4);
  constexpr int kMaxShown = 12;  // the frame ends on row 24 at the lowest
  const char* start[kMaxShown];
  size_t length[kMaxShown];
  int shown = 0;
  for (int i = 0; i < count && shown < kMaxShown; ++i) {
    const char* p = lines[i];
    size_t left_over = std::strlen(p);
    do {
      size_t n = left_over;
      if (n > room) {
        n = room;
        while (n > 0 && p[n] != ' ') --n;
        if (n == 0) n = room;  // one word longer than the box: cut it
      }
      start[shown] = p;
      length[shown] = n;
      ++shown;
      p += n;
      left_over -= n;
      while (left_over > 0 && *p == ' ') ++p, --left_over;
    } while (left_over > 0 && shown < kMaxShown);
  }
  const int16_t bottom = static_cast<int16_t>(top + shown + 3);
  char line[81];
  for (int16_t r = top; r <= bottom; ++r) {
    bool edge = r == top || r == bottom;
    line[0] = static_cast<char>(r == top ? 0xC9 : r == bottom ? 0xC8 : 0xBA);
    for (int k = 1; k < width - 1; ++k) line[k] = edge ? static_cast<char>(0xCD) : ' ';
    line[width - 1] = static_cast<char>(r == top ? 0xBB : r == bottom ? 0xBC : 0xBA);
    line[width] = '\0';
    int text = r - top - 1;
    if (!edge && text < shown) std::memcpy(line + 2, start[text], length[text]);
    locate(r, left);
    put_text(line, fg, bg);
  }
}

// ---- the operations --------------------------------------------------------------

namespace {

int16_t count_open_records(FILE* f) {
  if (!f) return 0;
  long length = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  std::fclose(f);
  if (length <= 0) return 0;
  long records = length / kRecordBytes;
  return static_cast<int16_t>(records > 32767 ? 32767 : records);
}

// The records of the file a save writes. Reading a bare name falls back to
// the shipped file of that name, which a save never touches: counting that
// one would offer screen numbers the save then refuses.
int16_t count_records_to_write(const char* name) {
  return count_open_records(pc::dos_fopen_local(name, "rb"));
}

}  // namespace

int16_t count_records(const char* name) {
  return count_open_records(pc::dos_fopen_screen(name, "rb"));
}

int16_t ask_save() {
  save_screen(work_image);
  show_painter_window(kSaveQuestionWindow);
  locate(12, 30);
  int16_t answer;
  PointerView question;
  question.use = PointerUse::question;
  question.window = kSaveQuestionWindow;
  PointerScope mouse(question);
  for (;;) {
    int16_t key = static_cast<int16_t>(wait_one_key() & 0xFF);
    if (key == 'N' || key == 'n') {
      answer = 'N';
      break;
    }
    if (key == 'Y' || key == 'y') {
      answer = 'Y';
      break;
    }
    if (key == pc::kCharEscape) {
      answer = pc::kCharEscape;
      break;
    }
  }
  restore_screen();
  return answer;
}

SaveOutcome save_dialog() {
  char field_name[kSaveNameLength + 1];
  char number[4] = "";
  start_name_field(field_name, kSaveNameLength);

  save_screen(work_image);
  show_painter_window(kSaveDialogWindow);
  int16_t field = 1;
  int32_t hint = 1;  // count + 1 of a full file is past 16 bits
  bool confirmed = false;
  for (;;) {
    if (field == 3) field = 1;
    if (field == 0) field = 2;
    int16_t key;
    if (field == 1) {
      key = input_field(field_name, kNameOptions, 10, 28, 2, "", 10, 28, kSaveNameLength, 15, 4, 15,
                        4, kFieldFill, "");
      char name[kPainterNameMax + 1];
      dialog_name(field_name, kSaveNameLength, name);
      hint = int32_t{count_records_to_write(name)} + 1;
      // Padded over the window's room for it, so that a shorter number
      // does not read as the longer one shown before it.
      char text[8];
      std::snprintf(text, sizeof text, "%-5d", hint);
      locate(14, 40);
      put_text(text, 0, 3);
    } else {
      key = input_field(number, "N", 12, 37, 2, "", 12, 34, 3, 15, 4, 15, 4, kFieldFill, "");
      if (key != pc::kCharEscape && (number[0] == '0' || number_value(number) < 1)) continue;
    }
    if (key == pc::kScanUp) {
      --field;
    } else if (key == pc::kScanDown) {
      ++field;
    } else if (key == pc::kCharEscape) {
      break;
    } else if (key == pc::kCharEnter && field == 2) {
      confirmed = true;
      break;
    } else {
      ++field;
    }
  }
  restore_screen();
  if (!confirmed) return SaveOutcome::cancelled;

  char name[kPainterNameMax + 1];
  dialog_name(field_name, kSaveNameLength, name);
  int16_t n = number_value(number);

  // The record must lie inside the file or just after it, counted both as
  // the dialog showed it and as the file that opens really is: a gap of zero
  // bytes before the record would read as screens that were never saved. A
  // refused number creates no file.
  auto refuse = [&]() {
    save_screen(work_image);
    show_painter_window(kPastTheEndWindow);
    wait_one_key();
    restore_screen();
    return SaveOutcome::rejected;
  };
  auto not_writable = [&]() {
    save_screen(work_image);
    show_not_writable(name);
    wait_one_key();
    restore_screen();
    return SaveOutcome::not_opened;
  };
  // The record is made from the screen only once the file is open, locked
  // and the number accepted: the screen as it is, with row 25 as 80 blanks
  // in attribute 7.
  pc::RecordWrite result = pc::dos_write_record(name, n, hint, kRecordBytes, [] {
    scroll_window(pc::kScrollDown, 1, 7, 0, 25, 1, 25, 80);
    save_screen(ui_image);
    draw_status_line();
    return static_cast<const uint8_t*>(ui_image);
  });
  switch (result) {
    case pc::RecordWrite::written: break;
    case pc::RecordWrite::not_opened: return not_writable();
    case pc::RecordWrite::past_end: return refuse();
    case pc::RecordWrite::locked: {
      save_screen(work_image);
      char first[80];
      std::snprintf(first, sizeof first, "File = %.60s", name);
      const char* lines[] = {"The file is locked: another program is writing it.", first,
                             "Nothing was saved; the picture is kept.  Save again in a moment.",
                             "Press a key."};
      show_message_box(lines, 4);
      wait_one_key();
      restore_screen();
      return SaveOutcome::failed;
    }
    case pc::RecordWrite::seek_failed: {
      int32_t offset = (int32_t{n} - 1) * kRecordBytes;
      save_screen(work_image);
      char first[80], second[80], third[80];
      std::snprintf(second, sizeof second, "To byte offset %d and failed.", offset);
      std::snprintf(first, sizeof first, "File = %.60s", name);
      std::snprintf(third, sizeof third, "Screen No = %d", n);
      const char* lines[] = {"A critical error has occurred.  A seek was attempted", second, first,
                             third, "Nothing was saved; the picture is kept.  Press a key."};
      show_message_box(lines, 5);
      wait_one_key();
      restore_screen();
      return SaveOutcome::failed;
    }
    case pc::RecordWrite::not_written:
    case pc::RecordWrite::damaged: {
      bool restored = result == pc::RecordWrite::not_written;
      save_screen(work_image);
      char first[80], second[80], third[120];
      std::snprintf(first, sizeof first, "File = %.60s", name);
      std::snprintf(second, sizeof second, "Screen No = %d", n);
      std::snprintf(third, sizeof third,
                    restored
                        ? "The screen was not saved and the file is as it was."
                        : "The screen was not saved, and screen %d of the file may be damaged.",
                    n);
      const char* lines[] = {"A critical error has occurred in an attempt to write to the file.",
                             first, second, third, "The picture is kept.  Press a key."};
      show_message_box(lines, 5);
      wait_one_key();
      restore_screen();
      return SaveOutcome::failed;
    }
  }

  std::memcpy(painter.file_name, name, std::strlen(name) + 1);
  painter.record_no = n;
  std::snprintf(painter.record_text, sizeof painter.record_text, "%s", number);
  painter.record_count = count_records(painter.file_name);
  draw_status_line();
  history_note_saved();
  return SaveOutcome::written;
}

void load_dialog() {
  char field_name[kLoadNameLength + 1];
  char number[8];
  start_name_field(field_name, kLoadNameLength);
  std::snprintf(number, sizeof number, "%.4s", painter.record_text);

  save_screen(work_image);
  show_painter_window(kLoadDialogWindow);
  if (input_field(field_name, kNameOptions, 14, 21, 2, "", 11, 33, kLoadNameLength, 15, 5, 15, 5,
                  kFieldFill, "") == pc::kCharEscape ||
      input_field(number, "N", 14, 21, 2, "", 13, 33, 4, 15, 5, 15, 5, kFieldFill, "") ==
          pc::kCharEscape) {
    restore_screen();
    return;
  }
  char name[kPainterNameMax + 1];
  dialog_name(field_name, kLoadNameLength, name);
  int16_t n = number_value(number);
  restore_screen();

  FILE* f = pc::dos_fopen_screen(name, "rb");
  if (!f) {
    save_screen(work_image);
    show_painter_window(kCannotOpenWindow);
    wait_one_key();
    restore_screen();
    return;
  }
  if (n == 0) n = 1;
  int16_t count = count_records(name);
  if (count < n) {
    save_screen(work_image);
    show_painter_window(kPastTheEndWindow);
    wait_one_key();
    std::fclose(f);
    restore_screen();
    return;
  }
  std::fclose(f);
  read_screen_path(name, n, work_image);
  clear_status_row();
  std::memcpy(painter.file_name, name, std::strlen(name) + 1);
  std::snprintf(painter.record_text, sizeof painter.record_text, "%.4s", number);
  painter.record_no = n;
  painter.record_count = count;
  draw_status_line();
  painter.screen_changed = 0;
}

void new_screen() {
  painter.screen_changed = 0;
  painter.insert_mode = 0;
  set_cursor_type(pc::kCursorUnderline, 0);
  painter.cur_fg = 7;
  painter.cur_bg = 0;
  painter.cur_row = 1;
  painter.cur_col = 1;
  std::snprintf(painter.file_name, sizeof painter.file_name, "%s", kNewFile);
  painter.record_no = 1;
  std::snprintf(painter.record_text, sizeof painter.record_text, "1");
  clear_screen();
  draw_status_line();
}

// ---- the commands of the editing loop -------------------------------------------

bool settle_changed_screen() {
  if (painter.screen_changed == 0) return true;
  int16_t answer = ask_save();
  if (answer == 'N') return true;
  if (answer == pc::kCharEscape) return false;
  SaveOutcome outcome;
  do {
    outcome = save_dialog();
  } while (outcome == SaveOutcome::rejected);
  return outcome == SaveOutcome::written;
}

void page_screen(int16_t direction) {
  if (!settle_changed_screen()) return;
  if (is_new_file()) return;
  if (direction > 0 && painter.record_no >= painter.record_count) return;
  if (direction < 0 && painter.record_no <= 1) return;
  FILE* f = pc::dos_fopen_screen(painter.file_name, "rb");
  if (!f) return;
  std::fclose(f);
  int16_t next = static_cast<int16_t>(painter.record_no + direction);
  // The file may have shrunk since it was counted; a record that is gone
  // must not end the program.
  if (next > count_records(painter.file_name)) return;
  painter.record_no = next;
  read_screen(painter.file_name, painter.record_no, work_image);
  clear_status_row();
  draw_status_line();
  painter.screen_changed = 0;
}

void new_screen_command() {
  if (!settle_changed_screen()) return;
  new_screen();
}

void save_command() {
  if (save_dialog() == SaveOutcome::written) painter.screen_changed = 0;
}

bool export_text() {
  save_screen(work_image);
  // The whole export is built first and written in one piece.
  uint8_t text[kExportBytes];
  size_t n = 0;
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 80; ++column) text[n++] = work_image[row * 160 + column * 2];
    text[n++] = 13;
    text[n++] = 10;
  }
  text[n++] = 26;
  // screen.fil is replaced whole or not at all: the text goes into a new
  // file beside it, which takes its name only once every byte is written.
  bool existed = false;
  ExportResult result = replace_export(text, n, &existed);
  if (result == ExportResult::written) return true;
  if (result == ExportResult::not_created) {
    show_not_writable("SCREEN.FIL");
  } else {
    const char* lines[] = {
        "The text export screen.fil could not be written in full.",
        existed ? "The screen.fil that was there is as it was." : "No screen.fil was left behind.",
        "The painter stays open with the picture.  Press a key."};
    show_message_box(lines, 3);
  }
  wait_one_key();
  restore_screen();
  return false;
}

}  // namespace vemra
