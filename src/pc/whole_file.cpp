#include "pc/whole_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace vemra::pc {

namespace {

// ---- the temporaries a signal handler removes (async-signal-safe use) -----
//
// A write with an unnamed temporary needs none of this: its file has no name
// until the moment it takes the old one's, and that moment is made with the
// ending signals held off.

constexpr int kSlots = 4;
char g_paths[kSlots][PATH_MAX];
volatile sig_atomic_t g_used[kSlots];
int g_named_writes = 0;

// Signals whose default action ends the process, minus SIGXFSZ, which a
// write holds off so that a file-size limit is an ordinary write failure.
const int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM,
    SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF,
#ifdef SIGPWR
    SIGPWR,
#endif
};

// What each signal did before this writer's handler took it.
struct sigaction g_saved[NSIG];
bool g_installed[NSIG];

sigset_t ending_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
  return set;
}

// The temporaries go first, then the signal does what it did before: the
// default action ends the process, a handler of the program's own (the
// terminal's, which gives the terminal back) runs as it would have.
void on_ending_signal(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  remove_unfinished_files();
  struct sigaction before = g_saved[sig];
  ::sigaction(sig, &before, nullptr);
  g_installed[sig] = false;
  if (before.sa_flags & SA_SIGINFO) {
    before.sa_sigaction(sig, info, context);
  } else if (before.sa_handler == SIG_DFL) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
  } else if (before.sa_handler != SIG_IGN) {
    before.sa_handler(sig);
  }
  errno = saved_errno;
}

bool is_ours(const struct sigaction& sa) {
  return (sa.sa_flags & SA_SIGINFO) && sa.sa_sigaction == on_ending_signal;
}

// Called with the ending signals held off.
void install_handlers() {
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || is_ours(old)) continue;
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_sigaction = on_ending_signal;
    sa.sa_mask = ending_set();
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    g_saved[sig] = old;
    if (::sigaction(sig, &sa, nullptr) == 0) g_installed[sig] = true;
  }
}

// Called with the ending signals held off. A handler installed since by
// someone else stays.
void restore_handlers() {
  for (int sig : kEndingSignals) {
    if (!g_installed[sig]) continue;
    g_installed[sig] = false;
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) == 0 && is_ours(now))
      ::sigaction(sig, &g_saved[sig], nullptr);
  }
}

// Holds the ending signals off while a name is made, moved or removed.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set = ending_set();
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// A file-size limit gives EFBIG instead of ending the process.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &old_);
  }
  ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &old_, nullptr); }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction old_;
};

void random_suffix(char out[7]) {
  static unsigned counter = 0;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  unsigned long v = static_cast<unsigned long>(::getpid()) * 2654435761u ^
                    static_cast<unsigned long>(now.tv_nsec) ^
                    static_cast<unsigned long>(now.tv_sec) ^ (++counter * 40503u);
  const char* digits = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int i = 0; i < 6; ++i) {
    out[i] = digits[v % 62];
    v = v / 62 + static_cast<unsigned long>(i) * 7919u + counter;
  }
  out[6] = '\0';
}

// DIR/.BASE.<suffix> for the target DIR/BASE; false when it does not fit.
bool temporary_name(const char* dir, const char* target, const char* suffix, char* out,
                    size_t size) {
  const char* slash = std::strrchr(target, '/');
  const char* base = slash ? slash + 1 : target;
  int n = std::snprintf(out, size, "%s/.%s.%s", dir, base, suffix);
  return n >= 0 && static_cast<size_t>(n) < size;
}

