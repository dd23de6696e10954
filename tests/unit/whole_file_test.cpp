// The crash-safe writer: a file is replaced whole, keeping its mode and
// owner, or left as it was with nothing beside it, through write failures
// and ending signals.
#include "pc/whole_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace vemra::test {
namespace {

using pc::WholeFile;
using pc::WholeFileFault;

std::vector<std::string> entries(const char* dir = ".") {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

// Both ways of making the new file: unnamed where the file system can, and
// the named temporary every file system has.
class WholeFileTest : public ::testing::TestWithParam<bool> {
 protected:
  WholeFile::Options options() const { return {.named_temporary = GetParam()}; }
  bool write(const char* path, const std::vector<uint8_t>& bytes, WholeFile* w) const {
    return w->open(path, options()) && w->write(bytes.data(), bytes.size()) && w->commit();
  }
};

TEST_P(WholeFileTest, ReplacesTheFileWholeKeepingItsModeAndOwner) {
  TempDir dir;
  write_file("old.fil", {1, 2, 3});
  ::chmod("old.fil", 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown("old.fil", 4321, 8765), 0);
  }
  ASSERT_EQ(::link("old.fil", "kept.fil"), 0);
  const auto before = entries();
  const auto bytes = pattern(9000);
  WholeFile w;
  ASSERT_TRUE(write("old.fil", bytes, &w)) << static_cast<int>(w.fault()) << " " << w.error();
  EXPECT_TRUE(w.existed());
  EXPECT_EQ(read_file("old.fil"), bytes);
  EXPECT_EQ(read_file("kept.fil"), (std::vector<uint8_t>{1, 2, 3})) << "written in place";
  EXPECT_EQ(entries(), before);
  struct stat st;
  ASSERT_EQ(::stat("old.fil", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
  } else {
    EXPECT_EQ(st.st_uid, ::geteuid());
  }

  // A new name: what a plain create gives under the umask.
  for (mode_t mask : {022, 077}) {
    mode_t old_mask = ::umask(mask);
    const std::string name = "new" + std::to_string(mask) + ".fil";
    WholeFile n;
    EXPECT_TRUE(write(name.c_str(), {9}, &n));
    ::umask(old_mask);
    EXPECT_FALSE(n.existed());
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << name;
    EXPECT_EQ(read_file(name), std::vector<uint8_t>{9});
  }

  // Through a symbolic link to its target; the link stays a link.
  std::filesystem::create_directory("sub");
  write_file("sub/t.fil", {4});
  ::chmod("sub/t.fil", 0604);
  std::filesystem::create_symlink("sub/t.fil", "link.fil");
  WholeFile l;
  EXPECT_TRUE(write("link.fil", {5, 6}, &l));
  EXPECT_TRUE(std::filesystem::is_symlink("link.fil"));
  EXPECT_EQ(read_file("sub/t.fil"), (std::vector<uint8_t>{5, 6}));
  ASSERT_EQ(::stat("sub/t.fil", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(entries("sub"), std::vector<std::string>{"t.fil"});
}

// Names that are no file to replace are refused before anything is made.
TEST_P(WholeFileTest, RefusesWhatIsNoWritableFile) {
  TempDir dir;
  write_file("ro.fil", {1});
  ::chmod("ro.fil", 0444);
  std::filesystem::create_directory("d");
  std::filesystem::create_symlink("nowhere", "dangling");
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  const auto before = entries();
  struct Case {
    const char* path;
    WholeFileFault fault;
  } cases[] = {
      {"ro.fil", WholeFileFault::read_only},       {"d", WholeFileFault::directory},
      {"dangling", WholeFileFault::dangling_link}, {"fifo", WholeFileFault::not_regular},
      {"missing/x.fil", WholeFileFault::create},
  };
  for (const Case& c : cases) {
    WholeFile w;
    EXPECT_FALSE(w.open(c.path, options())) << c.path;
    EXPECT_EQ(w.fault(), c.fault) << c.path;
    EXPECT_FALSE(w.write("x", 1)) << c.path;
    EXPECT_FALSE(w.commit()) << c.path;
  }
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(read_file("ro.fil"), std::vector<uint8_t>{1});
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
}

// Runs f in a child process and gives its exit status (-signal when a
// signal ended it).
template <class F>
int in_child(F f) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(f());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST_P(WholeFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const std::vector<uint8_t> old(300, 'o');
  write_file("out.fil", old);
  const auto before = entries();
  // A file-size limit: the write fails (SIGXFSZ does not end the process).
  for (const char* name : {"out.fil", "new.fil"}) {
    int status = in_child([&] {
      struct rlimit limit = {1000, 1000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::signal(SIGXFSZ, SIG_DFL);
      const auto bytes = pattern(5000);
      WholeFile w;
      if (w.open(name, options()) && w.write(bytes.data(), bytes.size()) && w.commit()) return 10;
      if (w.fault() != WholeFileFault::write) return 11;
      return w.error() == EFBIG ? 0 : 12;
    });
    EXPECT_EQ(status, 0) << name;
    EXPECT_EQ(entries(), before) << name;
    EXPECT_EQ(read_file("out.fil"), old);
  }

  // A directory the user may not write in: nothing can be made there.
  std::filesystem::create_directory("locked");
  write_file("locked/out.fil", old);
  ::chmod("locked/out.fil", 0666);
  ::chmod("locked", 0755);
  int status = in_child([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 20;
    if (::geteuid() != 0) ::chmod("locked", 0555);
    WholeFile w;
    if (w.open("locked/out.fil", options())) return 21;
    return w.fault() == WholeFileFault::create && w.error() == EACCES ? 0 : 22;
  });
  ::chmod("locked", 0755);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(entries("locked"), std::vector<std::string>{"out.fil"});
  EXPECT_EQ(read_file("locked/out.fil"), old);
}

// A writer fed from a pipe that never delivers is ended by SIGTERM in the
// middle of its write: the old file stays, no temporary is left, and what
// the program had set up for the signal (the terminal's handler, say) still
// runs.
TEST_P(WholeFileTest, AnEndingSignalMidWriteLeavesNoTemporary) {
  TempDir dir;
  const std::vector<uint8_t> old(100, 'o');
  write_file("out.fil", old);
  const auto before = entries();
  for (bool own_handler : {false, true}) {
    int ready[2], marker[2], feed[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(marker), 0);
    ASSERT_EQ(::pipe(feed), 0);
    static int marker_fd;
    marker_fd = marker[1];
    pid_t pid = ::fork();
    if (pid == 0) {
      if (own_handler) {
        ::signal(SIGTERM, [](int sig) {
          ssize_t n = ::write(marker_fd, "T", 1);
          (void)n;
          ::signal(sig, SIG_DFL);
          ::raise(sig);
        });
      }
      WholeFile w;
      if (!w.open("out.fil", options())) ::_exit(30);
      const auto bytes = pattern(4000);
      if (!w.write(bytes.data(), bytes.size())) ::_exit(31);
      ssize_t n = ::write(ready[1], "r", 1);
      (void)n;
      char buf[4096];
      while ((n = ::read(feed[0], buf, sizeof buf)) != 0) {
        if (n > 0) w.write(buf, static_cast<size_t>(n));
      }
      ::_exit(w.commit() ? 32 : 33);
    }
    ::close(ready[1]);
    ::close(marker[1]);
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the writer did not start";
    const auto during = entries();
    ::kill(pid, SIGTERM);
    if (GetParam()) {
      // The named temporary was there, beside the file, while the write went on.
      EXPECT_EQ(during.size(), before.size() + 1);
      EXPECT_EQ(during[0].substr(0, 9), ".out.fil.");
    } else {
      EXPECT_EQ(during, before) << "an unnamed file has no name";
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    ssize_t got = ::read(marker[0], &c, 1);
    EXPECT_EQ(got, own_handler ? 1 : 0) << "the program's own handler";
    for (int fd : {ready[0], marker[0], feed[0], feed[1]}) ::close(fd);
    EXPECT_EQ(entries(), before) << own_handler;
    EXPECT_EQ(read_file("out.fil"), old);
  }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, WholeFileTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

// The writer's handlers are there only while a named temporary is.
TEST(WholeFile, SignalHandlersOnlyWhileANamedTemporaryExists) {
  TempDir dir;
  ::signal(SIGTERM, SIG_DFL);
  struct sigaction sa {};
  WholeFile w;
  ASSERT_TRUE(w.open("x.fil", {.named_temporary = true}));
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &sa), 0);
  EXPECT_TRUE(sa.sa_flags & SA_SIGINFO);
  ASSERT_TRUE(w.commit());
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &sa), 0);
  EXPECT_FALSE(sa.sa_flags & SA_SIGINFO);
  EXPECT_EQ(sa.sa_handler, SIG_DFL);
  EXPECT_EQ(entries(), std::vector<std::string>{"x.fil"});
}

}  // namespace
}  // namespace vemra::test
