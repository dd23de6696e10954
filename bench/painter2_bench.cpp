// Bytes written to the terminal by the painter's block marking, line drawing
// and colour chart, through a pty on xterm-256color, beside ncurses making
// the same screen changes.
//
// The painter's own code runs on the terminal backend with its keys typed
// into the pty; the byte count of a key is what the terminal receives until
// the painter waits for the next one. The same keys are first played on the
// headless backend to record the screen after each key; an ncurses program
// then draws those screens one after the other, so it makes exactly the same
// changes with its own optimiser.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ncurses_baseline.h"
#include "painter/painter.h"
#include "painter/painter_main.h"
#include "painter/windows.h"
#include "pc/backend.h"
#include "pc/cp437.h"
#include "pc/headless.h"
#include "pc/pc.h"
#include "pc/pc_internal.h"
#include "pty_phases.h"
#include "sample_screens.h"
#include "screenlib/keys.h"
#include "screenlib/video.h"
#include "terminal/terminal.h"

// ncurses last: its macros rename everyday identifiers.

namespace {

using namespace vemra;
using bench::CgaPairs;
using bench::start_ncurses;

// ---- the keys of the run -------------------------------------------------------

struct Step {
  const char* label;  // nullptr: not reported
  const char* bytes;  // as the terminal sends the key
  pc::ScriptedKey key;
};

constexpr pc::ScriptedKey kSeparator{'x', 45};

std::vector<Step> steps() {
  using namespace pc::keys;
  std::vector<Step> s;
  auto add = [&](const char* label, const char* bytes, pc::ScriptedKey key, int times = 1) {
    for (int i = 0; i < times; ++i) s.push_back({i == times - 1 ? label : nullptr, bytes, key});
  };
  // Block mode on a 10 x 40 block from (5, 10).
  add(nullptr, "\x1b[B", down, 9);
  add("block 10x40: mark to 10 x 40 (Right)", "\x1b[C", right, 39);
  add("block 10x40: Left (strip of 10 cells off)", "\x1b[D", left);
  add("block 10x40: Right (strip of 10 cells on)", "\x1b[C", right);
  add("block 10x40: Down (strip of 40 cells on)", "\x1b[B", down);
  add("block 10x40: Up (strip of 40 cells off)", "\x1b[A", up);
  add("block 10x40: Escape (whole block off)", "\x1b", esc);
  add(nullptr, "x", kSeparator);
  // Block mode on a 20 x 70 block from (3, 5).
  add(nullptr, "\x1b[B", down, 19);
  add(nullptr, "\x1b[C", right, 69);
  add("block 20x70: Left (strip of 20 cells off)", "\x1b[D", left);
  add("block 20x70: Right (strip of 20 cells on)", "\x1b[C", right);
  add(nullptr, "\x1b", esc);
  add(nullptr, "x", kSeparator);
  // Line drawing from (12, 40) in style 1.
  add(nullptr, "\r", enter);
  add("line drawing: first step Right", "\x1b[C", right);
  add("line drawing: next step Right", "\x1b[C", right);
  add("line drawing: step Down (a corner)", "\x1b[B", down);
  add(nullptr, "\x1b", esc);
  add("colour chart: open (F2)", "x", kSeparator);
  add("colour chart: Right (marker moves)", "\x1b[C", right);
  add("colour chart: close (Escape)", "\x1b", esc);
  add(nullptr, "x", kSeparator);
  return s;
}

// ---- the painter's part: the same in both backends ---------------------------------

void write_ui_file() {
  // Record 9 a chart of the 16 x 8 colour pairs, record 13 a style menu,
  // the rest plain windows; marker cells blank light grey on black.
  const int records = painter_file_records();
  std::vector<uint8_t> file(static_cast<size_t>(records) * 4000);
  for (int rec = 1; rec <= records; ++rec) {
    uint8_t* cells = file.data() + (rec - 1) * 4000;
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) samples::put(cells, r, c, ' ', rec == 9 ? 0x07 : 0x1F);
    if (rec == 9) {
      for (int b = 0; b < 8; ++b)
        for (int f = 0; f < 16; ++f)
          for (int k = 0; k < 3; ++k)
            samples::put(cells, 2 * b + 2, 4 * f + 3 + k, 0xDB, static_cast<uint8_t>(b * 16 + f));
      samples::put_text(cells, 19, 2, "Arrows choose, Alt-B blinks, Enter takes", 0x0F);
      samples::put_text(cells, 21, 2, "Escape leaves the colour as it was", 0x0F);
    }
    if (rec == 13) {
      samples::put_text(cells, 0, 2, "Choose a line style with Left and Right", 0x1F);
      for (int n = 1; n <= 10; ++n)
        for (int k = 0; k < 3; ++k) samples::put(cells, 2, 4 * n - 1 + k, 0xC4, 0x1E);
    }
  }
  if (FILE* f = std::fopen("QOR.SCR", "wb")) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
}

