// Bytes the painter sends to a terminal (through a pty, 80 x 25) for one
// typed character, one cursor movement in each direction, a help page
// shown and closed, and the undo (Alt-U) of a typed character, against an
// ncurses program making the same edits. Each figure is the mean over its
// keys, position numbers on row 25 included. Then, timed, the undo and redo
// of a step that changed the whole picture (a block of 24 x 80 filled),
// from the key written to the pty to the last byte of its frame. The painter's
// windows come from a fixture QOR.SCR, so the counts do not depend on the
// shipped texts.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ncurses_baseline.h"
#include "painter/painter_main.h"
#include "painter/windows.h"
#include "pc/backend.h"
#include "pc/cp437.h"
#include "pty_phases.h"
#include "sample_screens.h"
#include "terminal/terminal.h"

// ncurses last: its macros rename everyday identifiers.

namespace {

using namespace vemra;
using bench::CgaPairs;
using bench::start_ncurses;

constexpr int kTyped = 10, kMoves = 10, kUndone = 10, kWholeUndos = 20;

// The keys of the run, in order: typed letters, Right, Down, Left, Up, F1,
// Escape; a letter and its undo, ten times; the whole picture filled, then
// undone and redone in turn.
enum Direction { right, down, left, up, kDirections };
const char* const kDirectionNames[kDirections] = {"Right", "Down", "Left", "Up"};
struct Step {
  const char* bytes;
  enum Kind { typed, move, help_open, help_close, undo_typed, setup, whole_undo, whole_redo } kind;
  Direction direction = right;
};
std::vector<Step> steps() {
  std::vector<Step> s;
  static const char* letters[kTyped] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  for (const char* l : letters) s.push_back({l, Step::typed});
  static const char* const kArrows[kDirections] = {"\x1b[C", "\x1b[B", "\x1b[D", "\x1b[A"};
  for (int d = 0; d < kDirections; ++d)
    for (int i = 0; i < kMoves; ++i)
      s.push_back({kArrows[d], Step::move, static_cast<Direction>(d)});
  s.push_back({"\x1bOP", Step::help_open});
  s.push_back({"\x1b", Step::help_close});
  // Each letter a step of its own: the undo before it ended the run.
  for (int i = 0; i < kUndone; ++i) {
    s.push_back({"k", Step::setup});
    s.push_back({"\x1bu", Step::undo_typed});
  }
  // Home (the cursor is on row 1), F3, the corner to 24,80 (Tab goes 8
  // columns, to 80 at most), F and the fill character.
  s.push_back({"\x1b[H", Step::setup});
  s.push_back({"\x1bOR", Step::setup});
  for (int i = 0; i < 23; ++i) s.push_back({"\x1b[B", Step::setup});
  for (int i = 0; i < 10; ++i) s.push_back({"\t", Step::setup});
  s.push_back({"f", Step::setup});
  s.push_back({"#", Step::setup});
  for (int i = 0; i < kWholeUndos; ++i) {
    s.push_back({"\x1bu", Step::whole_undo});
    s.push_back({"\x1br", Step::whole_redo});
  }
  return s;
}

// Bytes the terminal received after each step (the start-up first), then
// the microseconds from each key written to its mark. The program ends each
// step with the mark (the painter through PhaseBackend, when it waits for
// the next key); it is stopped after the last.
bench::Counts run_on_pty(const char* term, const std::function<void(int slave)>& child) {
  int master, slave;
  struct winsize ws = {25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    perror("openpty");
    std::exit(1);
  }
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    setenv("TERM", term, 1);
    unsetenv("COLORTERM");
    child(slave);
    _exit(0);
  }
  close(slave);
  bench::Counts counts, micros;
  bool ended = false;
  {
    bench::PhaseReader reader(master, term);
    size_t n;
    ended = !reader.next(&n);
    counts.push_back(n);
    for (const Step& s : steps()) {
      auto start = std::chrono::steady_clock::now();
      if (ended || write(master, s.bytes, std::strlen(s.bytes)) < 0) break;
      ended = !reader.next(&n);
      counts.push_back(n);
      micros.push_back(static_cast<size_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count()));
    }
    counts.insert(counts.end(), micros.begin(), micros.end());
    kill(pid, SIGTERM);
    reader.discard_rest();
  }
  int status;
  waitpid(pid, &status, 0);
  close(master);
  if (ended) {
    std::fprintf(stderr, "painter_bench: the program under %s ended before its last key\n", term);
    std::exit(1);
  }
  return counts;
}

