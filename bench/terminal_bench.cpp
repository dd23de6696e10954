// Benchmarks of the terminal backend:
//  - bytes written to a terminal (through a pty) by a program that paints a
//    framed form, or random cells in 16 colour pairs, counted from its start
//    to its end; for one typed character; for one line of a full-width band
//    scrolled; against an ncurses program drawing the same screens;
//  - CPU used while waiting for a key and during a delay_seconds pause;
//  - the length of delay_seconds, and the time of the screen effects at the
//    original pace, by the wall clock on the terminal, next to what the DOS
//    clock and the PC/XT model give.
// Byte counts and model figures are deterministic; wall-clock and CPU
// figures are not.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ncurses_baseline.h"
#include "pc/backend.h"
#include "pc/cp437.h"
#include "pc/headless.h"
#include "pc/pc_internal.h"
#include "pty_phases.h"
#include "sample_screens.h"
#include "screenlib/keys.h"
#include "screenlib/region.h"
#include "screenlib/screenfile.h"
#include "screenlib/video.h"
#include "terminal/terminal.h"

// ncurses last: its macros rename everyday identifiers.

namespace {

using namespace vemra;
using bench::CgaPairs;
using bench::Counts;
using bench::Measurement;
using bench::start_ncurses;

// ---- a child on a pty, its output counted phase by phase ---------------------

// The child calls phase_done() after each phase: a mark on the terminal,
// after which the parent starts counting the next phase.
int g_slave = -1;

void phase_done() { bench::end_phase(g_slave); }

// Bytes of each phase; the last, after the last mark, runs to the program's
// end. A program that fails ends the benchmark: its figures would be wrong.
Counts run_on_pty(const char* term, const char* colorterm,
                  const std::function<void(int slave)>& child) {
  int master, slave;
  struct winsize ws = {25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    perror("openpty");
    std::exit(1);
  }
  std::fflush(nullptr);  // a child that ends by exit() must not write our output again
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    g_slave = slave;
    setenv("TERM", term, 1);
    if (colorterm)
      setenv("COLORTERM", colorterm, 1);
    else
      unsetenv("COLORTERM");
    child(slave);
    _exit(0);
  }
  close(slave);
  Counts counts;
  {
    bench::PhaseReader reader(master, term);
    size_t n;
    while (reader.next(&n)) counts.push_back(n);
    counts.push_back(n);  // after the last phase: the program's end
  }
  int status;
  waitpid(pid, &status, 0);
  close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "terminal_bench: a measured program failed under %s\n", term);
    std::exit(1);
  }
  return counts;
}

// ---- the measurements, for the backend and for ncurses ------------------------

constexpr int kFieldRow = 5, kFieldCol = 20;  // the first field of the form

// What a measured program does between its start and its end.
enum class Script {
  form,    // paints the form
  random,  // paints the random cells
  typing,  // paints the form, then types "Babbage" into its first field
  scroll,  // paints a framed list, then scrolls it by one line
  record,  // paints g_record
};
const uint8_t* g_record = nullptr;

// A list of 20 entries between the frame of the form, rows 3-22.
void list_screen(uint8_t* cells) {
  samples::form_screen(cells);
  for (int r = 2; r < 22; ++r) {
    for (int c = 1; c < 79; ++c) samples::put(cells, r, c, ' ', 0x1F);
    char line[80];
    std::snprintf(line, sizeof line, "%2d  entry of the list, %s", r - 1,
                  r % 3 ? "an ordinary one" : "one of every third");
    samples::put_text(cells, r, 3, line, r % 2 ? 0x1E : 0x1B);
  }
}
// The band of the list moves up a line; a new entry comes in at the bottom.
constexpr int kBandTop = 2, kBandBottom = 21;
void new_entry(uint8_t* cells) {
  samples::put(cells, kBandBottom, 0, 0xBA, 0x1F);
  for (int c = 1; c < 79; ++c) samples::put(cells, kBandBottom, c, ' ', 0x1F);
  samples::put(cells, kBandBottom, 79, 0xBA, 0x1F);
  samples::put_text(cells, kBandBottom, 3, "21  a new entry at the bottom", 0x1E);
}

