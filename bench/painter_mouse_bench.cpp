// The painter with the mouse: bytes the renderer sends for each step of a
// block marked by a drag (a motion report a cell) beside the same block
// marked by F3 and the arrow keys, over the mailing-list form, for
// xterm-256color and tmux-256color in CGA colours (24-bit) and in the
// 256-colour cube; and the time from a mouse report handed to the painter
// to its frame (the painter's translation, block mode's highlight and the
// renderer). The painter runs on the headless backend; at each wait the
// screen, with the pointer drawn over it as the terminal backend draws it,
// goes through the renderer, so the bytes are those the terminal would
// get. Byte counts are deterministic; times are not (--bytes-only leaves
// them out).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "painter/painter_main.h"
#include "painter/windows.h"
#include "pc/headless.h"
#include "pc/mouse.h"
#include "pc/pc_codes.h"
#include "pc/pc_internal.h"
#include "sample_screens.h"
#include "terminal_profile.h"
#include "terminal/render.h"
#include "terminal/terminal.h"

namespace {

using namespace vemra;

using bench::now_ns;

bool load_profile(const char* term, bool truecolor, pc::TerminalProfile* profile) {
  return bench::load_profile("painter_mouse_bench", term, truecolor, profile);
}

// The headless machine with a terminal's renderer behind it: each time the
// painter waits, the frame it would show, and the time since the input
// before was handed over.
class FrameBackend : public pc::HeadlessBackend {
 public:
  explicit FrameBackend(const pc::TerminalProfile& profile) : renderer_(profile) {}
  void poll_keys(bool block) override {
    const bool frame = block && !waiting_;
    if (frame) take_frame();
    HeadlessBackend::poll_keys(block);
    if (frame) handed_ns_ = now_ns();
  }
  // A wait for any input (the mouse in use) may wait for keys inside.
  void wait_input() override {
    take_frame();
    waiting_ = true;
    HeadlessBackend::wait_input();
    waiting_ = false;
    handed_ns_ = now_ns();
  }
  std::vector<size_t> bytes;
  std::vector<uint64_t> times;

