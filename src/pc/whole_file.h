// Files written whole or not at all: the new contents go into a new file
// beside the old one, which takes the old one's name in one rename once every
// byte is written and synced. A failure at any point, or an ending signal that
// can be caught, leaves the old file as it was and no temporary file behind.
#pragma once

#include <climits>
#include <cstddef>
#include <sys/types.h>

namespace vemra::pc {

// Why a whole-file write failed.
enum class WholeFileFault {
  none,
  dangling_link,  // the name is a symbolic link to nothing
  directory,      // the name is a directory
  not_regular,    // a device, FIFO or socket: not replaced by a file
  read_only,      // the file has no write permission
  create,         // the new file could not be made beside it (error())
  write,          // writing or syncing the new file failed (error())
  replace,        // the new file could not take the name (error())
};

class WholeFile {
 public:
  struct Options {
    // A named temporary (.NAME.XXXXXX) even where the file system could
    // make an unnamed one: for file systems that claim O_TMPFILE and fail it.
    bool named_temporary = false;
  };

  WholeFile() = default;
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  ~WholeFile() { abort(); }

  // Starts the new file for `path`. A symbolic link is written through to
  // its target, as opening it would; the link stays. The new file gets the
  // old one's mode and, where the user may give it, its owner; a new name
  // gets 0666 less the umask.
  bool open(const char* path, Options options);
  bool open(const char* path) { return open(path, Options{}); }
  bool write(const void* data, size_t size);
  // Syncs the new file, moves it over the old name, syncs the directory.
  bool commit();
  // Drops the new file; the old one stays as it was.
  void abort();

  WholeFileFault fault() const { return fault_; }
  int error() const { return error_; }  // errno of create, write, replace
  /// Why the write failed, as a message says it after the name ("it is a
  /// directory (name a file in it)", or the system's text of error()).
  const char* why() const;
  bool existed() const { return existed_; }  // a file had the name before
  const char* target() const { return target_; }

 private:
  bool fail(WholeFileFault fault, int error);
  bool open_unnamed(mode_t mode);
  bool open_named(mode_t mode);

  char target_[PATH_MAX] = {};
  char dir_[PATH_MAX] = {};
  int fd_ = -1;
  int slot_ = -1;  // the registry slot of a named temporary
  bool existed_ = false, failed_ = false, named_ = false;
  WholeFileFault fault_ = WholeFileFault::none;
  int error_ = 0;
};

// Writes a whole buffer to `path`; the writer's fault and existed() tell
// what happened.
bool write_whole_file(const char* path, const void* data, size_t size, WholeFile* writer);

// Removes the named temporaries of the writes in progress. Async-signal-safe:
// for a handler that is about to end the process. The writer calls it from
// its own handlers, which it keeps only while such a temporary exists.
void remove_unfinished_files();

}  // namespace vemra::pc