// Bytes of each phase: [0] the start, then one per phase, the end last.
Counts ours(const char* term, const char* colorterm, bool terminal_palette, Script script) {
  return run_on_pty(term, colorterm, [&](int slave) {
    if (terminal_palette)
      setenv("VEMRA_PALETTE", "terminal", 1);
    else
      unsetenv("VEMRA_PALETTE");
    setenv("VEMRA_PACE", "fast", 1);  // no time paid, so frames go out when asked
    static pc::TerminalBackend backend("bench", slave, slave);
    pc::install_backend(&backend, pc::settings_from_environment());
    std::string error;
    if (!backend.start(&error)) {
      std::fprintf(stderr, "bench: %s\n", error.c_str());
      _exit(1);
    }
    phase_done();  // start
    uint8_t* mem = pc::video_memory(pc::kColourSegment);
    if (script == Script::record)
      std::memcpy(mem, g_record, 4000);
    else if (script == Script::random)
      samples::random_screen(mem);
    else if (script == Script::scroll)
      list_screen(mem);
    else
      samples::form_screen(mem);
    pc::bios_set_cursor_pos(kFieldRow, kFieldCol);
    backend.present(true);
    phase_done();  // the picture
    if (script == Script::typing) {
      const char* typed = "Babbage";
      for (int i = 0; typed[i]; ++i) {
        samples::put(mem, kFieldRow, kFieldCol + i, static_cast<uint8_t>(typed[i]), 0x30);
        pc::bios_set_cursor_pos(kFieldRow, static_cast<uint8_t>(kFieldCol + i + 1));
        backend.present(true);
        phase_done();  // one character
      }
    } else if (script == Script::scroll) {
      pc::bios_scroll(true, 1, 0x1F, kBandTop, 0, kBandBottom, 79);
      new_entry(mem);
      backend.present(true);
      phase_done();  // the scroll
    }
    // The end, as a program ends: the screen cleared and dos_exit.
    pc::text_clear_screen();
    pc::dos_exit(0);
  });
}

// ncurses drawing the same screens with the same colours: the 256-colour
// cube entries the backend uses for the CGA palette, or the terminal's own
// 16 colours. It scrolls with scrl() in a scrolling region, its best case.
// (It, too, ends without printing its last screen.)
Counts with_ncurses(const char* term, bool terminal_palette, Script script,
                    bool default_colours = false) {
  return run_on_pty(term, nullptr, [&](int slave) {
    start_ncurses(term, slave);
    // default_colours: its blanks in the terminal's default colours, so that
    // it clears the terminal at start-up with one erase; else they are white
    // on black (colour pair 0), and where the terminal has no bce it clears
    // by writing them.
    if (default_colours) use_default_colors();
    CgaPairs pairs(terminal_palette);
    phase_done();  // start
    uint8_t cells[4000];
    auto draw = [&](int r, int c) { pairs.draw(cells, r, c, script == Script::record); };
    if (script == Script::record)
      std::memcpy(cells, g_record, 4000);
    else if (script == Script::random)
      samples::random_screen(cells);
    else if (script == Script::scroll)
      list_screen(cells);
    else
      samples::form_screen(cells);
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) draw(r, c);
    move(kFieldRow, kFieldCol);
    refresh();
    phase_done();  // the picture
    if (script == Script::typing) {
      const char* typed = "Babbage";
      for (int i = 0; typed[i]; ++i) {
        samples::put(cells, kFieldRow, kFieldCol + i, static_cast<uint8_t>(typed[i]), 0x30);
        draw(kFieldRow, kFieldCol + i);
        move(kFieldRow, kFieldCol + i + 1);
        refresh();
        phase_done();
      }
    } else if (script == Script::scroll) {
      idlok(stdscr, TRUE);
      scrollok(stdscr, TRUE);
      setscrreg(kBandTop, kBandBottom);
      scrl(1);
      std::memmove(cells + kBandTop * 160, cells + (kBandTop + 1) * 160,
                   (kBandBottom - kBandTop) * 160);
      new_entry(cells);
      for (int c = 0; c < 80; ++c) draw(kBandBottom, c);
      move(kFieldRow, kFieldCol);
      refresh();
      phase_done();
    }
    endwin();
  });
}

