// scrtool sauce FILE [--title T] [--author A] [--group G] [--comment C]: the
// SAUCE record of a text-art file, shown, or changed in place.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "scrtool/options.h"
#include "scrtool/output.h"
#include "scrtool/scrtool.h"
#include "textart/textart.h"

namespace vemra::scrtool {

using namespace textart;

const char* const kSauceHelp =
    "Usage: scrtool sauce FILE [--title T] [--author A] [--group G] [--comment C]\n"
    "Shows the fields of the SAUCE record at the end of the text-art file FILE.\n"
    "With any of the options, changes those fields in place instead: the rest\n"
    "of the record and every byte before it stay as they are, and FILE is\n"
    "replaced whole or not at all.\n"
    "  --title T     the title, at most 35 characters\n"
    "  --author A    the author, at most 20\n"
    "  --group G     the group, at most 20\n"
    "  --comment C   the comment lines (a line end in C starts the next; a line\n"
    "                longer than 64 characters goes on in the next); '' takes\n"
    "                the comments away\n"
    "Texts are written in code page 437; a character it lacks becomes '?'.\n";

namespace {

const std::vector<OptionSpec> kOptions = {
    {0, "title", true}, {0, "author", true}, {0, "group", true}, {0, "comment", true}};

// Splitting new comments and measuring the old block both rely on this width.
constexpr size_t kCommentLine = 64;

// The message goes in as an argument, not as the format, so a '%' in the user's text prints as
// itself.
[[noreturn]] void usage(const std::string& message) { usage_error("%s", message.c_str()); }

// Offsets of the fields in the 128-byte record.
constexpr size_t kTitleAt = 7, kAuthorAt = 42, kGroupAt = 62, kCommentsAt = 104;

const char* data_type_name(uint8_t type) {
  static const char* const kNames[] = {"None",       "Character", "Bitmap",  "Vector",    "Audio",
                                       "BinaryText", "XBin",      "Archive", "Executable"};
  // Types 0 to 8 have a name; a higher number read from the file must not index past the table.
  return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : "unknown";
}

const char* character_type_name(uint8_t type) {
  static const char* const kNames[] = {"ASCII",   "ANSi",   "ANSiMation", "RIP script", "PCBoard",
                                       "Avatar",  "HTML",   "Source",     "TundraDraw"};
  return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : "unknown";
}

std::string text_of(const std::string& field) { return shown(sauce_text(field)); }

std::string describe(const std::string& name, const Sauce& s) {
  std::string out = shown(name) + "\n";
  // Pads each label to 12 characters so the values line up. A label longer than that would make
  // the count wrap around, so new ones must stay within 12.
  auto line = [&out](const char* label, const std::string& value) {
    out += "  ";
    out += label;
    out.append(12 - std::strlen(label), ' ');
    out += value + "\n";
  };
  line("Title:", text_of(s.title));
  line("Author:", text_of(s.author));
  line("Group:", text_of(s.group));
  std::string date = text_of(s.date);
  // Only eight digits are taken apart, 19970401 becoming 1997-04-01; anything else is shown as it
  // stands in the record.
  if (s.date.size() == 8 && s.date.find_first_not_of("0123456789") == std::string::npos)
    date = s.date.substr(0, 4) + "-" + s.date.substr(4, 2) + "-" + s.date.substr(6, 2);
  line("Date:", date);
  line("File size:", std::to_string(s.file_size) + " bytes");
  line("Data type:", std::to_string(s.data_type) + " (" + data_type_name(s.data_type) + ")");
  std::string file_type = std::to_string(s.file_type);
  const bool character = s.data_type == kSauceCharacter;
  if (character) file_type += std::string(" (") + character_type_name(s.file_type) + ")";
  // BinaryText keeps half its width in the file type, so 80 means 160 columns.
  if (s.data_type == kSauceBinaryText)
    file_type += " (" + std::to_string(s.file_type * 2) + " columns)";
  line("File type:", file_type);
  // Width and height are shown for character types 0, 1, 2, 4, 5 and 8 and for XBin. For the
  // others the four TInfo numbers are printed without a meaning attached.
  if ((character && s.file_type != 3 && s.file_type < 6) ||
      (character && s.file_type == 8) || s.data_type == kSauceXBin) {
    line("Width:", std::to_string(s.tinfo[0]) + " columns");
    line("Height:", std::to_string(s.tinfo[1]) + " lines");
  } else {
    line("TInfo:", std::to_string(s.tinfo[0]) + " " + std::to_string(s.tinfo[1]) + " " +
                       std::to_string(s.tinfo[2]) + " " + std::to_string(s.tinfo[3]));
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02Xh", s.flags);
  std::string flags = hex;
  if (character || s.data_type == kSauceBinaryText) {
    std::string what;
    auto add = [&what](const char* t) { what += (what.empty() ? "" : ", ") + std::string(t); };
    add(s.flags & kSauceIce ? "iCE colours (bit 7 a bright background)" : "bit 7 blinks");
    // Bits 1 and 2 hold the letter spacing, bits 3 and 4 the aspect ratio. Flags 0Ch give spacing
    // 2 and aspect 1: a 9-pixel font, stretched as on a CRT. The values 0 and 3 add no words.
    int spacing = (s.flags >> 1) & 3, aspect = (s.flags >> 3) & 3;
    if (spacing == 1) add("8-pixel font");
    if (spacing == 2) add("9-pixel font");
    if (aspect == 1) add("stretched as on a CRT");
    if (aspect == 2) add("square pixels");
    flags += " (" + what + ")";
  }
  line("Flags:", flags);
  line("Font:", text_of(s.font));
  line("Comments:", std::to_string(s.comments.size()));
  for (const std::string& c : s.comments) out += "    " + text_of(c) + "\n";
  return out;
}

// A field given on the command line, in code page 437 and within its width.
std::optional<std::string> field(const ParsedArgs& a, const char* key, size_t width) {
  std::optional<std::string> text = a.value(key);
  // An option left out is nullopt and leaves the field alone, while one given as '' is an empty
  // string and blanks it.
  if (!text) return std::nullopt;
  std::string cp = cp437_text(*text);
  // Measured after conversion, when each character is one byte, so an accented letter that takes
  // two bytes in UTF-8 counts once.
  if (cp.size() > width)
    usage(a.spelled(key) + " takes at most " + std::to_string(width) + " characters, not " +
          std::to_string(cp.size()));
  return cp;
}

// The comment block for the text given: lines of 64 characters.
std::string comment_block(const std::string& text, uint8_t* count) {
  std::vector<std::string> lines;
  size_t at = 0;
  // A line end at the very end starts no line.
  while (!text.empty() && at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Text with CR LF line ends would otherwise carry the CR into the record.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string cp = cp437_text(line);
    // The body runs at least once, so an empty line in the text still yields a blank comment line.
    // A line of 150 characters becomes three, of 64, 64 and 22.
    do {
      lines.push_back(cp.substr(0, kCommentLine));
      cp.erase(0, std::min(cp.size(), kCommentLine));
    } while (!cp.empty());
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // The record keeps the count in a single byte, so it is checked before the cast could cut it
  // down.
  if (lines.size() > 255)
    usage("--comment gives " + std::to_string(lines.size()) +
          " lines: a SAUCE record holds at most 255");
  *count = static_cast<uint8_t>(lines.size());
  // No lines means no "COMNT" mark either; this is how --comment '' removes the whole block.
  if (lines.empty()) return "";
  std::string block = "COMNT";
  // Every line is filled with spaces to 64 bytes, since the block has no separators. Two lines
  // make 5 + 128 = 133 bytes.
  for (const std::string& l : lines) block += l + std::string(kCommentLine - l.size(), ' ');
  return block;
}

// Overwrites exactly width bytes, so the record keeps its length and later fields their offsets.
// The value must not be longer than width, which field has already checked.
void put_field(std::string* record, size_t at, const std::string& value, size_t width) {
  record->replace(at, width, value + std::string(width - value.size(), ' '));
}

// Copies the first `size` bytes of f to out.
bool copy_bytes(FILE* f, size_t size, Output* out, const std::string& name) {
  if (std::fseek(f, 0, SEEK_SET) != 0) {
    error("cannot read %s: %s", shown(name).c_str(), std::strerror(errno));
    return false;
  }
  // Copied in pieces, so a large file does not have to fit in memory.
  char buf[65536];
  while (size > 0) {
    size_t n = std::fread(buf, 1, std::min(size, sizeof buf), f);
    // Nothing read before size is used up means a read error or a file cut short since it was
    // measured; ferror tells which.
    if (n == 0) {
      error("cannot read %s: %s", shown(name).c_str(),
            std::ferror(f) ? std::strerror(errno) : "it became shorter");
      return false;
    }
    if (!out->write({buf, n})) return false;
    size -= n;
  }
  return true;
}

}  // namespace

int sauce_command(int argc, char** argv) {
  ParsedArgs a = parse_options(argc, argv, kOptions);
  if (a.operands.size() != 1) usage("sauce takes one FILE");
  const std::string& name = a.operands[0];
  if (name == "-") usage("sauce reads and changes a file in place: FILE cannot be '-'");
  // Values are checked before the file is opened, so a usage error ends the program with nothing
  // touched.
  const std::optional<std::string> title = field(a, "title", 35), author = field(a, "author", 20),
                                   group = field(a, "group", 20);
  uint8_t comments = 0;
  const std::optional<std::string> comment = a.value("comment");
  const std::string block = comment ? comment_block(*comment, &comments) : "";
  // Tests whether options were given, not whether they hold text, so --comment '' counts as a
  // change.
  const bool change = title || author || group || comment;

  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    error("cannot open %s: %s", shown(name).c_str(), std::strerror(errno));
    return 1;
  }
  // Closes f on every return below. The file has to stay open until the copy is done, because the
  // bytes that are kept are read from it.
  struct FileCloser {
    FILE* f;
    ~FileCloser() { std::fclose(f); }
  } closer{f};
  struct stat st;
  // Asks about the open file rather than the name, so the check and the size belong to the file
  // being read.
  if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    error("%s is not a regular file", shown(name).c_str());
    return 1;
  }
  // Only the end of the file is read: the record and its comments.
  const size_t size = static_cast<size_t>(st.st_size);
  // base is the file offset of the tail's first byte, and 0 for a file short enough to be read
  // whole. File offsets need base subtracted before they index tail.
  const size_t base = size > kMaxSauceTail ? size - kMaxSauceTail : 0;
  std::string tail(size - base, '\0');
  if (std::fseek(f, static_cast<long>(base), SEEK_SET) != 0 ||
      std::fread(tail.data(), 1, tail.size(), f) != tail.size()) {
    error("cannot read %s: %s", shown(name).c_str(), std::strerror(errno));
    return 1;
  }
  SauceFound found = find_sauce(tail, base);
  if (!found.present) {
    error("%s has no SAUCE record%s", shown(name).c_str(),
          change ? " to change (scrtool export writes one)" : "");
    return 1;
  }
  for (const std::string& note : found.notes)
    error("%s: note: %s", shown(name).c_str(), shown(note).c_str());
  // Showing the record ends here; everything below rewrites the file.
  if (!change) return write_stdout(describe(name, found.sauce)) ? 0 : 1;

  // What stays: every byte before the comment block (before the record when
  // there is none), and the record but for the fields changed.
  const size_t record_at = size - kSauceSize;
  const size_t old_block = found.sauce.comments.empty()
                               ? 0
                               : 5 + found.sauce.comments.size() * kCommentLine;
  const size_t keep = record_at - old_block;
  std::string record = tail.substr(record_at - base);
  if (title) put_field(&record, kTitleAt, *title, 35);
  if (author) put_field(&record, kAuthorAt, *author, 20);
  if (group) put_field(&record, kGroupAt, *group, 20);
  // Without --comment the old block goes back byte for byte, not rebuilt from its parsed lines.
  std::string new_block = tail.substr(keep - base, old_block);
  if (comment) {
    new_block = block;
    // The count must change together with the block, since readers use it to find where the block
    // starts.
    record[kCommentsAt] = static_cast<char>(comments);
  }
  Output out;
  // The order is that of the file: kept bytes, comment block, record last. The step that fails has
  // already printed its message, and out's destructor drops whatever was not committed.
  if (!out.open(name, false) || !copy_bytes(f, keep, &out, name) || !out.write(new_block) ||
      !out.write(record) || !out.commit())
    return 1;
  return 0;
}

}  // namespace vemra::scrtool
