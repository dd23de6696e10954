// Screen sources: the text form of screen files (docs/screen-source.md).
// parse_source() turns a source into 4000-byte records; write_source() turns
// records back into a source that parses to the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vemra::screensrc {

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kRecordSize = kRows * kCols * 2;

using Record = std::array<uint8_t, kRecordSize>;

struct SourceError {
  int line = 0;    // 1-based
  int column = 0;  // 1-based, in characters (not bytes)
  std::string message;
};

struct ParsedRecord {
  std::string label;
  Record bytes{};
};

// Where a source is read from, line by line.
class SourceLines {
 public:
  enum class Got { line, end, fault };
  virtual ~SourceLines() = default;
  // The next line without its '\n'; at a fault of reading (a line too long,
  // an input that cannot be read) *why says what it is.
  virtual Got next(std::string* line, std::string* why) = 0;
};

// Parses a source as it is read, handing each record to `take` as soon as
// it is complete, so no more than one record is held. On a fault, returns
// false with the first fault in *error; records already taken are then to
// be dropped. When `take` returns false, parsing stops there and false is
// returned with error->line 0.
bool parse_source(SourceLines& lines, const std::function<bool(const ParsedRecord&)>& take,
                  SourceError* error);

// Parses a whole source. On a fault, returns false with the first fault in
// *error and leaves *records empty.
bool parse_source(std::string_view text, std::vector<ParsedRecord>* records, SourceError* error);

// "file:line:column: message".
std::string format_error(const std::string& file_name, const SourceError& error);

enum class AttrForm {
  automatic,  // legend keys, or hex when the record has too many attributes
  hex,
};

// One record as source, numbered `number`; an empty label is left out.
std::string write_record(const Record& record, int number, const std::string& label,
                         AttrForm form = AttrForm::automatic);

// How many distinct attributes a legend can name, and the key of each, in
// the order decompiling hands them out.
int legend_capacity();
char legend_key(int index);

// The glyph written for a character byte (the markers for 00h and FFh).
char32_t glyph_of(uint8_t byte);
// The byte a glyph in a character row stands for, or -1.
int byte_of_glyph(char32_t glyph);

// The first row of a record that holds text (a letter or digit), trimmed of
// blanks and frame characters, as UTF-8; empty when there is none.
std::string first_text(const Record& record);

}  // namespace vemra::screensrc
