/*
 * Turns screen sources into 4000-byte records and records back into sources. In parsing, a
 * SourceLines supplies raw lines; Parser decodes each one into a single reused Line, checks it,
 * and gives each finished record to a callback before reading on. A fault is thrown from wherever
 * it is found and becomes a SourceError in parse_source. Writing goes the other way, through
 * glyph_of and the legend alphabet. Both directions share one layout: the cell at row r, column c
 * keeps its character at r * 160 + c * 2 and its attribute in the byte after it.
 */
#include "screensrc/screensrc.h"

#include <algorithm>
#include <functional>
#include <cstdio>
#include <iterator>
#include <optional>

#include "pc/cp437.h"

namespace vemra::screensrc {
namespace {

using Got = SourceLines::Got;

// 00h and FFh show as nothing on the PC; the source names them with these.
constexpr char32_t kNulMarker = 0x2400;     // ␀
constexpr char32_t kBlankMarker = 0x2420;   // ␠
constexpr char32_t kNoBreakSpace = 0x00A0;  // what other tools write for FFh

// Legend keys in the order decompile hands them out: the quiet '.' first,
// then letters and digits, then the remaining punctuation.
constexpr std::string_view kKeyAlphabet =
    ".abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    "!\"#$%&'()*+,-/:;<=>?@[\\]^_`{}~";

// A key is 21h to 7Eh without the bar, 93 characters in all, the same set as kKeyAlphabet. The
// upper bound also lets a key index the 128-entry tables in Parser::record.
bool is_key(char32_t c) { return c > 0x20 && c < 0x7F && c != '|'; }
bool is_space(char32_t c) { return c == ' ' || c == '\t'; }

// Takes either case and gives -1 for anything else, so callers test the sign before they combine
// digits.
int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

void append_utf8(std::string* out, char32_t c) {
  char buf[4];
  out->append(buf, utf8_encode(c, buf));
}

// Control characters get their code alone, so a message never carries them raw: a tab gives
// U+0009, while an e with acute gives U+00E9 and the character in quotes.
std::string describe(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  std::string s = code;
  if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
    s += " '";
    append_utf8(&s, c);
    s += "'";
  }
  return s;
}

// One instance is refilled for every line, and number stays 0 until the first line has been read.
struct Line {
  int number = 0;       // 1-based
  std::u32string text;  // decoded, without the line end
};

// Thrown by fail() and caught in parse_source, so it does not reach callers.
struct Fault {
  SourceError error;
};

[[noreturn]] void fail(int line, int column, std::string message) {
  throw Fault{SourceError{line, column, std::move(message)}};
}

void decode_line(std::string_view raw, Line* line) {
  line->text.clear();
  size_t i = 0;
  while (i < raw.size()) {
    char32_t c;
    int used = utf8_decode(raw.data() + i, raw.size() - i, &c);
    // The characters decoded so far give the column: a bad byte after three good characters is
    // reported at column 4. The line number must already be set by then.
    if (used <= 0) fail(line->number, static_cast<int>(line->text.size()) + 1, "invalid UTF-8");
    line->text.push_back(c);
    i += static_cast<size_t>(used);
  }
}

// The lines of a source held whole in memory.
class TextLines : public SourceLines {
 public:
  // Keeps a view, not a copy, so the text must outlive this object.
  explicit TextLines(std::string_view text) : text_(text) {}
  Got next(std::string* line, std::string*) override {
    // A final '\n' ends the last line and does not start an empty one: after "a\n" the position is
    // 2, the size of the text, and the next call gives end.
    if (pos_ >= text_.size()) return Got::end;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line->assign(text_.substr(pos_, end - pos_));
    pos_ = end + 1;
    return Got::line;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Gives s.size() when only blanks are left, so callers compare with the size before they index.
size_t skip_space(const std::u32string& s, size_t i) {
  while (i < s.size() && is_space(s[i])) ++i;
  return i;
}

// The line is `word` alone or `word` followed by a blank; gives the index
// after the word.
std::optional<size_t> starts_with_word(const std::u32string& s, std::u32string_view word) {
  size_t i = skip_space(s, 0);
  if (s.compare(i, word.size(), word) != 0) return std::nullopt;
  size_t after = i + word.size();
  if (after < s.size() && !is_space(s[after])) return std::nullopt;
  return after;
}

// Blanks around the word are allowed, other text is not: "attr hex" is no word line for attr.
bool is_word_line(const std::u32string& s, std::u32string_view word) {
  auto after = starts_with_word(s, word);
  return after && skip_space(s, *after) == s.size();
}

bool is_row(const std::u32string& s) {
  size_t i = skip_space(s, 0);
  return i < s.size() && s[i] == '|';
}

bool is_attr_header(const std::u32string& s) { return starts_with_word(s, U"attr").has_value(); }

// The cells between the first and the last bar; `column` gets the column of
// the first cell.
std::u32string_view row_cells(const Line& line, int* column) {
  const std::u32string& s = line.text;
  size_t open = skip_space(s, 0);
  if (open == s.size() || s[open] != '|')
    fail(line.number, static_cast<int>(open) + 1, "expected a row between bars '|'");
  // The last bar closes the row, so bars between the two are cells: "|a|b|" holds the three cells
  // a, | and b.
  size_t close = s.rfind(U'|');
  if (close == open)
    fail(line.number, static_cast<int>(s.size()) + 1, "the row has no closing bar");
  size_t tail = skip_space(s, close + 1);
  if (tail != s.size()) fail(line.number, static_cast<int>(tail) + 1, "text after the closing bar");
  *column = static_cast<int>(open) + 2;
  // The result points into line.text and is valid only until the next line is read into it.
  return std::u32string_view(s).substr(open + 1, close - open - 1);
}

// Points at the first surplus cell, or just past the last cell of a short row. With cells from
// column 2 and 80 expected, 78 cells give column 80 and any surplus gives column 82.
void check_width(const Line& line, size_t count, size_t expected, int first_column,
                 const char* unit) {
  if (count == expected) return;
  int column = first_column + static_cast<int>(count < expected ? count : expected);
  fail(line.number, column,
       "the row has " + std::to_string(count) + " " + unit + ", " + std::to_string(expected) +
           " expected");
}

struct KeyUse {
  int line;
  int column;
};

// run() looks for the line that starts a record, and record() then takes every line up to 'end'.
// Both source and taker are held by reference and must outlive the parser.
class Parser {
 public:
  Parser(SourceLines& lines, const std::function<bool(const ParsedRecord&)>& take)
      : lines_(lines), take_(take) {}

  // False when the taker asked to stop.
  bool run() {
    int count = 0;
    while (advance()) {
      const Line& line = current_;
      size_t first = skip_space(line.text, 0);
      // Blank lines and '#' comments are skipped only here, between records; inside a record every
      // line counts.
      if (first == line.text.size() || line.text[first] == '#') continue;
      if (!starts_with_word(line.text, U"screen"))
        fail(line.number, static_cast<int>(first) + 1, "expected 'screen N' to start a record");
      // The 'screen' line is already read, so this makes the first take() in record() return it
      // again instead of moving on.
      held_ = true;
      if (!take_(record(++count))) return false;
    }
    if (count == 0) fail(current_.number == 0 ? 1 : current_.number, 1, "no screen records");
    return true;
  }

 private:
  // Reads the next line into current_; false at the end of the source (the
  // last line stays in current_, for the messages about the end).
  bool advance() {
    Got got = lines_.next(&raw_, &why_);
    if (got == Got::end) return false;
    if (got == Got::fault) {
      // At the first byte not taken: after the characters of the line read so far.
      int column = 1;
      // Counts the bytes that are not UTF-8 continuation bytes, which gives characters. current_
      // still holds the line before, hence number + 1 below.
      for (char b : raw_) column += (static_cast<uint8_t>(b) & 0xC0) != 0x80;
      fail(current_.number + 1, column, why_);
    }
    // Accepts CR LF line ends by dropping one '\r'.
    if (!raw_.empty() && raw_.back() == '\r') raw_.pop_back();
    // Must come before decode_line, which reports faults under this number.
    ++current_.number;
    decode_line(raw_, &current_);
    return true;
  }

  // The next line of a record; the one run() has just read when held_.
  const Line* take(int number) {
    if (held_) {
      held_ = false;
      return &current_;
    }
    if (!advance())
      fail(current_.number == 0 ? 1 : current_.number,
           current_.number == 0 ? 1 : static_cast<int>(current_.text.size()) + 1,
           "the source ends inside screen " + std::to_string(number) + " ('end' missing)");
    return &current_;
  }

  // Each take() overwrites current_, and head, line and attr all refer to it. Whatever is needed
  // from a line has to be used or copied before the next take().
  ParsedRecord record(int expected) {
    ParsedRecord rec;
    const Line& head = *take(expected);
    // run() has checked that the line starts with 'screen', so the optional holds a value.
    size_t i = skip_space(head.text, *starts_with_word(head.text, U"screen"));
    size_t digits = i;
    while (digits < head.text.size() && head.text[digits] >= '0' && head.text[digits] <= '9')
      ++digits;
    if (digits == i || (digits < head.text.size() && !is_space(head.text[digits])))
      fail(head.number, static_cast<int>(i) + 1, "'screen' needs a record number");
    long number = 0;
    // Stops adding digits once the value passes 1000000, so a long run of digits cannot overflow.
    // Leading zeros are harmless: 007 reads as 7.
    for (size_t k = i; k < digits && number <= 1000000; ++k)
      number = number * 10 + (head.text[k] - '0');
    if (number != expected) {
      std::string written;
      // Quotes the digits as typed, since number may have been cut short above.
      for (size_t k = i; k < digits; ++k) written += static_cast<char>(head.text[k]);
      fail(head.number, static_cast<int>(i) + 1,
           "screen " + written + " is out of order: screen " + std::to_string(expected) +
               " expected");
    }
    rec.label = label_of(head, digits);

    for (int row = 0; row < kRows; ++row) {
      const Line& line = *take(expected);
      if (!is_row(line.text)) {
        if (is_attr_header(line.text))
          fail(line.number, 1,
               "screen " + std::to_string(expected) + " has " + std::to_string(row) +
                   " character rows, 25 expected");
      }
      int column;
      std::u32string_view cells = row_cells(line, &column);
      for (size_t c = 0; c < cells.size(); ++c) {
        int byte = byte_of_glyph(cells[c]);
        if (byte < 0)
          fail(line.number, column + static_cast<int>(c),
               describe(cells[c]) + " is not a code page 437 character");
        // Cells past column 80 are still checked as glyphs but not stored, because check_width
        // comes after the loop. In the last row, cell 80 would land at 24 * 160 + 160 = 4000, past
        // the end of the record.
        if (c < kCols) rec.bytes[row * 160 + c * 2] = static_cast<uint8_t>(byte);
      }
      check_width(line, cells.size(), kCols, column, "glyphs");
    }

    const Line& attr = *take(expected);
    if (is_row(attr.text))
      fail(attr.number, 1,
           "screen " + std::to_string(expected) + " has more than 25 character rows");
    bool hex;
    if (is_word_line(attr.text, U"attr")) {
      hex = false;
    } else {
      auto after = starts_with_word(attr.text, U"attr");
      if (!after || !is_word_line(attr.text.substr(*after), U"hex"))
        fail(attr.number, static_cast<int>(skip_space(attr.text, 0)) + 1,
             "expected 'attr' or 'attr hex' after the character rows");
      hex = true;
    }

    std::vector<KeyUse> first_use(128, KeyUse{0, 0});
    // Copies of the key rows, needed because the legend follows the rows and can only be applied
    // at 'end'.
    std::u32string keys[kRows];
    for (int row = 0; row < kRows; ++row) {
      const Line& line = *take(expected);
      if (!is_row(line.text)) {
        if (starts_with_word(line.text, U"key") || is_word_line(line.text, U"end"))
          fail(line.number, 1,
               "screen " + std::to_string(expected) + " has " + std::to_string(row) +
                   " attribute rows, 25 expected");
      }
      int column;
      std::u32string_view cells = row_cells(line, &column);
      if (hex) {
        for (size_t c = 0; c < cells.size(); ++c)
          if (hex_value(cells[c]) < 0)
            fail(line.number, column + static_cast<int>(c),
                 describe(cells[c]) + " is not a hexadecimal digit");
        // Has to precede the conversion below, which reads cells up to index 159.
        check_width(line, cells.size(), kCols * 2, column, "hex digits");
        for (int c = 0; c < kCols; ++c)
          rec.bytes[row * 160 + c * 2 + 1] =
              static_cast<uint8_t>(hex_value(cells[c * 2]) * 16 + hex_value(cells[c * 2 + 1]));
      } else {
        for (size_t c = 0; c < cells.size(); ++c) {
          if (!is_key(cells[c]))
            fail(line.number, column + static_cast<int>(c),
                 describe(cells[c]) + " is not a key (keys are printable ASCII but space and '|')");
          KeyUse& use = first_use[cells[c]];
          if (use.line == 0) use = KeyUse{line.number, column + static_cast<int>(c)};
        }
        // Guarantees 80 keys in each stored row, which the lookup after 'end' relies on.
        check_width(line, cells.size(), kCols, column, "keys");
        keys[row] = cells;
      }
    }

    // An entry is meaningful only where declared_on is not 0; line numbers start at 1, so 0 can
    // stand for undeclared.
    int value[128];
    int declared_on[128] = {};
    for (;;) {
      const Line& line = *take(expected);
      if (is_word_line(line.text, U"end")) break;
      if (is_row(line.text))
        fail(line.number, 1,
             "screen " + std::to_string(expected) + " has more than 25 attribute rows");
      auto after = starts_with_word(line.text, U"key");
      if (!after)
        fail(line.number, static_cast<int>(skip_space(line.text, 0)) + 1,
             hex ? "expected 'end'" : "expected 'key K HH' or 'end'");
      if (hex) fail(line.number, 1, "'attr hex' takes no key lines");
      const std::u32string& s = line.text;
      size_t k = skip_space(s, *after);
      if (k == s.size() || !is_key(s[k]) || (k + 1 < s.size() && !is_space(s[k + 1])))
        fail(line.number, static_cast<int>(k) + 1,
             "expected a key (one printable ASCII character but space and '|')");
      char32_t key = s[k];
      // A second declaration is a fault even when it repeats the same value.
      if (declared_on[key])
        fail(line.number, static_cast<int>(k) + 1,
             "key '" + std::string(1, static_cast<char>(key)) +
                 "' is declared twice (first on line " + std::to_string(declared_on[key]) + ")");
      size_t h = skip_space(s, k + 1);
      // The length test comes first and guards the two reads after it. "key a 1F" gives 1 * 16 +
      // 15 = 31; a single digit, or text after the second one, is refused.
      if (h + 2 > s.size() || hex_value(s[h]) < 0 || hex_value(s[h + 1]) < 0 ||
          skip_space(s, h + 2) != s.size())
        fail(line.number, static_cast<int>(h) + 1,
             "expected the attribute as two hexadecimal digits");
      declared_on[key] = line.number;
      value[key] = hex_value(s[h]) * 16 + hex_value(s[h + 1]);
    }

    if (!hex) {
      for (int row = 0; row < kRows; ++row)
        for (int c = 0; c < kCols; ++c) {
          char32_t key = keys[row][c];
          // The message points at the first use of the key, not at the legend. A key that is
          // declared but never used is accepted.
          if (!declared_on[key])
            fail(first_use[key].line, first_use[key].column,
                 "key '" + std::string(1, static_cast<char>(key)) + "' is not declared");
          rec.bytes[row * 160 + c * 2 + 1] = static_cast<uint8_t>(value[key]);
        }
    }
    return rec;
  }

  // The label is the raw rest of the line after the number, trimmed.
  static std::string label_of(const Line& head, size_t after_number) {
    std::u32string_view rest = std::u32string_view(head.text).substr(after_number);
    while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && is_space(rest.back())) rest.remove_suffix(1);
    std::string out;
    for (char32_t c : rest) append_utf8(&out, c);
    return out;
  }

  SourceLines& lines_;
  const std::function<bool(const ParsedRecord&)>& take_;
  Line current_;
  std::string raw_, why_;
  // Set by run() when current_ has been read but not yet consumed; take() clears it.
  bool held_ = false;
};

}  // namespace

char32_t glyph_of(uint8_t byte) {
  if (byte == 0x00) return kNulMarker;
  if (byte == 0xFF) return kBlankMarker;
  return kCp437ToUnicode[byte];
}

// Undoes glyph_of and also accepts the no-break space, which glyph_of does not write. The markers
// are tested first.
int byte_of_glyph(char32_t glyph) {
  if (glyph == kNulMarker) return 0x00;
  if (glyph == kBlankMarker || glyph == kNoBreakSpace) return 0xFF;
  if (glyph < 0x20) return -1;  // a tab or a raw control character is a fault, not a glyph
  return cp437_from_unicode(glyph);
}

int legend_capacity() { return static_cast<int>(kKeyAlphabet.size()); }
// The index must be from 0 to legend_capacity() - 1 and is not checked: 0 gives '.', 1 gives 'a'.
char legend_key(int index) { return kKeyAlphabet[static_cast<size_t>(index)]; }

bool parse_source(SourceLines& lines, const std::function<bool(const ParsedRecord&)>& take,
                  SourceError* error) {
  try {
    if (Parser(lines, take).run()) return true;
    *error = SourceError{};  // stopped by the taker
    return false;
  } catch (const Fault& f) {
    *error = f.error;
    return false;
  }
}

bool parse_source(std::string_view text, std::vector<ParsedRecord>* records, SourceError* error) {
  records->clear();
  TextLines lines(text);
  auto take = [records](const ParsedRecord& r) {
    records->push_back(r);
    return true;
  };
  // This taker never stops the parser, so false here means a fault, and the records gathered
  // before it are dropped.
  if (parse_source(lines, take, error)) return true;
  records->clear();
  return false;
}

std::string format_error(const std::string& file_name, const SourceError& error) {
  return file_name + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " +
         error.message;
}

// The label goes on the 'screen' line as given, so it must not contain a line break. For the
// result to parse, number must also be the record's place in the source, counted from 1.
std::string write_record(const Record& record, int number, const std::string& label,
                         AttrForm form) {
  std::string out = "screen " + std::to_string(number);
  if (!label.empty()) out += " " + label;
  out += "\n";
  for (int row = 0; row < kRows; ++row) {
    out += '|';
    for (int c = 0; c < kCols; ++c) append_utf8(&out, glyph_of(record[row * 160 + c * 2]));
    out += "|\n";
  }

  // Attributes in order of first appearance, each given the next key.
  int key_of[256];
  // key_of maps an attribute to its index in both order and kKeyAlphabet, with -1 for not yet
  // seen. Attributes 07, 1F, 07 give order 07, 1F and the lines "key . 07" and "key a 1F".
  std::fill(std::begin(key_of), std::end(key_of), -1);
  std::vector<uint8_t> order;
  for (int i = 1; i < kRecordSize; i += 2)
    if (key_of[record[i]] < 0) {
      key_of[record[i]] = static_cast<int>(order.size());
      order.push_back(record[i]);
    }
  // With 94 or more distinct attributes the 93 keys run out, so hex is used even when the form is
  // automatic.
  if (form == AttrForm::hex || static_cast<int>(order.size()) > legend_capacity()) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += "attr hex\n";
    for (int row = 0; row < kRows; ++row) {
      out += '|';
      for (int c = 0; c < kCols; ++c) {
        uint8_t a = record[row * 160 + c * 2 + 1];
        out += kDigits[a >> 4];
        out += kDigits[a & 15];
      }
      out += "|\n";
    }
  } else {
    out += "attr\n";
    for (int row = 0; row < kRows; ++row) {
      out += '|';
      for (int c = 0; c < kCols; ++c) out += kKeyAlphabet[key_of[record[row * 160 + c * 2 + 1]]];
      out += "|\n";
    }
    for (size_t k = 0; k < order.size(); ++k) {
      char line[16];
      std::snprintf(line, sizeof line, "key %c %02X\n", kKeyAlphabet[k], order[k]);
      out += line;
    }
  }
  out += "end\n";
  return out;
}

