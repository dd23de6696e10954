/// @file
/// Shell to DOS: run the command interpreter and come back to the same screen,
/// drive, directory and cursor.
#pragma once

#include <cstdint>

namespace vemra {

/// What became of the command interpreter.
enum class ShellOutcome : int16_t {
  ran,          ///< it ran and ended (whatever its exit status)
  not_started,  ///< none is named, the one named could not be started, or the
                ///< screen or the directory could not have been given back
};

/// Who tells the user that the interpreter could not be started: the shell
/// itself, on its cleared screen, waiting for a key before it puts the screen
/// back; or the caller, in a window of its own (shell_failure_text() gives
/// the words).
enum class ShellNotice : int16_t {
  on_screen,  ///< the shell says it and waits for a key
  by_caller,  ///< the caller says it
};

/// Saves the screen, cursor, drive and directory, clears the screen and runs
/// the command interpreter named by COMSPEC with the prompt "Type Exit to
/// return to Program" over the drive and directory; when it ends, restores
/// PROMPT (empty when it was not set), the screen, drive, directory and
/// cursor. Keys typed ahead go to the interpreter.
/// @param notice who tells the user when the interpreter cannot be started.
/// @return ShellOutcome::ran, or ShellOutcome::not_started with the reason
///   in shell_failure_text(); the screen, drive, directory and cursor are
///   as before either way.
ShellOutcome shell_to_dos(ShellNotice notice = ShellNotice::on_screen);

/// Why the last shell_to_dos() could not start the interpreter, one sentence
/// naming it; empty after a shell that ran.
const char* shell_failure_text();

}  // namespace vemra