void painter_run() {
  char name[] = "qor";
  char* argv[] = {name, nullptr};
  painter_start(1, argv);
  // The picture the keys work on, under the status line.
  samples::form_screen(pc::video_memory(pc::kColourSegment));
  draw_status_line();
  int16_t scan;
  painter.cur_row = 5, painter.cur_col = 10;
  block_command();
  get_key(&scan);
  painter.cur_row = 3, painter.cur_col = 5;
  block_command();
  get_key(&scan);
  painter.cur_row = 12, painter.cur_col = 40;
  line_draw_mode();
  get_key(&scan);
  choose_color();
  get_key(&scan);
}

// ---- screens after each key, from the headless backend -------------------------------

struct Screen {
  uint8_t cells[4000];
  int row, col;
  bool cursor_visible;
};

class Recorder : public pc::HeadlessBackend {
 public:
  void poll_keys(bool block) override {
    if (block) shots.push_back(now());
    pc::HeadlessBackend::poll_keys(block);
  }
  static Screen now() {
    Screen s;
    std::memcpy(s.cells, pc::video_memory(pc::kColourSegment), 4000);
    auto c = pc::cursor_state();
    s.row = c.row, s.col = c.col, s.cursor_visible = c.visible;
    return s;
  }
  std::vector<Screen> shots;
};

std::vector<Screen> record_screens(const std::vector<Step>& run) {
  Recorder recorder;
  pc::install_backend(&recorder, pc::Settings{});
  // Keys far apart in emulated time, so that each is read on its own wait.
  uint64_t release = 0;
  for (const Step& s : run)
    recorder.add_key(s.key.character, s.key.scan, release += 10000000000ull);
  painter_run();
  recorder.shots.push_back(Recorder::now());
  pc::install_backend(nullptr, pc::Settings{});
  return recorder.shots;  // shots[i]: the screen while waiting for key i
}

// ---- a child on a pty; the parent counts what the terminal receives ---------------

