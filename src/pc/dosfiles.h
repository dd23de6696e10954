// Records of a screen file written in place: one fixed-size record at its
// place in the file, under the file's lock, on the disk before it counts as
// written, and on failure the file left as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vemra::pc {

enum class RecordWrite {
  written,      // the record is in the file and synced
  not_opened,   // the file cannot be opened for update nor created, or the
                // bytes the record covers cannot be read back to keep them
  locked,       // another program held the file's lock past the wait
  past_end,     // the number is past the limit, or leaves a gap after the
                // last record; a new file takes record 1 only
  seek_failed,  // the record's place in the file could not be reached
  not_written,  // writing or syncing failed; the file is as it was
  damaged,      // writing failed and the old bytes could not be put back
};

// Gives the record's bytes (record_size of them). Called once, only after
// the file is open, locked and the number accepted, just before the write:
// whoever makes the record from the screen does so only for a write.
using RecordBytes = std::function<const uint8_t*()>;

// Writes record `record_no` (from 1) of the screen file `dos_name` at
// (record_no - 1) * record_size, updating an existing file in place, never
// anew, and creating a missing one. `last_allowed` is the highest number
// the caller offered. A file this call created and left unwritten is
// removed; a new name is synced into its directory.
RecordWrite dos_write_record(const char* dos_name, long record_no, long last_allowed,
                             size_t record_size, const RecordBytes& record);

// The same for a record already made, with no limit but the file's end.
RecordWrite dos_write_record(const char* dos_name, long record_no, const uint8_t* record,
                             size_t record_size);

}  // namespace vemra::pc
