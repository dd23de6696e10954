/*
 * Turns a named file or standard input into numbered records, whatever form it comes in.
 * RecordReader::open decides the form: sources, text art and standard input are read whole and go
 * through take_text into held_, while a screen file on disk stays behind input_ and is read as
 * asked. read and count then hide the difference, with empty_ standing for a permitted empty file.
 * The free functions at the end turn character and attribute bytes into UTF-8 and terminal colour
 * codes.
 */
#include "scrtool/records.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/cp437.h"
#include "pc/pc.h"
#include "scrtool/scrtool.h"
#include "textart/textart.h"

namespace vemra::scrtool {

namespace {

// The same limit serves named files and standard input, so both are judged alike. A source whose
// opening comments fill all of it is not recognised by content.
constexpr size_t kSniffBytes = 4096;

// Text art told by what it begins or ends with, for standard input.
std::optional<textart::Format> art_by_content(std::string_view bytes) {
  using textart::Format;
  if (bytes.substr(0, 5) == std::string_view("XBIN\x1A", 5)) return Format::xbin;
  // The SAUCE record is the last 128 bytes of the file, with its data type at offset 94 and its
  // file type at 95.
  if (bytes.size() < 128 || bytes.substr(bytes.size() - 128, 7) != "SAUCE00") return std::nullopt;
  const uint8_t type = static_cast<uint8_t>(bytes[bytes.size() - 128 + 94]);
  const uint8_t file_type = static_cast<uint8_t>(bytes[bytes.size() - 128 + 95]);
  if (type == textart::kSauceXBin) return Format::xbin;
  if (type == textart::kSauceBinaryText) return Format::bin;
  if (type == textart::kSauceCharacter) return file_type == 0 ? Format::txt : Format::ansi;
  return std::nullopt;
}

// The first bytes of a named file, found as the programs find screen files
// (nothing when it cannot be opened: the screen-file reader says why).
std::string read_head(const std::string& name) {
  FILE* f = pc::dos_fopen(name.c_str(), "rb");
  if (!f) return {};
  char buf[kSniffBytes];
  size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  return std::string(buf, n);
}

}  // namespace

bool named_source(const std::string& name) {
  static constexpr std::string_view kTail = ".src";
  // A name that is just ".src" has nothing before the extension and does not count.
  if (name.size() <= kTail.size()) return false;
  for (size_t i = 0; i < kTail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - kTail.size() + i])) != kTail[i])
      return false;
  return true;
}

// The first line that is neither blank nor a '#' comment decides. For "# x\n\n  screen 1" that is
// the third line, where i is 2 and the seven characters "screen " match; "screens" would not.
bool looks_like_source(std::string_view head) {
  size_t at = 0;
  while (at < head.size()) {
    size_t end = head.find('\n', at);
    std::string_view line = head.substr(at, end == std::string_view::npos ? head.npos : end - at);
    size_t i = line.find_first_not_of(" \t\r");
    if (i != std::string_view::npos && line[i] != '#')
      return line.substr(i, 7) == "screen " || line.substr(i, 7) == "screen\t";
    if (end == std::string_view::npos) return false;
    at = end + 1;
  }
  return false;
}

bool RecordReader::open(const std::string& name, bool allow_empty) {
  shown_ = name == "-" ? "standard input" : scrtool::shown(name);
  if (name == "-") {
    // Refused at once, as reading would otherwise sit waiting for someone to type records.
    if (::isatty(0)) {
      error("standard input is a terminal: name a file, or give one through a pipe or '<'");
      return false;
    }
    std::string bytes;
    if (!read_text_art("-", screensrc::kMaxScreenFileBytes, &bytes)) return false;
    return take_text(name, std::move(bytes));
  }
  struct stat st;
  // A stat that fails is passed over here; the reader chosen further down meets the missing file
  // and reports it.
  if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error("%s is a directory, not a screen file", shown_.c_str());
    return false;
  }
  std::optional<textart::Format> art = textart::format_of_path(name);
  if (art && *art == textart::Format::png) {
    error("%s: a PNG picture holds no records to compare", shown_.c_str());
    return false;
  }
  // The tests run from cheap to dear: the file is opened for a look at its head only when neither
  // its extension nor .src settles the matter.
  if (art || named_source(name) || looks_like_source(read_head(name))) {
    std::string bytes;
    if (!read_text_art(name, art ? textart::max_import_bytes(*art) : kMaxSourceBytes, &bytes))
      return false;
    return take_text(name, std::move(bytes));
  }
  return open_screen_file(name, allow_empty);
}

bool RecordReader::open_screen_file(const std::string& name, bool allow_empty) {
  struct stat st;
  // No ScreenInput is made for an empty file, so read answers kEnd, and count and partial answer
  // 0. Without allow_empty the file goes to ScreenInput like any other.
  if (allow_empty && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
    empty_ = true;
    return true;
  }
  input_ = std::make_unique<screensrc::ScreenInput>();
  if (!input_->open(name)) return false;
  // When the size is known beforehand, an incomplete last record is refused before any record is
  // handed out. Otherwise read finds it on reaching the end.
  if (input_->counted() && input_->partial()) {
    report_partial(*input_);
    return false;
  }
  return true;
}

