// scrtool: compile screen sources into screen files, turn screen files back
// into sources, list their records and show one in the terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "screensrc/screensrc.h"
#include "screensrc/show.h"
#include "textart/commands.h"

#ifndef VEMRA_VERSION
#define VEMRA_VERSION "unknown"
#endif

namespace {

using vemra::screensrc::kRecordSize;
using vemra::screensrc::Record;

constexpr const char* kProgram = "scrtool";

constexpr const char* kUsage =
    "Usage: scrtool compile SOURCE -o FILE\n"
    "       scrtool decompile FILE [-r N] [--hex] [-o SOURCE]\n"
    "       scrtool list FILE\n"
    "       scrtool show FILE [N]\n"
    "       scrtool export FILE [-r N] -o OUT [--format F]\n"
    "       scrtool import IN -o FILE [--format F]\n"
    "       scrtool [COMMAND] --help\n"
    "       scrtool --version\n";

constexpr const char* kHelp =
    "scrtool works with screen files: runs of 4000-byte records, each an 80x25\n"
    "text screen of a character and an attribute byte per cell.\n"
    "\n"
    "Commands:\n"
    "  compile SOURCE -o FILE   compile a screen source into a screen file\n"
    "  decompile FILE           write a screen file (or one record) as a source\n"
    "  list FILE                the records of a file with their first text\n"
    "  show FILE [N]            show record N (default 1) until a key is pressed\n"
    "  export FILE -o OUT       records as BIN, XBin, ANSI, UTF-8 ANSI, text or PNG\n"
    "  import IN -o FILE        BIN, XBin, ANSI, UTF-8 ANSI or text into records\n"
    "\n"
    "Run 'scrtool COMMAND --help' for the options of a command.\n"
    "The source format is described in scrtool(1) and screen-source(5).\n";

constexpr const char* kCompileHelp =
    "Usage: scrtool compile SOURCE -o FILE\n"
    "Compiles the screen source SOURCE ('-' for standard input) into the screen\n"
    "file FILE. On any fault in the source, the fault is reported as\n"
    "SOURCE:LINE:COLUMN: MESSAGE and FILE is left as it was.\n";

constexpr const char* kDecompileHelp =
    "Usage: scrtool decompile FILE [-r N] [--hex] [-o SOURCE]\n"
    "Writes the screen file FILE as a screen source, to standard output or to\n"
    "SOURCE.\n"
    "  -r N      only record N (written as screen 1, so it compiles on its own)\n"
    "  --hex     write attributes as hexadecimal digits instead of a legend\n"
    "  -o SOURCE write the source to SOURCE\n"
    "A file that ends in an incomplete record is refused; -r can still take\n"
    "one of its whole records.\n";

constexpr const char* kListHelp =
    "Usage: scrtool list FILE\n"
    "Prints the number of records in FILE and, per record, its number and its\n"
    "first line of text.\n";

constexpr const char* kShowHelp =
    "Usage: scrtool show FILE [N]\n"
    "Shows record N (default 1) of FILE on the whole terminal until a key is\n"
    "pressed.\n";

void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const char* format, ...) {
  std::fprintf(stderr, "%s: ", kProgram);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

[[noreturn]] void usage_error(const char* format, const char* what) {
  std::fprintf(stderr, "%s: ", kProgram);
  std::fprintf(stderr, format, what);
  std::fprintf(stderr, "\n%sRun 'scrtool --help' for more.\n", kUsage);
  std::exit(2);
}

// A record number: digits only, 1 or more, within what the library can
// address.
std::optional<long> parse_number(const char* text) {
  if (!*text) return std::nullopt;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    value = value * 10 + (*p - '0');
    if (value > 32767) return std::nullopt;
  }
  if (value < 1) return std::nullopt;
  return value;
}

bool read_all(const std::string& name, std::string* out) {
  FILE* f = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
  if (!f) {
    error("cannot open %s: %s", name.c_str(), std::strerror(errno));
    return false;
  }
  out->clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  bool ok = !std::ferror(f);
  int saved = errno;
  if (f != stdin) std::fclose(f);
  if (!ok) error("cannot read %s: %s", name.c_str(), std::strerror(saved));
  return ok;
}

