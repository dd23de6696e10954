// What the imports share: the choice of reader, the notes on a SAUCE
// record, the columns taken, and the format a file's bytes show.
#include <algorithm>

#include "pc/cp437.h"
#include "textart/canvas.h"
#include "textart/textart.h"

namespace vemra::textart {

// Picks the reader for a file's bytes and holds the steps readers share. import_art checks the
// column options, then hands the bytes to one reader; read_txt, for example, calls note_sauce
// before it decodes and take_columns once it knows the width. Messages travel in Imported: notes
// for what the user should know, error when a call returns false. format_of_content stands apart
// from that path: it looks at the bytes and returns a Format without importing anything.
std::string ice_note(const std::string& who) {
  return who +
         " says bit 7 is a bright background (iCE colours): the bit is kept; "
         "show it with 'scrtool show --ice', paint it with 'qor --ice'";
}

// Sets *ice to true when the flag counts and otherwise leaves it as the caller had it, so the
// caller must initialise it.
void note_sauce(const SauceFound& found, std::vector<std::string>* notes, bool* ice) {
  if (!found.present) return;
  const Sauce& s = found.sauce;
  std::string who;
  auto add = [&who](const char* what, const std::string& value) {
    if (value.empty()) return;
    // The prefix goes in with the first field that has text: title A and group B give SAUCE: title
    // "A", group "B".
    who += who.empty() ? "SAUCE: " : ", ";
    who += what;
    who += " \"" + sauce_text(value) + "\"";
  };
  add("title", s.title);
  add("author", s.author);
  add("group", s.group);
  // Goes in front of notes already there, such as those read_txt copies from find_sauce.
  if (!who.empty()) notes->insert(notes->begin(), who);
  // Only character and binary text keep the flag in the SAUCE record.
  if ((s.flags & kSauceIce) &&
      (s.data_type == kSauceCharacter || s.data_type == kSauceBinaryText)) {
    notes->push_back(ice_note("the SAUCE record"));
    *ice = true;
  }
}

// Checks and reports only; it cuts no cells. A start at column 1 passes without a note, however
// wide the picture is.
bool take_columns(const ImportOptions& o, int width, Imported* out) {
  if (o.from_column <= 1) return true;
  if (o.from_column > width) {
    out->error = "--from-column " + std::to_string(o.from_column) +
                 " is past the picture's width of " + counted(width, "column", "columns");
    return false;
  }
  // With width 100 and from_column 41 this is min(100, 120) = 100: 60 columns are taken and the
  // note adds that the rest is blank.
  const int last = std::min(width, o.from_column + kCols - 1);
  out->notes.push_back("columns " + std::to_string(o.from_column) + " to " +
                       std::to_string(last) + " of " + std::to_string(width) + " are taken" +
                       (last - o.from_column + 1 < kCols ? ": the rest of each row is blank" : ""));
  return true;
}

bool import_art(Format format, std::string_view file, const ImportOptions& o, Imported* out) {
  // Checked before any reader runs, because read_txt uses from_column - 1 as its canvas start.
  // Zero columns is valid and leaves the width to the SAUCE record.
  if (o.columns < 0 || o.columns > kMaxColumns || o.from_column < 1 ||
      o.from_column > kMaxColumns) {
    out->error = "the columns to take are out of range";
    return false;
  }
  switch (format) {
    case Format::bin: return read_bin(file, o, out);
    case Format::xbin: return read_xbin(file, o, out);
    case Format::ansi: return read_ansi(file, false, o, out);
    case Format::utf8ansi: return read_ansi(file, true, o, out);
    case Format::txt: return read_txt(file, o, out);
    case Format::png: break;
  }
  out->error = "a PNG picture cannot be imported";
  return false;
}

bool import_bin(std::string_view file, Imported* out) {
  return import_art(Format::bin, file, {}, out);
}
bool import_xbin(std::string_view file, Imported* out) {
  return import_art(Format::xbin, file, {}, out);
}
bool import_ansi(std::string_view file, Imported* out) {
  return import_art(Format::ansi, file, {}, out);
}
bool import_utf8ansi(std::string_view file, Imported* out) {
  return import_art(Format::utf8ansi, file, {}, out);
}
bool import_txt(std::string_view file, Imported* out) {
  return import_art(Format::txt, file, {}, out);
}

namespace {

// Whether text holds a byte from 80h and all of it reads as UTF-8.
bool is_utf8_beyond_ascii(std::string_view text) {
  bool beyond = false;
  for (size_t i = 0; i < text.size();) {
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    int n = utf8_decode(text.data() + i, text.size() - i, &c);
    if (n <= 0) return false;
    beyond = true;
    i += static_cast<size_t>(n);
  }
  // Still false for pure ASCII, so text_of reports such a file as ansi.
  return beyond;
}

Format text_of(std::string_view data, bool escapes) {
  if (!escapes) return Format::txt;
  return is_utf8_beyond_ascii(data) ? Format::utf8ansi : Format::ansi;
}

}  // namespace

Format format_of_content(std::string_view file) {
  if (file.substr(0, 5) == "XBIN\x1A") return Format::xbin;
  SauceFound found = find_sauce(file);
  // The SAUCE must be off before the tests below: its NUL bytes would make a text look like cells.
  std::string_view data = file.substr(0, found.content_size);
  const bool escapes = data.find("\x1B[") != std::string_view::npos;
  // A declared type wins over the guesses: file type 0 is text even with escapes in it, 1 and 2
  // are ANSI even without. Other types fall through.
  if (found.present) {
    const Sauce& s = found.sauce;
    if (s.data_type == kSauceXBin) return Format::xbin;
    if (s.data_type == kSauceBinaryText) return Format::bin;
    if (s.data_type == kSauceCharacter && s.file_type == 0) return Format::txt;
    if (s.data_type == kSauceCharacter && (s.file_type == 1 || s.file_type == 2))
      return text_of(data, true);
  }
  if (escapes) return text_of(data, true);
  // Cells: a byte that no text holds (the attribute of most cells is one),
  // or rows of 80 cells without a line end.
  for (char ch : data) {
    uint8_t b = static_cast<uint8_t>(ch);
    // The attribute 07h, light grey on black, is such a byte, so an ordinary screen is recognised
    // at its first cell of that colour.
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != 0x0C && b != kEof)
      return Format::bin;
  }
  // A row is 160 bytes, so 4000 bytes without a newline count as 25 rows. The empty test is needed
  // because 0 % 160 is 0 too.
  if (!data.empty() && data.size() % (kCols * 2) == 0 &&
      data.find('\n') == std::string_view::npos)
    return Format::bin;
  return Format::txt;
}

}  // namespace vemra::textart
