// scrtool compile SOURCE -o FILE
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "scrtool/options.h"
#include "scrtool/output.h"
#include "scrtool/scrtool.h"
#include "screensrc/screensrc.h"

namespace vemra::scrtool {

const char* const kCompileHelp =
    "Usage: scrtool compile SOURCE -o FILE\n"
    "Compiles the screen source SOURCE ('-' for standard input) into the screen\n"
    "file FILE ('-' for standard output). On any fault in the source, the fault\n"
    "is reported as SOURCE:LINE:COLUMN: MESSAGE and FILE is left as it was.\n";

namespace {

// A source of that many screens fits well within this; a line of a source
// is a row of 80 glyphs of up to 3 bytes with its bars and some blanks, or a
// label or comment, so a line longer than this is no screen source (and
// /dev/zero is refused at its first 64 KiB, not its first 512 MiB).
constexpr size_t kMaxSourceBytes = size_t{32767} * 16384;
constexpr size_t kMaxSourceLine = 65536;

// A screen source read line by line.
class SourceFile : public screensrc::SourceLines {
 public:
  explicit SourceFile(FILE* f) : f_(f) {}
  Got next(std::string* line, std::string* why) override {
    line->clear();
    bool any = false;
    int c;
    while ((c = getc_unlocked(f_)) != EOF) {
      any = true;
      if (++total_ > kMaxSourceBytes) {
        *why = "the source is longer than " + std::to_string(kMaxSourceBytes) + " bytes";
        return Got::fault;
      }
      if (c == '\n') return Got::line;
      if (line->size() == kMaxSourceLine) {
        *why = "the line is longer than " + std::to_string(kMaxSourceLine) +
               " bytes: this is no screen source";
        return Got::fault;
      }
      line->push_back(static_cast<char>(c));
    }
    if (std::ferror(f_)) {
      *why = std::string("cannot read the source: ") + std::strerror(errno);
      return Got::fault;
    }
    return any ? Got::line : Got::end;
  }

 private:
  FILE* f_;
  size_t total_ = 0;
};

const std::vector<OptionSpec> kOptions = {{'o', "output", true}};

}  // namespace

int compile_command(int argc, char** argv) {
  ParsedArgs a = parse_options(argc, argv, kOptions);
  if (a.operands.size() != 1) usage_error("%s", "compile takes one SOURCE");
  std::optional<std::string> output = a.value("output");
  if (!output) usage_error("%s", "compile needs -o FILE");
  const std::string& source_name = a.operands[0];
  const std::string where = source_name == "-" ? "<stdin>" : shown(source_name);
  FILE* f = stdin;
  if (source_name != "-") {
    f = std::fopen(source_name.c_str(), "rb");
    if (!f) {
      error("cannot open %s: %s", where.c_str(), std::strerror(errno));
      return 1;
    }
  }
  struct FileCloser {
    FILE* f;
    ~FileCloser() {
      if (f != stdin) std::fclose(f);
    }
  } closer{f};
  struct stat st;
  if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uintmax_t>(st.st_size) > kMaxSourceBytes) {
    error("%s is too large for a screen source: %jd bytes, at most %zu",
          source_name == "-" ? "standard input" : where.c_str(), static_cast<intmax_t>(st.st_size),
          kMaxSourceBytes);
    return 1;
  }
  // Each record goes out as soon as it is parsed; a fault anywhere in the
  // source still leaves FILE as it was.
  Output out;
  if (!out.open(*output, true)) return 1;
  SourceFile lines(f);
  screensrc::SourceError fault;
  auto take = [&out](const screensrc::ParsedRecord& r) {
    return out.write(
        std::string_view(reinterpret_cast<const char*>(r.bytes.data()), screensrc::kRecordSize));
  };
  if (!screensrc::parse_source(lines, take, &fault)) {
    out.abort();
    if (fault.line == 0) return 1;  // the output failed, and said so
    // The source's own text in the message is quoted like its name.
    std::fprintf(stderr, "%s\n", shown(screensrc::format_error(where, fault)).c_str());
    return 1;
  }
  return out.commit() ? 0 : 1;
}

}  // namespace vemra::scrtool