// A source, a text-art file, or a screen file from standard input: whole.
bool RecordReader::take_text(const std::string& name, std::string bytes) {
  // Standard input has no extension to go by, so its content is examined instead.
  std::optional<textart::Format> art =
      name == "-" ? art_by_content(bytes) : textart::format_of_path(name);
  if (art) {
    kind_ = RecordsKind::text_art;
    textart::Imported got;
    bool ok = false;
    switch (*art) {
      case textart::Format::bin: ok = textart::import_bin(bytes, &got); break;
      case textart::Format::xbin: ok = textart::import_xbin(bytes, &got); break;
      case textart::Format::ansi: ok = textart::import_ansi(bytes, &got); break;
      case textart::Format::utf8ansi: ok = textart::import_utf8ansi(bytes, &got); break;
      case textart::Format::txt: ok = textart::import_txt(bytes, &got); break;
      // Not reached: open refuses a named PNG, and art_by_content does not return this format.
      case textart::Format::png: break;
    }
    if (!ok) {
      error("%s: %s", shown_.c_str(), scrtool::shown(got.error).c_str());
      return false;
    }
    held_ = std::move(got.records);
    return true;
  }
  // A named file that gets here was already judged a source by open, so only standard input is
  // examined. If it is no source either, its bytes are taken as raw records.
  if (name != "-" || looks_like_source(std::string_view(bytes).substr(0, kSniffBytes))) {
    kind_ = RecordsKind::source;
    std::vector<screensrc::ParsedRecord> parsed;
    screensrc::SourceError fault;
    if (!screensrc::parse_source(bytes, &parsed, &fault)) {
      std::fprintf(stderr, "%s\n", screensrc::format_error(shown_, fault).c_str());
      return false;
    }
    for (const auto& p : parsed) held_.push_back(p.bytes);
    return true;
  }
  if (bytes.empty()) {
    error("%s is empty: it holds no records", shown_.c_str());
    return false;
  }
  if (bytes.size() % screensrc::kRecordSize) {
    // With 4000-byte records, 8100 bytes are two whole ones and 100 bytes over, so the message
    // names record 3 as having only 100 bytes.
    error("%s: %zu bytes is not a whole number of %d-byte records: record %zu has only %zu bytes",
          shown_.c_str(), bytes.size(), screensrc::kRecordSize,
          bytes.size() / screensrc::kRecordSize + 1, bytes.size() % screensrc::kRecordSize);
    return false;
  }
  held_.resize(bytes.size() / screensrc::kRecordSize);
  for (size_t i = 0; i < held_.size(); ++i)
    std::memcpy(held_[i].data(), bytes.data() + i * screensrc::kRecordSize,
                screensrc::kRecordSize);
  return true;
}

RecordReader::Result RecordReader::read(long n, Record* out) {
  if (empty_) return kEnd;
  if (input_) {
    switch (input_->read(n, out)) {
      case screensrc::ScreenInput::kRecord: return kRecord;
      case screensrc::ScreenInput::kEnd:
        // The end of the data is a clean end only if no part of a record is left over; otherwise
        // the caller gets kFailed and the message is already out.
        if (input_->partial()) {
          report_partial(*input_);
          return kFailed;
        }
        return kEnd;
      case screensrc::ScreenInput::kFailed: return kFailed;
    }
  }
  // Records are numbered from 1 while held_ starts at 0. A number outside the range is answered as
  // the end, not as a failure.
  if (n < 1 || n > static_cast<long>(held_.size())) return kEnd;
  *out = held_[static_cast<size_t>(n - 1)];
  return kRecord;
}

long RecordReader::count() const {
  if (empty_) return 0;
  return input_ ? input_->whole() : static_cast<long>(held_.size());
}

std::string glyph_text(uint8_t byte) {
  // One character takes at most four bytes in UTF-8. The encoder's return value serves as the
  // length, so no terminator is needed.
  char buf[4];
  return std::string(buf, utf8_encode(screensrc::glyph_of(byte), buf));
}

std::string shown_glyph(uint8_t byte) {
  if (byte == 0x00 || byte == 0xFF) return " ";
  char buf[4];
  return std::string(buf, utf8_encode(kCp437ToUnicode[byte], buf));
}

// The leading 0 resets what an earlier attribute set, blink included. Attribute 1Eh has foreground
// 14 and background 1, giving 90 + 3 and 40 + 4, so "0;93;44"; 9Eh adds ";5" for blink.
std::string sgr_of(uint8_t attribute) {
  // The PC numbers its colours blue first, the terminal red first.
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
  std::string s = "\x1b[0;" + std::to_string((fg & 8 ? 90 : 30) + kAnsi[fg & 7]) + ";" +
                  std::to_string(40 + kAnsi[bg]);
  if (attribute & 0x80) s += ";5";
  return s + "m";
}

}  // namespace vemra::scrtool