// The new name in its directory survives a crash too, not only the bytes.
void sync_directory(const char* dir) {
  int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void remove_unfinished_files() {
  for (int i = 0; i < kSlots; ++i) {
    if (!g_used[i]) continue;
    ::unlink(g_paths[i]);
    g_used[i] = 0;
  }
}

bool WholeFile::fail(WholeFileFault fault, int error) {
  if (!failed_) {
    fault_ = fault;
    error_ = error;
  }
  failed_ = true;
  abort();
  return false;
}

bool WholeFile::open(const char* path, Options options) {
  abort();
  failed_ = false;
  fault_ = WholeFileFault::none;
  error_ = 0;
  existed_ = false;
  if (std::strlen(path) >= sizeof target_) return fail(WholeFileFault::create, ENAMETOOLONG);
  std::snprintf(target_, sizeof target_, "%s", path);

  // Where the name really goes: through a symbolic link to its target.
  struct stat st;
  if (::lstat(path, &st) != 0) {
    if (errno != ENOENT) return fail(WholeFileFault::create, errno);
  } else {
    if (S_ISLNK(st.st_mode)) {
      char* real = ::realpath(path, nullptr);
      if (!real) {
        if (errno == ENOENT) return fail(WholeFileFault::dangling_link, ENOENT);
        return fail(WholeFileFault::create, errno);
      }
      bool fits = std::strlen(real) < sizeof target_;
      if (fits) std::snprintf(target_, sizeof target_, "%s", real);
      std::free(real);
      if (!fits) return fail(WholeFileFault::create, ENAMETOOLONG);
    }
    if (::stat(target_, &st) != 0) return fail(WholeFileFault::create, errno);
    existed_ = true;
    if (S_ISDIR(st.st_mode)) return fail(WholeFileFault::directory, EISDIR);
    if (!S_ISREG(st.st_mode)) return fail(WholeFileFault::not_regular, EINVAL);
    // Write permission, as for any user; for the superuser, who passes
    // every permission check, a file that no one may write is read-only too.
    if (::access(target_, W_OK) != 0 ||
        (::geteuid() == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
      return fail(WholeFileFault::read_only, EACCES);
  }

  const char* slash = std::strrchr(target_, '/');
  if (!slash)
    std::snprintf(dir_, sizeof dir_, ".");
  else if (slash == target_)
    std::snprintf(dir_, sizeof dir_, "/");
  else
    std::snprintf(dir_, sizeof dir_, "%.*s", static_cast<int>(slash - target_), target_);

  // The old file's mode, or what a plain create would give.
  mode_t mode;
  if (existed_) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (!(options.named_temporary ? open_named(mode) : open_unnamed(mode) || open_named(mode)))
    return false;
  // The owner first: a change of owner may clear the set-id bits of a mode.
  if (existed_ && ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
    // Another owner cannot be given by an ordinary user: the file is theirs.
  }
  if (::fchmod(fd_, mode) != 0) return fail(WholeFileFault::create, errno);
  return true;
}

// False without a fault where the file system cannot make one: the named
// way is tried next.
bool WholeFile::open_unnamed(mode_t mode) {
  // Giving the file its name at the end goes through /proc.
  if (::access("/proc/self/fd", X_OK) != 0) return false;
  int fd = ::open(dir_, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == EISDIR || errno == EINVAL || errno == EOPNOTSUPP) return false;
    return fail(WholeFileFault::create, errno);
  }
  fd_ = fd;
  named_ = false;
  return true;
}

bool WholeFile::open_named(mode_t) {
  if (failed_) return false;
  SignalsHeld held;
  int slot = -1;
  for (int i = 0; i < kSlots && slot < 0; ++i)
    if (!g_used[i]) slot = i;
  if (slot < 0) return fail(WholeFileFault::create, EMFILE);
  if (!temporary_name(dir_, target_, "XXXXXX", g_paths[slot], sizeof g_paths[slot]))
    return fail(WholeFileFault::create, ENAMETOOLONG);
  int fd = ::mkstemp(g_paths[slot]);
  if (fd < 0) return fail(WholeFileFault::create, errno);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  g_used[slot] = 1;
  if (g_named_writes++ == 0) install_handlers();
  fd_ = fd;
  slot_ = slot;
  named_ = true;
  return true;
}

bool WholeFile::write(const void* data, size_t size) {
  if (failed_ || fd_ < 0) return false;
  FileSizeSignalIgnored limit;
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(WholeFileFault::write, n == 0 ? EIO : errno);
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WholeFile::commit() {
  if (failed_ || fd_ < 0) return false;
  if (::fsync(fd_) != 0) return fail(WholeFileFault::write, errno);
  {
    SignalsHeld held;
    char linked[PATH_MAX];
    const char* from = nullptr;
    if (named_) {
      // A handler that did not end the process has taken the file away.
      if (!g_used[slot_]) return fail(WholeFileFault::write, EINTR);
      from = g_paths[slot_];
    } else {
      // Unnamed: a name beside the output first, which the rename moves.
      char proc[64];
      std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
      for (int attempt = 0; attempt < 100 && !from; ++attempt) {
        char suffix[7];
        random_suffix(suffix);
        if (!temporary_name(dir_, target_, suffix, linked, sizeof linked))
          return fail(WholeFileFault::replace, ENAMETOOLONG);
        if (::linkat(AT_FDCWD, proc, AT_FDCWD, linked, AT_SYMLINK_FOLLOW) == 0)
          from = linked;
        else if (errno != EEXIST)
          return fail(WholeFileFault::replace, errno);
      }
      if (!from) return fail(WholeFileFault::replace, EEXIST);
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      int err = errno;
      ::unlink(from);
      if (named_) g_used[slot_] = 0;
      fail(WholeFileFault::write, err);
      return false;
    }
    if (::rename(from, target_) != 0) {
      int err = errno;
      ::unlink(from);
      if (named_) g_used[slot_] = 0;
      return fail(WholeFileFault::replace, err);
    }
    if (named_) {
      g_used[slot_] = 0;
      if (--g_named_writes == 0) restore_handlers();
      slot_ = -1;
      named_ = false;
    }
  }
  sync_directory(dir_);
  return true;
}

void WholeFile::abort() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (named_) {
    SignalsHeld held;
    if (g_used[slot_]) ::unlink(g_paths[slot_]);
    g_used[slot_] = 0;
    if (--g_named_writes == 0) restore_handlers();
    slot_ = -1;
    named_ = false;
  }
}

bool write_whole_file(const char* path, const void* data, size_t size, WholeFile* writer) {
  return writer->open(path) && writer->write(data, size) && writer->commit();
}

const char* WholeFile::why() const {
  switch (fault_) {
    case WholeFileFault::dangling_link: return "it is a symbolic link to nothing";
    case WholeFileFault::directory: return "it is a directory (name a file in it)";
    case WholeFileFault::not_regular: return "not a regular file";
    case WholeFileFault::read_only: return "Permission denied (the file is read-only)";
    default: return std::strerror(error_);
  }
}

}  // namespace vemra::pc