std::string first_text(const Record& record) {
  // Works on code page 437 bytes; 80h to A5h is where that page has its accented letters.
  auto is_text = [](uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
           (b >= 0x80 && b <= 0xA5);
  };
  // Blanks and the box, shade and block characters that frame a screen.
  auto is_trim = [](uint8_t b) {
    return b == 0x00 || b == 0x20 || b == 0xFF || (b >= 0xB0 && b <= 0xDF);
  };
  for (int row = 0; row < kRows; ++row) {
    const uint8_t* cells = &record[row * 160];
    bool any = false;
    for (int c = 0; c < kCols && !any; ++c) any = is_text(cells[c * 2]);
    if (!any) continue;
    // The trimming loops need no bounds: the row holds a text byte, and no text byte is also a
    // trim byte, so both stop there at the latest.
    int from = 0, to = kCols - 1;
    while (is_trim(cells[from * 2])) ++from;
    while (is_trim(cells[to * 2])) --to;
    std::string out;
    for (int c = from; c <= to; ++c) {
      uint8_t b = cells[c * 2];
      // Inside the text, 00h and FFh become plain spaces rather than the markers that glyph_of
      // would give.
      append_utf8(&out, (b == 0x00 || b == 0xFF) ? U' ' : kCp437ToUnicode[b]);
    }
    return out;
  }
  return {};
}

}  // namespace vemra::screensrc
