// The painter's key input, with keystroke macros layered on top of get_key:
// keys typed at the keyboard can be recorded into macro.dat, and macro.dat
// can be played back as if it were being typed.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "painter/history.h"
#include "painter/painter.h"
#include "painter/pointer.h"
#include "pc/pc.h"
#include "pc/pc_codes.h"
#include "screenlib/keys.h"
#include "screenlib/screenfile.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

constexpr const char* kMacroFile = "macro.dat";
constexpr int kTokenNameMax = 11;
constexpr int16_t kLineBreakAfter = 70;
// The longest wait one PAUSE may set: a mistyped number must not stop the
// playback for a day or for good, with no key to break it.
constexpr double kLongestPause = 3600.0;

struct NamedKey {
  const char* name;
  int16_t code;  // character code, 0 for an extended key
  int16_t scan;
};

constexpr NamedKey kNamedKeys[] = {
    {"F1", 0, pc::kScanF1},
    {"F2", 0, pc::kScanF2},
    {"F3", 0, pc::kScanF3},
    {"F4", 0, pc::kScanF4},
    {"F5", 0, pc::kScanF5},
    {"F6", 0, pc::kScanF6},
    {"F7", 0, pc::kScanF7},
    {"F8", 0, pc::kScanF8},
    {"F9", 0, pc::kScanF9},
    {"F10", 0, pc::kScanF10},
    {"HOME", 0, pc::kScanHome},
    {"UP", 0, pc::kScanUp},
    {"PGUP", 0, pc::kScanPgUp},
    {"LEFT", 0, pc::kScanLeft},
    {"RIGHT", 0, pc::kScanRight},
    {"END", 0, pc::kScanEnd},
    {"DOWN", 0, pc::kScanDown},
    {"PGDN", 0, pc::kScanPgDn},
    {"INS", 0, pc::kScanIns},
    {"DEL", 0, pc::kScanDel},
    {"CTRL_LEFT", 0, pc::kScanCtrlLeft},
    {"CTRL_RIGHT", 0, pc::kScanCtrlRight},
    {"ALTW", 0, pc::kScanAltW},
    {"ALTI", 0, pc::kScanAltI},
    {"ALTD", 0, pc::kScanAltD},
    {"ALTF", 0, pc::kScanAltF},
    {"ALTC", 0, pc::kScanAltC},
    {"ALTB", 0, pc::kScanAltB},
    {"ALTU", 0, pc::kScanAltU},
    {"ALTR", 0, pc::kScanAltR},
    {"ALTH", 0, pc::kScanAltH},
    {"ALTE", 0, pc::kScanAltE},
    {"ALTV", 0, pc::kScanAltV},
    {"ALTF7", 0, pc::kScanAltF7},
    {"CR", pc::kCharEnter, 0},
    {"TAB", pc::kCharTab, 0},
    {"ESC", pc::kCharEscape, 0},
    {"CTRL_P", pc::kCharCtrlP, 0},
    {"BACKSPACE", pc::kCharBackspace, 0},
};

void close_macro_file() {
  if (painter.macro_fp) std::fclose(painter.macro_fp);
  painter.macro_fp = nullptr;
  painter.macro_open = 0;
}

void write_item(const char* item) {
  size_t n = std::strlen(item);
  std::fwrite(item, 1, n, painter.macro_fp);
  painter.macro_line_len = static_cast<int16_t>(painter.macro_line_len + static_cast<int16_t>(n));
  if (painter.macro_line_len > kLineBreakAfter) {
    std::fputs("\r\n", painter.macro_fp);
    painter.macro_line_len = 0;
  }
  // Each key reaches the file at once, so a recording survives whatever
  // ends the program.
  std::fflush(painter.macro_fp);
}

// PAUSE names carry their delay in their last five characters.
double pause_from_name(const char* name) {
  size_t n = std::strlen(name);
  const char* tail = n > 5 ? name + n - 5 : name + 5;  // "PAUSE" alone: nothing after it
  char digits[6] = {};
  std::memcpy(digits, tail, std::strlen(tail));
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(digits, &end);
  // A number too large to hold (1e999) is as long as the longest pause.
  if (end != digits && errno == ERANGE && value == HUGE_VAL) return kLongestPause;
  // Only plain numbers count: "inf" or "nan" would stop the playback for good.
  if (end == digits || !std::isfinite(value) || value < 0.0) return 0.0;
  return value > kLongestPause ? kLongestPause : value;
}

// A name of digits: the character of that code. Both ends of the range are
// allowed, as the writer records Ctrl-A and character 255 that way.
int16_t code_from_name(const char* name) {
  int value = 0;
  int i = 0;
  for (; name[i] >= '0' && name[i] <= '9'; ++i) {
    value = value * 10 + (name[i] - '0');
    if (value > 255) return 0;
  }
  if (i == 0 || value < 1) return 0;
  return static_cast<int16_t>(value);
}

// Reads the rest of a token after "{". Names longer than the design's 11
// characters are read to their end and then match nothing. False at the end
// of the file.
bool read_token_name(char* name, bool* too_long) {
  int length = 0;
  *too_long = false;
  for (;;) {
    int c = std::fgetc(painter.macro_fp);
    if (c == EOF) return false;
    if (c == '}') break;
    if (length < kTokenNameMax)
      name[length++] = static_cast<char>(c);
    else
      *too_long = true;
  }
  name[length] = '\0';
  return true;
}

