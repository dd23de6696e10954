/*
 * Reads fixed-size screen records by number, from a named file or, for "-", from standard input.
 * Opening a regular file works out its record count and leftover bytes from its size, and its
 * records can then be read in any order. Other input, such as a pipe, is consumed forward one
 * record at a time, and its totals are final only once its end has been met and counted_ is set.
 */
#include "screensrc/screen_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "pc/pc.h"
#include "pc/quote.h"

namespace vemra::screensrc {

void report(const char* format, ...) {
  std::fputs("scrtool: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

// Standard input is borrowed, so it is left open.
ScreenInput::~ScreenInput() {
  if (file_ && file_ != stdin) std::fclose(file_);
}

bool ScreenInput::open(const std::string& name) {
  shown_ = name == "-" ? "standard input" : pc::quote_text(name);
  file_ = stdin;
  if (name != "-") {
    file_ = pc::dos_fopen(name.c_str(), "rb");
    if (!file_) {
      // Kept because report() writes to stderr and may change errno before the ENOENT test.
      int saved = errno;
      report("cannot open %s: %s", shown_.c_str(), std::strerror(saved));
      char data[4096];
      const char* origin = "";
      if (saved == ENOENT && pc::dos_data_path(name.c_str(), data, sizeof data, &origin))
        report("looked for it as %s too (the data directory, %s)", pc::quote_text(data).c_str(),
               origin);
      return false;
    }
  }
  struct stat st;
  if (::fstat(::fileno(file_), &st) == 0 && S_ISREG(st.st_mode)) {
    if (static_cast<uintmax_t>(st.st_size) > kMaxScreenFileBytes) {
      report("%s is too large for a screen file: %jd bytes, at most %zu", shown_.c_str(),
             static_cast<intmax_t>(st.st_size), kMaxScreenFileBytes);
      return false;
    }
    // With counted_ set here, count() returns at once without reading.
    seekable_ = counted_ = true;
    whole_ = static_cast<long>(st.st_size / kRecordSize);
    partial_ = static_cast<long>(st.st_size % kRecordSize);
    // Every command gives the same answer: an empty file is no screen file.
    if (st.st_size == 0) {
      report("%s is empty: it holds no records", shown_.c_str());
      return false;
    }
  }
  return true;
}

ScreenInput::Result ScreenInput::read(long n, Record* out) {
  if (seekable_) {
    if (n > whole_) return kEnd;
    size_t done = 0;
    // Records are numbered from 1, so record 1 lies at offset 0 and n must not be less.
    const off_t at = static_cast<off_t>(n - 1) * kRecordSize;
    while (done < out->size()) {
      ssize_t got = ::pread(::fileno(file_), out->data() + done, out->size() - done,
                            at + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        report("cannot read %s: %s", shown_.c_str(),
               got == 0 ? "it ended early (was it changed?)" : std::strerror(errno));
        return kFailed;
      }
      done += static_cast<size_t>(got);
    }
    return kRecord;
  }
  // A stream: what lies before record n is read and passed over.
  Record skipped;
  // With next_ at 3 and n at 5, records 3 and 4 go into skipped and record 5 into out.
  while (next_ < n) {
    Result r = read_next(&skipped);
    if (r != kRecord) return r;
  }
  if (next_ > n) return kFailed;  // a stream does not go back
  return read_next(out);
}

ScreenInput::Result ScreenInput::read_next(Record* out) {
  if (counted_) return kEnd;
  size_t got = std::fread(out->data(), 1, out->size(), file_);
  if (got == out->size()) {
    // Tested only after another full record arrives, so a stream of exactly kMaxRecords records
    // still passes.
    if (whole_ == kMaxRecords) {
      report("%s is too large for a screen file: more than %zu bytes", shown_.c_str(),
             kMaxScreenFileBytes);
      return kFailed;
    }
    ++whole_;
    ++next_;
    return kRecord;
  }
  if (std::ferror(file_)) {
    report("cannot read %s: %s", shown_.c_str(), std::strerror(errno));
    return kFailed;
  }
  // A short read without an error is the end; the leftover bytes are kept for no_record().
  counted_ = true;
  partial_ = static_cast<long>(got);
  if (whole_ == 0 && partial_ == 0) {
    report("%s is empty: it holds no records", shown_.c_str());
    return kFailed;
  }
  return kEnd;
}

// This uses up a stream: a later read() finds no record there.
bool ScreenInput::count() {
  Record skipped;
  while (!counted_) {
    Result r = read_next(&skipped);
    if (r == kFailed) return false;
  }
  return true;
}

// With 3 whole records and a partial one, record 4 is reported as incomplete and record 5 as
// absent.
void ScreenInput::no_record(long n) const {
  if (n == whole_ + 1 && partial_)
    report("%s: record %ld is incomplete (%ld of %d bytes)", shown_.c_str(), n, partial_,
           kRecordSize);
  else
    report("%s has %ld record%s; there is no record %ld", shown_.c_str(), whole_,
           whole_ == 1 ? "" : "s", n);
}

}  // namespace vemra::screensrc
