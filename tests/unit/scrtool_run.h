// Runs the built scrtool as a user would, for the tests of its commands.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace vemra::test {

struct ScrtoolResult {
  int status = -1;
  std::string out, err;
  long max_rss_kb = 0;  // the child's peak resident memory
};

// Runs scrtool with the arguments, standard input from /dev/null (so no
// terminal), output into files of the current (temporary) directory.
// Where standard output goes (default: a file that is read back), and a
// limit on the size of the files the program writes (0: none).
struct RunOptions {
  const char* out = nullptr;
  rlim_t file_size_limit = 0;
};

inline ScrtoolResult scrtool(const std::vector<std::string>& args, RunOptions options = {}) {
  std::string binary = VEMRA_TEST_BINDIR "/scrtool";
  pid_t pid = ::fork();
  if (pid == 0) {
    if (options.file_size_limit) {
      struct rlimit limit = {options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    int in = ::open("/dev/null", O_RDONLY);
    int out = options.out ? ::open(options.out, O_WRONLY)
                          : ::open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  struct rusage usage {};
  ::wait4(pid, &wstatus, 0, &usage);
  ScrtoolResult r;
  r.max_rss_kb = usage.ru_maxrss;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  auto out = options.out ? std::vector<uint8_t>{} : read_file(".out"), err = read_file(".err");
  r.out.assign(out.begin(), out.end());
  r.err.assign(err.begin(), err.end());
  std::filesystem::remove(".out");
  std::filesystem::remove(".err");
  return r;
}

// Runs a bash command line in the current directory with the built scrtool
// first on PATH: for what the shell's redirections and pipes do.
inline ScrtoolResult shell(const std::string& command) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::string path =
        std::string(VEMRA_TEST_BINDIR ":") + (std::getenv("PATH") ? std::getenv("PATH") : "");
    ::setenv("PATH", path.c_str(), 1);
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  ScrtoolResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  auto out = read_file(".out"), err = read_file(".err");
  r.out.assign(out.begin(), out.end());
  r.err.assign(err.begin(), err.end());
  std::filesystem::remove(".out");
  std::filesystem::remove(".err");
  return r;
}

}  // namespace vemra::test