size_t total(const Counts& counts) {
  size_t t = 0;
  for (size_t n : counts) t += n;
  return t;
}
size_t phase(const Counts& counts, size_t i) { return i < counts.size() ? counts[i] : 0; }

// Measurements gathered first and then run side by side; each is read back
// by the number add() gave it.
class Batch {
 public:
  size_t add(Measurement m) {
    jobs_.push_back(std::move(m));
    return jobs_.size() - 1;
  }
  size_t size() const { return jobs_.size(); }
  void run() { results_ = bench::run_parallel(jobs_); }
  const Counts& operator[](size_t i) const { return results_.at(i); }

 private:
  std::vector<Measurement> jobs_;
  std::vector<Counts> results_;
};

// Each table between the README's marker comments, so that the README's
// copy can be replaced by this output and checked against it.
void table_begin(const char* name) { std::printf("<!-- bench:%s -->\n", name); }
void table_end(const char* name) { std::printf("<!-- /bench:%s -->\n", name); }

void bytes_section() {
  struct Row {
    const char* term;
    const char* colorterm;
    bool terminal_palette;
    const char* label;
  } rows[] = {
      {"xterm-256color", nullptr, false, "xterm-256color, CGA palette (256)"},
      {"xterm-256color", nullptr, true, "xterm-256color, terminal palette"},
      {"tmux-256color", nullptr, false, "tmux-256color, CGA palette (256)"},
      {"tmux-256color", nullptr, true, "tmux-256color, terminal palette"},
      {"xterm-256color", "truecolor", false, "xterm-256color, CGA palette (24-bit)"},
  };
  // The runs of each row: vemra's form, random, typing and scroll, and
  // ncurses' (plain, then with default colours) where it is compared.
  struct Runs {
    size_t form, random, typing, scroll;
    size_t n_form, n_random, n_typing, n_scroll, nd_form, nd_random;
  };
  Batch batch;
  std::vector<Runs> runs;
  for (const Row& r : rows) {
    auto mine = [&batch, r](Script s) {
      return batch.add([r, s] { return ours(r.term, r.colorterm, r.terminal_palette, s); });
    };
    auto theirs = [&batch, r](Script s, bool default_colours) {
      return batch.add([r, s, default_colours] {
        return with_ncurses(r.term, r.terminal_palette, s, default_colours);
      });
    };
    Runs x{};
    x.form = mine(Script::form);
    x.random = mine(Script::random);
    x.typing = mine(Script::typing);
    x.scroll = mine(Script::scroll);
    if (r.colorterm == nullptr) {
      x.n_form = theirs(Script::form, false);
      x.n_random = theirs(Script::random, false);
      x.n_typing = theirs(Script::typing, false);
      x.n_scroll = theirs(Script::scroll, false);
      x.nd_form = theirs(Script::form, true);
      x.nd_random = theirs(Script::random, true);
    }
    runs.push_back(x);
  }
  batch.run();

  auto num = [](size_t x, bool show) { return show ? std::to_string(x) : std::string("-"); };
  auto ratio = [](size_t a, size_t b, bool show) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", b ? static_cast<double>(a) / static_cast<double>(b) : 0);
    return show ? std::string(buf) : std::string("-");
  };
  const Counts none;
  std::printf(
      "Bytes written to the terminal (through a pty, 80 x 25), each program counted "
      "from its start to its end\n\n");
  table_begin("terminal-paint");
  std::printf(
      "| TERM, colours | form: vemra | ncurses | ratio | random: vemra | ncurses | ratio |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (size_t i = 0; i < runs.size(); ++i) {
    const Row& r = rows[i];
    const Runs& x = runs[i];
    bool comparable = r.colorterm == nullptr;
    size_t vf = total(batch[x.form]), vr = total(batch[x.random]);
    size_t nf = comparable ? total(batch[x.n_form]) : 0;
    size_t nr = comparable ? total(batch[x.n_random]) : 0;
    std::printf("| %s | %zu | %s | %s | %zu | %s | %s |\n", r.label, vf,
                num(nf, comparable).c_str(), ratio(vf, nf, comparable).c_str(), vr,
                num(nr, comparable).c_str(), ratio(vr, nr, comparable).c_str());
  }
  table_end("terminal-paint");
  std::printf(
      "\nTyping a character into a field (the first after the full paint / each "
      "following one), and one line of a full-width band scrolled (the scroll alone; "
      "the whole program)\n\n");
  table_begin("terminal-typing");
  std::printf(
      "| TERM, colours | typed: vemra | ncurses | scroll: vemra | ncurses | ratio | "
      "whole: vemra | ncurses |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (size_t i = 0; i < runs.size(); ++i) {
    const Row& r = rows[i];
    const Runs& x = runs[i];
    bool comparable = r.colorterm == nullptr;
    const Counts& vt = batch[x.typing];
    const Counts& vs = batch[x.scroll];
    const Counts& nt = comparable ? batch[x.n_typing] : none;
    const Counts& ns = comparable ? batch[x.n_scroll] : none;
    std::string typed_n =
        comparable ? std::to_string(phase(nt, 2)) + "/" + std::to_string(phase(nt, 3)) : "-";
    std::printf("| %s | %zu/%zu | %s | %zu | %s | %s | %zu | %s |\n", r.label, phase(vt, 2),
                phase(vt, 3), typed_n.c_str(), phase(vs, 2), num(phase(ns, 2), comparable).c_str(),
                ratio(phase(vs, 2), phase(ns, 2), comparable).c_str(), total(vs),
                num(total(ns), comparable).c_str());
  }
  table_end("terminal-typing");
  std::printf(
      "\nThe same full paints against ncurses with use_default_colors() (its start "
      "then one erase)\n\n");
  table_begin("terminal-default-colours");
  std::printf(
      "| TERM, colours | form: vemra | ncurses | ratio | random: vemra | ncurses | ratio |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (size_t i = 0; i < runs.size(); ++i) {
    const Row& r = rows[i];
    const Runs& x = runs[i];
    if (r.colorterm) continue;
    size_t vf = total(batch[x.form]), vr = total(batch[x.random]);
    size_t nf = total(batch[x.nd_form]), nr = total(batch[x.nd_random]);
    std::printf("| %s | %zu | %zu | %s | %zu | %zu | %s |\n", r.label, vf, nf,
                ratio(vf, nf, true).c_str(), vr, nr, ratio(vr, nr, true).c_str());
  }
  table_end("terminal-default-colours");
  std::printf("\n");
}

