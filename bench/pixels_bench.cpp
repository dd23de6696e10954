// The pixel display's cost beside the text display's: bytes to the terminal
// and time for a character typed in the painter (through a pty, from the
// key written to its frame read back), and for a whole screen painted (each
// shipped record, in the process). The pty's terminal answers as xterm set
// up as a VT340 (sixel, 8 x 16 cells) or as kitty.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "glyphs/vga_glyphs.h"
#include "painter/painter_main.h"
#include "pc/backend.h"
#include "pty_phases.h"
#include "terminal/pixel_display.h"
#include "terminal/render.h"
#include "terminal/terminal.h"

namespace {

using namespace vemra;
using Clock = std::chrono::steady_clock;

// Both the number of letters sent and the divisor of the means in typing(), so the two cannot
// drift apart.
constexpr int kTyped = 40;

// Figures for one letter: bytes and mean_ms are means over the kTyped letters, worst_ms is the
// slowest single one.
struct Typing {
  double bytes = 0, mean_ms = 0, worst_ms = 0;
};

const char* mode_name(bench::Pictures p) {
  return p == bench::Pictures::sixel ? "pixels, sixel" : p == bench::Pictures::kitty ? "pixels, kitty" : "text";
}

// The painter on a pty of 80 x 26 (sixel needs a row below the picture);
// each letter written, then read until its frame's mark.
Typing typing(bench::Pictures pictures) {
  int master, slave;
  // Rows come first, then columns, then the size in pixels: 640 / 80 gives cells 8 wide and 416 /
  // 26 gives cells 16 high.
  struct winsize ws = {26, 80, 640, 416};
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) std::exit(1);
  // Table text still in the stdio buffers would be copied into the child by fork() and could then
  // be printed twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    setenv("TERM", "xterm-256color", 1);
    // The caller's shell may set COLORTERM; removing it keeps the byte counts from depending on
    // where the benchmark is started.
    unsetenv("COLORTERM");
    setenv("VEMRA_DATA_DIR", VEMRA_BENCH_DATADIR, 1);
    setenv("VEMRA_PACE", "fast", 1);
    // The environment has to be complete before settings_from_environment() is called below.
    setenv("VEMRA_DISPLAY", pictures == bench::Pictures::none ? "text" : "pixels", 1);
    static bench::PhaseBackend backend(slave);
    pc::install_backend(&backend, pc::settings_from_environment());
    std::string error;
    if (!backend.start(&error)) _exit(1);
    char arg0[] = "qor";
    char* argv[] = {arg0, nullptr};
    painter_main(1, argv);
    _exit(0);
  }
  // With the parent's copy closed, the child holds the slave, so reads of the master end once the
  // child is gone. Left open, discard_rest() would sit until the reader's one-minute limit and
  // fail the run.
  close(slave);
  Typing t;
  {
    bench::PhaseReader reader(master, "xterm-256color", pictures);
    size_t n;
    // next() counts from zero on each call, so the start-up bytes read here don't reach the first
    // letter's figure.
    reader.next(&n);  // the start and the first picture
    for (int i = 0; i < kTyped; ++i) {
      // The alphabet wraps round: 40 letters are a to z and then a to n.
      char key = static_cast<char>('a' + i % 26);
      auto start = Clock::now();
      if (write(master, &key, 1) != 1 || !reader.next(&n)) std::exit(1);
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      // Each sample is divided as it is added, so the sums are already means when the loop ends.
      // The worst time is kept whole.
      t.bytes += static_cast<double>(n) / kTyped;
      t.mean_ms += ms / kTyped;
      t.worst_ms = std::max(t.worst_ms, ms);
    }
    // The painter never ends by itself here. Its last output is drained before waitpid(), since a
    // child blocked on a full pty could not finish.
    kill(pid, SIGTERM);
    reader.discard_rest();
  }
  waitpid(pid, nullptr, 0);
  close(master);
  return t;
}

// Reads the records of both files into one list. A file that can't be opened is skipped and a
// short tail is dropped: 8100 bytes give two records and leave 100 unused. The list may be empty,
// which main() checks before it divides by its size.
std::vector<std::vector<uint8_t>> shipped_records() {
  std::vector<std::vector<uint8_t>> records;
  for (const char* name : {"vemra.scr", "QOR.SCR"}) {
    std::string path = std::string(VEMRA_BENCH_DATADIR) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) continue;
    std::vector<uint8_t> r(4000);
    while (std::fread(r.data(), 1, r.size(), f) == r.size()) records.push_back(r);
    std::fclose(f);
  }
  return records;
}

