// scrtool check FILE...: validates screen files, screen sources and
// text-art files, one line per problem with its byte offset.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "scrtool/artcheck.h"
#include "scrtool/options.h"
#include "scrtool/records.h"
#include "scrtool/scrtool.h"
#include "screensrc/screen_input.h"
#include "screensrc/screensrc.h"

namespace vemra::scrtool {

// Checks every operand in turn and sends it to one of three checkers: text art when the name gives
// a format or the bytes begin with an XBin header, screen source when the name or the first bytes
// suggest one, and otherwise a plain screen file. A checker reports through a ProblemSink, which
// counts the problems and gathers their lines, and leaves a description in Checked for the ok
// line. Files are read by position through FileBytes, so standard input is first copied to a
// temporary file. An operand that cannot be opened is noted for the exit status and the rest are
// still checked.
const char* const kCheckHelp =
    "Usage: scrtool check [-q] FILE...\n"
    "Validates each FILE ('-' for standard input) and prints one line per\n"
    "problem, 'FILE: byte N: what is wrong', or 'FILE: ok (...)'.\n"
    "  screen files   a whole number of 4000-byte records, at most 32767\n"
    "  screen sources (.src, or text starting with 'screen N') parse cleanly\n"
    "  text-art files (.bin .xb .ans .utf8.ans .txt, or an XBin header):\n"
    "                 the SAUCE record where there is one (ID and version, data\n"
    "                 and file type, width and flags for the type, comment\n"
    "                 block and count, EOF byte, file size), the XBin header,\n"
    "                 palette, font and compression runs, a BIN's rows\n"
    "  -q, --quiet    print only the problems\n"
    "Exit status: 0 when every file is clean, 1 when a problem is found, 2 when\n"
    "a file cannot be read.\n";

namespace {

const std::vector<OptionSpec> kOptions = {{'q', "quiet", false}};

// Newline not counted. The limit also bounds what OffsetLines remembers: 256 lines of at most
// 65536 bytes, or 16 MiB of text.
constexpr size_t kMaxSourceLine = 65536;

bool looks_like_source(const FileBytes& f) {
  char head[4096];
  const size_t n = static_cast<size_t>(std::min<uint64_t>(f.size, sizeof head));
  // The qualified name reaches the function declared in the namespace itself; a bare name would
  // find this one and stop there.
  return f.read(0, head, n) && scrtool::looks_like_source(std::string_view(head, n));
}

// A source read line by line, remembering where its recent lines start, so
// a fault's line and column can be told as a byte offset.
class OffsetLines : public screensrc::SourceLines {
 public:
  // Keeps a reference, so the FileBytes must outlive the reader.
  explicit OffsetLines(const FileBytes& f) : file_(f) {}

  Got next(std::string* line, std::string* why) override {
    line->clear();
    if (at_ >= file_.size) return Got::end;
    // at_ is the file offset of the next byte to take, while pos_ is the place of the same byte in
    // buf_; both move together, so start is exact even when a line crosses a refill.
    const uint64_t start = at_;
    char c;
    while (at_ < file_.size) {
      if (pos_ >= len_) {
        len_ = static_cast<size_t>(std::min<uint64_t>(sizeof buf_, file_.size - at_));
        pos_ = 0;
        if (!file_.read(at_, buf_, len_)) {
          *why = "it cannot be read";
          return Got::fault;
        }
      }
      c = buf_[pos_++];
      ++at_;
      // The newline is consumed but not stored. A last line without one is still returned as a
      // line, and a file that ends in a newline gives no extra empty line.
      if (c == '\n') break;
      // Tested after the newline, so a line of exactly 65536 bytes passes and one more byte is a
      // fault.
      if (line->size() == kMaxSourceLine) {
        *why = "the line is longer than " + std::to_string(kMaxSourceLine) + " bytes";
        return Got::fault;
      }
      line->push_back(c);
    }
    ++number_;
    recent_[number_ % kRecent] = {number_, start, *line};
    return Got::line;
  }

