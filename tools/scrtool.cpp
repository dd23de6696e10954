// scrtool: compile screen sources into screen files, turn screen files back
// into sources, list their records and show one in the terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/pc.h"
#include "platform/version.h"
#include "screensrc/screensrc.h"
#include "screensrc/show.h"
#include "textart/commands.h"


namespace {

using vemra::screensrc::kRecordSize;
using vemra::screensrc::Record;

constexpr const char* kProgram = "scrtool";
const std::string kVersion = vemra::version_text("scrtool (vemra)");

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
    "A screen file to read is found as the programs find it: under its name\n"
    "(whatever its case), else, for a bare name, in the data directory of the\n"
    "shipped files. '-' names standard input or output.\n"
    "\n"
    "Run 'scrtool COMMAND --help' for the options of a command.\n"
    "The commands and formats are described in scrtool(1), the source format\n"
    "in screen-source(5).\n";

constexpr const char* kCompileHelp =
    "Usage: scrtool compile SOURCE -o FILE\n"
    "Compiles the screen source SOURCE ('-' for standard input) into the screen\n"
    "file FILE ('-' for standard output). On any fault in the source, the fault\n"
    "is reported as SOURCE:LINE:COLUMN: MESSAGE and FILE is left as it was.\n";

constexpr const char* kDecompileHelp =
    "Usage: scrtool decompile FILE [-r N] [--hex] [-o SOURCE]\n"
    "Writes the screen file FILE ('-' for standard input) as a screen source, to\n"
    "standard output or to SOURCE ('-' is standard output too).\n"
    "  -r N      only record N (written as screen 1, so it compiles on its own)\n"
    "  --hex     write attributes as hexadecimal digits instead of a legend\n"
    "  -o SOURCE write the source to SOURCE\n"
    "A file that ends in an incomplete record is refused; -r can still take\n"
    "one of its whole records.\n";

constexpr const char* kListHelp =
    "Usage: scrtool list FILE\n"
    "Prints the number of records in FILE ('-' for standard input) and, per\n"
    "record, its number and its first line of text.\n";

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

// The command being run, for the pointer to its help ("" before one is
// known).
const char* g_command = "";

// What was wrong, in one line, and where to read more: the synopsis would
// bury the line that matters.
[[noreturn]] void usage_error(const char* format, const char* what) {
  std::fprintf(stderr, "%s: ", kProgram);
  std::fprintf(stderr, format, what);
  std::fprintf(stderr, "\nRun 'scrtool %s%s--help' for more.\n", g_command, *g_command ? " " : "");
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

// Record numbers stop at 32767, so no screen file can be larger than this;
// a source of that many screens fits well within the second figure.
constexpr size_t kMaxScreenFileBytes = size_t{32767} * kRecordSize;
constexpr size_t kMaxSourceBytes = size_t{32767} * 16384;

enum class Input { source, screen_file, text_art };

// Reads a whole input ('-': standard input). Screen files are found as the
// programs find them: case-blind, and for a bare name not here, in the data
// directory of the shipped files. Inputs too large to be what they claim
// are refused before they are read into memory; a text-art file's bound is
// given by its format.
bool read_all(const std::string& name, Input kind, std::string* out, size_t limit = 0) {
  if (kind == Input::source) limit = kMaxSourceBytes;
  if (kind == Input::screen_file) limit = kMaxScreenFileBytes;
  FILE* f = stdin;
  if (name != "-") {
    f = kind == Input::screen_file ? vemra::pc::dos_fopen(name.c_str(), "rb")
                                   : std::fopen(name.c_str(), "rb");
    if (!f) {
      int saved = errno;
      error("cannot open %s: %s", name.c_str(), std::strerror(saved));
      char data[4096];
      const char* origin = "";
      if (kind == Input::screen_file && saved == ENOENT &&
          vemra::pc::dos_data_path(name.c_str(), data, sizeof data, &origin))
        error("looked for it as %s too (the data directory, %s)", data, origin);
      return false;
    }
  }
  const std::string shown = name == "-" ? "standard input" : name;
  const char* what = kind == Input::source        ? "a screen source"
                     : kind == Input::screen_file ? "a screen file"
                                                  : "a text-art file";
  struct stat st;
  if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uintmax_t>(st.st_size) > limit) {
    error("%s is too large for %s: %jd bytes, at most %zu", shown.c_str(), what,
          static_cast<intmax_t>(st.st_size), limit);
    if (f != stdin) std::fclose(f);
    return false;
  }
  out->clear();
  char buf[65536];
  size_t n;
  bool too_large = false;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (out->size() + n > limit) {
      too_large = true;
      break;
    }
    out->append(buf, n);
  }
  bool ok = !std::ferror(f);
  int saved = errno;
  if (f != stdin) std::fclose(f);
  if (too_large) {
    error("%s is too large for %s: more than %zu bytes", shown.c_str(), what, limit);
    out->clear();
    return false;
  }
  if (!ok) error("cannot read %s: %s", shown.c_str(), std::strerror(saved));
  return ok;
}

