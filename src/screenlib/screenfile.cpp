// Screen files: headerless runs of 4000-byte records, read one record at a
// time into the caller's image and shown whole, as a window, or growing from
// the centre of the screen.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pc/pc.h"
#include "pc/quote.h"
#include "screenlib/screenfile.h"
#include "screenlib/screenfile_internal.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

// The one file handle of the library; every call closes it before it
// returns or ends the program.
FILE* screen_file = nullptr;

// Directory, backslash, file name and NUL of one PATH try.
constexpr size_t kPathBufferSize = 66;

void (*path_try_observer)(const char*) = nullptr;

[[noreturn]] void fail(const char* first, const char* second, const char* file_name,
                       int16_t record) {
  if (screen_file) {
    std::fclose(screen_file);
    screen_file = nullptr;
  }
  clear_screen();
  pc::con_printf(first, pc::quote_text(file_name).c_str());
  pc::con_printf(second, record);
  pc::dos_exit(1);
}

FILE* try_open(const char* name) {
  if (path_try_observer) path_try_observer(name);
  return pc::dos_fopen_local(name, "rb");
}

// Calls try_name with each PATH directory and the name, in order, until it
// returns true. A directory whose full name would not fit the path buffer is
// skipped rather than cut, so that a shortened name can never open some
// other file.
template <class F>
void for_each_path_try(const char* file_name, F try_name) {
  const char* path = pc::dos_getenv("PATH");
  if (!path) return;
  size_t name_length = std::strlen(file_name);
  char buffer[kPathBufferSize];
  const char* p = path;
  for (;;) {
    const char* end = p;
    while (*end && *end != ';') ++end;
    size_t dir_length = static_cast<size_t>(end - p);
    bool has_backslash = dir_length > 0 && p[dir_length - 1] == '\\';
    size_t full = dir_length + (has_backslash ? 0 : 1) + name_length;
    if (full < kPathBufferSize) {
      std::memcpy(buffer, p, dir_length);
      size_t n = dir_length;
      if (!has_backslash) buffer[n++] = '\\';
      std::memcpy(buffer + n, file_name, name_length + 1);
      if (try_name(static_cast<const char*>(buffer))) return;
    }
    if (!*end) return;
    p = end + 1;
  }
}

FILE* open_on_path(const char* file_name) {
  FILE* found = nullptr;
  for_each_path_try(file_name,
                    [&](const char* name) { return (found = try_open(name)) != nullptr; });
  return found;
}

// Where a file was looked for, as host paths, for standard error once the
// terminal is back: the screen itself can only show the name as given.
// Every name is quoted: a control character in it would reach the terminal.
std::string places_looked_in(const char* file_name, bool search_path) {
  char cwd[4096];
  std::string here = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : std::string();
  // A place that holds something other than a screen file says what.
  auto host = [&](const char* name) {
    char path[4096];
    if (!pc::dos_host_path(name, false, path, sizeof path)) return pc::quote_text(name);
    std::string text = pc::quote_text(path[0] == '/' ? std::string(path) : here + path);
    if (const char* kind = pc::dos_not_regular(path)) text += std::string(" (") + kind + ")";
    return text;
  };
  std::string text = host(file_name);
  if (search_path)
    for_each_path_try(file_name, [&](const char* name) {
      text += "\n  " + host(name);
      return false;
    });
  char data[4096];
  const char* origin = "";
  if (pc::dos_data_path(file_name, data, sizeof data, &origin)) {
    std::string shipped = data[0] == '/' ? std::string(data) : here + data;
    text += "\n  " + pc::quote_text(shipped) + " (the data directory, " + origin + ")";
  }
  return text;
}

[[noreturn]] void fail_open(const char* file_name, bool search_path) {
  std::string shown = pc::quote_text(file_name);
  pc::dos_note_after_exit(("screen file " + shown + " not found; looked for it as:\n  " +
                           places_looked_in(file_name, search_path))
                              .c_str());
  clear_screen();
  pc::con_printf("Unable to open screen file: <%s>\n\n", shown.c_str());
  pc::con_printf("Cannot continue...\n");
  pc::dos_exit(1);
}

