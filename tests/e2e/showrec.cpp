// A small program for the end-to-end tests of the terminal backend: shows a
// known screen (box drawing, shades, the control-range glyphs, all colours,
// blink), reads keys and reports each one, and ends in the way asked for.
//
//   showrec keys    report keys until 'Q' is typed, then end normally
//   showrec exit    end normally at the first key
//   showrec fatal   at the first key print an error on a cleared screen and
//                   end with status 1 (as a fatal error does)
//   showrec wait    wait for keys for ever (to be ended by a signal)
//   showrec shell   at the first key run $COMSPEC, then wait for one more
//   showrec idle S  sit in a clock busy wait for S seconds, then end
//   showrec overflow  at the first key recurse until the stack runs out
//
// SHOWREC_KEYS names a file that receives "character scan" per key;
// SHOWREC_PID a file that receives the process id once the screen is up.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/backend.h"
#include "pc/pc.h"
#include "pc/pc_internal.h"
#include "terminal/host.h"

namespace {

using namespace vemra;

void put(int row, int col, uint8_t ch, uint8_t attr) {
  uint8_t* mem = pc::video_memory(pc::displayed_segment());
  mem[row * 160 + col * 2] = ch;
  mem[row * 160 + col * 2 + 1] = attr;
}

void text(int row, int col, const char* s, uint8_t attr) {
  for (int i = 0; s[i] && col + i < 80; ++i) put(row, col + i, static_cast<uint8_t>(s[i]), attr);
}

void show_record() {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) put(r, c, ' ', 0x17);
  // A double frame round rows 1-10.
  for (int c = 1; c < 79; ++c) {
    put(0, c, 0xCD, 0x1F);
    put(9, c, 0xCD, 0x1F);
  }
  for (int r = 1; r < 9; ++r) {
    put(r, 0, 0xBA, 0x1F);
    put(r, 79, 0xBA, 0x1F);
  }
  put(0, 0, 0xC9, 0x1F);
  put(0, 79, 0xBB, 0x1F);
  put(9, 0, 0xC8, 0x1F);
  put(9, 79, 0xBC, 0x1F);
  text(1, 2, "vemra terminal check", 0x1E);
  // Shades and blocks, single-line box pieces.
  const uint8_t shades[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
                            0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9, 0xC5, 0xFE};
  for (int i = 0; i < 16; ++i) put(2, 2 + i, shades[i], 0x1F);
  // The control range 01h-1Fh and 7Fh as their glyphs.
  for (int i = 1; i < 32; ++i) put(3, 1 + i, static_cast<uint8_t>(i), 0x1F);
  put(3, 33, 0x7F, 0x1F);
  // Sixteen foregrounds on black, eight backgrounds, one blinking cell.
  for (int f = 0; f < 16; ++f)
    put(5, 2 + f, static_cast<uint8_t>('A' + f), static_cast<uint8_t>(f));
  for (int b = 0; b < 8; ++b)
    put(6, 2 + b, static_cast<uint8_t>('a' + b), static_cast<uint8_t>(b << 4 | 15));
  put(7, 2, 'Z', 0x8E);  // blinking yellow on black
  text(24, 0, "keys: 0", 0x70);
  pc::bios_set_cursor_shape(0x30, 0);  // hidden
}

void report(int count, uint16_t key) {
  char line[80];
  std::snprintf(line, sizeof line, "keys: %d last: %d/%d        ", count, key & 0xFF, key >> 8);
  text(24, 0, line, 0x70);
  if (const char* f = std::getenv("SHOWREC_KEYS")) {
    if (FILE* out = std::fopen(f, "a")) {
      std::fprintf(out, "%d %d\n", key & 0xFF, key >> 8);
      std::fclose(out);
    }
  }
}

// Runaway recursion; the volatile frame keeps every call's stack in use.
int recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return 0;
  return recurse(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "keys";
  pc::start_host("showrec");
  show_record();
  if (const char* f = std::getenv("SHOWREC_PID")) {
    pc::bios_key_waiting();  // puts the screen up before the pid is told
    std::string tmp = std::string(f) + ".tmp";
    if (FILE* out = std::fopen(tmp.c_str(), "w")) {
      std::fprintf(out, "%d\n", static_cast<int>(getpid()));
      std::fclose(out);
      std::rename(tmp.c_str(), f);
    }
  }
  int count = 0;
  if (mode == "idle") {
    double seconds = argc > 2 ? std::atof(argv[2]) : 10;
    auto now = [] {
      pc::DosTime t = pc::dos_get_time();
      return t.hours * 3600.0 + t.minutes * 60.0 + t.hundredths / 100.0 + t.seconds;
    };
    double start = now();
    while (now() - start < seconds) {
    }
    pc::dos_exit(0);
  }
  for (;;) {
    uint16_t key = pc::bios_read_key();
    report(++count, key);
    if (mode == "exit") pc::dos_exit(0);
    if (mode == "overflow") return recurse(count);
    if (mode == "fatal") {
      pc::text_clear_screen();
      pc::con_printf("Cannot open screen file NOSUCH.SCR\n");
      pc::con_printf("Program ended.\n");
      pc::dos_exit(1);
    }
    if (mode == "shell") {
      const char* comspec = pc::dos_getenv("COMSPEC");
      pc::dos_putenv("PROMPT=Type Exit to return to Program$_$P$G");
      int status = comspec ? pc::dos_run_interpreter(comspec) : -1;
      char line[40];
      std::snprintf(line, sizeof line, "back from the shell: %d", status);
      text(12, 2, line, 0x1E);
      mode = "exit";
    }
    if (mode == "keys" && key == ('Q' | 16 << 8)) pc::dos_exit(0);
  }
}