struct Figures {
  double typed = 0, move[kDirections] = {}, undo = 0;
  size_t help_open = 0, help_close = 0;
  // The whole picture's undo and redo: bytes of the first, the median and
  // the longest time in milliseconds.
  size_t whole_undo_bytes = 0, whole_redo_bytes = 0;
  double undo_ms = 0, undo_max_ms = 0, redo_ms = 0, redo_max_ms = 0;
};

void median_and_max(std::vector<double> v, double* median, double* longest) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  *median = v[v.size() / 2];
  *longest = v.back();
}

Figures figures_from(const bench::Counts& counts) {
  Figures f;
  auto all = steps();
  if (counts.size() < all.size() + 1) return f;
  const bool timed = counts.size() == 2 * all.size() + 1;
  std::vector<double> undo_ms, redo_ms;
  for (size_t i = 0; i < all.size(); ++i) {
    size_t n = counts[i + 1];
    double ms = timed ? static_cast<double>(counts[all.size() + 1 + i]) / 1000.0 : 0;
    switch (all[i].kind) {
      case Step::typed: f.typed += static_cast<double>(n) / kTyped; break;
      case Step::move: f.move[all[i].direction] += static_cast<double>(n) / kMoves; break;
      case Step::help_open: f.help_open = n; break;
      case Step::help_close: f.help_close = n; break;
      case Step::undo_typed: f.undo += static_cast<double>(n) / kUndone; break;
      case Step::setup: break;
      case Step::whole_undo:
        if (undo_ms.empty()) f.whole_undo_bytes = n;
        undo_ms.push_back(ms);
        break;
      case Step::whole_redo:
        if (redo_ms.empty()) f.whole_redo_bytes = n;
        redo_ms.push_back(ms);
        break;
    }
  }
  median_and_max(undo_ms, &f.undo_ms, &f.undo_max_ms);
  median_and_max(redo_ms, &f.redo_ms, &f.redo_max_ms);
  return f;
}

bench::Counts painter(const char* term, const std::string& data_dir, bool terminal_palette,
                      bool original_pace = false) {
  return run_on_pty(term, [&](int slave) {
    setenv("VEMRA_DATA_DIR", data_dir.c_str(), 1);
    setenv("VEMRA_PACE", original_pace ? "original" : "fast", 1);
    if (terminal_palette)
      setenv("VEMRA_PALETTE", "terminal", 1);
    else
      unsetenv("VEMRA_PALETTE");
    static bench::PhaseBackend backend(slave);
    pc::install_backend(&backend, pc::settings_from_environment());
    std::string error;
    if (!backend.start(&error)) _exit(1);
    char arg0[] = "qor";
    char* argv[] = {arg0, nullptr};
    painter_main(1, argv);
    backend.stop();
  });
}

