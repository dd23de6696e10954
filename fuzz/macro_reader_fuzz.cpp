// Fuzz target: the keystroke macro reader on any bytes as macro.dat.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "painter/painter.h"
#include "pc/headless.h"
#include "screenlib/keys.h"

namespace {

vemra::pc::HeadlessBackend* machine() {
  static vemra::pc::HeadlessBackend* backend = [] {
    // macro.dat is read from the current directory: a private one.
    char dir[] = "/tmp/vemra-macro-fuzz-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    auto* b = new vemra::pc::HeadlessBackend;
    vemra::pc::install_backend(b, vemra::pc::Settings{});
    return b;
  }();
  return backend;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vemra::pc::HeadlessBackend* backend = machine();
  FILE* f = std::fopen("macro.dat", "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  if (vemra::painter.macro_fp) std::fclose(vemra::painter.macro_fp);
  std::memset(&vemra::painter, 0, sizeof vemra::painter);
  vemra::painter.macro_playing = 1;
  // GETKEY waits for a key: enough of them for any input.
  for (size_t i = 0; i <= size / 8 + 1; ++i) backend->add_key('k', 37);
  // Every byte is read at most once before the end of the file; an
  // unterminated token ends the round too.
  for (size_t i = 0; i <= size + 1; ++i) {
    int16_t scan = 0;
    int16_t key = vemra::macro_read_key(&scan);
    if (key == -1) break;
    if (key < 0 || key > 255 || scan < 0 || scan > 255) std::abort();
    if (key != 0 && scan != 0) std::abort();  // a character or an extended key, never both
  }
  while (backend->keys_left() > 0 || vemra::pc::keys_buffered() > 0) {
    int16_t scan;
    vemra::get_key(&scan);
  }
  return 0;
}
