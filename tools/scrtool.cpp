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
#include "platform/quote.h"
#include "platform/version.h"
#include "screensrc/screen_input.h"
#include "screensrc/screensrc.h"
#include "screensrc/show.h"
#include "textart/commands.h"
#ifdef VEMRA_LAZY_ANSILOVE
#include "textart/lazy/ansilove_lazy.h"
#endif


namespace {

using vemra::screensrc::kRecordSize;
using vemra::screensrc::Record;
using vemra::screensrc::ScreenInput;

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

// A source of that many screens fits well within this; a line of a source
// is a row of 80 glyphs of up to 3 bytes with its bars and some blanks, or a
// label or comment, so a line longer than this is no screen source (and
// /dev/zero is refused at its first 64 KiB, not its first 512 MiB).
constexpr size_t kMaxSourceBytes = size_t{32767} * 16384;
constexpr size_t kMaxSourceLine = 65536;

// Names and texts from outside, as messages show them.
std::string shown(const std::string& text) { return vemra::pc::quote_text(text); }

// A text-art file read whole ('-': standard input), as its formats need (the
// SAUCE record is at the end); one larger than `limit` is refused before it
// is read into memory.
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
    error("%s is too large for a text-art file: more than %zu bytes", what.c_str(), limit);
    out->clear();
    return false;
  }
  if (!ok) error("cannot read %s: %s", what.c_str(), std::strerror(saved));
  return ok;
}

