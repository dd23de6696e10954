// The records of a file as diff and merge read them: a screen file record by
// record, whatever its size; a screen source or a text-art file (what import
// reads) turned into records in memory.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screensrc/screen_input.h"
#include "screensrc/screensrc.h"

namespace vemra::scrtool {

using screensrc::Record;

// What a file given to diff or merge holds.
enum class RecordsKind { screen_file, source, text_art };

class RecordReader {
 public:
  // Opens NAME ('-': standard input, refused when it is a terminal). A
  // screen source is told by its name (.src) or its first line, a text-art
  // file by its name's extension; anything else is a screen file. Faults are
  // reported; false then. `allow_empty`: an empty file holds no records
  // (merge's base when there is no common one) instead of being refused.
  bool open(const std::string& name, bool allow_empty = false);

  const std::string& shown() const { return shown_; }
  RecordsKind kind() const { return kind_; }

  enum Result { kRecord, kEnd, kFailed };
  // Record n (from 1, in order; a screen file on disk may also go back).
  Result read(long n, Record* out);
  // After kEnd: the whole records and the bytes of an incomplete one.
  long count() const;
  long partial() const { return input_ ? input_->partial() : 0; }

 private:
  bool open_screen_file(const std::string& name, bool allow_empty);
  bool take_text(const std::string& name, std::string bytes);

  std::string shown_;
  RecordsKind kind_ = RecordsKind::screen_file;
  std::unique_ptr<screensrc::ScreenInput> input_;  // a screen file read as it goes
  std::vector<Record> held_;                       // anything else, or standard input
  bool empty_ = false;
};

// The pieces one after the other (what operator+ on a literal would give,
// without the copies).
template <typename... Parts>
std::string cat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

// The largest screen source read (as compile reads them).
constexpr size_t kMaxSourceBytes = size_t{32767} * 16384;

// Whether a file is a screen source: by its name (.src, any case), or by
// its first bytes, which after blank and comment lines start "screen N".
bool named_source(const std::string& name);
bool looks_like_source(std::string_view head);

// The glyph of a character byte as screen sources write it, in UTF-8.
std::string glyph_text(uint8_t byte);
// The character as the screen shows it: the PC glyph, NUL and FFh blank.
std::string shown_glyph(uint8_t byte);

// SGR of a PC attribute on a terminal's 16 colours (blink as blink).
std::string sgr_of(uint8_t attribute);

}  // namespace vemra::scrtool
