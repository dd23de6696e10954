// Exact phase ends for the byte benchmarks, and their runs side by side.
//
// A measured program (vemra's backend, or the ncurses program beside it)
// runs on a pty and ends each phase by writing a mark straight to the pty's
// slave once its frame is out. The pty keeps the order of what is written,
// so when the mark arrives every byte of the phase has, and the next phase
// starts right away: no waiting for the terminal to go quiet. The mark is an
// APC string, which no measured program writes; it is never counted.
//
// Each measurement forks its own pty and program, so the measurements are
// independent and run_parallel() can run them at once, each in a process of
// its own, their counts coming back through pipes.
#pragma once

#include <errno.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/clipboard.h"
#include "pc/mouse.h"
#include "terminal/terminal.h"
#include "terminal_answers.h"

namespace vemra::bench {

// The mark: ESC _ vemra-bench-phase [;count] ESC \.
constexpr char kPhaseStart[] = "\x1b_vemra-bench-phase";
constexpr size_t kPhaseStartSize = sizeof kPhaseStart - 1;
constexpr char kPhaseTerminator[] = "\x1b\\";

// The child's side: the phase is over (its frame already written to fd).
// A count, when given, goes with the mark (the keys taken so far).
inline void end_phase(int fd, long count = -1) {
  char mark[64];
  int size = count >= 0 ? std::snprintf(mark, sizeof mark, "%s;%ld%s", kPhaseStart, count,
                                        kPhaseTerminator)
                        : std::snprintf(mark, sizeof mark, "%s%s", kPhaseStart, kPhaseTerminator);
  const char* p = mark;
  size_t left = static_cast<size_t>(size);
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(3);
    p += n;
    left -= static_cast<size_t>(n);
  }
}

// The terminal backend for a program the benchmark cannot change (the
// painter): the mark goes out each time the program has shown everything and
// waits for a key with none typed, with the number of keys the backend has
// handed it so far. The frame a blocking poll would show is shown first, the
// same bytes as the poll itself would send.
class PhaseBackend : public pc::TerminalBackend {
 public:
  explicit PhaseBackend(int slave) : TerminalBackend("bench", slave, slave), slave_(slave) {}

  void poll_keys(bool block) override {
    if (block && pc::keys_buffered() == 0) {
      counted([&] { TerminalBackend::poll_keys(false); });
      present(true);
      if (pc::keys_buffered() == 0) end_phase(slave_, keys_);
    }
    counted([&] { TerminalBackend::poll_keys(block); });
  }
  // The same where the program waits for any input (the painter, which
  // takes the mouse and pastes).
  void wait_input() override {
    if (nothing_waiting()) {
      counted([&] { TerminalBackend::poll_keys(false); });
      present(true);
      if (nothing_waiting()) end_phase(slave_, keys_);
    }
    counted([&] { TerminalBackend::wait_input(); });
  }
  // Keys typed reach the BIOS buffer in these too.
  void charge(uint64_t ns) override {
    counted([&] { TerminalBackend::charge(ns); });
  }
  double seconds_since_midnight() override {
    double t = 0;
    counted([&] { t = TerminalBackend::seconds_since_midnight(); });
    return t;
  }

 private:
  // The program takes no key inside the backend, so what the buffer gained
  // in a call is what the backend handed over.
  static bool nothing_waiting() {
    return pc::keys_buffered() == 0 && !pc::mouse_event_pending() && !pc::paste_waiting();
  }
  template <class F>
  void counted(F call) {
    int before = pc::keys_buffered();
    call();
    keys_ += pc::keys_buffered() - before;
  }

  int slave_;
  long keys_ = 0;
};

// The parent's side: reads the pty's master phase by phase, answering the
// terminal queries on the way (with what the terminal TERM names says).
class PhaseReader {
 public:
  PhaseReader(int master, const char* term, Pictures pictures = Pictures::none)
      : master_(master), answers_(term, pictures) {
    if (const char* path = std::getenv("BENCH_DUMP")) dump_ = std::fopen(path, "a");
  }
  ~PhaseReader() {
    if (dump_) std::fclose(dump_);
  }
  PhaseReader(const PhaseReader&) = delete;
  PhaseReader& operator=(const PhaseReader&) = delete;