// Writes a file whole or not at all: into a temporary file beside it, then
// renamed over it, so a failure never leaves a partial or clobbered file.
bool write_atomically(const std::string& name, const std::string& data) {
  std::string dir = ".";
  std::string base = name;
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) {
    dir = slash == 0 ? "/" : name.substr(0, slash);
    base = name.substr(slash + 1);
  }
  struct stat old;
  bool existed = ::stat(name.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) {
    error("cannot write %s: not a regular file", name.c_str());
    return false;
  }
  std::string temp = dir + "/." + base + ".XXXXXX";
  std::vector<char> path(temp.begin(), temp.end());
  path.push_back('\0');
  int fd = ::mkstemp(path.data());
  if (fd < 0) {
    error("cannot write %s: %s", name.c_str(), std::strerror(errno));
    return false;
  }
  // The new file gets the old one's mode, or what a plain create would give.
  mode_t mode;
  if (existed) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0;
  size_t done = 0;
  while (ok && done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(path.data(), name.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(path.data());
    error("cannot write %s: %s", name.c_str(), std::strerror(saved));
  }
  return ok;
}

bool write_stdout(const std::string& data) {
  if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::fflush(stdout) != 0) {
    error("cannot write to standard output: %s", std::strerror(errno));
    return false;
  }
  return true;
}

// A screen file read whole; the records and what is left over.
struct ScreenFile {
  std::string bytes;
  long whole = 0;
  long partial = 0;  // bytes of an incomplete last record
  Record record(long number) const {
    Record r;
    std::memcpy(r.data(), bytes.data() + (number - 1) * kRecordSize, kRecordSize);
    return r;
  }
};

bool read_screen_file(const std::string& name, ScreenFile* file) {
  if (!read_all(name, &file->bytes)) return false;
  file->whole = static_cast<long>(file->bytes.size() / kRecordSize);
  file->partial = static_cast<long>(file->bytes.size() % kRecordSize);
  return true;
}

void report_partial(const std::string& name, const ScreenFile& file) {
  error("%s: %zu bytes is not a whole number of %d-byte records: record %ld has only %ld bytes",
        name.c_str(), file.bytes.size(), kRecordSize, file.whole + 1, file.partial);
}

