// Shell to DOS: run the command interpreter with a reminder in its prompt,
// then put back the screen, drive, directory, prompt and cursor.
#include "screenlib/shell.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "screenlib/video.h"

namespace vemra {

namespace {

// The current directory, however deep; false when it cannot be read at all.
bool current_directory(std::string* out) {
  std::vector<char> buf(128);
  while (buf.size() <= 65536) {
    if (pc::dos_get_cwd(buf.data(), buf.size())) {
      *out = buf.data();
      return true;
    }
    buf.resize(buf.size() * 2);
  }
  return false;
}

}  // namespace

void shell_to_dos() {
  // The old prompt and directory are kept whole, whatever their length.
  std::string restore = "PROMPT=";

  int row = 1, column = 1;
  pc::text_get_position(&row, &column);

  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[pc::kScreenBytes]);
  // Without the copy the screen could not be put back: no shell then.
  if (!image) return;
  save_screen(image.get());

  std::string directory;
  // A directory that cannot be read could not be returned to either.
  if (!current_directory(&directory)) return;
  int drive = pc::dos_get_drive();

  clear_screen();

  const char* comspec_value = pc::dos_getenv("COMSPEC");
  bool have_interpreter = comspec_value != nullptr;
  std::string comspec = have_interpreter ? comspec_value : "";

  if (const char* old_prompt = pc::dos_getenv("PROMPT")) restore += old_prompt;
  pc::dos_putenv("PROMPT=Type Exit to return to Program$_$P$G");

  // Whatever the interpreter ends with, the program carries on.
  if (have_interpreter) pc::dos_run_interpreter(comspec.c_str());

  pc::dos_putenv(restore.c_str());

  show_image(image.get());
  image.reset();

  pc::dos_set_drive(drive);
  // Only a directory that changed is changed back: the DOS name of one whose
  // host name holds a backslash would lead somewhere else.
  std::string now;
  if (!current_directory(&now) || now != directory) pc::dos_chdir(directory.c_str());

  locate(static_cast<int16_t>(row), static_cast<int16_t>(column));
}

}  // namespace vemra