int16_t token_key(const char* name, int16_t* scan) {
  *scan = 0;
  for (const NamedKey& k : kNamedKeys) {
    if (std::strcmp(name, k.name) == 0) {
      *scan = k.scan;
      return k.code;
    }
  }
  if (std::strcmp(name, "INTERUPTOK") == 0) {
    painter.interrupt_ok = 1;
    return 0;
  }
  if (std::strcmp(name, "GETKEY") == 0) {
    int16_t discarded;
    get_key(&discarded);
    return 0;
  }
  if (std::strncmp(name, "PAUSE", 5) == 0) {
    painter.pause_delay = pause_from_name(name);
    return 0;
  }
  return code_from_name(name);
}

}  // namespace

void macro_write_key(int16_t character, int16_t scan) {
  if (!painter.macro_fp) return;
  int code = character & 0xFF;
  char item[16];
  if (code == 0 || code == pc::kCharEnter || code == pc::kCharTab || code == pc::kCharEscape ||
      code == pc::kCharCtrlP || code == pc::kCharBackspace) {
    const NamedKey* found = nullptr;
    for (const NamedKey& k : kNamedKeys)
      if (k.code == code && (code != 0 || k.scan == (scan & 0xFF))) found = &k;
    if (!found) return;  // an extended key with no token (Alt-F9 among them)
    std::snprintf(item, sizeof item, "{%s}", found->name);
  } else if (code == '{') {
    std::snprintf(item, sizeof item, "\\{");
  } else if (code == '\\') {
    std::snprintf(item, sizeof item, "\\\\");
  } else if (code < 32 || code > 127) {
    std::snprintf(item, sizeof item, "{%d}", code);
  } else {
    item[0] = static_cast<char>(code);
    item[1] = '\0';
  }
  write_item(item);
}

int16_t macro_read_key(int16_t* scan) {
  *scan = 0;
  if (painter.macro_open == 0) {
    // A regular file only, opened without waiting: a FIFO or a device of
    // that name would hold the painter in open() with the terminal taken.
    painter.macro_fp = pc::dos_fopen_screen(kMacroFile, "rb");
    if (!painter.macro_fp) {
      // Nothing to play: the keys come from the keyboard from now on.
      painter.macro_playing = 0;
      return -1;
    }
    painter.macro_open = 1;
  }
  int c;
  do {
    c = std::fgetc(painter.macro_fp);
  } while (c == 13 || c == 10);
  if (c == EOF) {
    close_macro_file();
    painter.macro_playing = 0;
    return -1;
  }
  if (c < 32 || c > 127) return 0;
  if (c == '\\') {
    int next = std::fgetc(painter.macro_fp);
    if (next == EOF) return -1;  // the next request ends the playback
    return static_cast<int16_t>(next);
  }
  if (c == '{') {
    char name[kTokenNameMax + 1];
    bool too_long;
    if (!read_token_name(name, &too_long)) {
      // An unterminated token: the next request plays the file from its start.
      close_macro_file();
      return -1;
    }
    if (too_long) return 0;
    return token_key(name, scan);
  }
  return static_cast<int16_t>(c);
}

void toggle_recording() {
  if (painter.macro_recording == 1) {
    painter.macro_recording = 0;
    close_macro_file();
    return;
  }
  // macro.dat is one file: recording it ends any playback of it.
  if (painter.macro_fp) close_macro_file();
  painter.macro_playing = 0;
  painter.macro_fp = pc::dos_fopen_screen(kMacroFile, "wb");
  if (!painter.macro_fp) {
    // Recording does not start, and the user is told why.
    int reason = errno;
    const char* cause = reason == EINVAL ? "it is not a regular file" : std::strerror(reason);
    save_screen(work_image);
    char why[160];
    std::snprintf(why, sizeof why,
                  "macro.dat cannot be created in this directory (%.60s), so recording has "
                  "not started.",
                  cause);
    const char* lines[] = {why, "Press a key."};
    show_message_box(lines, 2);
    int16_t scan;
    painter_get_key(&scan);
    show_image(work_image);
    draw_status_line();
    return;
  }
  painter.macro_recording = 1;
}

int16_t painter_get_key(int16_t* scan) {
  if (painter.macro_playing == 1) {
    if (pc::con_key_waiting() && painter.interrupt_ok == 1) {
      int16_t key_scan;
      if ((get_key(&key_scan) & 0xFF) == pc::kCharEscape) {
        close_macro_file();
        painter.macro_playing = 0;
        *scan = 0;
        return 0;
      }
    }
    int16_t key_scan;
    int16_t key = macro_read_key(&key_scan);
    if (key == 0 && key_scan == 0) key = macro_read_key(&key_scan);
    *scan = key_scan;
    if (painter.pause_delay > 0.0) delay_seconds(painter.pause_delay);
    pointer_forget();
    if (key != -1) {
      history_saw_key(key, *scan);
      return key;
    }
  }
  int16_t key = pointer_wait_key(scan);
  if (painter.macro_recording == 1) macro_write_key(key, *scan);
  history_saw_key(key, *scan);
  return key;
}

}  // namespace vemra
