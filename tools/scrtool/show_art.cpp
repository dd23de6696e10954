// scrtool show of text art (imported in memory) and of standard input, and
// the pointer to the right command for a file that is no screen file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "scrtool/scrtool.h"
#include "textart/textart.h"

namespace vemra::scrtool {

using namespace textart;

namespace {

// Keys are read from standard input: once the art has been read from it,
// the terminal takes its place, as pagers do.
bool keys_from_terminal() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error("show - reads its keys from the terminal, and there is none (/dev/tty: %s)",
          std::strerror(errno));
    return false;
  }
  bool ok = ::dup2(fd, STDIN_FILENO) == STDIN_FILENO;
  ::close(fd);
  if (!ok) error("cannot read keys from the terminal: %s", std::strerror(errno));
  return ok;
}

// Whether text reads as a screen source: its first line that is neither
// blank nor a comment starts a screen.
bool looks_like_source(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty() && line[0] != '#') return line.substr(0, 7) == "screen ";
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return false;
}

}  // namespace

bool art_record(const std::string& name, long number, screensrc::Record* image, bool* ice) {
  std::optional<Format> format;
  if (name == "-") {
    if (::isatty(STDIN_FILENO))
      usage_error("%s",
                  "standard input is a terminal: redirect or pipe the screen file or text art "
                  "into it (scrtool show - < art.ans)");
  } else {
    format = format_of_input_path(name);
    if (format == Format::png) usage_error("%s", "a PNG picture cannot be shown");
  }
  std::string bytes;
  if (!read_text_art(name, max_import_bytes(format.value_or(Format::utf8ansi)), &bytes))
    return false;
  if (name == "-" && bytes.empty()) {
    error("standard input is empty: there is nothing to show");
    return false;
  }
  const std::string where = name == "-" ? "<stdin>" : shown(name);
  const Format took = format.value_or(format_of_content(bytes));
  if (!format) error("%s: note: read as %s", where.c_str(), format_title(took));
  Imported got;
  const bool ok = import_art(took, bytes, {}, &got);
  for (const std::string& note : got.notes)
    error("%s", (where + ": note: " + shown(note)).c_str());
  if (!ok) {
    error("%s", (where + ": " + shown(got.error)).c_str());
    return false;
  }
  if (number > static_cast<long>(got.records.size())) {
    error("%s: the picture has %zu %s of 25 rows: there is no screen %ld", where.c_str(),
          got.records.size(), got.records.size() == 1 ? "screen" : "screens", number);
    return false;
  }
  *image = got.records[static_cast<size_t>(number - 1)];
  *ice = got.ice;
  return name != "-" || keys_from_terminal();
}

void hint_not_screen_file(const std::string& name) {
  struct stat st;
  if (name == "-" || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size % screensrc::kRecordSize == 0)
    return;
  // The start tells a source; text art is told from the whole of a small
  // file (its SAUCE record is at the end), else from its start.
  constexpr size_t kLook = 1 << 20;
  std::string bytes;
  if (FILE* f = std::fopen(name.c_str(), "rb")) {
    bytes.resize(kLook);
    bytes.resize(std::fread(bytes.data(), 1, kLook, f));
    std::fclose(f);
  }
  const std::string n = shown(name);
  if (looks_like_source(bytes)) {
    error("%s is a screen source: compile it first (scrtool compile %s -o FILE.scr)", n.c_str(),
          n.c_str());
    return;
  }
  const Format f = format_of_content(bytes);
  error("%s looks like %s art, not a screen file: show it with 'scrtool show - < %s', or make "
        "screen records of it with 'scrtool import --format %s %s -o FILE.scr'",
        n.c_str(), format_title(f),
        n.c_str(),
        f == Format::bin ? "bin"
        : f == Format::xbin ? "xbin"
        : f == Format::ansi ? "ansi"
        : f == Format::utf8ansi ? "utf8ansi"
                                : "txt",
        n.c_str());
}

}  // namespace vemra::scrtool