 private:
  void take_frame() {
    uint8_t cells[pc::kScreenBytes];
    std::memcpy(cells, pc::video_memory(pc::displayed_segment()), sizeof cells);
    pc::mouse_draw_pointer(cells);
    std::string out;
    renderer_.frame(cells, false, pc::cursor_state(), &out);
    if (std::getenv("PAINTER_MOUSE_BENCH_FRAMES")) {
      std::string shown;
      for (char ch : out) shown += ch == '\x1b' ? std::string("\\e") : std::string(1, ch);
      std::fprintf(stderr, "frame %zu: %s\n", bytes.size(), shown.c_str());
    }
    bytes.push_back(out.size());
    times.push_back(handed_ns_ ? now_ns() - handed_ns_ : 0);
  }
  pc::Renderer renderer_;
  uint64_t handed_ns_ = 0;
  bool waiting_ = false;
};

constexpr int kTop = 6, kLeft = 12, kAcross = 30, kDown = 12;

// The cells the block's corner passes: right along the top row, then down.
std::vector<std::pair<int, int>> corner_path() {
  std::vector<std::pair<int, int>> path;
  for (int c = 1; c <= kAcross; ++c) path.push_back({kTop, kLeft + c});
  for (int r = 1; r <= kDown; ++r) path.push_back({kTop + r, kLeft + kAcross});
  return path;
}

struct Run {
  std::vector<size_t> step_bytes;  // one a corner step, from the third on
  std::vector<uint64_t> step_ns;
  size_t start_bytes = 0;  // the press or F3, and the first two steps
};

// The two Escapes come after the run, each once the painter waits.
constexpr uint64_t kLeaveAt = 1000ull * 1000000000ull;

// The painter on the form; `script` adds the run's input and gives the
// frame of the first corner step; then Escape twice leaves block mode and
// the painter.
template <class Script>
Run run_painter(const pc::TerminalProfile& profile, Script script) {
  FrameBackend backend(profile);
  pc::Settings settings;
  settings.pace = pc::Pace::fast;
  pc::install_backend(&backend, settings);
  pc::mouse_set_host_present(true);
  size_t first = script(backend);
  backend.add_key(pc::kCharEscape, pc::kScanEscape, kLeaveAt);
  backend.add_key(pc::kCharEscape, pc::kScanEscape, kLeaveAt + 1000000000ull);
  char arg0[] = "qor", arg1[] = "FORM.SCR";
  char* argv[] = {arg0, arg1, nullptr};
  painter_main(2, argv);
  pc::install_backend(nullptr, pc::Settings{});
  if (std::getenv("PAINTER_MOUSE_BENCH_FRAMES"))
    for (size_t i = 0; i < backend.bytes.size(); ++i)
      std::fprintf(stderr, "frame %zu: %zu bytes\n", i, backend.bytes[i]);
  Run run;
  const size_t steps = corner_path().size();
  if (backend.bytes.size() < first + steps) {
    std::fprintf(stderr, "painter_mouse_bench: %zu frames, not the %zu of the run\n",
                 backend.bytes.size(), first + steps);
    std::exit(1);
  }
  run.start_bytes = backend.bytes[first - 1] + backend.bytes[first] + backend.bytes[first + 1];
  for (size_t i = first + 2; i < first + steps; ++i) {
    run.step_bytes.push_back(backend.bytes[i]);
    run.step_ns.push_back(backend.times[i]);
  }
  return run;
}

Run by_keys(const pc::TerminalProfile& profile) {
  return run_painter(profile, [](pc::HeadlessBackend& b) {
    // The cursor to the anchor, F3, then an arrow a cell, each key typed
    // after the painter has shown the one before.
    uint64_t t = 0;
    auto key = [&](int scan) { b.add_key(0, static_cast<uint8_t>(scan), t += 1000000000ull); };
    for (int r = 1; r < kTop; ++r) key(pc::kScanDown);
    for (int c = 1; c < kLeft; ++c) key(pc::kScanRight);
    key(pc::kScanF3);
    for (int c = 0; c < kAcross; ++c) key(pc::kScanRight);
    for (int r = 0; r < kDown; ++r) key(pc::kScanDown);
    // The frame before the first key, one after each of the arrows to the
    // anchor and F3; then the first corner step's.
    return static_cast<size_t>(1 + kTop - 1 + kLeft - 1 + 1);
  });
}

Run by_drag(const pc::TerminalProfile& profile) {
  return run_painter(profile, [](pc::HeadlessBackend& b) {
    // Pressed at the anchor, a report a cell, let go at the end. Each
    // report is handed over on its own while the painter waits.
    uint64_t t = 1000000000ull;
    b.add_mouse(kTop, kLeft, pc::kMouseLeftBit, t);
    for (auto [r, c] : corner_path()) b.add_mouse(r, c, pc::kMouseLeftBit, t += 1000000000ull);
    auto last = corner_path().back();
    b.add_mouse(last.first, last.second, 0, t += 1000000000ull);
    return size_t{2};  // the start, the press
  });
}

double mean(const std::vector<size_t>& v) {
  if (v.empty()) return 0;
  size_t total = 0;
  for (size_t n : v) total += n;
  return static_cast<double>(total) / static_cast<double>(v.size());
}

double median_us(std::vector<uint64_t> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return static_cast<double>(v[v.size() / 2]) / 1000.0;
}

void write_ui_file() {
  uint8_t record[pc::kScreenBytes];
  samples::form_screen(record);
  FILE* f = std::fopen("QOR.SCR", "wb");
  if (!f) std::exit(1);
  for (int n = 0; n < painter_file_records(); ++n) std::fwrite(record, 1, sizeof record, f);
  std::fclose(f);
  f = std::fopen("FORM.SCR", "wb");
  if (!f) std::exit(1);
  std::fwrite(record, 1, sizeof record, f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  bool bytes_only = argc > 1 && std::strcmp(argv[1], "--bytes-only") == 0;
  if (argc > 1 && !bytes_only) {
    std::fprintf(stderr, "usage: painter_mouse_bench [--bytes-only]\n");
    return 2;
  }
  char dir[] = "/tmp/vemra-mouse-bench-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  setenv("VEMRA_DATA_DIR", dir, 1);
  write_ui_file();
  std::printf("<!-- bench:painter-drag -->\n");
  std::printf(
      "| Terminal | Colours | Bytes per corner step, drag (mean) | Most in one | Same steps by "
      "arrow keys (mean) | Press and first two steps | F3 and the same by keys |%s\n",
      bytes_only ? "" : " Report to frame (median, µs) |");
  std::printf("|---|---|---:|---:|---:|---:|---:|%s\n", bytes_only ? "" : "---:|");
  int status = 0;
  for (const char* term : {"xterm-256color", "tmux-256color"})
    for (bool truecolor : {true, false}) {
      pc::TerminalProfile profile;
      if (!load_profile(term, truecolor, &profile)) return 1;
      Run drag = by_drag(profile), keys = by_keys(profile);

      size_t most = drag.step_bytes.empty()
                        ? 0
                        : *std::max_element(drag.step_bytes.begin(), drag.step_bytes.end());
      std::printf("| %s | %s | %.1f | %zu | %.1f | %zu | %zu |", term,
                  truecolor ? "24-bit" : "256", mean(drag.step_bytes), most,
                  mean(keys.step_bytes), drag.start_bytes, keys.start_bytes);
      if (!bytes_only) std::printf(" %.1f |", median_us(drag.step_ns));
      std::printf("\n");
      // Step by step, a drag sends no more than the keys.
      for (size_t i = 0; i < drag.step_bytes.size(); ++i)
        if (i >= keys.step_bytes.size() || drag.step_bytes[i] > keys.step_bytes[i]) status = 1;
    }
  std::printf("<!-- /bench:painter-drag -->\n");
  if (chdir("/") != 0) return 1;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  if (status != 0)
    std::fprintf(stderr, "painter_mouse_bench: a step of the drag costs more than its key\n");
  return status;
}