  // The offset of a line and column (in characters) of the recent lines;
  // the line's start, or the end of the file, for others.
  uint64_t offset(int line, int column) const {
    const Recent& r = recent_[static_cast<size_t>(line) % kRecent];
    if (line <= 0 || r.number != line) return line > number_ ? file_.size : 0;
    size_t i = 0;
    // Columns count characters from 1, so the text is walked one UTF-8 sequence at a time: after
    // two 3-byte glyphs, column 3 is at start + 6. A byte that does not decode counts as one
    // column, and a column past the text stops at the line's end.
    for (int c = 1; c < column && i < r.text.size(); ++c) {
      char32_t code;
      int n = utf8_decode(r.text.data() + i, r.text.size() - i, &code);
      i += n > 0 ? static_cast<size_t>(n) : 1;
    }
    return r.start + i;
  }

 private:
  static constexpr size_t kRecent = 256;  // more than a record's lines
  struct Recent {
    int number = 0;
    uint64_t start = 0;
    std::string text;
  };
  const FileBytes& file_;
  char buf_[65536];
  size_t len_ = 0, pos_ = 0;
  uint64_t at_ = 0;
  int number_ = 0;
  Recent recent_[kRecent];
};

struct Checked {
  int problems = 0;
  std::string what;  // for the "ok" line
};

void check_screen_file(const FileBytes& f, const ProblemSink& problem, Checked* c) {
  // With 4000-byte records, 9000 bytes give whole = 2 and rest = 1000, so record 3 is reported as
  // incomplete at byte 8000. The checks do not exclude each other: a file can have both too many
  // records and a partial one.
  const uint64_t whole = f.size / screensrc::kRecordSize, rest = f.size % screensrc::kRecordSize;
  if (f.size == 0) problem(0, "empty: a screen file holds at least one record");
  if (rest)
    problem(whole * screensrc::kRecordSize,
            "record " + std::to_string(whole + 1) + " is incomplete: " + std::to_string(rest) +
                " of " + std::to_string(screensrc::kRecordSize) +
                " bytes (a screen file is a whole number of records)");
  if (whole > static_cast<uint64_t>(screensrc::kMaxRecords))
    problem(screensrc::kMaxScreenFileBytes,
            std::to_string(whole) + " records: programs address no more than " +
                std::to_string(screensrc::kMaxRecords));
  c->what = "a screen file of " + std::to_string(whole) + (whole == 1 ? " record" : " records");
}

void check_source(const FileBytes& f, const ProblemSink& problem, Checked* c) {
  if (f.size > kMaxSourceBytes) {
    problem(kMaxSourceBytes, "larger than a screen source can be (" +
                                 std::to_string(kMaxSourceBytes) + " bytes)");
    return;
  }
  // On the heap because the reader carries a 64 KiB buffer and 256 remembered lines.
  auto lines = std::make_unique<OffsetLines>(f);
  long records = 0;
  screensrc::SourceError fault;
  // The parsed records are just counted; returning true lets the parser go on.
  auto take = [&records](const screensrc::ParsedRecord&) {
    ++records;
    return true;
  };
  if (!screensrc::parse_source(*lines, take, &fault)) {
    // The fault's line was read a short while ago, so the reader can usually turn it into an exact
    // offset. The parse ends here, so a source yields at most one problem.
    problem(lines->offset(fault.line, fault.column),
            "line " + std::to_string(fault.line) + ", column " + std::to_string(fault.column) +
                ": " + fault.message);
    return;
  }
  c->what = "a screen source of " + std::to_string(records) + (records == 1 ? " record" : " records");
}

void check_art(const FileBytes& f, std::optional<textart::Format> format,
               const ProblemSink& problem, Checked* c) {
  using textart::Format;
  if (format == Format::png) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t head[8];
    // A file shorter than 8 bytes fails the read and is reported like a wrong signature. The
    // picture data after the signature is not examined.
    if (!f.read(0, head, 8) || std::memcmp(head, kSignature, 8) != 0)
      problem(0, "no PNG signature");
    c->what = "a PNG picture";
    return;
  }
  SauceSummary sauce = check_sauce(f, format, problem);
  // A format given by the file's name wins; the record's data type is consulted when the name gave
  // none.
  if (!format && sauce.present) {
    if (sauce.data_type == textart::kSauceXBin) format = Format::xbin;
    else if (sauce.data_type == textart::kSauceBinaryText) format = Format::bin;
    else format = Format::ansi;
  }
  if (!format) format = Format::xbin;  // only an XBin header brings us here unnamed
  switch (*format) {
    case Format::xbin: check_xbin(f, sauce, problem); c->what = "an XBin picture"; break;
    case Format::bin: check_bin(f, sauce, problem); c->what = "a BIN picture"; break;
    // Text and ANSI files have no check of their own beyond the SAUCE one above.
    case Format::txt: c->what = "a text file"; break;
    default: c->what = "an ANSI picture"; break;
  }
  if (sauce.present) c->what += " with a SAUCE record";
}

// Standard input, copied to a file of its own so it is read like any other.
int stdin_copy() {
  FILE* tmp = std::tmpfile();
  if (!tmp) return -1;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0)
    if (std::fwrite(buf, 1, n, tmp) != n) return -1;
  // fread returns 0 both at the end and on an error, so ferror tells them apart. The flush must
  // come before the descriptor is used, or bytes still in the stdio buffer would be missing from
  // its size and its reads.
  if (std::ferror(stdin) || std::fflush(tmp) != 0) return -1;
  return ::dup(::fileno(tmp));
}

}  // namespace