// A screen source read line by line.
class SourceFile : public vemra::screensrc::SourceLines {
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

// All of data to fd, through interruptions and short writes.
bool write_all(int fd, std::string_view data) {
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
  return true;
}

// Where an output named `name` really goes: through symbolic links to their
// target, as cp writes. Refuses what cp refuses: a link to nothing, a
// directory, a file without write permission.
bool output_target(const std::string& name, std::string* target, struct stat* old,
                   bool* existed) {
  struct stat link;
  *target = name;
  *existed = false;
  if (::lstat(name.c_str(), &link) != 0) {
    if (errno == ENOENT) return true;
    error("cannot write %s: %s", shown(name).c_str(), std::strerror(errno));
    return false;
  }
  if (S_ISLNK(link.st_mode)) {
    char* real = ::realpath(name.c_str(), nullptr);
    if (!real) {
      if (errno == ENOENT)
        error("cannot write %s: it is a symbolic link to nothing", shown(name).c_str());
      else
        error("cannot write %s: %s", shown(name).c_str(), std::strerror(errno));
      return false;
    }
    *target = real;
    std::free(real);
  }
  if (::stat(target->c_str(), old) != 0) {
    error("cannot write %s: %s", shown(name).c_str(), std::strerror(errno));
    return false;
  }
  *existed = true;
  if (!S_ISREG(old->st_mode)) {
    error("cannot write %s: %s", shown(name).c_str(),
          S_ISDIR(old->st_mode) ? "it is a directory (name a file in it)" : "not a regular file");
    return false;
  }
  // Write permission, as for any user; for the superuser, who passes every
  // permission check, a file that no one may write is still read-only.
  if (::access(target->c_str(), W_OK) != 0 ||
      (::geteuid() == 0 && (old->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
    error("cannot write %s: Permission denied (the file is read-only)", shown(name).c_str());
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

// The descriptor a name stands for by itself: /dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N. -1 for any other name.
int named_descriptor(const std::string& name) {
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"), own}) {
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) continue;
    long fd = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9' || fd > 1000000) return -1;
      fd = fd * 10 + (name[i] - '0');
    }
    return static_cast<int>(fd);
  }
  return -1;
}

// An output being written. Regular files are written whole or not at all:
// the data goes into a new file beside the output, which then replaces it in
// one rename. Where the file system can, the new file has no name until it
// is complete (O_TMPFILE), so that no ending, not even SIGKILL, leaves it
// behind; elsewhere it is named .NAME.XXXXXX and removed on every ending that
// can be caught. A file-size limit (SIGXFSZ) is an ordinary write failure.
//
// Anything else is written in place, as the shell's redirections write it:
// standard output ('-', /dev/stdout, or a name of the file that standard
// output already is) and the other descriptors the process has open through
// that descriptor itself, so its offset and O_APPEND are kept; a terminal, a
// pipe or another device opened as it is, never truncated nor replaced.
// While a fault may still come (`hold`), what goes in place is kept in
// memory until commit, so a fault writes nothing there either.
class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { abort(); }

  bool open(const std::string& name, bool hold) {
    name_ = name;
    hold_ = hold;
    if (name == "-") return use_descriptor(1);
    struct stat target, out;
    const bool exists = ::stat(name.c_str(), &target) == 0;
    int fd = named_descriptor(name);
    if (fd < 0 && exists && ::fstat(1, &out) == 0 && out.st_dev == target.st_dev &&
        out.st_ino == target.st_ino)
      fd = 1;
    if (fd >= 0) {
      if (::fstat(fd, &out) != 0) return fail(errno);
      return use_descriptor(fd);
    }
    if (exists && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
      device_ = true;
      return hold_ || open_device();
    }
    return open_temporary();
  }

  bool write(std::string_view data) {
    if (failed_) return false;
    if (held()) {
      pending_.append(data);
      return true;
    }
    if (fd_ == 1) {
      if (std::fwrite(data.data(), 1, data.size(), stdout) == data.size()) return true;
      return fail(errno);
    }
    return write_all(fd_, data) || fail(errno);
  }

  bool commit() {
    if (failed_) return false;
    if (held()) {
      hold_ = false;
      if (device_ && !open_device()) return false;
      std::string data = std::move(pending_);
      if (!write(data)) return false;
    }
    if (fd_ == 1) return std::fflush(stdout) == 0 || fail(errno);
    if (!temporary_) {
      bool ok = !own_fd_ || ::close(fd_) == 0 || errno == EINTR;
      own_fd_ = false;
      fd_ = -1;
      return ok || fail(errno);
    }
    return commit_temporary();
  }

  // Drops what was written: nothing is left of a new file, nothing held is
  // written.
  void abort() {
    pending_.clear();
    hold_ = false;
    if (temporary_) {
      if (fd_ >= 0) ::close(fd_);
      SignalsHeld held;
      if (g_have_temp) ::unlink(g_temp_path);
      g_have_temp = 0;
      temporary_ = false;
      fd_ = -1;
    } else if (own_fd_) {
      ::close(fd_);
      own_fd_ = false;
      fd_ = -1;
    }
  }

 private:
  bool held() const { return hold_ && !temporary_; }

  bool fail(int err) {
    if (!failed_) {
      if (fd_ == 1 && name_ == "-")
        error("cannot write to standard output: %s", std::strerror(err));
      else
        error("cannot write %s: %s", shown(name_).c_str(), std::strerror(err));
    }
    failed_ = true;
    abort();
    return false;
  }

  bool use_descriptor(int fd) {
    fd_ = fd;
    if (fd != 1) std::fflush(stdout);
    return true;
  }

  bool open_device() {
    int fd = ::open(name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    fd_ = fd;
    own_fd_ = true;
    return true;
  }

  bool open_temporary() {
    guard_against_signals();
    struct stat old {};
    bool existed = false;
    if (!output_target(name_, &target_, &old, &existed)) {
      failed_ = true;
      return false;
    }
    std::string dir = ".";
    std::string base = target_;
    size_t slash = target_.rfind('/');
    if (slash != std::string::npos) {
      dir = slash == 0 ? "/" : target_.substr(0, slash);
      base = target_.substr(slash + 1);
    }
    dir_ = std::move(dir);
    base_ = std::move(base);
    // The new file gets the old one's mode, or what a plain create would give.
    mode_t mode;
    if (existed) {
      mode = old.st_mode & 07777;
    } else {
      mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    // The unnamed way needs /proc to give the file its name at the end.
    int fd = -1;
    if (::access("/proc/self/fd", X_OK) == 0) {
      fd = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
      if (fd < 0 && errno != EISDIR && errno != EINVAL && errno != EOPNOTSUPP) return fail(errno);
    }
    if (fd < 0) {
      std::string temp = dir_ + "/." + base_ + ".XXXXXX";
      if (temp.size() >= sizeof g_temp_path) return fail(ENAMETOOLONG);
      SignalsHeld held;
      std::memcpy(g_temp_path, temp.c_str(), temp.size() + 1);
      fd = ::mkstemp(g_temp_path);
      if (fd < 0) return fail(errno);
      g_have_temp = 1;
    }
    fd_ = fd;
    temporary_ = true;
    if (::fchmod(fd_, mode) != 0) return fail(errno);
    if (existed && ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      // Another owner cannot be kept by an ordinary user: the file is theirs.
    }
    return true;
  }

  bool commit_temporary() {
    if (::fsync(fd_) != 0) return fail(errno);
    SignalsHeld held;
    if (!g_have_temp) {
      // Unnamed: a name beside the output first, which the rename then moves.
      std::string proc = "/proc/self/fd/" + std::to_string(fd_);
      bool linked = false;
      for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
        std::string temp = dir_ + "/." + base_ + "." + random_suffix();
        if (temp.size() >= sizeof g_temp_path) return fail(ENAMETOOLONG);
        std::memcpy(g_temp_path, temp.c_str(), temp.size() + 1);
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, g_temp_path, AT_SYMLINK_FOLLOW) == 0)
          linked = true;
        else if (errno != EEXIST)
          return fail(errno);
      }
      if (!linked) return fail(EEXIST);
      g_have_temp = 1;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return fail(errno);  // abort() removes the name
    if (::rename(g_temp_path, target_.c_str()) != 0) {
      int err = errno;
      ::unlink(g_temp_path);
      g_have_temp = 0;
      temporary_ = false;
      return fail(err);
    }
    g_have_temp = 0;
    temporary_ = false;
    return true;
  }

  std::string name_, target_, dir_, base_, pending_;
  int fd_ = -1;
  bool hold_ = false, temporary_ = false, device_ = false, own_fd_ = false, failed_ = false;
};

bool write_stdout(const std::string& data) {
  if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::fflush(stdout) != 0) {
    error("cannot write to standard output: %s", std::strerror(errno));
    return false;
  }
  return true;
}

