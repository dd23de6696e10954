// Shell to DOS: run the command interpreter with a reminder in its prompt,
// then put back the screen, drive, directory, prompt and cursor.
#include "screenlib/shell.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "screenlib/keys.h"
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

// Room for the sentence and an interpreter's name of a whole screen row.
char failure_text[160];

void note_failure(const std::string& interpreter, bool lost_directory = false) {
  if (lost_directory)
    std::snprintf(failure_text, sizeof failure_text,
                  "The command interpreter was not started: the current directory cannot be "
                  "read, so the program could not come back to it.");
  else if (interpreter.empty())
    std::snprintf(failure_text, sizeof failure_text,
                  "No command interpreter is named: COMSPEC is not set.");
  else
    std::snprintf(failure_text, sizeof failure_text,
                  "The command interpreter could not be started: %.80s", interpreter.c_str());
}

// On the screen the interpreter would have had, as DOS says it on its own.
void tell_on_screen() {
  locate(1, 1);
  put_text(failure_text, 7, 0);
  locate(3, 1);
  put_text("Press a key to return to the program.", 7, 0);
  locate(4, 1);
  // Keys typed ahead were meant for the interpreter; they must not make
  // the message go before it has been seen.
  flush_keys();
  int16_t scan;
  get_key(&scan);
}

}  // namespace

const char* shell_failure_text() { return failure_text; }

ShellOutcome shell_to_dos(ShellNotice notice) {
  failure_text[0] = '\0';
  // The old prompt and directory are kept whole, whatever their length.
  std::string restore = "PROMPT=";

  int row = 1, column = 1;
  pc::text_get_position(&row, &column);

  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[pc::kScreenBytes]);
  // Without the copy the screen could not be put back: no shell then, and
  // no screen of its own to say so on.
  if (!image) {
    std::snprintf(failure_text, sizeof failure_text,
                  "The command interpreter was not started: no memory for a copy of the screen.");
    return ShellOutcome::not_started;
  }
  save_screen(image.get());

  std::string directory;
  // A directory that cannot be read could not be returned to either.
  if (!current_directory(&directory)) {
    note_failure("", true);
    if (notice == ShellNotice::on_screen) {
      clear_screen();
      tell_on_screen();
      show_image(image.get());
      locate(static_cast<int16_t>(row), static_cast<int16_t>(column));
    }
    return ShellOutcome::not_started;
  }
  int drive = pc::dos_get_drive();

  clear_screen();

  const char* comspec_value = pc::dos_getenv("COMSPEC");
  std::string comspec = comspec_value ? comspec_value : "";

  if (const char* old_prompt = pc::dos_getenv("PROMPT")) restore += old_prompt;
  pc::dos_putenv("PROMPT=Type Exit to return to Program$_$P$G");

  // Whatever the interpreter ends with, the program carries on; only an
  // interpreter that never started is worth a word.
  bool started = !comspec.empty() && pc::dos_run_interpreter(comspec.c_str()) != -1;

  pc::dos_putenv(restore.c_str());

  if (!started) {
    note_failure(comspec);
    if (notice == ShellNotice::on_screen) tell_on_screen();
  }

  show_image(image.get());
  image.reset();

  pc::dos_set_drive(drive);
  // Only a directory that changed is changed back: the DOS name of one whose
  // host name holds a backslash would lead somewhere else.
  std::string now;
  if (!current_directory(&now) || now != directory) pc::dos_chdir(directory.c_str());

  locate(static_cast<int16_t>(row), static_cast<int16_t>(column));
  return started ? ShellOutcome::ran : ShellOutcome::not_started;
}

}  // namespace vemra
