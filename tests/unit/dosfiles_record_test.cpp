// Records written in place in a screen file: the one record changes, a new
// file takes record 1 only, a short write leaves the file as it was, and a
// file another process has locked is not written.
#include "pc/dosfiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace vemra::test {
namespace {

using pc::RecordWrite;

// Drives pc::dos_write_record against real files in a temporary directory and checks both the
// RecordWrite outcome and what is then on disk. records() builds a file whose records each repeat
// one letter, and with_record() works out the bytes a successful write must leave. in_child() runs
// a write under a file size limit or another user, neither of which may reach the test process.
// Where a write is refused or fails, the old content has to come back byte for byte, and a file
// that was not there must still be missing.
constexpr size_t kRecord = 4000;

// records(3, 'a') gives 12000 bytes: 4000 of 'a', then of 'b', then of 'c', so a write that lands
// on the wrong record shows up in the comparison.
std::vector<uint8_t> records(int count, char first) {
  std::vector<uint8_t> v;
  for (int i = 0; i < count; ++i) v.insert(v.end(), kRecord, static_cast<uint8_t>(first + i));
  return v;
}

// The file with record n (from 1) replaced or appended.
std::vector<uint8_t> with_record(std::vector<uint8_t> file, long n, const std::vector<uint8_t>& r) {
  // n must be at least 1, as n - 1 becomes an unsigned offset. Record 4 starts at 3 * 4000 =
  // 12000, so a file of 13000 bytes grows to 16000 and its last 1000 bytes are overwritten.
  size_t at = static_cast<size_t>(n - 1) * kRecord;
  if (file.size() < at + kRecord) file.resize(at + kRecord);
  std::copy(r.begin(), r.end(), file.begin() + static_cast<long>(at));
  return file;
}

// Runs f in a child process and gives its exit status (-signal when a
// signal ended it).
template <class F>
int in_child(F f) {
  // Output still buffered at the fork would be copied into the child and could come out twice.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  // _exit runs no destructors or exit handlers, so objects such as TempDir are destroyed in the
  // parent only. Just the low 8 bits of f's result reach the parent, so f has to report through a
  // small number.
  if (pid == 0) ::_exit(f());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A number may go up to one past the last whole record, but not above last_allowed. With three
// records, 4 appends, while 5 would leave a hole from 12000 to 16000. Number 3 is refused under a
// limit of 2 even though that record exists.
TEST(DosWriteRecord, WritesOnlyItsRecordAndRefusesAGap) {
  const auto three = records(3, 'a');
  auto with_tail = three;
  with_tail.insert(with_tail.end(), 1000, 't');
  const std::vector<uint8_t> none;
  struct Case {
    const char* what;
    std::vector<uint8_t> before;  // empty: no such file
    const char* name;             // as the user typed it
    long number, last_allowed;
    RecordWrite outcome;
  } cases[] = {
      {"in place", three, "THREE.SCR", 2, LONG_MAX, RecordWrite::written},
      {"the first", three, "THREE.SCR", 1, 3, RecordWrite::written},
      {"appended", three, "THREE.SCR", 4, 4, RecordWrite::written},
      {"over a partial record", with_tail, "THREE.SCR", 4, LONG_MAX, RecordWrite::written},
      {"the name case-blind", three, "three.scr", 3, LONG_MAX, RecordWrite::written},
      {"a new file", none, "THREE.SCR", 1, 1, RecordWrite::written},
      {"a gap", three, "THREE.SCR", 5, LONG_MAX, RecordWrite::past_end},
      {"past the limit", three, "THREE.SCR", 3, 2, RecordWrite::past_end},
      {"screen 0", three, "THREE.SCR", 0, LONG_MAX, RecordWrite::past_end},
      {"a new file's screen 2", none, "THREE.SCR", 2, LONG_MAX, RecordWrite::past_end},
      {"a new file past the limit", none, "THREE.SCR", 1, 0, RecordWrite::past_end},
  };
  const std::vector<uint8_t> record(kRecord, 'R');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (!c.before.empty()) write_file("THREE.SCR", c.before);
    int made = 0;
    RecordWrite got = pc::dos_write_record(c.name, c.number, c.last_allowed, kRecord, [&] {
      ++made;
      return record.data();
    });
    EXPECT_EQ(got, c.outcome);
    // The record is made only for a write.
    EXPECT_EQ(made, c.outcome == RecordWrite::written ? 1 : 0);
    if (c.outcome == RecordWrite::written) {
      EXPECT_TRUE(read_file("THREE.SCR") == with_record(c.before, c.number, record));
    } else if (c.before.empty()) {
      EXPECT_FALSE(std::filesystem::exists("THREE.SCR")) << "a refused number created the file";
    } else {
      EXPECT_TRUE(read_file("THREE.SCR") == c.before) << "the file changed";
    }
    // At most one entry: a helper file left behind, or a new three.scr beside THREE.SCR, would
    // raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              c.before.empty() && c.outcome != RecordWrite::written ? 0 : 1);
  }
}

// The size limit stops the write at a chosen byte. An append at 12000 gets 1000 of its 4000 bytes
// out under a limit of 13000, and none under 12000. Over the partial record the write covers old
// bytes 12000 to 12999 and can grow the file to 14500, so undoing it takes both the old bytes and
// the old length of 13000.
TEST(DosWriteRecord, AShortWritePutsTheOldBytesBack) {
  const auto three = records(3, 'a');
  auto with_tail = three;
  // The tail runs t, u, v, t and so on, so bytes put back one place off do not match.
  for (int i = 0; i < 1000; ++i) with_tail.push_back(static_cast<uint8_t>('t' + i % 3));
  struct Case {
    const char* what;
    std::vector<uint8_t> before;  // empty: no such file
    long number;
    rlim_t limit;
  } cases[] = {
      {"the append falls short", three, 4, 13000},
      {"the append writes nothing", three, 4, 12000},
      {"over a partial record", with_tail, 4, 14500},
      {"a new file", {}, 1, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (!c.before.empty()) write_file("FILE.SCR", c.before);
    // The limit holds for a whole process, so it is set in a child. SIGXFSZ is ignored there
    // because its default action would kill the child before write could return an error.
    int status = in_child([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit;
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = c.limit;
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
      const std::vector<uint8_t> record(kRecord, 'R');
      return static_cast<int>(pc::dos_write_record("FILE.SCR", c.number, record.data(), kRecord));
    });
    EXPECT_EQ(status, static_cast<int>(RecordWrite::not_written));
    if (c.before.empty()) {
      EXPECT_FALSE(std::filesystem::exists("FILE.SCR")) << "the new file stayed";
    } else {
      EXPECT_TRUE(read_file("FILE.SCR") == c.before) << "the file changed";
    }
  }
}

// An flock lock belongs to the open file, so the holder opens THREE.SCR itself after the fork. One
// pipe tells the parent that the lock is held, the other tells the holder to let go; without them
// the write could run before the lock is taken or after it is gone.
TEST(DosWriteRecord, AFileLockedByAnotherProcessIsNotWritten) {
  TempDir dir;
  const auto three = records(3, 'a');
  write_file("THREE.SCR", three);
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  std::fflush(nullptr);
  pid_t holder = ::fork();
  if (holder == 0) {
    int fd = ::open("THREE.SCR", O_RDONLY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    if (::write(ready[1], "x", 1) != 1) ::_exit(2);
    char c;
    if (::read(done[0], &c, 1) != 1) ::_exit(3);  // held until the parent is done
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  const std::vector<uint8_t> record(kRecord, 'R');
  int made = 0;
  RecordWrite got = pc::dos_write_record("THREE.SCR", 2, LONG_MAX, kRecord, [&] {
    ++made;
    return record.data();
  });
  // The holder is released and reaped before the checks, since its lock goes when it exits and the
  // last write needs the file free.
  ASSERT_EQ(::write(done[1], "x", 1), 1);
  int status = 0;
  ::waitpid(holder, &status, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got, RecordWrite::locked);
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(read_file("THREE.SCR") == three) << "written under another's lock";

  // Once the lock is given back the same write goes through.
  EXPECT_EQ(pc::dos_write_record("THREE.SCR", 2, record.data(), kRecord), RecordWrite::written);
  EXPECT_TRUE(read_file("THREE.SCR") == with_record(three, 2, record));
}

// A name that is there but cannot be updated is never created anew.
TEST(DosWriteRecord, WhatCannotBeUpdatedIsLeftAlone) {
  TempDir dir;
  const std::vector<uint8_t> record(kRecord, 'R');
  std::filesystem::create_directory("DIR.SCR");
  ASSERT_EQ(::mkfifo("PIPE.SCR", 0644), 0);
  EXPECT_EQ(pc::dos_write_record("DIR.SCR", 1, record.data(), kRecord), RecordWrite::not_opened);
  EXPECT_TRUE(std::filesystem::is_directory("DIR.SCR"));
  // Nothing reads from this pipe, so a plain blocking open for writing only would hang here
  // instead of returning not_opened.
  EXPECT_EQ(pc::dos_write_record("PIPE.SCR", 1, record.data(), kRecord), RecordWrite::not_opened);
  EXPECT_TRUE(std::filesystem::is_fifo("PIPE.SCR"));
  EXPECT_EQ(pc::dos_write_record("NODIR\\NEW.SCR", 1, record.data(), kRecord),
            RecordWrite::not_opened);
  EXPECT_FALSE(std::filesystem::exists("NODIR"));

  const auto three = records(3, 'a');
  write_file("RO.SCR", three);
  ::chmod("RO.SCR", 0444);
  ::chmod(dir.path().c_str(), 0755);  // only the file says no
  // Giving up root cannot be undone, so it happens in a child. The group goes first, because after
  // setuid the process may no longer change it.
  int status = in_child([&] {
    // Root writes any file: the check runs as a user who may not.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
    return static_cast<int>(pc::dos_write_record("RO.SCR", 1, record.data(), kRecord));
  });
  EXPECT_EQ(status, static_cast<int>(RecordWrite::not_opened));
  EXPECT_TRUE(read_file("RO.SCR") == three);
}

}  // namespace
}  // namespace vemra::test