// whole() first sums over the records in these fields, then divides by their number.
struct Whole {
  double bytes = 0, ms = 0;
};

// A whole screen as a frame after the terminal's contents were lost (start,
// resize), mean over the records.
template <class Frame>
Whole whole(const std::vector<std::vector<uint8_t>>& records, Frame frame) {
  Whole w;
  const int rounds = 5;
  for (const auto& r : records) {
    std::string out;
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      // Emptied each round, so the size taken after the loop is that of one frame, not of five.
      // The time is the one divided by the rounds.
      out.clear();
      frame(r.data(), &out);
    }
    w.ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
    w.bytes += static_cast<double>(out.size());
  }
  // The list must not be empty here, or both means would be a division by zero.
  w.bytes /= static_cast<double>(records.size());
  w.ms /= static_cast<double>(records.size());
  return w;
}

}  // namespace

int main() {
  std::string why;
  // Both fonts are loaded before anything is printed, so a failure leaves no half-written table.
  // They stay alive in main() while the pixel displays below hold pointers to them.
  glyphs::VgaFont font8, font9;
  if (!glyphs::load_vga_font(false, &font8, &why) || !glyphs::load_vga_font(true, &font9, &why)) {
    std::fprintf(stderr, "pixels_bench: %s\n", why.c_str());
    return 1;
  }
  std::printf("# vemra pixel display benchmarks\n\n");
  std::printf(
      "A character typed in the painter (mean of %d; the terminal 80 x 26, cells of 8 x 16 "
      "pixels): bytes to the terminal, and time from the key written to its frame read back "
      "(mean / slowest)\n\n",
      kTyped);
  std::printf("<!-- bench:pixels-typing -->\n");
  std::printf("| display | bytes | ms | slowest ms |\n|---|---|---|---|\n");
  for (bench::Pictures p : {bench::Pictures::none, bench::Pictures::sixel, bench::Pictures::kitty}) {
    Typing t = typing(p);
    std::printf("| %s | %.0f | %.2f | %.2f |\n", mode_name(p), t.bytes, t.mean_ms, t.worst_ms);
  }
  std::printf("<!-- /bench:pixels-typing -->\n\n");

  auto records = shipped_records();
  if (records.empty()) {
    std::fprintf(stderr, "pixels_bench: no shipped records in %s\n", VEMRA_BENCH_DATADIR);
    return 1;
  }
  // One cursor state for all the displays, so that the rows differ only in how the cells are
  // painted.
  const pc::CursorState hidden{0, 0, 0x20, 0, false};
  std::printf(
      "A whole screen painted (after a start or a resize), mean over the %zu shipped records\n\n",
      records.size());
  std::printf("<!-- bench:pixels-whole -->\n");
  std::printf("| display | bytes | ms |\n|---|---|---|\n");
  Whole text = whole(records, [&](const uint8_t* cells, std::string* out) {
    // Built anew for each call, so no earlier frame is there to compare with and each round paints
    // from a cold start. Building it is part of the time measured.
    pc::Renderer r{pc::TerminalProfile{}};
    r.frame(cells, false, hidden, out);
  });
  std::printf("| text (256 colours) | %.0f | %.2f |\n", text.bytes, text.ms);
  struct Mode {
    const char* name;
    pc::PixelProtocol protocol;
    int cell_w, cell_h;
  } modes[] = {{"pixels, sixel, 8 x 16 cells", pc::PixelProtocol::sixel, 8, 16},
               {"pixels, sixel, 9 x 18 cells", pc::PixelProtocol::sixel, 9, 18},
               {"pixels, kitty (720 x 400)", pc::PixelProtocol::kitty, 0, 0}};
  for (const Mode& m : modes) {
    Whole w = whole(records, [&](const uint8_t* cells, std::string* out) {
      // A fresh display each round, for the same reason as the text renderer above.
      pc::PixelDisplay d(m.protocol, &font8, &font9);
      d.set_cell_size(m.cell_w, m.cell_h);
      d.frame(cells, false, true, hidden, 0, out);
    });
    std::printf("| %s | %.0f | %.2f |\n", m.name, w.bytes, w.ms);
  }
  std::printf("<!-- /bench:pixels-whole -->\n");
  return 0;
}