void read_record(const char* file_name, int16_t record, uint8_t* image, bool search_path) {
  screen_file = try_open(file_name);
  if (!screen_file && search_path) screen_file = open_on_path(file_name);
  // The shipped files come last: a copy here or on the PATH is the user's.
  if (!screen_file) screen_file = pc::dos_fopen_data(file_name);
  if (!screen_file) fail_open(file_name, search_path);
  // Record 0 and below would lie before the start of the file.
  int32_t position = (int32_t{record} - 1) * kRecordBytes;
  if (position < 0 || std::fseek(screen_file, position, SEEK_SET) != 0)
    fail("There are not that many records in file: <%s>\n\n",
         "Cannot continue...  Record number attempted: %d\n", file_name, record);
  if (std::fread(image, kRecordBytes, 1, screen_file) != 1)
    fail("Unable to read attempted record in file: <%s>\n\n",
         "Cannot continue...  Record number attempted: %d\n", file_name, record);
  std::fclose(screen_file);
  screen_file = nullptr;
}

}  // namespace

void set_path_try_observer(void (*observer)(const char* name)) { path_try_observer = observer; }

void load_screen(const char* file_name, int16_t record, uint8_t* image) {
  read_record(file_name, record, image, false);
}

void read_screen(const char* file_name, int16_t record, uint8_t* image) {
  read_record(file_name, record, image, false);
  show_image(image);
}

void read_screen_path(const char* file_name, int16_t record, uint8_t* image) {
  read_record(file_name, record, image, true);
  show_image(image);
}

void read_window(const char* file_name, int16_t record, uint8_t* image, int16_t top, int16_t left,
                 int16_t bottom, int16_t right, int16_t dest_row, int16_t dest_col) {
  read_record(file_name, record, image, false);
  show_region(image, top, left, bottom, right, dest_row, dest_col);
}

void read_window_path(const char* file_name, int16_t record, uint8_t* image, int16_t top,
                      int16_t left, int16_t bottom, int16_t right, int16_t dest_row,
                      int16_t dest_col) {
  read_record(file_name, record, image, true);
  show_region(image, top, left, bottom, right, dest_row, dest_col);
}

void show_region(const uint8_t* image, int16_t top, int16_t left, int16_t bottom, int16_t right,
                 int16_t dest_row, int16_t dest_col) {
  // The source rectangle must lie inside the image; anything else would read
  // past the caller's 4000 bytes.
  if (top < 1 || left < 1 || bottom > pc::kRows || right > pc::kCols || top > bottom ||
      left > right)
    return;
  int16_t byte_count = static_cast<int16_t>((right - left + 1) * 2);
  for (int r = top; r <= bottom; ++r) {
    int row = dest_row + (r - top);
    locate(static_cast<int16_t>(row), dest_col);
    // A destination below the screen gives no cells at all.
    if (row < 1 || row > pc::kRows) continue;
    int start = (row - 1) * 160 + (dest_col - 1) * 2;
    if (start < 0) continue;
    vram_copy_span(choose_write_path(), byte_count, static_cast<uint16_t>(start),
                   image + cell_offset(r, left));
  }
}

void explode_screen(const char* file_name, int16_t record, uint8_t* image) {
  load_screen(file_name, record, image);
  int16_t top = 12, left = 40, bottom = 13, right = 43;
  while (bottom < 25) {
    show_region(image, top, left, bottom, right, top, left);
    ++bottom;
    right = static_cast<int16_t>(right + 3);
    if (top > 1) --top;
    left = static_cast<int16_t>(left - 3);
  }
  // Row 25 of the record is never shown.
  show_region(image, 1, 1, 24, 80, 1, 1);
}

}  // namespace vemra