// An output named on the command line, written whole: '-' is standard output.
bool write_output(const std::string& name, const std::string& data) {
  Output out;
  return out.open(name, false) && out.write(data) && out.commit();
}

void report_partial(const ScreenInput& in) {
  error("%s: %ld bytes is not a whole number of %d-byte records: record %ld has only %ld bytes",
        in.shown().c_str(), in.bytes(), kRecordSize, in.whole() + 1, in.partial());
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
      usage_error("unknown option %s", shown(w).c_str());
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
  if (!out.open(*a.output, true)) return 1;
  SourceFile lines(f);
  vemra::screensrc::SourceError fault;
  auto take = [&out](const vemra::screensrc::ParsedRecord& r) {
    return out.write(std::string_view(reinterpret_cast<const char*>(r.bytes.data()), kRecordSize));
  };
  if (!vemra::screensrc::parse_source(lines, take, &fault)) {
    out.abort();
    if (fault.line == 0) return 1;  // the output failed, and said so
    // The source's own text in the message is quoted like its name.
    std::fprintf(stderr, "%s\n", shown(vemra::screensrc::format_error(where, fault)).c_str());
    return 1;
  }
  return out.commit() ? 0 : 1;
}

// Record N of a screen file, or the complaint that there is none.
bool take_record(ScreenInput& in, long number, Record* r) {
  switch (in.read(number, r)) {
    case ScreenInput::kRecord: return true;
    case ScreenInput::kEnd: in.no_record(number); return false;
    case ScreenInput::kFailed: return false;
  }
  return false;
}