// The child is told to go on by a byte on `next` (ncurses) or by the key
// itself on the pty (the painter). Each time it has shown everything it
// writes the mark with the number of keys it has taken: ncurses after each
// screen, the painter (through PhaseBackend) when it waits for the next key.
// A reported key's bytes are those from the moment every earlier key has
// been taken to the moment it has been taken itself.
bench::Counts run_on_pty(const std::vector<Step>& run, bool keys_on_pty,
                         const std::function<void(int slave, int next)>& child) {
  int master, slave;
  struct winsize ws = {25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    perror("openpty");
    std::exit(1);
  }
  int next[2];
  if (pipe(next) != 0) std::exit(1);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    close(next[1]);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    child(slave, next[0]);
    _exit(0);
  }
  close(slave);
  close(next[0]);
  bench::Counts counts;
  bool ended = false;
  {
    bench::PhaseReader reader(master, "xterm-256color");
    long sent = 0, taken = -1;
    // The bytes until the child has taken every key sent.
    auto until_taken = [&] {
      size_t bytes = 0, n;
      while (!ended && taken < sent) {
        ended = !reader.next(&n, &taken);
        bytes += n;
      }
      return bytes;
    };
    until_taken();  // set-up and the first screen
    // Keys that are not reported go out together, in one write, so that the
    // child finds them all there at once and its frames do not depend on
    // how fast they come; a reported key goes alone, once every earlier key
    // has been taken, and so does a lone Escape, which the next key would
    // turn into an Alt key.
    std::string keys;
    size_t ahead = 0;  // keys in `keys`
    auto send = [&] {
      if (keys.empty()) return;
      if (keys_on_pty) {
        if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
          ended = true;
      } else {
        std::string bytes(ahead, '\1');
        if (write(next[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
          ended = true;
      }
      keys.clear();
      ahead = 0;
    };
    for (const Step& s : run) {
      bool alone = s.label || std::strcmp(s.bytes, "\x1b") == 0;
      if (alone) {
        send();
        until_taken();
      }
      keys += s.bytes;
      ++ahead;
      ++sent;
      if (alone) send();
      counts.push_back(alone ? until_taken() : 0);
      if (ended) break;
    }
    send();
    close(next[1]);
    reader.discard_rest();
  }
  int status;
  waitpid(pid, &status, 0);
  close(master);
  // The painter ends after its last key (not reported); nothing may end
  // before.
  if (ended || counts.size() < run.size() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "painter2_bench: the %s run ended before its last key\n",
                 keys_on_pty ? "painter's" : "ncurses");
    std::exit(1);
  }
  return counts;
}

bench::Counts ours(const std::vector<Step>& run, bool fast) {
  return run_on_pty(run, true, [&](int slave, int) {
    if (fast)
      setenv("VEMRA_PACE", "fast", 1);
    else
      unsetenv("VEMRA_PACE");
    unsetenv("VEMRA_PALETTE");
    bench::PhaseBackend backend(slave);
    pc::install_backend(&backend, pc::settings_from_environment());
    std::string error;
    if (!backend.start(&error)) {
      std::fprintf(stderr, "bench: %s\n", error.c_str());
      _exit(1);
    }
    painter_run();
    backend.stop();
  });
}

bench::Counts with_ncurses(const std::vector<Step>& run, const std::vector<Screen>& shots) {
  return run_on_pty(run, false, [&](int slave, int next) {
    start_ncurses("xterm-256color", slave);
    CgaPairs pairs;
    auto show = [&](const Screen& s) {
      for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) pairs.draw(s.cells, r, c, true);
      curs_set(s.cursor_visible ? 1 : 0);
      move(s.row, s.col);
      refresh();
    };
    show(shots[0]);
    bench::end_phase(slave, 0);
    for (size_t i = 1; i < shots.size(); ++i) {
      char c;
      if (read(next, &c, 1) != 1) break;
      show(shots[i]);
      bench::end_phase(slave, static_cast<long>(i));
    }
    endwin();
  });
}

}  // namespace

int main(int argc, char** argv) {
  // --bytes-only: leave out the original pace, where the frame cap and the
  // host's timing decide which changes share a frame.
  bool bytes_only = argc > 1 && std::strcmp(argv[1], "--bytes-only") == 0;
  if (argc > 1 && !bytes_only) {
    std::fprintf(stderr, "usage: painter2_bench [--bytes-only]\n");
    return 2;
  }
  char dir[] = "/tmp/vemra-painter-bench-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  write_ui_file();
  std::vector<Step> run = steps();
  std::vector<Screen> shots = record_screens(run);
  // The original pace alone, its timing undisturbed; the byte counts side
  // by side.
  bench::Counts original;
  if (!bytes_only) original = ours(run, false);
  std::vector<bench::Counts> counts = bench::run_parallel(
      {[&run] { return ours(run, true); }, [&run, &shots] { return with_ncurses(run, shots); }});
  const bench::Counts& fast = counts[0];
  const bench::Counts& curses = counts[1];
  std::printf("# vemra painter benchmarks\n\n");
  std::printf(
      "Bytes written to the terminal for one key (through a pty, xterm-256color, "
      "CGA palette in 256 colours)\n\n");
  std::printf("<!-- bench:painter-blocks -->\n");
  std::printf("| key | cells changed | qor, fast pace |%s ncurses |\n",
              bytes_only ? "" : " qor, original pace |");
  std::printf("|---|---|---|%s---|\n", bytes_only ? "" : "---|");
  for (size_t i = 0; i < run.size(); ++i) {
    if (!run[i].label) continue;
    int changed = 0;
    if (i + 1 < shots.size())
      for (int k = 0; k < 4000; k += 2)
        changed += std::memcmp(shots[i].cells + k, shots[i + 1].cells + k, 2) != 0;
    auto at = [i](const std::vector<size_t>& v) { return i < v.size() ? v[i] : 0; };
    char slow[32] = "";
    if (!bytes_only) std::snprintf(slow, sizeof slow, " %zu |", at(original));
    std::printf("| %s | %d | %zu |%s %zu |\n", run[i].label, changed, at(fast), slow, at(curses));
  }
  std::printf("<!-- /bench:painter-blocks -->\n");
  std::printf("\n");
  std::remove("QOR.SCR");
  if (chdir("/") == 0) rmdir(dir);
  return 0;
}