  // Bytes up to the next mark in *count, and the mark's count in *value
  // (-1 when it has none): true. False when the terminal closes first
  // (every slave descriptor closed, the program gone), *count then holding
  // the bytes up to its end.
  bool next(size_t* count, long* value = nullptr) {
    *count = 0;
    for (;;) {
      size_t at = held_.find(kPhaseStart, 0, kPhaseStartSize);
      if (at != std::string::npos) {
        size_t end = held_.find(kPhaseTerminator, at + kPhaseStartSize);
        if (end != std::string::npos) {
          std::string body = held_.substr(at + kPhaseStartSize, end - at - kPhaseStartSize);
          long v = -1;
          if (!body.empty()) {
            char* stop;
            v = body[0] == ';' ? std::strtol(body.c_str() + 1, &stop, 10) : -1;
            if (body.size() < 2 || *stop) {
              std::fprintf(stderr, "bench: a phase mark unreadable\n");
              _exit(4);
            }
          }
          if (value) *value = v;
          *count += at;
          held_.erase(0, end + 2);
          if (dump_) std::fputs("\n=====\n", dump_);
          return true;
        }
      } else {
        // All but a tail that may be the start of a mark cut between reads.
        size_t keep = std::min(held_.size(), kPhaseStartSize - 1);
        while (keep > 0 && held_.compare(held_.size() - keep, keep, kPhaseStart, keep) != 0) --keep;
        *count += held_.size() - keep;
        held_.erase(0, held_.size() - keep);
      }
      char buf[8192];
      ssize_t n = read_some(buf, sizeof buf);
      if (n <= 0) {
        *count += held_.size();  // no mark after all
        held_.clear();
        return false;
      }
      if (dump_) {
        std::fwrite(buf, 1, static_cast<size_t>(n), dump_);
        std::fflush(dump_);
      }
      answers_.answer(master_, buf, n);
      held_.append(buf, static_cast<size_t>(n));
    }
  }

  // Reads to the terminal's end, counting nothing (what a killed program
  // writes as it goes).
  void discard_rest() {
    char buf[8192];
    while (read_some(buf, sizeof buf) > 0) {
    }
    held_.clear();
  }

 private:
  // A read of the master; 0 at its end (EIO once the slave is closed). A
  // program that neither writes nor ends within a minute has hung: the
  // measurement fails rather than wait for ever.
  ssize_t read_some(char* buf, size_t size) {
    for (;;) {
      struct pollfd p = {master_, POLLIN, 0};
      int ready = poll(&p, 1, 60000);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        std::fprintf(stderr, "bench: the measured program wrote nothing for a minute\n");
        _exit(4);
      }
      ssize_t n = read(master_, buf, size);
      if (n < 0 && errno == EINTR) continue;
      return n < 0 ? 0 : n;
    }
  }

  int master_;
  TerminalAnswers answers_;
  std::string held_;
  FILE* dump_ = nullptr;
};

using Counts = std::vector<size_t>;
using Measurement = std::function<Counts()>;

// Runs each measurement in a process of its own, several at once, and
// gives their counts in the order of the list. A measurement that fails
// ends the benchmark with an error. BENCH_JOBS sets how many run at once
// (BENCH_DUMP: one at a time, so the dump stays in order).
inline std::vector<Counts> run_parallel(const std::vector<Measurement>& jobs) {
  long width = std::min(8L, std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  if (const char* j = std::getenv("BENCH_JOBS")) width = std::max(1L, std::atol(j));
  if (std::getenv("BENCH_DUMP")) width = 1;
  struct Running {
    pid_t pid;
    int fd;
    size_t index;
    std::string data;
  };
  std::vector<Counts> results(jobs.size());
  std::vector<Running> running;
  size_t started = 0;
  auto fail = [](const char* what) {
    std::fprintf(stderr, "bench: a measurement failed (%s)\n", what);
    std::exit(1);
  };
  while (started < jobs.size() || !running.empty()) {
    while (started < jobs.size() && static_cast<long>(running.size()) < width) {
      int fds[2];
      if (pipe(fds) != 0) fail("pipe");
      std::fflush(nullptr);  // the worker must not write our output again
      pid_t pid = fork();
      if (pid < 0) fail("fork");
      if (pid == 0) {
        close(fds[0]);
        Counts counts = jobs[started]();
        std::string out;
        for (size_t c : counts) out += std::to_string(c) + "\n";
        const char* p = out.data();
        size_t left = out.size();
        while (left > 0) {
          ssize_t n = write(fds[1], p, left);
          if (n <= 0) _exit(5);
          p += n;
          left -= static_cast<size_t>(n);
        }
        _exit(0);
      }
      close(fds[1]);
      running.push_back({pid, fds[0], started++, {}});
    }
    std::vector<struct pollfd> polled;
    for (const Running& r : running) polled.push_back({r.fd, POLLIN, 0});
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      fail("poll");
    }
    for (size_t i = polled.size(); i-- > 0;) {
      if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Running& r = running[i];
      char buf[4096];
      ssize_t n = read(r.fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        r.data.append(buf, static_cast<size_t>(n));
        continue;
      }
      close(r.fd);
      int status = 0;
      while (waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("its process ended badly");
      Counts& counts = results[r.index];
      for (const char* p = r.data.c_str(); *p;) {
        char* end;
        counts.push_back(std::strtoul(p, &end, 10));
        if (*end != '\n') fail("unreadable counts");
        p = end + 1;
      }
      running.erase(running.begin() + static_cast<long>(i));
    }
  }
  return results;
}

}  // namespace vemra::bench