int decompile(int argc, char** argv) {
  Args a = parse_args(argc, argv, "orx");
  if (a.operands.size() != 1) usage_error("%s", "decompile takes one FILE");
  std::optional<long> only;
  if (a.record) {
    only = parse_number(a.record->c_str());
    if (!only)
      usage_error("-r needs a record number from 1 to 32767, not '%s'", shown(*a.record).c_str());
  }
  ScreenInput in;
  if (!in.open(a.operands[0])) return 1;
  auto form = a.hex ? vemra::screensrc::AttrForm::hex : vemra::screensrc::AttrForm::automatic;
  const std::string output = a.output ? *a.output : "-";
  Record r;
  if (only) {
    if (!take_record(in, *only, &r)) return 1;
    std::string text = "# record " + std::to_string(*only) + "\n" +
                       vemra::screensrc::write_record(r, 1, vemra::screensrc::first_text(r), form);
    return write_output(output, text) ? 0 : 1;
  }
  auto refuse_partial = [&in] {
    report_partial(in);
    error("nothing decompiled; use -r N to take one of the whole records");
    return 1;
  };
  if (in.counted() && in.partial()) return refuse_partial();
  // A record at a time. From a stream a partial record can still come at its
  // end, so what goes in place (a terminal, a pipe) waits for the end.
  Output out;
  if (!out.open(output, !in.counted())) return 1;
  for (long n = 1;; ++n) {
    ScreenInput::Result got = in.read(n, &r);
    if (got == ScreenInput::kFailed) return 1;
    if (got == ScreenInput::kEnd) break;
    std::string text = n > 1 ? "\n" : "";
    text += vemra::screensrc::write_record(r, static_cast<int>(n), vemra::screensrc::first_text(r),
                                           form);
    if (!out.write(text)) return 1;
  }
  if (in.partial()) {
    out.abort();
    return refuse_partial();
  }
  return out.commit() ? 0 : 1;
}

int list(int argc, char** argv) {
  Args a = parse_args(argc, argv, "");
  if (a.operands.size() != 1) usage_error("%s", "list takes one FILE");
  ScreenInput in;
  if (!in.open(a.operands[0])) return 1;
  auto head = [&in] {
    return in.shown() + ": " + std::to_string(in.whole()) +
           (in.whole() == 1 ? " record\n" : " records\n");
  };
  // The count comes first: a stream's lines wait until it is known.
  const bool counted = in.counted();
  std::string out = counted ? head() : "";
  Record r;
  for (long n = 1;; ++n) {
    ScreenInput::Result got = in.read(n, &r);
    if (got == ScreenInput::kFailed) return 1;
    if (got == ScreenInput::kEnd) break;
    std::string text = shown(vemra::screensrc::first_text(r));
    char number[32];
    std::snprintf(number, sizeof number, "%4ld  ", n);
    out += number + (text.empty() ? std::string("(no text)") : text) + "\n";
    if (counted && out.size() >= 65536) {
      if (!write_stdout(out)) return 1;
      out.clear();
    }
  }
  if (!write_stdout(counted ? out : head() + out)) return 1;
  if (in.partial()) {
    report_partial(in);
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
      usage_error("N must be a record number from 1 to 32767, not '%s'",
                  shown(a.operands[1]).c_str());
    number = *n;
  }
  // Everything is checked before the terminal is taken over, so a mistake
  // gets a plain message.
  const std::string& name = a.operands[0];
  if (name == "-") usage_error("%s", "show reads keys from standard input: FILE cannot be '-'");
  Record image;
  {
    ScreenInput in;
    if (!in.open(name) || !take_record(in, number, &image)) return 1;
  }
  // A record shown is no animation: it goes on the screen at once, not at
  // the pace of the original machine copying it, unless the user asks.
  if (!std::getenv("VEMRA_PACE")) ::setenv("VEMRA_PACE", "fast", 1);
  vemra::pc::start_host(kProgram);
  vemra::screensrc::show_record(image.data());
}

// Export reads a screen file, found as the programs find it; import reads a
// text-art file where it is named.
#ifdef VEMRA_LAZY_ANSILOVE
const vemra::textart::Io kTextArtIo = {read_text_art, write_output, vemra::textart::load_ansilove};
#else
const vemra::textart::Io kTextArtIo = {read_text_art, write_output, nullptr};
#endif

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
  usage_error("unknown command '%s'", shown(command).c_str());
}