bool wants_help(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

// Command-line words of a command: operands and the options it allows.
struct Args {
  std::vector<std::string> operands;
  std::optional<std::string> output;  // -o
  std::optional<std::string> record;  // -r
  bool hex = false;
};

Args parse_args(int argc, char** argv, const char* allowed) {
  Args a;
  bool options = true;
  for (int i = 0; i < argc; ++i) {
    std::string w = argv[i];
    if (options && w == "--") {
      options = false;
    } else if (options && (w == "-o" || w == "-r") && std::strchr(allowed, w[1])) {
      if (i + 1 >= argc) usage_error("option %s needs a value", w.c_str());
      (w == "-o" ? a.output : a.record) = argv[++i];
    } else if (options && w == "--hex" && std::strchr(allowed, 'x')) {
      a.hex = true;
    } else if (options && w.size() > 1 && w[0] == '-') {
      usage_error("unknown option %s", w.c_str());
    } else {
      a.operands.push_back(w);
    }
  }
  return a;
}

int compile(int argc, char** argv) {
  Args a = parse_args(argc, argv, "o");
  if (a.operands.size() != 1) usage_error("%s", "compile takes one SOURCE");
  if (!a.output) usage_error("%s", "compile needs -o FILE");
  const std::string& source_name = a.operands[0];
  std::string text;
  if (!read_all(source_name, &text)) return 1;
  std::vector<vemra::screensrc::ParsedRecord> records;
  vemra::screensrc::SourceError fault;
  if (!vemra::screensrc::parse_source(text, &records, &fault)) {
    std::fprintf(stderr, "%s\n",
                 vemra::screensrc::format_error(source_name == "-" ? "<stdin>" : source_name, fault)
                     .c_str());
    return 1;
  }
  std::string out;
  out.reserve(records.size() * kRecordSize);
  for (const auto& r : records)
    out.append(reinterpret_cast<const char*>(r.bytes.data()), kRecordSize);
  return write_atomically(*a.output, out) ? 0 : 1;
}

int decompile(int argc, char** argv) {
  Args a = parse_args(argc, argv, "orx");
  if (a.operands.size() != 1) usage_error("%s", "decompile takes one FILE");
  std::optional<long> only;
  if (a.record) {
    only = parse_number(a.record->c_str());
    if (!only) usage_error("-r needs a record number from 1 to 32767, not '%s'", a.record->c_str());
  }
  const std::string& name = a.operands[0];
  ScreenFile file;
  if (!read_screen_file(name, &file)) return 1;
  auto form = a.hex ? vemra::screensrc::AttrForm::hex : vemra::screensrc::AttrForm::automatic;
  std::string text;
  if (only) {
    if (*only > file.whole) {
      if (*only == file.whole + 1 && file.partial)
        error("%s: record %ld is incomplete (%ld of %d bytes)", name.c_str(), *only, file.partial,
              kRecordSize);
      else
        error("%s has %ld record%s; there is no record %ld", name.c_str(), file.whole,
              file.whole == 1 ? "" : "s", *only);
      return 1;
    }
    Record r = file.record(*only);
    text = "# record " + std::to_string(*only) + "\n" +
           vemra::screensrc::write_record(r, 1, vemra::screensrc::first_text(r), form);
  } else {
    if (file.partial) {
      report_partial(name, file);
      error("nothing decompiled; use -r N to take one of the whole records");
      return 1;
    }
    if (file.whole == 0) {
      error("%s is empty: it holds no records", name.c_str());
      return 1;
    }
    for (long n = 1; n <= file.whole; ++n) {
      if (n > 1) text += "\n";
      Record r = file.record(n);
      text += vemra::screensrc::write_record(r, static_cast<int>(n),
                                             vemra::screensrc::first_text(r), form);
    }
  }
  if (a.output && *a.output != "-") return write_atomically(*a.output, text) ? 0 : 1;
  return write_stdout(text) ? 0 : 1;
}

int list(int argc, char** argv) {
  Args a = parse_args(argc, argv, "");
  if (a.operands.size() != 1) usage_error("%s", "list takes one FILE");
  const std::string& name = a.operands[0];
  ScreenFile file;
  if (!read_screen_file(name, &file)) return 1;
  std::string out =
      name + ": " + std::to_string(file.whole) + (file.whole == 1 ? " record\n" : " records\n");
  for (long n = 1; n <= file.whole; ++n) {
    std::string text = vemra::screensrc::first_text(file.record(n));
    char number[32];
    std::snprintf(number, sizeof number, "%4ld  ", n);
    out += number + (text.empty() ? std::string("(no text)") : text) + "\n";
  }
  if (!write_stdout(out)) return 1;
  if (file.partial) {
    report_partial(name, file);
    return 1;
  }
  return 0;
}

int show(int argc, char** argv) {
  Args a = parse_args(argc, argv, "");
  if (a.operands.empty() || a.operands.size() > 2)
    usage_error("%s", "show takes FILE and an optional N");
  long number = 1;
  if (a.operands.size() == 2) {
    auto n = parse_number(a.operands[1].c_str());
    if (!n)
      usage_error("N must be a record number from 1 to 32767, not '%s'", a.operands[1].c_str());
    number = *n;
  }
  // Everything is checked before the terminal is taken over, so a mistake
  // gets a plain message.
  const std::string& name = a.operands[0];
  ScreenFile file;
  if (!read_screen_file(name, &file)) return 1;
  if (number > file.whole) {
    if (number == file.whole + 1 && file.partial)
      error("%s: record %ld is incomplete (%ld of %d bytes)", name.c_str(), number, file.partial,
            kRecordSize);
    else
      error("%s has %ld record%s; there is no record %ld", name.c_str(), file.whole,
            file.whole == 1 ? "" : "s", number);
    return 1;
  }
  Record image = file.record(number);

  vemra::pc::start_host(kProgram);
  vemra::screensrc::show_record(image.data());
}

const vemra::textart::Io kTextartIo = {
    read_all,
    [](const std::string& name, const std::string& data) {
      return name == "-" ? write_stdout(data) : write_atomically(name, data);
    },
};

int export_command(int argc, char** argv) {
  return vemra::textart::export_main(argc, argv, kTextartIo);
}

int import_command(int argc, char** argv) {
  return vemra::textart::import_main(argc, argv, kTextartIo);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage_error("%s", "no command given");
  std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    std::fputs("\n", stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("scrtool (vemra) %s\n", VEMRA_VERSION);
    return 0;
  }
  struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* help;
  };
  static const Command kCommands[] = {
      {"compile", compile, kCompileHelp},
      {"decompile", decompile, kDecompileHelp},
      {"list", list, kListHelp},
      {"show", show, kShowHelp},
      {"export", export_command, vemra::textart::kExportHelp},
      {"import", import_command, vemra::textart::kImportHelp},
  };
  for (const Command& c : kCommands) {
    if (command != c.name) continue;
    if (wants_help(argc - 2, argv + 2)) {
      std::fputs(c.help, stdout);
      return 0;
    }
    if (std::find(argv + 2, argv + argc, std::string("--version")) != argv + argc) {
      std::printf("scrtool (vemra) %s\n", VEMRA_VERSION);
      return 0;
    }
    return c.run(argc - 2, argv + 2);
  }
  usage_error("unknown command '%s'", command.c_str());
}
