// An output of scrtool being written.
#pragma once

#include <string>
#include <string_view>

#include "pc/whole_file.h"

namespace vemra::scrtool {

// Regular files are written whole or not at all, by the product's one
// crash-safe writer: a failure never leaves a partial or clobbered file.
//
// Anything else is written in place, as the shell's redirections write it:
// standard output ('-', /dev/stdout, or a name of the file that standard
// output already is) and the other descriptors the process has open through
// that descriptor itself, so its offset and O_APPEND are kept; a terminal, a
// pipe or another device opened as it is, never truncated nor replaced.
// While a fault may still come (`hold`), what goes in place is kept in
// memory until commit, so a fault writes nothing there either.
class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { abort(); }

  bool open(const std::string& name, bool hold);
  bool write(std::string_view data);
  bool commit();
  // Drops what was written: nothing is left of a new file, nothing held is
  // written.
  void abort();

 private:
  bool held() const { return hold_ && !whole_file_; }
  bool fail(int err);
  bool fail_whole_file();
  bool use_descriptor(int fd);
  bool open_device();

  std::string name_, pending_;
  pc::WholeFile file_;
  int fd_ = -1;
  bool hold_ = false, whole_file_ = false, device_ = false, own_fd_ = false, failed_ = false;
};

}  // namespace vemra::scrtool
