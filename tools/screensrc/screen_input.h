// A screen file as scrtool's commands read it: record by record, so a
// command holds no more than the records it works on, whatever the file's
// size. Messages go to standard error as "scrtool: ...", with the name's
// control characters quoted.
#pragma once

#include <cstdio>
#include <string>

#include "screensrc/screensrc.h"

namespace vemra::screensrc {

// "scrtool: " and the formatted message on standard error.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Record numbers stop at 32767, so no screen file can be larger than this.
constexpr long kMaxRecords = 32767;
constexpr size_t kMaxScreenFileBytes = size_t{kMaxRecords} * kRecordSize;

class ScreenInput {
 public:
  ScreenInput() = default;
  ScreenInput(const ScreenInput&) = delete;
  ScreenInput& operator=(const ScreenInput&) = delete;
  ~ScreenInput();

  // Opens NAME ('-': standard input), found as the programs find screen
  // files: case-blind, and for a bare name not here, in the data directory
  // of the shipped files. A file known to be empty or larger than a screen
  // file can be is refused here, unread.
  bool open(const std::string& name);

  // The name as messages show it.
  const std::string& shown() const { return shown_; }

  // Whether the counts are known: from the start for a regular file, after
  // the last record for a stream (standard input, a pipe, a device).
  bool counted() const { return counted_; }
  long whole() const { return whole_; }      // whole records
  long partial() const { return partial_; }  // bytes of an incomplete last one
  long bytes() const { return whole_ * kRecordSize + partial_; }

  enum Result { kRecord, kEnd, kFailed };
  // Record n (from 1; on a stream, not before the record last read). kEnd
  // when the file has no whole record n (the counts are then known); kFailed
  // after a reported fault (a read error, an empty or over-long stream).
  Result read(long n, Record* out);

  // Reads a stream to its end, for its counts. False after a reported fault.
  bool count();

  // The complaint that record n is not there: incomplete or missing.
  void no_record(long n) const;

 private:
  Result read_next(Record* out);

  FILE* file_ = nullptr;
  std::string shown_;
  bool seekable_ = false;
  bool counted_ = false;
  long whole_ = 0;
  long partial_ = 0;
  long next_ = 1;  // on a stream, the record the next read gives
};

}  // namespace vemra::screensrc
