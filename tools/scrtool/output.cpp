/*
 * Sends a command's output to a file replaced as a whole, to a descriptor the process already has,
 * or to a device opened by name. Output::open chooses among these, write passes bytes on or
 * gathers them in pending_ while they are held, and commit finishes the job. The first failure
 * prints one message, sets failed_ and runs abort, after which write and commit return false
 * without another message.
 */
#include "scrtool/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "scrtool/scrtool.h"

namespace vemra::scrtool {

namespace {

// All of data to fd, through interruptions and short writes.
bool write_all(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so EIO is stored for the caller's fail(errno).
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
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
      // The bound is tested before multiplying, so fd never exceeds 10000009 and fits an int.
      // "/dev/fd/3" gives 3, "/dev/fd/3x" gives -1.
      if (name[i] < '0' || name[i] > '9' || fd > 1000000) return -1;
      fd = fd * 10 + (name[i] - '0');
    }
    return static_cast<int>(fd);
  }
  return -1;
}

}  // namespace

bool Output::open(const std::string& name, bool hold) {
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
    // Finds a closed descriptor here, before any byte is written.
    if (::fstat(fd, &out) != 0) return fail(errno);
    return use_descriptor(fd);
  }
  // A directory goes on to the whole-file writer, whose fault supplies the message.
  if (exists && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
    device_ = true;
    // When held, the device is opened only in commit, so a failure to open it shows up there.
    return hold_ || open_device();
  }
  whole_file_ = true;
  return file_.open(name.c_str()) || fail_whole_file();
}

bool Output::write(std::string_view data) {
  if (failed_) return false;
  if (held()) {
    pending_.append(data);
    return true;
  }
  if (whole_file_) return file_.write(data.data(), data.size()) || fail_whole_file();
  if (fd_ == 1) {
    if (std::fwrite(data.data(), 1, data.size(), stdout) == data.size()) return true;
    return fail(errno);
  }
  return write_all(fd_, data) || fail(errno);
}

bool Output::commit() {
  if (failed_) return false;
  if (held()) {
    // Cleared before write is called, or the bytes would go straight back into pending_.
    hold_ = false;
    if (device_ && !open_device()) return false;
    std::string data = std::move(pending_);
    if (!write(data)) return false;
  }
  if (whole_file_) {
    // Cleared first, so the destructor's abort leaves a committed file alone.
    whole_file_ = false;
    return file_.commit() || fail_whole_file();
  }
  if (fd_ == 1) return std::fflush(stdout) == 0 || fail(errno);
  // A borrowed descriptor stays open. EINTR counts as closed, since Linux has released the
  // descriptor by then.
  bool ok = !own_fd_ || ::close(fd_) == 0 || errno == EINTR;
  own_fd_ = false;
  fd_ = -1;
  return ok || fail(errno);
}

void Output::abort() {
  pending_.clear();
  hold_ = false;
  if (whole_file_) {
    file_.abort();
    whole_file_ = false;
  } else if (own_fd_) {
    ::close(fd_);
    own_fd_ = false;
    fd_ = -1;
  }
}

bool Output::fail(int err) {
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

// The writer's fault, as cp would say it.
bool Output::fail_whole_file() {
  switch (file_.fault()) {
    case pc::WholeFileFault::dangling_link:
    case pc::WholeFileFault::directory:
    case pc::WholeFileFault::not_regular:
    case pc::WholeFileFault::read_only: break;
    default: return fail(file_.error());
  }
  if (!failed_) error("cannot write %s: %s", shown(name_).c_str(), file_.why());
  failed_ = true;
  abort();
  return false;
}

bool Output::use_descriptor(int fd) {
  fd_ = fd;
  // Writes to another descriptor bypass stdio's buffer, so text printed earlier must leave it
  // first to keep its place.
  if (fd != 1) std::fflush(stdout);
  return true;
}

bool Output::open_device() {
  // Without O_CREAT or O_TRUNC nothing is created or emptied; O_NOCTTY keeps a terminal from
  // becoming the controlling one.
  int fd = ::open(name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  fd_ = fd;
  own_fd_ = true;
  return true;
}

bool write_stdout(const std::string& data) {
  if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::fflush(stdout) != 0) {
    error("cannot write to standard output: %s", std::strerror(errno));
    return false;
  }
  return true;
}

bool write_output(const std::string& name, const std::string& data) {
  Output out;
  return out.open(name, false) && out.write(data) && out.commit();
}

}  // namespace vemra::scrtool
