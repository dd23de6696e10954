// A small program on the installed vemra library: shows record N of a screen
// file on the whole terminal, waits for a key and leaves.
//
//   show_record FILE [N]
//
// A bare FILE name not in the current directory is looked up in vemra's data
// directory, so `show_record vemra.scr 3` shows the demonstration's menu.
#include <vemra/vemra.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FILE [N]\n", argv[0]);
    return 2;
  }
  long record = 1;
  char* end = nullptr;
  if (argc == 3) record = std::strtol(argv[2], &end, 10);
  if (record < 1 || record > 32767 || (end && (end == argv[2] || *end != '\0'))) {
    std::fprintf(stderr, "%s: N must be a record number from 1 to 32767\n", argv[0]);
    return 2;
  }

  vemra::pc::start_host("show_record");  // takes the terminal, or explains why not
  static uint8_t image[vemra::kRecordBytes];
  // A missing file or record ends the program with the library's messages.
  vemra::read_screen(argv[1], static_cast<int16_t>(record), image);
  vemra::set_cursor_type(22, 0);  // hidden
  int16_t scan;
  vemra::get_key(&scan);
  vemra::clear_screen();
  vemra::set_cursor_type(20, 0);  // the normal cursor again
  vemra::pc::dos_exit(0);         // gives the terminal back
}