// The same edits drawn with ncurses: the CGA colours as 256-colour cube
// entries, black on light grey for row 25, the help window from the same
// record as the painter's page 1.
bench::Counts with_ncurses(const char* term) {
  return run_on_pty(term, [&](int slave) {
    start_ncurses(term, slave);
    CgaPairs pairs;
    uint8_t cells[4000];
    auto draw = [&](int r, int c) { pairs.draw(cells, r, c); };
    auto text = [&](int r, int c, const char* t, uint8_t attr) {
      for (int i = 0; t[i]; ++i) {
        samples::put(cells, r, c + i, static_cast<uint8_t>(t[i]), attr);
        draw(r, c + i);
      }
    };
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) samples::put(cells, r, c, ' ', 0x07);
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) draw(r, c);
    for (int c = 0; c < 79; ++c) {
      samples::put(cells, 24, c, ' ', 0x70);
      draw(24, c);
    }
    text(24, 0, "Row=1", 0x70);
    text(24, 8, "Col=1", 0x70);
    text(24, 17, "COLOR", 0x07);
    text(24, 25, "Rep", 0x70);
    text(24, 31, "F1=Help", 0x70);
    text(24, 41, "File: New File", 0x70);
    text(24, 68, "Screen: 1", 0x70);
    int row = 1, col = 1;
    auto numbers = [&] {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%d ", row);
      text(24, 4, digits, 0x70);
      std::snprintf(digits, sizeof digits, "%d ", col);
      text(24, 12, digits, 0x70);
      move(row - 1, col - 1);
    };
    numbers();
    refresh();
    bench::end_phase(slave);
    uint8_t page[4000];
    samples::form_screen(page);
    uint8_t saved[4000];
    for (const Step& s : steps()) {
      // One key of the painter's run, whatever its bytes.
      size_t len = std::strlen(s.bytes);
      for (size_t i = 0; i < len; ++i) wgetch(stdscr);
      switch (s.kind) {
        case Step::typed:
          samples::put(cells, row - 1, col - 1, static_cast<uint8_t>(s.bytes[0]), 0x07);
          draw(row - 1, col - 1);
          ++col;
          numbers();
          break;
        case Step::move:
          row += s.direction == down ? 1 : s.direction == up ? -1 : 0;
          col += s.direction == right ? 1 : s.direction == left ? -1 : 0;
          numbers();
          break;
        case Step::help_open:
          std::memcpy(saved, cells, sizeof saved);
          for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 36; ++c) {
              std::memcpy(&cells[(3 + r) * 160 + (21 + c) * 2], &page[r * 160 + c * 2], 2);
              draw(3 + r, 21 + c);
            }
          curs_set(0);
          break;
        case Step::help_close:
          std::memcpy(cells, saved, sizeof saved);
          for (int r = 3; r < 19; ++r)
            for (int c = 21; c < 57; ++c) draw(r, c);
          curs_set(1);
          numbers();
          break;
        case Step::setup:
          if (s.bytes[0] == 'k') {  // the letter the next key undoes
            samples::put(cells, row - 1, col - 1, 'k', 0x07);
            draw(row - 1, col - 1);
            ++col;
            numbers();
          }
          break;
        case Step::undo_typed:
          --col;
          samples::put(cells, row - 1, col - 1, ' ', 0x07);
          draw(row - 1, col - 1);
          numbers();
          break;
        case Step::whole_undo:
        case Step::whole_redo: break;  // not compared
      }
      refresh();
      bench::end_phase(slave);
    }
    for (;;) pause();
  });
}