// ---- writing an output whole or not at all ---------------------------------
//
// The data goes into a new file beside the output, which then replaces it in
// one rename, so a failure never leaves a partial or clobbered file. Where the
// file system can, the new file has no name at all until it is complete
// (O_TMPFILE), so that no ending, not even SIGKILL, leaves it behind;
// elsewhere it is named .NAME.XXXXXX and removed on every ending that can be
// caught. A file-size limit (SIGXFSZ) is an ordinary write failure.

// The named temporary file, for the signal handlers (async-signal-safe use).
char g_temp_path[4096];
volatile sig_atomic_t g_have_temp = 0;

// Signals whose default action ends the process, minus SIGXFSZ (ignored).
const int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM, SIGTERM, SIGUSR1,
                              SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR};

void remove_temp_and_end(int sig) {
  if (g_have_temp) ::unlink(g_temp_path);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void guard_against_signals() {
  static bool done = false;
  if (done) return;
  done = true;
  ::signal(SIGXFSZ, SIG_IGN);
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = remove_temp_and_end;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

// Holds the ending signals off while a name is made or moved.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndingSignals) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

bool write_fd(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return ::fsync(fd) == 0;
}

// Where an output named `name` really goes: through symbolic links to their
// target, as cp writes. Refuses what cp refuses: a link to nothing, a target
// that is not a regular file, a file without write permission.
bool output_target(const std::string& name, std::string* target, struct stat* old,
                   bool* existed) {
  struct stat link;
  *target = name;
  *existed = false;
  if (::lstat(name.c_str(), &link) != 0) {
    if (errno == ENOENT) return true;
    error("cannot write %s: %s", name.c_str(), std::strerror(errno));
    return false;
  }
  if (S_ISLNK(link.st_mode)) {
    char* real = ::realpath(name.c_str(), nullptr);
    if (!real) {
      if (errno == ENOENT)
        error("cannot write %s: it is a symbolic link to nothing", name.c_str());
      else
        error("cannot write %s: %s", name.c_str(), std::strerror(errno));
      return false;
    }
    *target = real;
    std::free(real);
  }
  if (::stat(target->c_str(), old) != 0) {
    error("cannot write %s: %s", name.c_str(), std::strerror(errno));
    return false;
  }
  *existed = true;
  if (!S_ISREG(old->st_mode)) {
    error("cannot write %s: %s", name.c_str(),
          S_ISDIR(old->st_mode) ? "it is a directory (name a file in it)" : "not a regular file");
    return false;
  }
  // Write permission, as for any user; for the superuser, who passes every
  // permission check, a file that no one may write is still read-only.
  if (::access(target->c_str(), W_OK) != 0 ||
      (::geteuid() == 0 && (old->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
    error("cannot write %s: Permission denied (the file is read-only)", name.c_str());
    return false;
  }
  return true;
}

std::string random_suffix() {
  static unsigned counter = 0;
  unsigned long v = static_cast<unsigned long>(::getpid()) * 2654435761u ^
                    static_cast<unsigned long>(::time(nullptr)) ^ (++counter * 40503u);
  const char* digits = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out;
  for (int i = 0; i < 6; ++i) {
    out += digits[v % 62];
    v = v / 62 + static_cast<unsigned long>(i) * 7919u;
  }
  return out;
}

// The unnamed way: false with errno EOPNOTSUPP (and nothing left) when the
// file system cannot do it.
bool write_unnamed(const std::string& dir, const std::string& base, const std::string& target,
                   const std::string& data, mode_t mode, const struct stat* old, int* err) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) {
    *err = errno == EISDIR || errno == EINVAL ? EOPNOTSUPP : errno;
    return false;
  }
  bool ok = ::fchmod(fd, mode) == 0;
  if (ok && old && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
    // Another owner cannot be kept by an ordinary user: the file is theirs.
  }
  ok = ok && write_fd(fd, data);
  *err = errno;
  if (ok) {
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    SignalsHeld held;
    bool linked = false;
    std::string temp;
    for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
      temp = dir + "/." + base + "." + random_suffix();
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
        linked = true;
      else if (errno != EEXIST)
        break;
    }
    if (!linked) {
      *err = EOPNOTSUPP;  // no /proc: the named way does it
      ok = false;
    } else if (::rename(temp.c_str(), target.c_str()) != 0) {
      *err = errno;
      ::unlink(temp.c_str());
      ok = false;
    }
  }
  if (::close(fd) != 0 && ok) {
    *err = errno;
    ok = false;
  }
  return ok;
}

bool write_named(const std::string& dir, const std::string& base, const std::string& target,
                 const std::string& data, mode_t mode, const struct stat* old, int* err) {
  std::string temp = dir + "/." + base + ".XXXXXX";
  if (temp.size() >= sizeof g_temp_path) {
    *err = ENAMETOOLONG;
    return false;
  }
  int fd;
  {
    SignalsHeld held;
    std::memcpy(g_temp_path, temp.c_str(), temp.size() + 1);
    fd = ::mkstemp(g_temp_path);
    if (fd >= 0) g_have_temp = 1;
  }
  if (fd < 0) {
    *err = errno;
    return false;
  }
  bool ok = ::fchmod(fd, mode) == 0;
  if (ok && old && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
  }
  ok = ok && write_fd(fd, data);
  *err = errno;
  if (::close(fd) != 0 && ok) {
    *err = errno;
    ok = false;
  }
  SignalsHeld held;
  if (ok && ::rename(g_temp_path, target.c_str()) != 0) {
    *err = errno;
    ok = false;
  }
  if (!ok) ::unlink(g_temp_path);
  g_have_temp = 0;
  return ok;
}

bool write_atomically(const std::string& name, const std::string& data) {
  guard_against_signals();
  std::string target;
  struct stat old {};
  bool existed = false;
  if (!output_target(name, &target, &old, &existed)) return false;
  std::string dir = ".";
  std::string base = target;
  size_t slash = target.rfind('/');
  if (slash != std::string::npos) {
    dir = slash == 0 ? "/" : target.substr(0, slash);
    base = target.substr(slash + 1);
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
  const struct stat* keep = existed ? &old : nullptr;
  int err = 0;
  bool ok = write_unnamed(dir, base, target, data, mode, keep, &err);
  if (!ok && err == EOPNOTSUPP) ok = write_named(dir, base, target, data, mode, keep, &err);
  if (!ok) error("cannot write %s: %s", name.c_str(), std::strerror(err));
  return ok;
}

bool write_stdout(const std::string& data) {
  if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::fflush(stdout) != 0) {
    error("cannot write to standard output: %s", std::strerror(errno));
    return false;
  }
  return true;
}

// An output named on the command line: '-' is standard output.
bool write_output(const std::string& name, const std::string& data) {
  return name == "-" ? write_stdout(data) : write_atomically(name, data);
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
  if (!read_all(name, Input::screen_file, &file->bytes)) return false;
  file->whole = static_cast<long>(file->bytes.size() / kRecordSize);
  file->partial = static_cast<long>(file->bytes.size() % kRecordSize);
  // Every command gives the same answer: an empty file is no screen file.
  if (file->bytes.empty()) {
    error("%s is empty: it holds no records", name.c_str());
    return false;
  }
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
  if (!read_all(source_name, Input::source, &text)) return 1;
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
  return write_output(*a.output, out) ? 0 : 1;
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
    for (long n = 1; n <= file.whole; ++n) {
      if (n > 1) text += "\n";
      Record r = file.record(n);
      text += vemra::screensrc::write_record(r, static_cast<int>(n),
                                             vemra::screensrc::first_text(r), form);
    }
  }
  return write_output(a.output ? *a.output : "-", text) ? 0 : 1;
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
  if (name == "-") usage_error("%s", "show reads keys from standard input: FILE cannot be '-'");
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

// Export reads a screen file, found as the programs find it; import reads a
// text-art file where it is named.
const vemra::textart::Io kTextArtIo = {
    [](const std::string& name, std::string* out) {
      return read_all(name, Input::screen_file, out);
    },
    [](const std::string& name, size_t limit, std::string* out) {
      return read_all(name, Input::text_art, out, limit);
    },
    write_output,
};

int export_command(int argc, char** argv) {
  return vemra::textart::export_main(argc, argv, kTextArtIo);
}

int import_command(int argc, char** argv) {
  return vemra::textart::import_main(argc, argv, kTextArtIo);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage_error("%s", "no command given");
  std::string command = argv[1];
  if (command == "--help" || command == "-h")
    return write_stdout(std::string(kUsage) + "\n" + kHelp) ? 0 : 1;
  if (command == "--version") return write_stdout(kVersion) ? 0 : 1;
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
    g_command = c.name;
    if (wants_help(argc - 2, argv + 2)) return write_stdout(c.help) ? 0 : 1;
    if (std::find(argv + 2, argv + argc, std::string("--version")) != argv + argc)
      return write_stdout(kVersion) ? 0 : 1;
    return c.run(argc - 2, argv + 2);
  }
  usage_error("unknown command '%s'", command.c_str());
}
