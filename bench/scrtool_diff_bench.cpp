// Benchmark of scrtool's commands for screen files in version control: diff
// and merge of two 1,000-record files and check of a 10,000-record file,
// time per record, and peak memory at ten times the records, which stays
// the same: the files are read a record at a time.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRecordSize = 4000;

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// A file of `records` screens; `variant` changes a few cells of each.
void write_screens(const std::string& path, int records, int variant) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::exit(1);
  std::vector<unsigned char> r(kRecordSize);
  for (int n = 0; n < records; ++n) {
    for (int i = 0; i < kRecordSize; i += 2) {
      r[i] = static_cast<unsigned char>(' ' + (i / 2 + n) % 90);
      r[i + 1] = static_cast<unsigned char>(0x07 + (i / 160) % 8 * 16);
    }
    if (variant == 1) r[(n % 25) * 160 + 20] = '#';          // one glyph
    if (variant == 2) r[((n + 7) % 25) * 160 + 101] = 0x4E;  // one attribute
    if (std::fwrite(r.data(), 1, r.size(), f) != r.size()) std::exit(1);
  }
  std::fclose(f);
}

struct Run {
  double ms = 0;
  long max_rss_kb = 0;
  int status = -1;
};

// scrtool with the arguments, its output thrown away; the best of `tries`.
Run run(const std::vector<std::string>& args, int tries = 5) {
  Run best;
  for (int t = 0; t < tries; ++t) {
    const double start = now_ms();
    pid_t pid = ::fork();
    if (pid == 0) {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::vector<char*> argv;
      static std::string binary = VEMRA_BENCH_BINDIR "/scrtool";
      argv.push_back(binary.data());
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const double ms = now_ms() - start;
    if (t == 0 || ms < best.ms) best.ms = ms;
    best.max_rss_kb = usage.ru_maxrss;
    best.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return best;
}

}  // namespace

int main() {
  char dir_template[] = "/tmp/vemra-diff-bench-XXXXXX";
  const char* dir = ::mkdtemp(dir_template);
  if (!dir) return 1;
  const std::string d = dir;
  struct Row {
    const char* what;
    int records;
    std::vector<std::string> args;
    int expected;
  };
  for (int scale : {1, 10}) {
    const std::string s = std::to_string(scale);
    write_screens(d + "/base" + s, 1000 * scale, 0);
    write_screens(d + "/ours" + s, 1000 * scale, 1);
    write_screens(d + "/theirs" + s, 1000 * scale, 2);
  }
  const std::vector<Row> rows = {
      {"diff", 1000, {"diff", d + "/ours1", d + "/theirs1"}, 1},
      {"merge", 1000, {"merge", d + "/base1", d + "/ours1", d + "/theirs1", "-o", d + "/m1"}, 0},
      {"check", 10000, {"check", d + "/base10"}, 0},
      {"diff", 10000, {"diff", d + "/ours10", d + "/theirs10"}, 1},
      {"merge", 10000, {"merge", d + "/base10", d + "/ours10", d + "/theirs10", "-o", d + "/m10"}, 0},
  };
  std::printf("<!-- bench:scrtool-diff -->\n");
  std::printf("| command | records | time | per record | peak memory |\n|---|---|---|---|---|\n");
  bool ok = true;
  for (const Row& row : rows) {
    Run r = run(row.args);
    if (r.status != row.expected) {
      std::fprintf(stderr, "scrtool %s ended with %d, not %d\n", row.what, r.status, row.expected);
      ok = false;
    }
    std::printf("| %s | %d | %.1f ms | %.2f µs | %ld KiB |\n", row.what, row.records, r.ms,
                r.ms * 1000.0 / row.records, r.max_rss_kb);
  }
  std::printf("<!-- /bench:scrtool-diff -->\n");
  std::string cleanup = "rm -rf '" + d + "'";
  if (std::system(cleanup.c_str()) != 0) return 1;
  return ok ? 0 : 1;
}
