// Benchmark of scrtool's lean start: the time `scrtool show` takes to its
// first frame on a terminal, beside a minimal ncurses program that shows the
// same record, and the peak memory of the commands on a 40 MB screen file.
// The terminal is a pty that either answers the terminal identification
// query (XTVERSION) or answers nothing, as some terminals do.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <curses.h>

#include "ncurses_baseline.h"

namespace {

// 25 rows of 80 cells, two bytes a cell: the character, then its attribute.
constexpr int kRecordSize = 4000;
constexpr int kRecords = 10000;  // 40 MB
// main() writes this text into record 1 and on_pty() looks for it in the program's raw output, so
// it has to arrive there as one unbroken run of characters.
constexpr const char kMarker[] = "FIRST-FRAME-END";
// The marker's 15 characters take columns 60 to 74, inside the row's 80.
constexpr int kMarkerColumn = 60;  // on the last row

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The minimal ncurses program: record 1 of the file, drawn cell by cell,
// until a key.
int reference(const char* path) {
  uint8_t cells[kRecordSize];
  int fd = open(path, O_RDONLY);
  // A short file ends the program before ncurses starts; on_pty() then sees the pty close without
  // a marker.
  if (fd < 0 || pread(fd, cells, sizeof cells, 0) != kRecordSize) return 1;
  close(fd);
  // Has to come before initscr(), as ncurses takes its character set from the locale; on_pty()
  // sets LC_ALL for it.
  setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  curs_set(0);
  start_color();
  // Made after start_color(), which ncurses requires before colour pairs can be used.
  vemra::bench::CgaPairs pairs;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) pairs.draw(cells, r, c);
  refresh();
  // Holds the picture until on_pty() has seen the marker and sends its key; raw() lets that key
  // through without Enter.
  getch();
  endwin();
  return 0;
}

// The defaults stand for failure: first_frame_ms stays -1 when the marker never came, and status
// is -1 unless the program exited by itself.
struct Run {
  double first_frame_ms = -1;
  long max_rss_kb = 0;
  int status = -1;
};

// Runs argv on an 80 x 25 pty until the marker has been drawn, then presses
// a key and waits for the end.
Run on_pty(const std::vector<std::string>& args, const char* term, bool answer) {
  Run run;
  int master;
  struct winsize ws = {25, 80, 0, 0};
  std::fflush(nullptr);
  // Taken before the fork, so starting the process and loading the program count towards the first
  // frame, for scrtool and the ncurses program alike.
  double start = now_ms();
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return run;
  if (pid == 0) {
    setenv("TERM", term, 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("COLORTERM");
    // Leaves TERM as the description of the terminal, whatever terminal or tmux the benchmark
    // itself runs in.
    unsetenv("TMUX");
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string seen;
  // Offset in `seen` up to which queries have been dealt with. `seen` keeps all the output, so a
  // query or marker cut between two reads is found whole on a later pass.
  size_t answered = 0;
  char buf[65536];
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    // Five seconds of silence end the wait, with first_frame_ms still -1.
    if (poll(&p, 1, 5000) <= 0) break;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
    if (answer) {
      // XTVERSION (CSI > q, CSI > 0 q) and the primary device attributes.
      for (;;) {
        size_t q = seen.find("\x1b[>", answered);
        if (q == std::string::npos) break;
        // Skips the optional digits to the final byte. For ESC [ > 0 q at offset 0 the digits
        // start at 3, `end` is 4 and `answered` becomes 5. If the final byte has not arrived yet,
        // `answered` stays put and the next read tries again. Sequences that end otherwise are
        // passed over without a reply.
        size_t end = seen.find_first_not_of("0123456789", q + 3);
        if (end == std::string::npos) break;
        answered = end + 1;
        if (seen[end] == 'q') {
          const char reply[] = "\x1bP>|bench(1)\x1b\\";
          if (write(master, reply, sizeof reply - 1) < 0) break;
        }
      }
      if (seen.find("\x1b[c") != std::string::npos && seen.find("\x1b[c") >= answered) {
        answered = seen.find("\x1b[c") + 3;
        if (write(master, "\x1b[?62;c", 7) < 0) break;
      }
    }
    // Looked for after the replies are sent, since a program may hold back its frame until it has
    // them.
    if (seen.find(kMarker) != std::string::npos) {
      run.first_frame_ms = now_ms() - start;
      break;
    }
  }
  // Sent even when no marker was seen. A failed write needs no handling, as the loop below notices
  // a closed pty.
  if (write(master, "q", 1) < 0) {
  }
  // Reads on while the program restores the screen, so that it can't block on a full pty, until
  // the pty closes or two seconds pass in silence.
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) break;
    if (read(master, buf, sizeof buf) <= 0) break;
  }
  int wstatus = 0;
  struct rusage usage {};
  // Zero means the program is still running: it is told to stop and then waited for. wait4() gives
  // the usage of this child alone, and either way `usage` is filled in.
  if (wait4(pid, &wstatus, WNOHANG, &usage) == 0) {
    kill(pid, SIGTERM);
    wait4(pid, &wstatus, 0, &usage);
  }
  close(master);
  run.max_rss_kb = usage.ru_maxrss;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return run;
}