std::string fixture_data_dir() {
  char dir[] = "/tmp/vemra-painter-bench-XXXXXX";
  if (!mkdtemp(dir)) std::exit(1);
  uint8_t record[4000];
  samples::form_screen(record);
  std::string file = std::string(dir) + "/QOR.SCR";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) std::exit(1);
  for (int n = 0; n < painter_file_records(); ++n) std::fwrite(record, 1, sizeof record, f);
  std::fclose(f);
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  // Every figure here but the undo times is a byte count at the fast pace;
  // --bytes-only (the README's check) leaves the times out.
  if (argc > 1 && std::strcmp(argv[1], "--bytes-only") != 0) {
    std::fprintf(stderr, "usage: painter_bench [--bytes-only]\n");
    return 2;
  }
  const bool bytes_only = argc > 1;
  std::string data = fixture_data_dir();
  std::printf("# vemra painter benchmarks\n\n");
  std::printf(
      "Bytes written to the terminal by the painter (through a pty, 80 x 25), mean per "
      "key\n\n");
  std::printf("<!-- bench:painter-keys -->\n");
  std::printf(
      "| TERM, colours | typed character: qor | ncurses | cursor movement: qor | ncurses | "
      "help page shown / closed: qor | ncurses |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  struct Run {
    std::string label;
    Figures qor, ncurses;
    bool compared;
  };
  // The six runs side by side: each its own pty and program.
  std::vector<bench::Measurement> jobs;
  for (const char* term : {"xterm-256color", "tmux-256color"}) {
    jobs.push_back([term, &data] { return painter(term, data, false); });
    jobs.push_back([term] { return with_ncurses(term); });
    jobs.push_back([term, &data] { return painter(term, data, true); });
  }
  // The times at the PC's own pace too, where every cell written costs.
  if (!bytes_only) jobs.push_back([&data] { return painter("xterm-256color", data, false, true); });
  std::vector<bench::Counts> counts = bench::run_parallel(jobs);
  std::vector<Run> runs;
  size_t at = 0;
  for (const char* term : {"xterm-256color", "tmux-256color"}) {
    runs.push_back({std::string(term) + ", CGA palette (256)", figures_from(counts[at]),
                    figures_from(counts[at + 1]), true});
    runs.push_back(
        {std::string(term) + ", terminal palette", figures_from(counts[at + 2]), {}, false});
    at += 3;
  }
  auto mean_move = [](const Figures& f) {
    double sum = 0;
    for (double m : f.move) sum += m;
    return sum / static_cast<double>(kDirections);
  };
  for (const Run& r : runs) {
    std::string nt = "-", nm = "-", nh = "-";
    if (r.compared) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.1f", r.ncurses.typed);
      nt = buf;
      std::snprintf(buf, sizeof buf, "%.1f", mean_move(r.ncurses));
      nm = buf;
      std::snprintf(buf, sizeof buf, "%zu / %zu", r.ncurses.help_open, r.ncurses.help_close);
      nh = buf;
    }
    std::printf("| %s | %.1f | %s | %.1f | %s | %zu / %zu | %s |\n", r.label.c_str(), r.qor.typed,
                nt.c_str(), mean_move(r.qor), nm.c_str(), r.qor.help_open, r.qor.help_close,
                nh.c_str());
  }
  std::printf("<!-- /bench:painter-keys -->\n");
  std::printf(
      "\nCursor movement by direction (mean of ten keys, the position numbers of row 25 "
      "included)\n\n");
  std::printf("<!-- bench:painter-directions -->\n");
  std::printf("| TERM, colours |");
  for (const char* d : kDirectionNames) std::printf(" %s: qor | ncurses |", d);
  std::printf("\n|---|");
  for (int d = 0; d < kDirections; ++d) std::printf("---|---|");
  std::printf("\n");
  for (const Run& r : runs) {
    std::printf("| %s |", r.label.c_str());
    for (int d = 0; d < kDirections; ++d) {
      if (r.compared)
        std::printf(" %.1f | %.1f |", r.qor.move[d], r.ncurses.move[d]);
      else
        std::printf(" %.1f | - |", r.qor.move[d]);
    }
    std::printf("\n");
  }
  std::printf("<!-- /bench:painter-directions -->\n");
  std::printf(
      "\n(targets: at most 20 bytes per typed character and 12 per cursor movement in "
      "each direction)\n");
  std::printf(
      "\nUndo (Alt-U): bytes for the undo of one typed character (mean of ten), and for "
      "the undo and redo of a block of 24 x 80 filled\n\n");
  std::printf("<!-- bench:painter-undo -->\n");
  std::printf(
      "| TERM, colours | typed character undone: qor | ncurses | whole picture undone: qor | "
      "redone: qor |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const Run& r : runs) {
    std::string nu = "-";
    if (r.compared) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.1f", r.ncurses.undo);
      nu = buf;
    }
    std::printf("| %s | %.1f | %s | %zu | %zu |\n", r.label.c_str(), r.qor.undo, nu.c_str(),
                r.qor.whole_undo_bytes, r.qor.whole_redo_bytes);
  }
  std::printf("<!-- /bench:painter-undo -->\n");
  if (!bytes_only) {
    std::printf(
        "\nTime from Alt-U (Alt-R) written to the pty to the last byte of its frame, for "
        "the step that changed the whole picture: median and longest of %d, in ms\n\n",
        kWholeUndos);
    std::printf("<!-- bench:painter-undo-time -->\n");
    std::printf("| TERM, colours | undo: median | longest | redo: median | longest |\n");
    std::printf("|---|---|---|---|---|\n");
    runs.push_back({"xterm-256color, CGA palette (256), original pace", figures_from(counts[at]),
                    {}, false});
    for (const Run& r : runs)
      std::printf("| %s | %.2f | %.2f | %.2f | %.2f |\n", r.label.c_str(), r.qor.undo_ms,
                  r.qor.undo_max_ms, r.qor.redo_ms, r.qor.redo_max_ms);
    std::printf("<!-- /bench:painter-undo-time -->\n");
    std::printf("\n(targets: at most 20 bytes for an undone character; under 16.7 ms, one "
                "frame, for any undo)\n");
  }
  std::remove((data + "/QOR.SCR").c_str());
  rmdir(data.c_str());
  return 0;
}