// The records of the shipped screen files (file name, record number, its
// 4000 bytes).
struct ShippedRecord {
  std::string file;
  int number;
  std::vector<uint8_t> cells;
};
std::vector<ShippedRecord> shipped_records() {
  std::vector<ShippedRecord> out;
  for (const char* name : {"vemra.scr", "QOR.SCR"}) {
    std::string path = std::string(VEMRA_BENCH_DATADIR) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      std::fprintf(stderr, "terminal_bench: cannot open %s\n", path.c_str());
      std::exit(1);
    }
    std::vector<uint8_t> rec(4000);
    for (int n = 1; std::fread(rec.data(), 1, rec.size(), f) == rec.size(); ++n)
      out.push_back({name, n, rec});
    std::fclose(f);
  }
  return out;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Each shipped record painted by a whole program, from its start to its
// end, against ncurses painting the same record (its blanks white on black,
// and with use_default_colors(), which lets it clear with one erase): the
// median ratio per TERM, and the form from the program's start.
void records_section() {
  std::vector<ShippedRecord> records = shipped_records();
  std::printf(
      "The %zu records of the shipped colour screen files (vemra.scr, QOR.SCR), each "
      "painted by a whole program from its start to its end, against ncurses painting "
      "the same record, plain / with use_default_colors() (the terminal answers who it "
      "is as the one TERM names does)\n\n",
      records.size());
  table_begin("records");
  std::printf(
      "| TERM, colours | median ratio | lowest | highest | all records: vemra | ncurses | "
      "form from the start: vemra | ncurses | ratio |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  auto ratio = [](size_t a, size_t b) {
    return b ? static_cast<double>(a) / static_cast<double>(b) : 0.0;
  };
  // Per TERM: each record by vemra, by ncurses plain and with default
  // colours, then the form the same three ways.
  const char* const terms[] = {"xterm-256color", "tmux-256color"};
  Batch batch;
  std::vector<size_t> first;
  for (const char* term : terms) {
    first.push_back(batch.size());
    auto add = [&batch, term](Script s, const uint8_t* record, int how) {
      batch.add([term, s, record, how] {
        g_record = record;
        return how == 0 ? ours(term, nullptr, false, s) : with_ncurses(term, false, s, how == 2);
      });
    };
    for (const ShippedRecord& r : records)
      for (int how = 0; how < 3; ++how) add(Script::record, r.cells.data(), how);
    for (int how = 0; how < 3; ++how) add(Script::form, nullptr, how);
  }
  batch.run();
  for (size_t t = 0; t < 2; ++t) {
    const char* term = terms[t];
    size_t at = first[t];
    std::vector<double> ratios[2];
    size_t sum_ours = 0, sum_theirs[2] = {0, 0};
    for (const ShippedRecord& r : records) {
      size_t a = total(batch[at++]);
      sum_ours += a;
      for (int d = 0; d < 2; ++d) {
        size_t b = total(batch[at++]);
        sum_theirs[d] += b;
        ratios[d].push_back(ratio(a, b));
      }
      if (std::getenv("BENCH_RECORDS"))
        std::fprintf(stderr, "%s %s %d: %zu, %.2f / %.2f\n", term, r.file.c_str(), r.number, a,
                     ratios[0].back(), ratios[1].back());
    }
    size_t fa = total(batch[at]);
    size_t fb[2] = {total(batch[at + 1]), total(batch[at + 2])};
    auto [low0, high0] = std::minmax_element(ratios[0].begin(), ratios[0].end());
    auto [low1, high1] = std::minmax_element(ratios[1].begin(), ratios[1].end());
    std::printf(
        "| %s, CGA palette (256) | %.2f / %.2f | %.2f / %.2f | %.2f / %.2f | %zu | "
        "%zu / %zu | %zu | %zu / %zu | %.2f / %.2f |\n",
        term, median(ratios[0]), median(ratios[1]), *low0, *low1, *high0, *high1, sum_ours,
        sum_theirs[0], sum_theirs[1], fa, fb[0], fb[1], ratio(fa, fb[0]), ratio(fa, fb[1]));
  }
  table_end("records");
  std::printf("\n");
}