int check_command(int argc, char** argv) {
  ParsedArgs a = parse_options(argc, argv, kOptions);
  if (a.operands.empty()) usage_error("%s", "check takes one or more FILEs");
  // The first copy drains standard input, so a second one would find nothing.
  if (std::count(a.operands.begin(), a.operands.end(), "-") > 1)
    usage_error("%s", "standard input ('-') can be checked only once");
  const bool quiet = a.has("quiet");
  bool problems = false, trouble = false;
  for (const std::string& name : a.operands) {
    const std::string what = name == "-" ? "standard input" : shown(name);
    int fd;
    if (name == "-") {
      if (::isatty(0)) {
        error("standard input is a terminal: name a file, or give one through a pipe or '<'");
        trouble = true;
        continue;
      }
      fd = stdin_copy();
    } else {
      // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO; the
      // regular-file test below then refuses it.
      fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    }
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      error("cannot open %s: %s", what.c_str(), std::strerror(errno));
      if (fd >= 0) ::close(fd);
      trouble = true;
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      error("%s is %s, not a file", what.c_str(),
            S_ISDIR(st.st_mode) ? "a directory" : "a device or a pipe");
      ::close(fd);
      trouble = true;
      continue;
    }
    FileBytes f{fd, static_cast<uint64_t>(st.st_size)};
    Checked c;
    std::string out;
    ProblemSink problem = [&](uint64_t offset, const std::string& message) {
      ++c.problems;
      out += what + ": byte " + std::to_string(offset) + ": " + shown(message) + "\n";
    };
    // Standard input has no name to judge by, so its contents alone decide.
    std::optional<textart::Format> format =
        name == "-" ? std::nullopt : textart::format_of_path(name);
    char head[5] = {};
    const bool xbin_header = f.read(0, head, 5) && std::memcmp(head, "XBIN\x1A", 5) == 0;
    // The order matters: a screen file has no mark of its own, so it is what remains when neither
    // of the others fits.
    if (format || xbin_header)
      check_art(f, format, problem, &c);
    else if (named_source(name) || looks_like_source(f))
      check_source(f, problem, &c);
    else
      check_screen_file(f, problem, &c);
    ::close(fd);
    if (c.problems == 0 && !quiet) out = what + ": ok (" + c.what + ")\n";
    problems |= c.problems > 0;
    if (!out.empty() && !write_stdout(out)) return 2;
  }
  // Trouble outranks problems: a run with one unreadable file and one faulty file exits with 2.
  return trouble ? 2 : problems ? 1 : 0;
}

}  // namespace vemra::scrtool
