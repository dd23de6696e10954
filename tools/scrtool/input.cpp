// The inputs of the commands, read alike by all of them.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "scrtool/scrtool.h"

namespace vemra::scrtool {

// Replaces *out with everything in the named input, up to limit bytes, and returns false after
// printing a message. Standard input is left open. After a read error *out may hold the part that
// was read, so callers must go by the result.
bool read_text_art(const std::string& name, size_t limit, std::string* out) {
  FILE* f = stdin;
  const std::string what = name == "-" ? "standard input" : shown(name);
  if (name != "-") {
    f = std::fopen(name.c_str(), "rb");
    if (!f) {
      error("cannot open %s: %s", what.c_str(), std::strerror(errno));
      return false;
    }
  }
  struct stat st;
  // A regular file tells its size, so one that is too large is refused unread. A pipe has no such
  // size, which is why the loop below counts as well.
  if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uintmax_t>(st.st_size) > limit) {
    error("%s is too large for a text-art file: %jd bytes, at most %zu", what.c_str(),
          static_cast<intmax_t>(st.st_size), limit);
    if (f != stdin) std::fclose(f);
    return false;
  }
  out->clear();
  char buf[65536];
  size_t n;
  bool too_large = false;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // The test comes before the append, so *out never grows past the limit. An input of exactly
    // limit bytes is accepted.
    if (out->size() + n > limit) {
      too_large = true;
      break;
    }
    out->append(buf, n);
  }
  bool ok = !std::ferror(f);
  // errno is kept now because fclose may change it before the message is printed.
  int saved = errno;
  if (f != stdin) std::fclose(f);
  if (too_large) {
    error("%s is too large for a text-art file: more than %zu bytes", what.c_str(), limit);
    out->clear();
    return false;
  }
  if (!ok) error("cannot read %s: %s", what.c_str(), std::strerror(saved));
  return ok;
}

void report_partial(const screensrc::ScreenInput& in) {
  error("%s: %ld bytes is not a whole number of %d-byte records: record %ld has only %ld bytes",
        in.shown().c_str(), in.bytes(), screensrc::kRecordSize, in.whole() + 1, in.partial());
}

// Only a complete record gives true. Running past the end is reported through no_record, while a
// failed read adds no message here.
bool take_record(screensrc::ScreenInput& in, long number, screensrc::Record* r) {
  switch (in.read(number, r)) {
    case screensrc::ScreenInput::kRecord: return true;
    case screensrc::ScreenInput::kEnd: in.no_record(number); return false;
    case screensrc::ScreenInput::kFailed: return false;
  }
  return false;
}

// A format given by name wins over the extension. The usage calls end the program, so the optional
// is dereferenced only when it holds a value.
textart::Format pick_format(const std::optional<std::string>& named, const std::string& path,
                            bool exporting) {
  using textart::Format;
  auto usage = [](const std::string& message) { usage_error("%s", message.c_str()); };
  if (named) {
    auto f = textart::format_named(*named);
    if (!f) usage("unknown format '" + shown(*named) + "' (bin, xbin, ansi, utf8ansi, txt, png)");
    if (!exporting && *f == Format::png) usage("a PNG picture cannot be imported");
    return *f;
  }
  auto f = exporting ? textart::format_of_path(path) : textart::format_of_input_path(path);
  if (f && !exporting && *f == Format::png) usage("a PNG picture cannot be imported");
  if (!f) usage("cannot tell the format from the name '" + shown(path) + "': give --format");
  return *f;
}

}  // namespace vemra::scrtool