// ---- CPU while idle -------------------------------------------------------------------

double cpu_percent(bool delay, double seconds) {
  int master, slave;
  struct winsize ws = {25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    setenv("TERM", "xterm-256color", 1);
    pc::TerminalBackend backend("bench", slave, slave);
    pc::install_backend(&backend, pc::settings_from_environment());
    std::string error;
    if (!backend.start(&error)) _exit(1);
    if (delay)
      delay_seconds(seconds);
    else
      pc::bios_read_key();
    backend.stop();
    _exit(0);
  }
  close(slave);
  // Keep the terminal's output read; for the key wait, press a key at the end.
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  bool sent = false;
  struct rusage ru {};
  int status = 0;
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    poll(&p, 1, 50);
    char buf[4096];
    if (p.revents & POLLIN) {
      if (read(master, buf, sizeof buf) <= 0) break;
    } else if (p.revents & (POLLHUP | POLLERR)) {
      break;
    }
    clock_gettime(CLOCK_MONOTONIC, &now);
    double t = (now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
    if (!delay && !sent && t >= seconds) {
      if (write(master, "x", 1) != 1) break;
      sent = true;
    }
    if (wait4(pid, &status, WNOHANG, &ru) == pid) {
      pid = -1;
      break;
    }
  }
  if (pid > 0) wait4(pid, &status, 0, &ru);
  close(master);
  double cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
               ru.ru_stime.tv_usec / 1e6;
  return 100.0 * cpu / seconds;
}

