// The SAUCE record that text-art files carry at their end, and the names of
// the formats.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc/cp437.h"
#include "textart/textart.h"

namespace vemra::textart {
namespace {

// Packs a Sauce into trailer bytes, parses one back from the end of a file, and maps formats to
// names and extensions. For writing, sauce_for turns the options into code page 437 fields and
// encode_sauce lays them out. For reading, find_sauce walks back from the record over the comment
// block and the EOF byte to learn where the data ends, and sauce_text makes the fields UTF-8
// again. encode_sauce and find_sauce rely on the same offsets and widths, so a change in one must
// be made in the other.
constexpr int kCommentLine = 64;
constexpr std::string_view kCommentId = "COMNT";

// Only s is lowered, so tail must be given in lower case or it cannot match.
bool ends_with_nocase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i])
      return false;
  return true;
}

// Appends exactly width bytes whatever the text's length, which keeps the later fields at their
// fixed offsets.
void put_field(std::string* out, std::string_view text, size_t width) {
  std::string_view cut = text.substr(0, std::min(text.size(), width));
  out->append(cut);
  out->append(width - cut.size(), ' ');
}

void put_u16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

uint16_t get_u16(std::string_view s, size_t at) {
  // The casts to uint8_t stop a byte from 80h up being sign-extended and spoiling the high half.
  // The caller must ensure that at + 1 is inside s.
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// A text field with its blank (or NUL) padding taken off.
std::string get_field(std::string_view s, size_t at, size_t width) {
  std::string_view f = s.substr(at, width);
  while (!f.empty() && (f.back() == ' ' || f.back() == '\0')) f.remove_suffix(1);
  return std::string(f);
}

}  // namespace

std::string cp437_text(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char32_t c;
    int n = utf8_decode(text.data() + i, text.size() - i, &c);
    if (n <= 0) {
      // Skipping a single byte lets decoding pick up again at the next valid sequence; each
      // undecodable byte gives its own '?'.
      out += '?';
      ++i;
      continue;
    }
    i += static_cast<size_t>(n);
    int b = c < 0x80 ? static_cast<int>(c) : cp437_from_unicode(c);
    // One test catches both a negative result, for a character the code page lacks, and values
    // below 20h, so a newline in a title becomes '?' as well.
    out += b < 0x20 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::string sauce_text(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    char buf[4];
    uint8_t b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out += c;  // control bytes stay, for the caller to quote
    } else {
      out.append(buf, utf8_encode(kCp437ToUnicode[b], buf));
    }
  }
  return out;
}

namespace {

// Today as CCYYMMDD; SOURCE_DATE_EPOCH makes it reproducible.
std::string today() {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end;
    long long v = std::strtoll(epoch, &end, 10);
    // An empty, negative or partly numeric value leaves the clock's time in place. A value of
    // 86400 gives 19700102.
    if (*end == '\0' && v >= 0) now = static_cast<std::time_t>(v);
  }
  std::tm tm{};
  // UTC, so the same moment gives the same date in every time zone.
  gmtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

}  // namespace

// Matches exactly, case included; format_of_path lowers the extension before it calls this.
std::optional<Format> format_named(std::string_view name) {
  struct Name {
    std::string_view name;
    Format format;
  };
  // The short names xb and ans are also what format_of_path passes for .xb and .ans, so those rows
  // serve file names too.
  static constexpr Name kNames[] = {
      {"bin", Format::bin},   {"xbin", Format::xbin}, {"xb", Format::xbin},
      {"ansi", Format::ansi}, {"ans", Format::ansi},  {"utf8ansi", Format::utf8ansi},
      {"txt", Format::txt},   {"png", Format::png},
  };
  for (const Name& n : kNames)
    if (n.name == name) return n.format;
  return std::nullopt;
}

size_t extension_length(std::string_view path) {
  // ".utf8.ans" must stay ahead of ".ans", which matches the same paths and would hide it.
  static constexpr std::string_view kExtensions[] = {".utf8.ans", ".bin", ".xb",
                                                     ".ans",      ".txt", ".png"};
  for (std::string_view e : kExtensions)
    if (ends_with_nocase(path, e) && path.size() > e.size()) return e.size();
  return 0;
}

std::optional<Format> format_of_input_path(std::string_view path) {
  // These endings are tested here because extension_length does not know them; format_of_path
  // alone finds no format for them.
  for (std::string_view e : {".asc", ".nfo", ".diz"})
    if (ends_with_nocase(path, e) && path.size() > e.size()) return Format::txt;
  return format_of_path(path);
}

const char* format_title(Format format) {
  switch (format) {
    case Format::bin: return "BIN";
    case Format::xbin: return "XBin";
    case Format::ansi: return "ANSI";
    case Format::utf8ansi: return "UTF-8 ANSI";
    case Format::txt: return "text";
    case Format::png: return "PNG";
  }
  return "";
}

std::optional<Format> format_of_path(std::string_view path) {
  size_t n = extension_length(path);
  if (n == 0) return std::nullopt;
  std::string ext(path.substr(path.size() - n));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Handled apart because kNames has no "utf8.ans". Other extensions just lose their dot: "A.XB"
  // gives ".xb", then "xb", then Format::xbin.
  if (ext == ".utf8.ans") return Format::utf8ansi;
  return format_named(ext.substr(1));
}

std::string_view extension_of(Format format) {
  switch (format) {
    case Format::bin: return ".bin";
    case Format::xbin: return ".xb";
    case Format::ansi: return ".ans";
    case Format::utf8ansi: return ".utf8.ans";
    case Format::txt: return ".txt";
    case Format::png: return ".png";
  }
  return "";
}

