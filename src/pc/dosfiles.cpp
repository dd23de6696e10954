// DOS names on a host file system, the environment and the current directory.
//
// A backslash separates directories, a drive letter is dropped (every drive
// is the host's one tree), and a name matches an existing file whatever its
// case, as DOS names are case-blind. A bare name opened only for reading
// that is not in the current directory is looked up in the data directory,
// where the shipped screen files live, so the programs run from any
// directory; a file opened for update or writing is always the one named, so
// the shipped files are never written. A directory is never opened as a
// file: it counts as missing, and a search goes on past it. A screen file is
// a regular file and nothing else: a FIFO, a device or a socket counts as
// missing too, and is never waited for (a FIFO with no writer would hold the
// program in open() with the terminal taken).
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/dosfiles.h"
#include "pc/pc.h"

#ifndef VEMRA_INSTALL_DATADIR
#define VEMRA_INSTALL_DATADIR "/usr/local/share/vemra"
#endif

namespace vemra::pc {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Something that opens as a screen file: a regular file.
bool is_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What a name that is there but no regular file is, for messages; nullptr
// for a regular file.
const char* kind_of(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

// "r" and "rb" only: "r+b" writes, so it must never reach a shipped file.
bool pure_read(const char* mode) {
  return mode && mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
}

// Drops a drive prefix and turns backslashes into slashes.
std::string host_form(const char* dos_name) {
  std::string s = dos_name;
  if (s.size() >= 2 && s[1] == ':' &&
      ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')))
    s.erase(0, 2);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Resolves each component against the directory, case-blind; components that
// do not exist are kept as given (so new files are created as named).
std::string resolve_case(const std::string& path) {
  if (path.empty()) return path;
  std::string out = path[0] == '/' ? "/" : "";
  size_t i = path[0] == '/' ? 1 : 0;
  bool resolving = true;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (!part.empty()) {
      std::string base = out;
      if (!base.empty() && base.back() != '/') base += '/';
      std::string candidate = base + part;
      if (resolving && !exists(candidate) && part != "." && part != "..") {
        std::string dir = base.empty() ? "." : base;
        bool found = false;
        if (DIR* d = ::opendir(dir.c_str())) {
          while (dirent* e = ::readdir(d)) {
            if (strcasecmp(e->d_name, part.c_str()) == 0) {
              candidate = base + e->d_name;
              found = true;
              break;
            }
          }
          ::closedir(d);
        }
        if (!found) resolving = false;
      }
      out = candidate;
    }
    if (j == path.size()) break;
    i = j + 1;
  }
  if (!path.empty() && path.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

std::string data_directory(const char** origin = nullptr) {
  const char* dummy;
  if (!origin) origin = &dummy;
  *origin = "VEMRA_DATA_DIR";
  if (const char* v = std::getenv("VEMRA_DATA_DIR"); v && *v) return v;
  *origin = "beside the program";
  // Next to the executable: <prefix>/bin/x -> <prefix>/share/vemra, which is
  // both the build tree's layout and the installed one.
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    std::string p = exe;
    size_t slash = p.rfind('/');
    if (slash != std::string::npos) {
      std::string dir = p.substr(0, slash) + "/../share/vemra";
      if (exists(dir)) return dir;
    }
  }
  *origin = "installed";
  return VEMRA_INSTALL_DATADIR;
}

bool copy_out(const std::string& path, char* out, size_t out_size) {
  if (path.size() + 1 > out_size) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

// The shipped file a bare name stands for, or empty.
std::string data_file(const char* dos_name) {
  std::string name = host_form(dos_name);
  if (name.empty() || name.find('/') != std::string::npos) return {};
  return resolve_case(data_directory() + "/" + name);
}

// The open(2) flags and the fdopen mode of an fopen mode string ("rb",
// "r+b", "wb", "wbx", "ab", ...); false for a mode that is none.
bool open_flags(const char* mode, int* flags, char* fd_mode) {
  bool plus = std::strchr(mode, '+') != nullptr;
  bool excl = std::strchr(mode, 'x') != nullptr;
  switch (mode[0]) {
    case 'r': *flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w': *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return false;
  }
  if (excl) *flags |= O_EXCL;
  fd_mode[0] = mode[0];
  fd_mode[1] = 'b';
  fd_mode[2] = plus ? '+' : '\0';
  fd_mode[3] = '\0';
  return true;
}

// Any file but a directory, as fopen opens it ("rb" opens a directory on
// this host; a screen file it is not).
FILE* open_stream(const std::string& path, const char* mode) {
  if (path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  FILE* f = std::fopen(path.c_str(), mode);
  if (!f) return nullptr;
  struct stat st;
  if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

// A regular file only, opened without waiting.
FILE* open_regular(const std::string& path, const char* mode) {
  int flags = 0;
  char fd_mode[4];
  if (path.empty() || !open_flags(mode, &flags, fd_mode)) {
    errno = ENOENT;
    return nullptr;
  }
  // Looked at before it is opened: opening a device may already act, and
  // "wb" would truncate whatever the name is.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  // Without waiting, and looked at again once open: the name may have
  // become a FIFO in between.
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = err;
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = ::fdopen(fd, fd_mode);
  if (!f) {
    int err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

}  // namespace

bool dos_host_path(const char* dos_name, bool for_reading, char* out, size_t out_size) {
  if (!dos_name || !*dos_name || out_size == 0) return false;
  std::string path = resolve_case(host_form(dos_name));
  if (for_reading && !is_file(path)) {
    std::string alt = data_file(dos_name);
    if (!alt.empty() && is_file(alt)) path = alt;
  }
  return copy_out(path, out, out_size);
}

namespace {

// The name as given, then for a pure read the shipped file of a bare name.
FILE* open_dos(const char* dos_name, const char* mode,
               FILE* (*open)(const std::string&, const char*)) {
  if (!dos_name || !*dos_name || !mode) {
    errno = ENOENT;
    return nullptr;
  }
  if (FILE* f = open(resolve_case(host_form(dos_name)), mode)) return f;
  if (!pure_read(mode)) return nullptr;
  int saved = errno;
  if (FILE* f = dos_fopen_data(dos_name)) return f;
  errno = saved;
  return nullptr;
}

}  // namespace

FILE* dos_fopen(const char* dos_name, const char* mode) {
  return open_dos(dos_name, mode, open_stream);
}

FILE* dos_fopen_screen(const char* dos_name, const char* mode) {
  return open_dos(dos_name, mode, open_regular);
}

FILE* dos_fopen_local(const char* dos_name, const char* mode) {
  if (!dos_name || !*dos_name || !mode) {
    errno = ENOENT;
    return nullptr;
  }
  return open_regular(resolve_case(host_form(dos_name)), mode);
}

FILE* dos_fopen_data(const char* dos_name) {
  if (!dos_name || !*dos_name) {
    errno = ENOENT;
    return nullptr;
  }
  return open_regular(data_file(dos_name), "rb");
}

bool dos_data_path(const char* dos_name, char* out, size_t out_size, const char** origin) {
  if (!dos_name || out_size == 0) return false;
  std::string name = host_form(dos_name);
  if (name.empty() || name.find('/') != std::string::npos) return false;
  return copy_out(resolve_case(data_directory(origin) + "/" + name), out, out_size);
}

const char* dos_not_regular(const char* dos_name) {
  char path[PATH_MAX];
  if (!dos_host_path(dos_name, true, path, sizeof path)) return nullptr;
  struct stat st;
  if (::stat(path, &st) != 0) return nullptr;
  return kind_of(st.st_mode);
}

namespace {
std::string& exit_note() {
  static std::string note;
  return note;
}
void write_exit_note() {
  if (exit_note().empty()) return;
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, exit_note().c_str());
}
}  // namespace

void dos_note_after_exit(const char* text) {
  static bool registered = false;
  // The note is made before the handler is registered, so that it is still
  // there when the handler runs.
  exit_note();
  if (!registered) {
    std::atexit(write_exit_note);
    registered = true;
  }
  exit_note() = text ? text : "";
}

const char* dos_exit_note() { return exit_note().c_str(); }

const char* dos_getenv(const char* name) { return std::getenv(name); }

int dos_putenv(const char* assignment) {
  const char* eq = std::strchr(assignment, '=');
  if (!eq || eq == assignment) return -1;
  std::string name(assignment, static_cast<size_t>(eq - assignment));
  return ::setenv(name.c_str(), eq + 1, 1);
}

bool dos_get_cwd(char* buf, size_t size) {
  char host[4096];
  if (!::getcwd(host, sizeof host)) return false;
  std::string s = "C:";
  s += host;
  for (size_t i = 2; i < s.size(); ++i)
    if (s[i] == '/') s[i] = '\\';
  if (s.size() + 1 > size) return false;
  std::memcpy(buf, s.c_str(), s.size() + 1);
  return true;
}

int dos_chdir(const char* dos_path) {
  std::string path = resolve_case(host_form(dos_path));
  if (path.empty()) return -1;
  return ::chdir(path.c_str()) == 0 ? 0 : -1;
}

// ---- records written in place ----------------------------------------------

namespace {

// Another program holds the file's lock for writing it. A record is written
// under the lock from the open to the close, so that two programs never
// write one file at once; a write takes milliseconds, so a short wait covers
// another's, and a longer hold is reported. Where the file system has no
// locks the write goes on as it would have without them.
bool locked_by_another(FILE* f) {
  const int fd = ::fileno(f);
  for (int tries = 0;; ++tries) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return false;
    if (tries >= 100) return true;  // two seconds
    struct timespec pause = {0, 20 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

// The new name in its directory survives a crash too, not only the bytes.
void sync_directory_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  std::string dir = slash ? std::string(path, static_cast<size_t>(slash - path) + 1) : ".";
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

RecordWrite dos_write_record(const char* dos_name, long record_no, long last_allowed,
                             size_t record_size, const RecordBytes& record) {
  if (record_no < 1 || record_size == 0 || record_size > LONG_MAX / 2 ||
      record_no - 1 > (LONG_MAX - static_cast<long>(record_size)) / static_cast<long>(record_size))
    return RecordWrite::past_end;
  const long size = static_cast<long>(record_size);

  // An existing file is only ever updated in place. One that exists but
  // cannot be opened for update (read-only, or writable but not readable)
  // is not writable, whatever the number: creating it anew would wipe it.
  errno = 0;
  FILE* f = dos_fopen_screen(dos_name, "r+b");
  bool created = false;
  char created_path[PATH_MAX];
  if (!f) {
    if (errno != ENOENT) return RecordWrite::not_opened;
    // A new file takes record 1 only, and a refused number creates none.
    if (record_no > 1 || record_no > last_allowed) return RecordWrite::past_end;
    if (!dos_host_path(dos_name, false, created_path, sizeof created_path))
      return RecordWrite::not_opened;
    // Exclusively: a file that appeared meanwhile is not truncated.
    f = dos_fopen_screen(dos_name, "wbx");
    if (!f) return RecordWrite::not_opened;
    created = true;
  }
  // Unbuffered, so that what reaches the file is known at each call and a
  // failed write leaves nothing behind in the stream to be written later.
  std::setvbuf(f, nullptr, _IONBF, 0);
  // Counted and read back only under the lock: another write may have just
  // grown the file. A file this call created stays: whoever holds its lock
  // is writing it.
  if (locked_by_another(f)) {
    std::fclose(f);
    return RecordWrite::locked;
  }
  if (record_no > last_allowed) {
    std::fclose(f);
    return RecordWrite::past_end;
  }
  long length = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  if (length < 0) length = 0;
  // The record lies inside the file or just after it: a gap of zero bytes
  // before it would read as records that were never written.
  if (record_no > length / size + 1) {
    std::fclose(f);
    return RecordWrite::past_end;
  }

  const long offset = (record_no - 1) * size;
  // The bytes the record will cover, to put back should the write fail: the
  // old record, or the partial record at the end that an append overwrites.
  std::vector<uint8_t> old_bytes;
  size_t old_count = 0;
  if (length > offset) {
    size_t want = static_cast<size_t>(length - offset);
    if (want > record_size) want = record_size;
    old_bytes.resize(want);
    if (std::fseek(f, offset, SEEK_SET) == 0) old_count = std::fread(old_bytes.data(), 1, want, f);
    if (old_count != want) {
      std::fclose(f);
      return RecordWrite::not_opened;  // what cannot be read back cannot be kept
    }
  }
  if (std::fseek(f, offset, SEEK_SET) != 0) {
    std::fclose(f);
    if (created) std::remove(created_path);
    return RecordWrite::seek_failed;
  }

  // On the disk before it is reported written.
  const uint8_t* bytes = record();
  bool written = bytes && std::fwrite(bytes, record_size, 1, f) == 1 && std::fflush(f) == 0 &&
                 ::fsync(::fileno(f)) == 0;
  bool restored = true;
  if (!written) {
    // Not one byte of the file changes: what was appended is cut off and
    // the old bytes go back where the record was to be.
    int fd = ::fileno(f);
    struct stat now;
    if (::fstat(fd, &now) != 0) {
      restored = false;
    } else if (S_ISREG(now.st_mode) && now.st_size > length && ::ftruncate(fd, length) != 0) {
      restored = false;
    }
    size_t done = 0;
    while (restored && done < old_count) {
      ssize_t k =
          ::pwrite(fd, old_bytes.data() + done, old_count - done, offset + static_cast<long>(done));
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0)
        restored = false;
      else
        done += static_cast<size_t>(k);
    }
  }
  if (std::fclose(f) != 0 && written) {
    written = false;  // the record may be in the file or not: no telling
    restored = false;
  }
  if (!written) {
    if (created && restored) std::remove(created_path);
    return restored ? RecordWrite::not_written : RecordWrite::damaged;
  }
  if (created) sync_directory_of(created_path);
  return RecordWrite::written;
}

RecordWrite dos_write_record(const char* dos_name, long record_no, const uint8_t* record,
                             size_t record_size) {
  return dos_write_record(dos_name, record_no, LONG_MAX, record_size, [record] { return record; });
}

}  // namespace vemra::pc
