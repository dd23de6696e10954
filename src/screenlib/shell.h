// Shell to DOS: run the command interpreter and come back to the same screen,
// drive, directory and cursor.
#pragma once

namespace vemra {

void shell_to_dos();

}  // namespace vemra
