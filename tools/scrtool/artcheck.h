// The checks of scrtool check on text-art files: the SAUCE record at their
// end, and the XBin and BIN pictures, read a piece at a time so that a file
// of any size is checked in bounded memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "textart/textart.h"

namespace vemra::scrtool {

// A problem found, at a byte offset of the file.
using ProblemSink = std::function<void(uint64_t offset, const std::string& message)>;

// A file read by position.
struct FileBytes {
  int fd = -1;
  uint64_t size = 0;
  // n bytes at `at`; false when the file does not hold them all.
  bool read(uint64_t at, void* out, size_t n) const;
};

struct SauceSummary {
  bool present = false;
  uint64_t at = 0;           // where the SAUCE record starts
  uint64_t content_end = 0;  // where the data it describes ends
  uint8_t data_type = 0, file_type = 0, flags = 0;
  uint16_t tinfo1 = 0, tinfo2 = 0;
};

// Checks the SAUCE record, its comment block and the EOF byte before them.
SauceSummary check_sauce(const FileBytes& file, std::optional<textart::Format> format,
                         const ProblemSink& problem);

// Checks an XBin picture's header, palette, font and data up to content_end.
void check_xbin(const FileBytes& file, const SauceSummary& sauce, const ProblemSink& problem);

// Checks that a BIN picture is a whole number of rows.
void check_bin(const FileBytes& file, const SauceSummary& sauce, const ProblemSink& problem);

}  // namespace vemra::scrtool