std::string encode_sauce(const Sauce& s) {
  std::string out(1, static_cast<char>(kEof));
  // The record stores the count in one byte, so comments after the 255th are dropped.
  size_t comments = std::min<size_t>(s.comments.size(), 255);
  if (comments > 0) {
    out += kCommentId;
    for (size_t i = 0; i < comments; ++i) put_field(&out, s.comments[i], kCommentLine);
  }
  // Seven bytes, so the title starts at offset 7. The widths then add up to 42, 62, 82 and 90,
  // where find_sauce reads the file size.
  out += "SAUCE00";
  put_field(&out, s.title, 35);
  put_field(&out, s.author, 20);
  put_field(&out, s.group, 20);
  put_field(&out, s.date, 8);
  // Low byte first: 4000 is written as A0 0F 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((s.file_size >> (8 * i)) & 0xFF));
  out.push_back(static_cast<char>(s.data_type));
  out.push_back(static_cast<char>(s.file_type));
  for (uint16_t t : s.tinfo) put_u16(&out, t);
  out.push_back(static_cast<char>(comments));
  out.push_back(static_cast<char>(s.flags));
  std::string font = s.font.substr(0, std::min<size_t>(s.font.size(), 22));
  out += font;
  // The font is padded with NULs, unlike the other text fields; get_field strips both kinds. This
  // brings the record to 128 bytes.
  out.append(22 - font.size(), '\0');
  return out;
}

SauceFound find_sauce(std::string_view file) { return find_sauce(file, 0); }

SauceFound find_sauce(std::string_view file, size_t base) {
  SauceFound f;
  // The result for a file without a record: all of it, counted from the start of the larger file,
  // is content.
  f.content_size = base + file.size();
  if (file.size() < kSauceSize) return f;
  size_t at = file.size() - kSauceSize;
  std::string_view rec = file.substr(at);
  if (rec.substr(0, 5) != "SAUCE") return f;
  f.present = true;
  Sauce& s = f.sauce;
  s.title = get_field(rec, 7, 35);
  s.author = get_field(rec, 42, 20);
  s.group = get_field(rec, 62, 20);
  s.date = get_field(rec, 82, 8);
  s.file_size = static_cast<uint32_t>(static_cast<uint8_t>(rec[90])) |
                static_cast<uint32_t>(static_cast<uint8_t>(rec[91])) << 8 |
                static_cast<uint32_t>(static_cast<uint8_t>(rec[92])) << 16 |
                static_cast<uint32_t>(static_cast<uint8_t>(rec[93])) << 24;
  s.data_type = static_cast<uint8_t>(rec[94]);
  s.file_type = static_cast<uint8_t>(rec[95]);
  for (int i = 0; i < 4; ++i) s.tinfo[i] = get_u16(rec, 96 + 2 * static_cast<size_t>(i));
  uint8_t comments = static_cast<uint8_t>(rec[104]);
  s.flags = static_cast<uint8_t>(rec[105]);
  s.font = get_field(rec, 106, 22);

  // Counts back from the record within the bytes passed in; base is added only once the data's end
  // is known.
  size_t end = at;
  if (comments > 0) {
    size_t block = kCommentId.size() + static_cast<size_t>(comments) * kCommentLine;
    // The size test has to come first: with block larger than at, the subtraction would wrap
    // around. Two comments make a block of 5 + 2 * 64 = 133 bytes.
    if (block > at || file.substr(at - block, kCommentId.size()) != kCommentId) {
      f.notes.push_back("the SAUCE record names " + std::to_string(comments) +
                        " comment lines that are not there: they are ignored");
    } else {
      end = at - block;
      for (size_t i = 0; i < comments; ++i)
        s.comments.push_back(
            get_field(file, end + kCommentId.size() + i * kCommentLine, kCommentLine));
    }
  }
  // Takes off one EOF byte at most. For 4000 bytes of data, an EOF byte and a bare record, end
  // goes from 4001 to 4000.
  if (end > 0 && static_cast<uint8_t>(file[end - 1]) == kEof) --end;
  const size_t data = base + end;
  // A stated size of 0 counts as not given. A mismatch only adds a note; content_size comes from
  // the positions found.
  if (s.file_size != 0 && s.file_size != data) {
    if (s.file_size < data) {
      // Some tools put the SAUCE after data they did not count; the data
      // type's own sizes decide what is read.
      f.notes.push_back("the SAUCE record gives a file size of " + std::to_string(s.file_size) +
                        " bytes, but " + std::to_string(data) + " come before it");
    } else {
      f.notes.push_back("the SAUCE record gives a file size of " + std::to_string(s.file_size) +
                        " bytes, more than the file holds: the size is ignored");
    }
  }
  f.content_size = data;
  return f;
}

// Leaves file_size, data_type, file_type and tinfo at zero. The date is passed on as given, and
// put_field cuts it to 8 bytes later.
Sauce sauce_for(const Record& record, const ExportOptions& o) {
  Sauce s;
  s.title = cp437_text(o.title.empty() ? screensrc::first_text(record) : o.title);
  s.author = cp437_text(o.author);
  s.group = cp437_text(o.group);
  s.date = o.date.empty() ? today() : o.date;
  // The font and the flags of character and binary text; a format without
  // them clears them.
  s.font = "IBM VGA";
  // One of the two spacing bits is set in every case; nine together with ice gives 04h | 01h =
  // 05h.
  s.flags = o.nine ? kSauce9Pixel : kSauce8Pixel;
  if (o.ice) s.flags |= kSauceIce;
  return s;
}

}  // namespace vemra::textart