// Runs argv with its output to /dev/null; its peak memory in KiB.
long peak_kb(const std::vector<std::string>& args) {
  // The arguments need at least two entries, as the failure message names both. Only input and
  // output go to /dev/null, so the command's own errors stay visible. Returns -1 when the command
  // fails.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int wstatus = 0;
  struct rusage usage {};
  wait4(pid, &wstatus, 0, &usage);
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
    std::fprintf(stderr, "scrtool_bench: %s %s failed\n", args[0].c_str(), args[1].c_str());
    return -1;
  }
  return usage.ru_maxrss;
}

// Sorts its own copy, leaving the caller's list as it was. Of 15 runs it gives the eighth; an
// empty list gives -1.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

long file_size(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  // on_pty() starts this same binary again with --reference, so this comes before any of the
  // benchmark's own set-up.
  if (argc == 3 && std::strcmp(argv[1], "--reference") == 0) return reference(argv[2]);
  const std::string self = "/proc/self/exe";
  char exe[4096];
  ssize_t len = readlink(self.c_str(), exe, sizeof exe - 1);
  if (len <= 0) return 1;
  // readlink() does not end the string itself; the size passed above leaves room for this byte.
  exe[len] = 0;
  const std::string scrtool = VEMRA_BENCH_BINDIR "/scrtool";

  // The 40 MB file: the shipped records over and over, record 1 marked on
  // its last row so the end of its first frame can be seen.
  std::vector<uint8_t> shipped;
  {
    FILE* f = std::fopen(VEMRA_BENCH_DATADIR "/vemra.scr", "rb");
    if (!f) {
      std::fprintf(stderr, "scrtool_bench: no %s\n", VEMRA_BENCH_DATADIR "/vemra.scr");
      return 1;
    }
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) shipped.insert(shipped.end(), buf, buf + n);
    std::fclose(f);
  }
  const size_t count = shipped.size() / kRecordSize;
  // Also guards what follows: the marker is written into record 1, and the record number is taken
  // modulo `count`.
  if (count == 0) return 1;
  for (size_t i = 0; i < sizeof kMarker - 1; ++i) {
    // Row 24 starts at byte 3840 and column 60 is 120 further, so the marker runs from 3960 to
    // 3989. All its cells get the same attribute, so no colour change falls inside the text.
    shipped[24 * 160 + (kMarkerColumn + i) * 2] = static_cast<uint8_t>(kMarker[i]);
    shipped[24 * 160 + (kMarkerColumn + i) * 2 + 1] = 0x1F;
  }
  char dir_template[] = "/tmp/scrtool_bench.XXXXXX";
  if (!mkdtemp(dir_template)) return 1;
  const std::string dir = dir_template;
  const std::string big = dir + "/big.scr", big_src = dir + "/big.src";
  {
    FILE* f = std::fopen(big.c_str(), "wb");
    for (int r = 0; r < kRecords; ++r)
      std::fwrite(shipped.data() + (r % count) * kRecordSize, 1, kRecordSize, f);
    std::fclose(f);
  }

  // Removes the files by name, since rmdir() takes only an empty directory; those not made yet are
  // simply not found. A new output file in this directory must be added to the list.
  auto clean_up = [&] {
    for (const char* name : {"big.scr", "big.src", "again.scr"}) unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
  };

  // The tables between the README's marker comments, as the other
  // benchmarks print theirs (times: not checked).
  std::printf("# scrtool benchmarks\n\n");
  std::printf(
      "First frame of `scrtool show` on an 80 x 25 pty (median of 15 runs), beside a "
      "minimal ncurses program showing the same record\n\n");
  std::printf("<!-- bench:scrtool-show -->\n");
  std::printf("| TERM, terminal | show: first frame | ncurses | ratio | show: peak memory |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const char* term : {"xterm-256color", "tmux-256color"}) {
    for (bool answer : {true, false}) {
      std::vector<double> show, ref;
      long rss = 0;
      for (int i = 0; i < 15; ++i) {
        // The two programs take turns, so a change in the machine's load falls on both.
        Run s = on_pty({scrtool, "show", big, "1"}, term, answer);
        Run r = on_pty({exe, "--reference", big}, term, answer);
        // A single missed frame ends the benchmark, which keeps the -1 out of the medians.
        if (s.first_frame_ms < 0 || r.first_frame_ms < 0) {
          std::fprintf(stderr, "scrtool_bench: no first frame under %s\n", term);
          clean_up();
          return 1;
        }
        show.push_back(s.first_frame_ms);
        ref.push_back(r.first_frame_ms);
        rss = std::max(rss, s.max_rss_kb);
      }
      // A ratio below 1 means scrtool was faster. The memory shown is the highest of the runs, not
      // a median.
      double s = median(show), r = median(ref);
      std::printf("| %s, %s | %.2f ms | %.2f ms | %.2f | %ld KiB |\n", term,
                  answer ? "answers who it is" : "answers nothing", s, r, s / r, rss);
    }
  }
  std::printf("<!-- /bench:scrtool-show -->\n");

  std::printf(
      "\nPeak memory (ru_maxrss) of scrtool's commands on a %ld-byte file of %d "
      "records\n\n",
      file_size(big), kRecords);
  std::printf("<!-- bench:scrtool-memory -->\n");
  std::printf("| command | peak memory |\n|---|---|\n");
  struct Row {
    const char* what;
    std::vector<std::string> args;
  } rows[] = {
      {"list", {scrtool, "list", big}},
      {"decompile -r 1", {scrtool, "decompile", big, "-r", "1", "-o", "/dev/null"}},
      {"export -r 1 (ANSI)",
       {scrtool, "export", big, "-r", "1", "--format", "ansi", "-o", "/dev/null"}},
      {"decompile (all)", {scrtool, "decompile", big, "-o", big_src}},
      {"compile (all)", {scrtool, "compile", big_src, "-o", dir + "/again.scr"}},
  };
  for (const Row& row : rows) {
    long kb = peak_kb(row.args);
    if (kb < 0) {
      clean_up();
      return 1;
    }
    std::printf("| %s | %ld KiB |\n", row.what, kb);
  }
  // show needs a terminal, so it runs on the pty instead of through peak_kb().
  Run shown = on_pty({scrtool, "show", big, "1"}, "xterm-256color", true);
  std::printf("| show 1 | %ld KiB |\n", shown.max_rss_kb);
  std::printf("<!-- /bench:scrtool-memory -->\n");
  // Has to come before clean_up(), which deletes the file measured here.
  std::printf("\n(the source that compile (all) reads: %ld bytes)\n", file_size(big_src));

  clean_up();
  return 0;
}