// ---- the pace of the emulated PC/XT, measured on the terminal -------------------

// Runs body in a child on a pty, with the terminal backend at the original
// pace; gives what body returned. The parent keeps the terminal's output read.
std::string on_terminal(const std::function<std::string()>& body) {
  int master, slave;
  struct winsize ws = {25, 80, 0, 0};
  int result[2];
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0 || pipe(result) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    close(result[0]);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("VEMRA_PACE");
    pc::TerminalBackend backend("bench", slave, slave);
    pc::install_backend(&backend, pc::settings_from_environment());
    std::string error;
    if (!backend.start(&error)) _exit(1);
    std::string out = body();
    backend.stop();
    if (write(result[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(1);
    _exit(0);
  }
  close(slave);
  close(result[1]);
  std::string out;
  bool terminal_open = true;
  for (;;) {
    struct pollfd fds[2] = {{terminal_open ? master : -1, POLLIN, 0}, {result[0], POLLIN, 0}};
    poll(fds, 2, 100);
    char buf[8192];
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (read(master, buf, sizeof buf) <= 0) terminal_open = false;
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      ssize_t n = read(result[0], buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
  }
  int status;
  waitpid(pid, &status, 0);
  close(master);
  close(result[0]);
  return out;
}

double wall_seconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

constexpr double kTicksPerSecond = 1193180.0 / 65536.0;

// What seconds_now reads while the BIOS tick count is tick.
float dos_reading(int64_t tick) {
  double t = static_cast<double>(tick) / kTicksPerSecond;
  long h = static_cast<long>(std::floor(t * 100.0 + 1e-6)) % (86400L * 100);
  double sum = static_cast<double>(h / 360000) * 3600.0;
  sum += static_cast<double>(h / 6000 % 60) * 60.0;
  sum += static_cast<double>(h % 100) / 100.0;
  sum += static_cast<double>(h / 100 % 60);
  return static_cast<float>(sum);
}

// Ticks a delay of seconds waits when it starts just after tick begins.
int ticks_waited(int64_t tick, double seconds) {
  float start = dos_reading(tick);
  int k = 0;
  while (static_cast<double>(dos_reading(tick + k)) - static_cast<double>(start) < seconds) ++k;
  return k;
}

void delays_section() {
  std::printf(
      "Length of delay_seconds on the terminal (wall clock, from just after a tick; "
      "mean of several)\n\n");
  table_begin("terminal-delays");
  std::printf("| delay | measured | the 18.2 Hz clock gives | difference |\n|---|---|---|---|\n");
  const double delays[] = {0, 0.01, 0.055, 0.1, 1};
  std::string out = on_terminal([&] {
    std::string lines;
    for (double d : delays) {
      int reps = d >= 1 ? 3 : 6;
      double measured = 0, expected = 0;
      for (int i = 0; i < reps; ++i) {
        float first, now;
        seconds_now(&first);
        do seconds_now(&now);
        while (now == first);  // a tick has just begun
        pc::DosTime t = pc::dos_get_time();
        long h = ((t.hours * 60L + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
        auto tick = static_cast<int64_t>(std::ceil(h / 100.0 * kTicksPerSecond - 1e-9));
        while (std::floor(static_cast<double>(tick) / kTicksPerSecond * 100 + 1e-6) < h) ++tick;
        double w0 = wall_seconds();
        delay_seconds(d);
        measured += wall_seconds() - w0;
        expected += ticks_waited(tick, d) / kTicksPerSecond;
      }
      char line[160];
      std::snprintf(line, sizeof line, "%g %.4f %.4f\n", d, measured / reps, expected / reps);
      lines += line;
    }
    return lines;
  });
  const double tick = 1 / kTicksPerSecond;
  for (const char* p = out.c_str(); *p;) {
    double d, measured, expected;
    int used = 0;
    if (std::sscanf(p, "%lf %lf %lf\n%n", &d, &measured, &expected, &used) != 3 || used == 0) break;
    p += used;
    std::printf("| %g s | %.4f s | %.4f s | %+.2f tick%s |\n", d, measured, expected,
                (measured - expected) / tick,
                std::fabs(measured - expected) <= tick ? "" : " (more than a tick off)");
  }
  table_end("terminal-delays");
  std::printf("\n");
}

struct Effect {
  const char* name;
  bool mono;
  int16_t snow;
  int runs;
  std::function<void(uint8_t* image, const char* file)> run;
};

void pace_section() {
  std::printf(
      "Time of the screen effects at the original pace, with a picture on the screen: "
      "the model of a 4.77 MHz PC/XT (docs/pace.md) and the wall clock on the "
      "terminal\n\n");
  table_begin("terminal-pace");
  std::printf(
      "| effect | adapter, path | PC/XT model | measured | measured / model |\n"
      "|---|---|---|---|---|\n");
  char dir[] = "/tmp/vemra-bench-XXXXXX";
  if (!mkdtemp(dir)) return;
  std::string file = std::string(dir) + "/BENCH.SCR";
  uint8_t record[4000];
  samples::form_screen(record);
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(record, 1, sizeof record, f);
    std::fclose(f);
  }
  auto curtain = [](uint8_t* image, const char*) {
    for (int k = 0; k <= 37; ++k) {
      auto l = static_cast<int16_t>(39 - k), r = static_cast<int16_t>(40 + k);
      slide_region(0, 1, 7, 1, 1, 2, 24, l);
      slide_region(1, 1, 7, 1, 1, r, 24, 79);
      show_region(image, 1, l, 24, r, 1, l);
    }
  };
  const Effect effects[] = {
      {"full-screen write (`show_image`)", false, 0, 30,
       [](uint8_t* i, const char*) { show_image(i); }},
      {"full-screen write (`show_image`)", true, 0, 30,
       [](uint8_t* i, const char*) { show_image(i); }},
      {"full-screen write (`show_image`)", false, 1, 4,
       [](uint8_t* i, const char*) { show_image(i); }},
      {"`explode_screen`", false, 0, 5, [](uint8_t* i, const char* f) { explode_screen(f, 1, i); }},
      {"curtain of 38 steps (title: two `slide_region` and a `show_region` per step)", false, 0, 1,
       curtain},
      {"BIOS scroll, 25 rows by one line (20 in a row)", false, 0, 20,
       [](uint8_t*, const char*) { scroll_window(2, 1, 7, 0, 1, 1, 25, 80); }},
      {"BIOS scroll, 25 rows by one line (20 in a row)", true, 0, 20,
       [](uint8_t*, const char*) { scroll_window(2, 1, 7, 0, 1, 1, 25, 80); }},
  };
  // Measured with a picture on the screen, as the programs run them: every
  // frame then has cells to draw, and drawing takes the host time. Runs take
  // turns with the record and a second picture (its letters moved on by
  // one), so that each full-screen write changes every cell.
  uint8_t other[4000];
  std::memcpy(other, record, sizeof other);
  for (int i = 0; i < 4000; i += 2)
    if (other[i] > ' ') other[i] = static_cast<uint8_t>(other[i] == 0xFF ? 0x21 : other[i] + 1);
  for (const Effect& e : effects) {
    uint8_t image[4000], image2[4000];
    std::memcpy(image, record, sizeof image);
    std::memcpy(image2, other, sizeof image2);
    auto run_all = [&] {
      for (int i = 0; i < e.runs; ++i) e.run(i % 2 ? image2 : image, file.c_str());
    };
    pc::Settings settings;
    settings.monochrome = e.mono;
    // The model: emulated time on the headless backend, from the top of a frame.
    pc::HeadlessBackend headless;
    pc::install_backend(&headless, settings);
    snow_check = e.snow;
    show_image(other);
    pc::advance_emulated_to(pc::emulated_ns() + pc::kRasterFrameNs -
                            pc::emulated_ns() % pc::kRasterFrameNs);
    uint64_t before = pc::emulated_ns();
    run_all();
    double model = static_cast<double>(pc::emulated_ns() - before) / 1e9 / e.runs;
    pc::install_backend(nullptr, pc::Settings{});
    // The terminal: the same runs by the wall clock, between two clock
    // readings (each pays off what emulated time is ahead of the host).
    if (e.mono)
      setenv("VEMRA_ADAPTER", "mono", 1);
    else
      unsetenv("VEMRA_ADAPTER");
    std::string out = on_terminal([&] {
      snow_check = e.snow;
      show_image(other);
      float t;
      seconds_now(&t);
      double w0 = wall_seconds();
      run_all();
      seconds_now(&t);
      return std::to_string((wall_seconds() - w0) / e.runs);
    });
    unsetenv("VEMRA_ADAPTER");
    double measured = std::atof(out.c_str());
    std::printf("| %s | %s | %.4f s | %.4f s | %.3f%s |\n", e.name,
                e.mono                                 ? "monochrome"
                : std::strncmp(e.name, "BIOS", 4) == 0 ? "colour"
                : e.snow                               ? "colour, synchronised"
                                                       : "colour, direct",
                model, measured, measured / model,
                std::fabs(measured / model - 1) <= 0.1 ? "" : " (more than 10 % off)");
  }
  snow_check = 0;
  table_end("terminal-pace");
  std::printf("\n");
  std::remove(file.c_str());
  rmdir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false, bytes_only = false, records_only = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else if (std::strcmp(argv[i], "--records") == 0) {
      records_only = true;  // the shipped records' paints alone
    } else if (std::strcmp(argv[i], "--bytes-only") == 0) {
      bytes_only = true;  // only the figures that do not depend on timing
    } else {
      std::fprintf(stderr, "usage: terminal_bench [--quick] [--bytes-only] [--records]\n");
      return 2;
    }
  }
  std::printf("# vemra terminal benchmarks\n\n");
  if (!records_only) bytes_section();
  records_section();
  if (bytes_only || records_only) return 0;
  delays_section();
  pace_section();
  double seconds = quick ? 2 : 10;
  std::printf("CPU of one core over %.0f s\n\n", seconds);
  table_begin("terminal-cpu");
  std::printf("| state | CPU |\n|---|---|\n");
  std::printf("| waiting for a key | %.2f %% |\n", cpu_percent(false, seconds));
  std::printf("| in `delay_seconds(%.0f)` | %.2f %% |\n", seconds, cpu_percent(true, seconds));
  table_end("terminal-cpu");
  return 0;
}
