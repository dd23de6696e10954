// A program that uses the library without a terminal and installs no
// backend: batchprog text | key | exit.
#include <cstring>

#include "pc/pc.h"
#include "screenlib/keys.h"

int main(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "text";
  vemra::pc::con_printf("hello %d caf\x82\n", 42);
  if (std::strcmp(what, "key") == 0) {
    int16_t scan;
    vemra::get_key(&scan);
    vemra::pc::con_printf("after the key\n");
  } else if (std::strcmp(what, "exit") == 0) {
    vemra::pc::con_printf("bye");
    vemra::pc::dos_exit(3);
  }
  return 0;
}
